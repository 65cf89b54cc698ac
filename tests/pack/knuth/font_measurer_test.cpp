#include "pack/knuth/measure.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "base/abort.h"
#include "font_job.h"
#include "fonts/glyph_mapping.h"
#include "fonts/text_memo.h"
#include "pack/knuth/eval.h"
#include "support/pinned_fonts.h"

namespace zelvar::pack::knuth {
namespace {

css::style::style_ptr spaced(double letter_spacing, double size = 10) {
  auto s = std::make_shared<css::style::style>(*css::style::initial_style());
  s->font_size.value = size;
  auto inh = std::make_shared<css::style::misc_inh_props>(*s->misc_inh_props);
  inh->mi_letter_spacing = css::box::letter_spacing_length{letter_spacing};
  s->misc_inh_props = std::move(inh);
  return s;
}

std::uint64_t bits(double d) { return std::bit_cast<std::uint64_t>(d); }

// An evaluated text box holds the mapping's width, bit for bit, and its
// graphemes.
void expect_measured_as(const knuth& got, const mapped_text& want) {
  const text_common* g = text_box_fields(got);
  ASSERT_NE(g, nullptr);
  EXPECT_EQ(bits(g->width), bits(want.advance));
  EXPECT_TRUE(std::equal(g->graphemes.begin(), g->graphemes.end(), want.graphemes.begin(), want.graphemes.end()));
}

// The measurer answers a kept word from the memo in place and goes the
// whole way otherwise: over real fonts, first and second time, before and
// after the memo is emptied, it must give the whole way's graphemes and its
// width bit for bit, letter spacing added once per grapheme.
TEST(FontMeasurer, MapsAsTheWholeWayDoes) {
  ZELVAR_REQUIRE_PINNED_FONTS();
  test::font_job job(true);
  const req_ref req(job.request());
  const font_measurer m(job.f, log::internal{});
  const std::u32string rows[] = {
      U"Wave",
      U"Waves",
      std::u32string(fonts::shaped_text_memo::short_text + 1, U'y'),
      U"",
      U"A\uFE0F",
      std::u32string(fonts::shaped_text_memo::max_text + 1, U'x'),
  };
  for (bool cleared : {false, true}) {
    if (cleared) fonts::clear_text_cache(job.f);
    for (auto wm : {css::box::writing_mode::horizontal, css::box::writing_mode::vertical}) {
      const bool vertical = wm == css::box::writing_mode::vertical;
      for (double ls : {0.0, 1.5}) {
        const auto style = spaced(ls);
        for (const auto& text : rows) {
          for (int pass = 0; pass < 2; ++pass) {
            SCOPED_TRACE(::testing::Message() << text.size() << " code points" << (vertical ? " vertical" : "")
                                              << " spacing " << ls << " pass " << pass
                                              << (cleared ? " cleared" : ""));
            const auto got = m.map(req, *style, css::box::direction::ltr, wm, text);
            const auto full = fonts::glyph_mapping::map_text_measured_in_full(log::internal{}, job.f, req.ptr(),
                                                                              vertical, text, 10);
            EXPECT_TRUE(std::equal(got.graphemes.begin(), got.graphemes.end(), full.graphemes->begin(),
                                   full.graphemes->end()));
            EXPECT_EQ(bits(got.advance), bits(full.width + ls * static_cast<double>(full.graphemes->size())));
          }
        }
      }
    }
  }
}

// A letter the font shapes in pieces (u with a horn and a tilde it does
// not attach) takes the letter spacing once, as its precomposed form does:
// none goes between the letter and its marks.
TEST(FontMeasurer, LetterSpacingCountsCharactersNotPiecesOfThem) {
  ZELVAR_REQUIRE_PINNED_FONTS();
  test::font_job job(true);
  const req_ref req(job.request({"DejaVu Serif"}));
  const font_measurer m(job.f, log::internal{});
  const auto style = spaced(8, 28);
  for (const std::u32string text : {U"u\u031B\u0303x", U"\u1EEFx"}) {
    SCOPED_TRACE(text.size());
    const auto full =
        fonts::glyph_mapping::map_text_measured_in_full(log::internal{}, job.f, req.ptr(), false, text, 28);
    if (text.size() == 4) ASSERT_EQ(full.graphemes->size(), 4u) << "the font attaches the marks now";
    const auto got = m.map(req, *style, css::box::direction::ltr, css::box::writing_mode::horizontal, text);
    EXPECT_EQ(got.advance, full.width + 8 * 2);
    EXPECT_EQ(m.advance(got.graphemes, 8, 28, false), got.advance);
  }
}

// Item evaluation measures words and pieces through the product's
// measurer in place rather than through map: it must come to what map
// gives for the style of the line the item lands on (the first-line
// style on line 1, letter spacing and size its own), in the item's
// writing mode, by both evaluation entry points. A word mapped in the
// wrong mode or style measures otherwise (the last row down and across).
TEST(FontMeasurer, EvaluationMeasuresTextAsMapDoes) {
  ZELVAR_REQUIRE_PINNED_FONTS();
  test::font_job job(true);
  const req_ref own_req(job.request()), first_req(job.request({}, 700));
  const style_ref own(spaced(1.5, 10)), first(spaced(0.5, 20));
  const font_measurer m(job.f, log::internal{});
  const auto h = css::box::writing_mode::horizontal;
  for (auto wm : {h, css::box::writing_mode::vertical}) {
    text_common t;
    t.styles = text_styles_of(own_req, own, first_line_styles{first_req, first});
    t.writing_mode = wm;
    const std::pair<knuth, std::u32string> rows[] = {
        {make_box(box_alt::word{t, shared_text(U"Waves"), 0}), U"Waves"},
        {make_box(box_alt::non_word{t, shared_text(U"Wa")}), U"Wa"},
        // Measures apart down and across.
        {make_box(box_alt::word{t, shared_text(U"\u30FC\u3002\u300C"), 0}), U"\u30FC\u3002\u300C"},
    };
    for (const auto& [item, text] : rows) {
      for (std::int64_t n : {1, 2}) {
        SCOPED_TRACE(::testing::Message() << (box_as<box_alt::word>(item) ? "word" : "piece") << " line " << n
                                          << (wm == h ? "" : " vertical"));
        const bool on_first = n == 1;
        const mapped_text want = m.map(on_first ? first_req : own_req, on_first ? *first : *own,
                                       css::box::direction::ltr, wm, text);
        const eval_in in{n, std::nullopt, css::box::direction::ltr, 100};
        mapping_memo memo;
        const eval_item_out plain = eval_item_with(m, in, page_info{}, item, {});
        const eval_cell_out cell = eval_item_cell(m, in, page_info{}, cons(item, items{}), memo);
        for (const knuth* got : {&plain.item, &cell.item()}) expect_measured_as(*got, want);
      }
    }
  }
}

// Evaluation remembers a word it measured by its text object, on the
// thread, across walks. The same text objects go through a run of keys,
// each one size, letter spacing, request or writing mode away from the
// one before, so that each finds the slot the one before filled; each is
// evaluated three times (once to fill the fonts' memo, then as a word and
// a piece), in three rounds, each through a new measurer and memo, the
// last after the fonts' memo is emptied. Each must measure as map does
// under its own key: a slot that answered for another key measures
// otherwise.
TEST(FontMeasurer, EvaluationRemembersWordsOnlyUnderTheirOwnKey) {
  ZELVAR_REQUIRE_PINNED_FONTS();
  test::font_job job(true);
  const req_ref regular(job.request()), bold(job.request({}, 700));
  const style_ref small(spaced(0, 10)), large(spaced(0, 20)), wide(spaced(1.5, 10));
  const auto h = css::box::writing_mode::horizontal, v = css::box::writing_mode::vertical;
  struct key {
    const req_ref& req;
    const style_ref& style;
    css::box::writing_mode wm;
  };
  const key keys[] = {{regular, small, h}, {regular, large, h}, {regular, small, h}, {regular, wide, h},
                      {regular, small, h}, {regular, small, v}, {regular, small, h}, {bold, small, h},
                      {regular, small, h}, {bold, wide, v}};
  const shared_text texts[] = {shared_text(U"Waves"), shared_text(U"\u30FC\u3002\u300C")};
  const eval_in in{2, std::nullopt, css::box::direction::ltr, 100};
  for (int round = 0; round < 3; ++round) {
    if (round == 2) fonts::clear_text_cache(job.f);
    const font_measurer m(job.f, log::internal{});
    mapping_memo memo;
    for (const auto& text : texts)
      for (std::size_t k = 0; k < std::size(keys); ++k) {
        const auto& [req, style, wm] = keys[k];
        SCOPED_TRACE(::testing::Message() << text.str().size() << " code points, key " << k << ", round " << round);
        text_common t;
        t.styles = text_styles_of(req, style, std::nullopt);
        t.writing_mode = wm;
        const mapped_text want = m.map(req, *style, css::box::direction::ltr, wm, text.str());
        for (const knuth& item : {make_box(box_alt::word{t, text, 0}), make_box(box_alt::word{t, text, 0}),
                                  make_box(box_alt::non_word{t, text})}) {
          expect_measured_as(eval_item_cell(m, in, page_info{}, cons(item, items{}), memo).item(), want);
        }
      }
  }
}

// A word the fonts' memo declines (no font has its first code point) logs
// each time it is mapped: evaluated again and again, it must log as often
// as mapping it does, not once and then be answered from memory.
TEST(FontMeasurer, EvaluatedWordsLogAsMappingDoes) {
  ZELVAR_REQUIRE_PINNED_FONTS();
  const style_ref style(spaced(0));
  const auto h = css::box::writing_mode::horizontal;
  const shared_text text(std::u32string{U'\U00030001', U'v', U'e'});
  auto lines_of = [&](bool evaluating) {
    test::font_job job(true);
    const req_ref req(job.request());
    const font_measurer m(job.f, log::internal{});
    mapping_memo memo;
    text_common t;
    t.styles = text_styles_of(req, style, std::nullopt);
    const eval_in in{2, std::nullopt, css::box::direction::ltr, 100};
    // Kept, as a walk keeps the items it evaluated: their graphemes live on.
    std::vector<eval_cell_out> evaluated;
    for (int call = 0; call < 3; ++call) {
      if (evaluating)
        evaluated.push_back(
            eval_item_cell(m, in, page_info{}, cons(make_box(box_alt::word{t, text, 0}), items{}), memo));
      else
        m.map(req, *style, css::box::direction::ltr, h, text.str());
    }
    return job.err->lines().size();
  };
  const std::size_t mapped = lines_of(false);
  ASSERT_GT(mapped, 1u) << "the word logs once only: the test shows no fault";
  EXPECT_EQ(lines_of(true), mapped);
}

// Words and pieces found among the thread's words measured and spaces
// found in the memo are made into their cells apart from the other items,
// each field named again there. Words, a piece and a space with every
// field away from its default (a hyphenation cost, right to left, down, a
// cost, a first-line style), evaluated into cells again and again, on a
// later line and then the first (where the first-line style must be taken
// though the own one's measures are kept), into cells both fresh and given
// back before, and more times than a batch of lent handles holds: each
// must come out as the plain way makes it, on the item's own styles
// record; once the cells and the memo are gone the record must hold the
// handles it held before.
TEST(FontMeasurer, WordsAndSpacesFoundKeptAreMadeAsThePlainWayMakesThem) {
  ZELVAR_REQUIRE_PINNED_FONTS();
  test::font_job job(true);
  const req_ref own_req(job.request()), first_req(job.request({}, 700));
  const style_ref own(spaced(1.5, 10)), first(spaced(0.5, 20));
  const font_measurer m(job.f, log::internal{});
  const styles_ref styles = text_styles_of(own_req, own, first_line_styles{first_req, first});
  text_common t;
  t.styles = styles;
  t.direction = css::box::direction::rtl;
  t.writing_mode = css::box::writing_mode::vertical;
  text_common across = t;
  across.writing_mode = css::box::writing_mode::horizontal;
  const knuth rows[] = {
      make_box(box_alt::word{t, shared_text(U"Waves"), 2.5}),
      make_box(box_alt::word{across, shared_text(U"Wave"), 1.5}),
      make_box(box_alt::non_word{t, shared_text(U"Wa")}),
      knuth(knuth_alt::glue{glue_alt::glue{0, {}, 0, 0, styles}, 4}),
  };
  auto styles_of = [](const knuth& k) -> const styles_ref& {
    if (const text_common* f = text_box_fields(k)) return f->styles;
    return std::get<glue_alt::glue>(std::get<knuth_alt::glue>(k).g).glue_styles;
  };
  const std::size_t held = styles.holders();
  {
    mapping_memo memo;
    for (std::int64_t n : {2, 1}) {
      const eval_in in{n, std::nullopt, css::box::direction::ltr, 100};
      for (int round = 0; round < 3; ++round) {
        std::vector<eval_cell_out> cells;
        for (int k = 0; k < 50; ++k)
          for (std::size_t r = 0; r < std::size(rows); ++r) {
            SCOPED_TRACE(::testing::Message() << "row " << r << " line " << n << " round " << round << " call " << k);
            const eval_item_out plain = eval_item_with(m, in, page_info{}, rows[r], {});
            cells.push_back(eval_item_cell(m, in, page_info{}, cons(rows[r], items{}), memo));
            ASSERT_EQ(cells.back().item(), plain.item);
            ASSERT_FALSE(cells.back().pi.has_value());
            ASSERT_TRUE(styles_of(cells.back().item()).same(styles));
          }
      }
    }
  }
  EXPECT_EQ(styles.holders(), held);
}

// A joined advance is remembered by the pieces' addresses: the same piece
// objects, met under every size, spacing and writing mode, through a new
// measurer each time, before and after the shaped-text memo is emptied,
// must give map's advance of the joined text bit for bit, when first found
// and when remembered. Rows: runs the memo keeps, an empty piece, a joined
// text the shaped memo declines (a selector, one too long), more pieces
// than a key holds, and one whose advance down differs from its advance
// across (so an advance kept for one mode must not answer the other).
TEST(FontMeasurer, JoinedAdvanceIsMapsOfTheJoinedText) {
  ZELVAR_REQUIRE_PINNED_FONTS();
  test::font_job job(true);
  const req_ref req(job.request());
  auto texts = [](std::initializer_list<std::u32string> ts) {
    std::vector<shared_text> out;
    for (const auto& t : ts) out.emplace_back(t);
    return out;
  };
  const std::u32string long_half(fonts::shaped_text_memo::max_text / 2 + 1, U'x');
  const std::vector<shared_text> rows[] = {
      texts({U"Wa", U"ve"}),
      texts({U"hy", U"phen", U"ation"}),
      texts({U"Wa", U"", U"ves"}),
      texts({U"A", U"\uFE0F"}),
      texts({long_half, long_half}),
      texts({U"a", U"b", U"c", U"d", U"e", U"f", U"g", U"h", U"i"}),
      texts({U"\u30FC", U"\u3002\u300C"}),
  };
  std::u32string scratch;
  for (bool cleared : {false, true}) {
    if (cleared) fonts::clear_text_cache(job.f);
    for (auto wm : {css::box::writing_mode::horizontal, css::box::writing_mode::vertical}) {
      for (double size : {10.0, 12.5}) {
        for (double ls : {0.0, 1.5}) {
          const auto style = spaced(ls, size);
          for (const auto& row : rows) {
            std::vector<const shared_text*> pieces;
            std::u32string joined;
            for (const auto& t : row) {
              pieces.push_back(&t);
              joined += t.str();
            }
            for (int pass = 0; pass < 2; ++pass) {
              SCOPED_TRACE(::testing::Message() << row.size() << " pieces, " << joined.size() << " code points"
                                                << (wm == css::box::writing_mode::vertical ? " vertical" : "")
                                                << " size " << size << " spacing " << ls << " pass " << pass
                                                << (cleared ? " cleared" : ""));
              const font_measurer m(job.f, log::internal{});
              const real got = m.joined_advance(req, *style, css::box::direction::ltr, wm, pieces, scratch);
              EXPECT_EQ(bits(got), bits(m.map(req, *style, css::box::direction::ltr, wm, joined).advance));
            }
          }
        }
      }
    }
  }
}

// One pair of piece objects under several requests of one context, in turn
// and then again: each request must get its own fonts' advance, so a key
// that lost the request would hand the first one's width to the others.
TEST(FontMeasurer, JoinedAdvanceIsTheRequestsOwn) {
  ZELVAR_REQUIRE_PINNED_FONTS();
  test::font_job job(true);
  const req_ref reqs[] = {
      req_ref(job.request()),
      req_ref(job.request({}, 700)),
      req_ref(job.request({"monospace"})),
      req_ref(job.request({"Liberation Serif"}, 400, css::fonts::font_style::italic)),
  };
  const shared_text wa(std::u32string(U"Wa")), ves(std::u32string(U"ves"));
  const shared_text* const pieces[] = {&wa, &ves};
  const auto style = spaced(0);
  const auto h = css::box::writing_mode::horizontal;
  std::u32string scratch;
  std::vector<std::uint64_t> firsts;
  for (int pass = 0; pass < 2; ++pass) {
    for (std::size_t r = 0; r < std::size(reqs); ++r) {
      SCOPED_TRACE(::testing::Message() << "request " << r << " pass " << pass);
      const font_measurer m(job.f, log::internal{});
      const real got = m.joined_advance(reqs[r], *style, css::box::direction::ltr, h, pieces, scratch);
      EXPECT_EQ(bits(got), bits(m.map(reqs[r], *style, css::box::direction::ltr, h, U"Waves").advance));
      if (pass == 0) firsts.push_back(bits(got));
    }
  }
  // The rows show the fault only while the fonts measure the word apart.
  std::sort(firsts.begin(), firsts.end());
  EXPECT_EQ(std::unique(firsts.begin(), firsts.end()), firsts.end()) << "two requests measure \"Waves\" alike";
}

// Remembering a joined advance must log as often as mapping the joined
// text does: one fresh job maps the text three times, another asks the
// joined advance three times, each emptying the text cache before the third
// call. Rows: code points the shaped memo never keeps (past the look-up
// cache, selectors), which log on each mapping that finds no glyph for
// them, so that an answer remembered for them would hide lines, and one it
// keeps (an unassigned one, whose look-up is logged once and then cached,
// the emptying notwithstanding).
TEST(FontMeasurer, JoinedAdvanceLogsAsMappingDoes) {
  ZELVAR_REQUIRE_PINNED_FONTS();
  const auto style = spaced(0);
  const auto h = css::box::writing_mode::horizontal;
  bool logged_again = false;
  for (char32_t c : {U'\U00030001', U'\U000E0100', U'\U0010FFFD', U'\uFE0F', U'\u0378'}) {
    SCOPED_TRACE(::testing::Message() << "U+" << std::hex << static_cast<std::uint32_t>(c));
    const shared_text first(std::u32string(U"Wa")), second(std::u32string{c, U'v', U'e'});
    const shared_text* const pieces[] = {&first, &second};
    const std::u32string joined = first.str() + second.str();
    auto lines_of = [&](bool joining) {
      test::font_job job(true);
      const req_ref req(job.request());
      std::u32string scratch;
      for (int call = 0; call < 3; ++call) {
        if (call == 2) fonts::clear_text_cache(job.f);
        const font_measurer m(job.f, log::internal{});
        if (joining)
          m.joined_advance(req, *style, css::box::direction::ltr, h, pieces, scratch);
        else
          m.map(req, *style, css::box::direction::ltr, h, joined);
      }
      return job.err->lines().size();
    };
    const std::size_t mapped = lines_of(false);
    logged_again = logged_again || mapped > 1;
    EXPECT_EQ(lines_of(true), mapped);
  }
  EXPECT_TRUE(logged_again) << "no row logs on a second mapping: the table shows no fault";
}

// A character-like space is as wide as a character of its style's font,
// remembered on the thread by request, character and size. A run of keys,
// each a request, size or character away from the one before, each
// evaluated twice in each of three rounds (the last after the fonts' memo
// is emptied), must measure as mapping the character does under its own
// key, letter spacing added once: a width remembered for another key
// measures otherwise.
TEST(FontMeasurer, CharacterLikeSpacesMeasureUnderTheirOwnKey) {
  ZELVAR_REQUIRE_PINNED_FONTS();
  test::font_job job(true);
  const req_ref regular(job.request()), bold(job.request({}, 700));
  const style_ref small(spaced(0, 10)), large(spaced(0, 20)), wide(spaced(1.5, 10));
  struct key {
    const req_ref& req;
    const style_ref& style;
    char32_t c;
    bool half;
  };
  const key keys[] = {{regular, small, U' ', false}, {regular, large, U' ', false}, {regular, small, U'0', false},
                      {bold, small, U'0', false},    {regular, small, U'0', true},  {regular, wide, U'W', false},
                      {bold, large, U'W', true},     {regular, small, U' ', false}};
  for (int round = 0; round < 3; ++round) {
    if (round == 2) fonts::clear_text_cache(job.f);
    const font_measurer m(job.f, log::internal{});
    for (std::size_t k = 0; k < std::size(keys); ++k) {
      const auto& [req, style, c, half] = keys[k];
      SCOPED_TRACE(::testing::Message() << "key " << k << ", round " << round);
      const real full = m.advance(m.map_char(req, c), 0, util::font_size(*style), false);
      const real w = half ? real(full / 2) : full;
      const real want = w + util::letter_spacing(*style);
      space_width rule = space_width_alt::equal_to{c};
      if (half) rule = space_width_alt::equal_to_half{c};
      const box_alt::charlike_space b{0, rule, U'\u2002', req, style, {}};
      for (int pass = 0; pass < 2; ++pass) {
        const space_eval got = eval_charlike_space(m, 2, b);
        EXPECT_EQ(bits(got.width), bits(want));
        EXPECT_EQ(bits(std::get<box_alt::charlike_space>(got.box).width), bits(want));
      }
    }
  }
}

// A character past the fonts' glyph cache is mapped afresh each time, and
// one no font has warns each time: a character-like space as wide as it
// must warn as often as mapping the character does.
TEST(FontMeasurer, CharacterLikeSpacesLogAsMappingDoes) {
  ZELVAR_REQUIRE_PINNED_FONTS();
  const style_ref style(spaced(0));
  const char32_t c = U'\U00030001';
  auto lines_of = [&](bool evaluating) {
    test::font_job job(true);
    const req_ref req(job.request());
    const font_measurer m(job.f, log::internal{});
    const box_alt::charlike_space b{0, space_width_alt::equal_to{c}, U'\u2002', req, style, {}};
    for (int call = 0; call < 3; ++call) {
      if (evaluating)
        eval_charlike_space(m, 2, b);
      else
        m.map_char(req, c);
    }
    return job.err->lines().size();
  };
  const std::size_t mapped = lines_of(false);
  ASSERT_GT(mapped, 1u) << "the character logs once only: the test shows no fault";
  EXPECT_EQ(lines_of(true), mapped);
}

TEST(FontMeasurer, FontsWithoutStateAreRefused) {
  test::font_job job(false, false);
  fonts::fonts bare = job.f;
  bare.state.reset();
  try {
    font_measurer m(bare, log::internal{});
    FAIL() << "a measurer was made over fonts with no state";
  } catch (const abort::program_error& e) {
    EXPECT_NE(std::string(e.what()).find("no state"), std::string::npos) << e.what();
  }
}

}  // namespace
}  // namespace zelvar::pack::knuth
