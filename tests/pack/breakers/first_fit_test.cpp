#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <ctime>
#include <random>

#include "breakers_fixture.h"
#include "font_job.h"
#include "support/indic_letters.h"
#include "support/pinned_fonts.h"
#include "hyphenating.h"
#include "pack/breakers/best_fit.h"
#include "pack/breakers/first_fit.h"
#include "pack/block/stages.h"
#include "pack/knuth/line_ends.h"

namespace zelvar::pack::first_fit {
namespace {

using namespace zelvar::test::items;
using namespace zelvar::test::breakers;
namespace kn = zelvar::pack::knuth;
using kn::knuth;

line_args args(double container, std::int64_t n = 1) {
  line_args a;
  a.n = n;
  a.container_width = container;
  a.hyphenate = false;
  return a;
}

css::style::style_ptr breaking_words(bool on) {
  auto s = std::make_shared<css::style::style>(*css::style::initial_style());
  auto t = *s->text;
  t.overflow_wrap = on ? css::text::overflow_wrap::break_word : css::text::overflow_wrap::normal;
  s->text = std::make_shared<const css::text::text_props>(t);
  return s;
}

knuth inline_block(double width, void (*edit)(css::style::style&)) {
  return kn::make_box(kn::box_alt::inline_block{width, {}, style_with(edit), {}});
}

// The fixture's word() is a non_word; this is the same word as a word box,
// the kind that may be hyphenated.
knuth hyphenatable(const std::string& text, double per_char = 5) {
  const knuth nw = word(text, per_char);
  const auto& w = *kn::box_as<kn::box_alt::non_word>(nw);
  return kn::make_box(kn::box_alt::word{w.t, w.text});
}

// A space-like character of `width` (a no-break or a thin space), as its
// text makes it.
knuth space_like(char32_t c, double width = 4) {
  return kn::make_box(
      kn::box_alt::charlike_space{width, kn::space_width_alt::ems{0.3}, c, {}, css::style::initial_style(), {}});
}

// The first line of `its` in a line of `width`, by first fit or by best fit.
std::optional<line_scan::line_out> one_line(bench& b, bool first, const kn::items& its, double width) {
  if (first) {
    auto out = first_fit_line_with(b.sv, args(width), its, page_info{}, area_of(width));
    if (out.result && out.result->line) return out.result->line;
    return std::nullopt;
  }
  best_fit::line_args a;
  a.style = css::style::initial_style();
  a.goal = best_fit::badness::style_goal_params(*a.style);
  a.container_width = width;
  auto out =
      best_fit::best_fit_line_with(best_fit::services{b.sv, {}}, a, its, std::nullopt, page_info{}, area_of(width));
  if (out.out.result && out.out.result->line) return out.out.result->line;
  return std::nullopt;
}

// The same with an indent, giving the breaker's whole answer.
line_scan::breaker_out indented_line(bench& b, bool first, const kn::items& its, double width,
                                     const used_style::used_indent& indent, const page_info& pi = page_info{}) {
  if (first) {
    line_args a = args(width);
    a.indent = indent;
    return first_fit_line_with(b.sv, a, its, pi, area_of(width));
  }
  best_fit::line_args a;
  a.style = css::style::initial_style();
  a.goal = best_fit::badness::style_goal_params(*a.style);
  a.n = 1;
  a.container_width = width;
  a.indent = indent;
  return best_fit::best_fit_line_with(best_fit::services{b.sv, {}}, a, its, std::nullopt, pi, area_of(width)).out;
}

// Places blocks as the product does an absolutely positioned one: the page
// state after it holds the block among the positioned blocks met, and,
// where `queues_float`, a page float besides.
void place_as_positioned(bench& b, bool queues_float = false) {
  b.sv.place_outflow = [&b, queues_float](const line_scan::outflow_request& r) {
    b.outflows.push_back(r);
    pack::accum a = *r.pi.accum;
    const auto* ib = kn::box_as<kn::box_alt::inline_block>(r.item);
    if (ib && css::box::is_absolutely_positioned(ib->block_style->position))
      a.abs_blocks = rlist::snoc(a.abs_blocks, pack::abs_block{ib->block, {}});
    if (queues_float) a.page_floats = rlist::snoc(a.page_floats, pack::page_float{});
    page_info pi = r.pi;
    pi.accum = prepack::shared<pack::accum>(std::move(a));
    pack::box placed;
    placed.box_x = r.x;
    return std::optional<line_scan::outflow_placed>(
        line_scan::outflow_placed{{pack::parabox{placed}}, std::move(pi), r.areas});
  };
}

// Floated blocks of width 4, as box preparation makes them: empty, holding
// a block, and an image.
struct held_float_kinds {
  css::style::style_ptr style = style_with([](css::style::style& s) {
    s.float_placement = css::box::float_placement_left{};
  });
  knuth of(prepack::bcontent content) const {
    const prepack::shared<prepack::block> b(prepack::block{std::move(content), style});
    return kn::make_box(kn::box_alt::inline_block{4, b, style, {}});
  }
  knuth empty = of(prepack::bcontent_alt::blocks{});
  knuth holding_block = of(prepack::bcontent_alt::blocks{prepack::blocks(std::vector<prepack::block>{{}})});
  knuth image = of(prepack::bcontent_alt::image{});
};

// A line of n words (counted from 0), each followed by an absolutely
// positioned box, and the float `fl` before the box of every word from
// word 20 on whose number `float_every` divides (0: none), past the width
// of 100 where a float no longer fits beside the line; where `narrows`, a
// word of negative width after word 160's box takes the line back to 50
// points, where one fits.
struct boxes_line {
  std::vector<knuth> items;
  std::string text;
  std::size_t floats = 0;
};
boxes_line boxes_among_floats(std::size_t n, const knuth& fl, std::size_t float_every, bool narrows = false) {
  static const knuth box = inline_block(5, [](css::style::style& s) { s.position = css::box::position_absolute{}; });
  boxes_line out;
  for (std::size_t i = 0; i < n; ++i) {
    out.items.push_back(word("ab"));
    out.text += "ab";
    if (float_every && i >= 20 && i % float_every == 0) {
      out.items.push_back(fl);
      ++out.floats;
    }
    out.items.push_back(box);
    if (narrows && i == 160) {
      out.items.push_back(word("x", 50 - 10.0 * (i + 1)));
      out.text += "x";
    }
  }
  out.items.push_back(forced());
  return out;
}

TEST(FirstFit, TakesTheLastBreakThatFits) {
  bench b;
  auto out = first_fit_line_with(b.sv, args(50), words({"aaaa", "bbbb", "cccc"}), page_info{}, area_of(50));
  ASSERT_TRUE(out.result && out.result->line);
  EXPECT_EQ(text_of(out.result->line->line), "aaaabbbb");
  EXPECT_DOUBLE_EQ(out.result->line->width, 43);
  EXPECT_EQ(out.result->line->type, kn::break_type::other_break_type_nonzero_width);
  EXPECT_EQ(text_of(out.remaining), "cccc");
  // Each item is evaluated once, and the first beyond the line.
  EXPECT_LE(*b.evaluations, 5);
}

TEST(FirstFit, AFittingForcedBreakEndsTheLineAtOnce) {
  bench b;
  auto its = list({word("aa"), forced(), word("bb"), glue(), word("cc")});
  auto out = first_fit_line_with(b.sv, args(100), its, page_info{}, area_of(100));
  ASSERT_TRUE(out.result && out.result->line);
  EXPECT_EQ(text_of(out.result->line->line), "aa");
  EXPECT_EQ(text_of(out.remaining), "bbcc");
  EXPECT_EQ(*b.evaluations, 2);
}

TEST(FirstFit, AWordWiderThanTheLineIsCutOnlyUnderBreakWord) {
  for (bool on : {true, false}) {
    bench b;
    auto its = list({word("abcdefghij", 5, breaking_words(on)), glue(), word("k")});
    auto out = first_fit_line_with(b.sv, args(32), its, page_info{}, area_of(32));
    ASSERT_TRUE(out.result && out.result->line) << on;
    if (on) {
      EXPECT_EQ(text_of(out.result->line->line), "abcdef");
      EXPECT_LE(out.result->line->width, 32);
      EXPECT_EQ(text_of(out.remaining), "ghijk");
    } else {
      EXPECT_EQ(text_of(out.result->line->line), "abcdefghij");
      EXPECT_DOUBLE_EQ(out.result->line->width, 50);  // the line overflows
    }
  }
}

// A box of joining script, 12 points wide, whose text the test font maps.
knuth joining(std::u32string text) {
  kn::text_common t;
  t.width = 12;
  t.styles = kn::text_styles_of({}, css::style::initial_style());
  return kn::make_box(kn::box_alt::non_word{t, kn::shared_text(std::move(text))});
}

std::u32string texts_of(const kn::items& line) {
  std::u32string out;
  for (const auto& k : line)
    if (const auto* t = kn::word_text(k)) out += t->str();
  return out;
}


// A line broken inside a joining word, at its only seam: both halves get
// a joiner, under either breaker.
TEST(FirstFit, ABreakInsideAJoiningWordJoinsBothHalves) {
  using breaker = line_scan::breaker_out (*)(const bench&, const kn::items&);
  const struct {
    const char* what;
    breaker run;
  } breakers[] = {
      {"first fit",
       [](const bench& b, const kn::items& its) {
         return first_fit_line_with(b.sv, args(20), its, page_info{}, area_of(20));
       }},
      {"best fit",
       [](const bench& b, const kn::items& its) {
         best_fit::line_args a;
         const auto st = css::style::initial_style();
         a.style = st;
         a.goal = best_fit::badness::style_goal_params(*st);
         a.n = 1;
         a.container_width = 20;
         return best_fit::best_fit_line_with(best_fit::services{b.sv, {}}, a, its, {}, page_info{}, area_of(20)).out;
       }},
  };
  for (const auto& br : breakers) {
    bench b;
    auto its = list({joining(U"\u0628\u0628"), soft(), joining(U"\u062A\u062A"), forced()});
    auto out = br.run(b, its);
    ASSERT_TRUE(out.result && out.result->line) << br.what;
    EXPECT_EQ(texts_of(out.result->line->line), U"\u0628\u0628\u200D") << br.what;
    EXPECT_EQ(texts_of(out.remaining), U"\u200D\u062A\u062A") << br.what;
  }
}

TEST(FirstFit, FloatsAndPositionedBoxesMetInALine) {
  auto floated = [](css::style::style& s) { s.float_placement = css::box::float_placement_left{}; };
  auto absolute = [](css::style::style& s) { s.position = css::box::position_absolute{}; };
  {
    // A float that no longer fits is held back and starts the next line.
    bench b;
    knuth f = inline_block(40, floated);
    auto its = list({word("aaaa"), glue(), f, word("bbbb"), glue(), word("cccc"), glue(), word("dddd")});
    auto out = first_fit_line_with(b.sv, args(50), its, page_info{}, area_of(50));
    ASSERT_TRUE(out.result && out.result->line);
    EXPECT_TRUE(b.outflows.empty());
    EXPECT_EQ(text_of(out.result->line->line), "aaaabbbb");
    EXPECT_EQ(out.remaining.head(), f);
  }
  {
    // A positioned box is placed where it was met; the line is packed again
    // after it, at the same offset, without a second indent.
    bench b;
    line_args a = args(100);
    a.indent = used_style::used_indent{used_style::indent_type::indent, 10};
    auto its = list({word("aa"), inline_block(5, absolute), glue(), word("bb"), forced()});
    auto out = first_fit_line_with(b.sv, a, its, page_info{}, area_of(100));
    ASSERT_EQ(b.outflows.size(), 1u);
    EXPECT_DOUBLE_EQ(b.outflows[0].x, 20);  // indent 10 + "aa"
    ASSERT_TRUE(out.result && out.result->line);
    EXPECT_EQ(out.result->boxes.size(), 1u);
    int indents = 0;
    for (const auto& k : out.result->line->line) indents += kn::box_as<kn::box_alt::indent>(k) != nullptr;
    EXPECT_EQ(indents, 1);
    EXPECT_EQ(text_of(out.result->line->line), "aabb");
  }
}

// A line that meets an out-of-flow box is packed again after it from its
// start, and keeps its indent: first fit and best fit alike, for a box met
// before the line's first word (only the indent packed) or after it.
TEST(FirstFit, ALinePackedAgainAfterAnOutOfFlowBoxKeepsItsIndent) {
  auto floated = [](css::style::style& s) { s.float_placement = css::box::float_placement_left{}; };
  auto absolute = [](css::style::style& s) { s.position = css::box::position_absolute{}; };
  struct row {
    const char* what;
    kn::items its;
    double outflow_x;
  };
  const row rows[] = {
      {"a float before the first word", list({inline_block(0, floated), word("aa"), glue(), word("bb"), forced()}), 10},
      {"a positioned box after a word", list({word("aa"), inline_block(5, absolute), glue(), word("bb"), forced()}), 20},
  };
  for (const row& r : rows) {
    for (bool first : {true, false}) {
      SCOPED_TRACE(std::string(r.what) + (first ? ", first fit" : ", best fit"));
      bench b;
      auto out = indented_line(b, first, r.its, 100, used_style::used_indent{used_style::indent_type::indent, 10});
      ASSERT_EQ(b.outflows.size(), 1u);
      EXPECT_DOUBLE_EQ(b.outflows[0].x, r.outflow_x);
      ASSERT_TRUE(out.result && out.result->line);
      auto line = kn::to_vector(out.result->line->line);
      int indents = 0;
      for (const auto& k : line) indents += kn::box_as<kn::box_alt::indent>(k) != nullptr;
      EXPECT_EQ(indents, 1);
      EXPECT_EQ(text_of(out.result->line->line), "aabb");
    }
  }
}

// Many positioned boxes in a row at a line's start are placed one by one,
// by first fit and by best fit, the line going on after each from the rest
// of the row: each rest is read from where the one before left off, not
// again to the row's end.
TEST(FirstFit, ARunOfPositionedBoxesIsReadOnceForTheLinesStart) {
  auto absolute = [](css::style::style& s) { s.position = css::box::position_absolute{}; };
  const knuth box = inline_block(5, absolute);
  auto run = [&](bool first, std::size_t boxes) {
    std::vector<knuth> v(boxes, box);
    for (const char* w : {"aa", "bb", "cc"}) {
      v.push_back(glue());
      v.push_back(word(w));
    }
    v.push_back(forced());
    bench b;
    const std::size_t before = kn::leading_items_read();
    std::optional<kn::items> line;
    if (auto l = one_line(b, first, list(v), 100)) line = l->line;
    EXPECT_EQ(b.outflows.size(), boxes);
    EXPECT_EQ(line ? text_of(*line) : "(no line)", "aabbcc");
    return kn::leading_items_read() - before;
  };
  for (bool first : {true, false}) {
    const std::size_t n = run(first, 200), n2 = run(first, 400);
    // Read once, the count is the row's length and a little more; read to
    // the row's end at each box, half its square (20 000 and 80 000 here).
    EXPECT_LT(n, 200u * 4) << first;
    EXPECT_LT(n2, 400u * 4) << first;
  }
}

// A line with no break in it (preformatted or unwrapped text) holding a
// positioned box after every word: each box is placed where it was met,
// and the line goes on past it rather than being read again from its start,
// by first fit and by best fit.
TEST(FirstFit, PositionedBoxesInALineWithoutBreaksAreReadPastOnce) {
  auto absolute = [](css::style::style& s) { s.position = css::box::position_absolute{}; };
  const knuth box = inline_block(5, absolute);
  for (bool first : {true, false})
    for (std::size_t n : {200, 400}) {
      std::vector<knuth> v;
      std::string text;
      for (std::size_t i = 0; i < n; ++i) {
        v.push_back(word("ab"));
        v.push_back(box);
        text += "ab";
      }
      v.push_back(forced());
      bench b;
      auto line = one_line(b, first, list(v), 100);
      ASSERT_TRUE(line) << first;
      EXPECT_EQ(text_of(line->line), text) << first;
      ASSERT_EQ(b.outflows.size(), n) << first;
      for (std::size_t i = 0; i < n; i += 37) EXPECT_DOUBLE_EQ(b.outflows[i].x, 10.0 * (i + 1)) << first << " " << i;
      // Read again from the line's start at each box, the words and boxes
      // before it: n * n / 2 evaluations and more (20 501 for 200 boxes).
      EXPECT_LT(*b.evaluations, static_cast<long>(3 * n)) << first << " " << n;
    }
}

// The same line among floats that no longer fit and are held back, and as
// a first line with an indent box in front: each box is still placed where
// it was met, and the line goes on past it, for a line set again from its
// start would hold the floats back again, and get the same indent box back.
// Where the line has narrowed since (a word of negative width), the first
// float held back fits once the line is set again, and goes before it.
// Floats holding content come out the same where placing a box moved only
// the page's list of positioned blocks, which nothing they hold reads.
TEST(FirstFit, PositionedBoxesAmongHeldFloatsOrUnderAnIndentAreReadPastOnce) {
  const held_float_kinds kinds;
  struct row {
    const char* what;
    double indent;
    std::size_t float_every;  // 0: none
    bool narrows;             // a word of negative width past the floats
    double first_x;           // where the first box goes
  };
  const row rows[] = {
      {"floats held back", 0, 3, false, 10},
      {"under a first line's indent", 10, 0, false, 20},
      {"floats held back under an indent", 10, 2, false, 20},
      {"a held float that fits once the line narrows", 0, 150, true, 10},
  };
  for (const row& r : rows)
    for (const knuth& fl : {kinds.empty, kinds.holding_block, kinds.image})
      for (bool first : {true, false})
        for (std::size_t n : {200, 400}) {
          if (!r.float_every && !(fl == kinds.empty)) continue;
          const char* held_kind = fl == kinds.empty ? ", empty" : fl == kinds.image ? ", images" : ", holding a block";
          SCOPED_TRACE(std::string(r.what) + (first ? ", first fit, " : ", best fit, ") + std::to_string(n) +
                       held_kind);
          const boxes_line line = boxes_among_floats(n, fl, r.float_every, r.narrows);
          bench b;
          place_as_positioned(b);
          const auto out = indented_line(b, first, list(line.items), 100,
                                         used_style::used_indent{used_style::indent_type::indent, r.indent});
          const auto& got = out.result;
          ASSERT_TRUE(got && got->line);
          EXPECT_EQ(text_of(got->line->line), line.text);
          int indents = 0;
          for (const auto& k : got->line->line) indents += kn::box_as<kn::box_alt::indent>(k) != nullptr;
          EXPECT_EQ(indents, r.indent > 0 ? 1 : 0);
          // Every box, and where the line narrows the first float held back,
          // which goes where the line set again at the next box meets it:
          // past that box's word and the line's narrowing.
          std::size_t boxes = 0, placed_floats = 0;
          for (const auto& o : b.outflows) (o.item == fl ? placed_floats : boxes) += 1;
          EXPECT_EQ(boxes, n);
          EXPECT_EQ(placed_floats, r.narrows ? 1u : 0u);
          ASSERT_FALSE(b.outflows.empty());
          EXPECT_DOUBLE_EQ(b.outflows[0].x, r.first_x);
          EXPECT_DOUBLE_EQ(b.outflows[30].x, r.first_x + 10.0 * 30);
          if (r.narrows) {
            const auto& f =
                std::find_if(b.outflows.begin(), b.outflows.end(), [&](const auto& o) { return o.item == fl; });
            ASSERT_NE(f, b.outflows.end());
            EXPECT_DOUBLE_EQ(f->x, 60);
          }
          // The floats still held back start the rest, in their order.
          std::size_t held = 0;
          for (kn::items at = out.remaining; !at.empty() && at.head() == fl; at = at.tail()) ++held;
          EXPECT_EQ(held, line.floats - placed_floats);
          // Read again from the line's start at each box, n * n / 2
          // evaluations and more; here each item once, the first float held
          // back once a box, and the line once more where that float goes.
          EXPECT_LT(*b.evaluations, static_cast<long>(6 * n));
        }
}

// A float holding content may read more of the page state than the list of
// positioned blocks, and its evaluation may take a column identity, which
// evaluated again it takes again: where the block placed moved more (a page
// float queued), or the float took one, the line is set again from its
// start at each box, as it always was.
TEST(FirstFit, HeldFloatsWithContentAreEvaluatedAgainWhereTheirEvaluationMayDiffer) {
  const held_float_kinds kinds;
  const knuth& fl = kinds.holding_block;
  constexpr std::size_t n = 60;
  const boxes_line line = boxes_among_floats(n, fl, 1);
  for (bool takes_id : {false, true})
    for (bool first : {true, false}) {
      SCOPED_TRACE(std::string(takes_id ? "taking a column identity" : "queueing a page float") +
                   (first ? ", first fit" : ", best fit"));
      bench b;
      place_as_positioned(b, !takes_id);
      pack::general g;
      const auto ids = std::make_shared<std::int64_t>(0);
      g.column_id_mutvar = pack::cell<std::int64_t>(ids);
      page_info pi;
      pi.general = prepack::shared<pack::general>(std::move(g));
      if (takes_id)
        b.sv.eval = [count = b.evaluations, &fl, ids](const kn::eval_in&, const page_info&, const kn::items& rest) {
          ++*count;
          if (rest.head() == fl) ++*ids;
          return line_scan::eval_result{{rest.head(), std::nullopt}, std::nullopt};
        };
      const auto out = indented_line(b, first, list(line.items), 100, used_style::used_indent{}, pi);
      ASSERT_TRUE(out.result && out.result->line);
      EXPECT_EQ(text_of(out.result->line->line), line.text);
      EXPECT_EQ(b.outflows.size(), n);
      std::size_t held = 0;
      for (kn::items at = out.remaining; !at.empty() && at.head() == fl; at = at.tail()) ++held;
      EXPECT_EQ(held, line.floats);
      EXPECT_GT(*b.evaluations, static_cast<long>(n * n / 2));
    }
}

TEST(FirstFit, NothingFitsInALineNarrowedByFloats) {
  bench b;
  auto ars = area_of(100);
  ars.available = {areas::area{1000, 0, 0, 20}, areas::area{900, 0, 0, 100}};
  auto its = words({"aaaaaaaaa"});
  auto out = first_fit_line_with(b.sv, args(100), its, page_info{}, ars);
  EXPECT_FALSE(out.result);
  EXPECT_EQ(out.remaining, its);
}

// A line that may not be hyphenated (the run of hyphenated lines before it
// is as long as the style allows) does not end at a hyphen where another
// break that fits leaves something on the line: a soft hyphen and an
// explicit one alike, as both make the line count as hyphenated. Where
// nothing else fits (the rest of a word cut on the line before, a cut by
// overflow wrap), it still ends at the hyphen rather than run over the
// measure, be cut or go below a float.
TEST(FirstFit, ALineThatMayNotBeHyphenatedEndsAtAHyphenOnlyWhereNothingElseFits) {
  using bt = kn::break_type;
  const knuth aa = word("aa"), bb = word("bb"), cc = word("cc"), long_tail = word("cccccc");
  const knuth wide = word("wwwwwwwwww", 5, breaking_words(true));
  const struct row {
    const char* name;
    std::vector<knuth> items;
    double width;  // of the line's area; the container is 100 where it is narrower
    bool hyphenate;
    const char* text;
    bt type;
  } rows[] = {
      {"a soft hyphen after a word that fits", {aa, glue(), bb, soft(), long_tail, forced()}, 30, false, "aa",
       bt::other_break_type_nonzero_width},
      {"the same where hyphenation is allowed", {aa, glue(), bb, soft(), long_tail, forced()}, 30, true, "aabb",
       bt::hyphen},
      {"an explicit hyphen after a word that fits", {aa, glue(), word("bb-"), hard(20), long_tail, forced()}, 30,
       false, "aa", bt::other_break_type_nonzero_width},
      {"a later break that fits past the hyphen", {aa, glue(), bb, soft(), cc, glue(), long_tail, forced()}, 40,
       false, "aabbcc", bt::other_break_type_nonzero_width},
      {"only the hyphen fits", {bb, soft(), long_tail, glue(), aa, forced()}, 30, false, "bb", bt::hyphen},
      {"only the hyphen fits beside a float", {bb, soft(), long_tail, glue(), aa, forced()}, 30, false, "bb",
       bt::hyphen},
      {"a word cut by overflow wrap", {wide, glue(), aa, forced()}, 30, false, "wwwwww", bt::hyphen},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.name);
    bench b;
    const bool narrowed = std::string(r.name).ends_with("float");
    auto ars = area_of(narrowed ? 100 : r.width);
    if (narrowed) ars.available = {areas::area{1000, 0, 0, r.width}};
    auto a = args(narrowed ? 100 : r.width);
    a.hyphenate = r.hyphenate;
    const auto out = first_fit_line_with(b.sv, a, list(r.items), page_info{}, ars);
    ASSERT_TRUE(out.result && out.result->line);
    EXPECT_EQ(text_of(out.result->line->line), r.text);
    EXPECT_EQ(out.result->line->type, r.type);
    EXPECT_LE(out.result->line->width, r.width + 1e-4);
  }
}

TEST(FirstFit, AWordCutWhereNoPieceFitsIsHandedOnCut) {
  // The word after the last break that fits is cut at the overflow, and
  // even its first piece overflows: the line ends at that break, and the
  // rest handed on is the cut word and everything after it.
  bench b;
  const hyphenating h;
  h.measure_in(b);
  const auto after = list({h.word("hyphenation"), h.space(), h.word("again"), forced()});
  const auto cut = kn::hyphenate_next_word(1, *h.pi.general, {}, after);
  ASSERT_TRUE(cut) << "the fixture cuts the word";
  auto a = args(30);
  a.hyphenate = true;
  const auto out = first_fit_line_with(b.sv, a, cons(h.word("ab"), cons(h.space(), after)), h.pi, area_of(30));
  ASSERT_TRUE(out.result && out.result->line);
  EXPECT_EQ(text_of(out.result->line->line), "ab");
  EXPECT_EQ(out.remaining, *cut);
}

// A line's measures come from running sums; they must agree with the line
// finished the long way at every break of varied lines. A line with word
// pieces keeps the line its measuring finished: a point made over an older
// one, as the scan makes them, must give its own line, never the older one's.
// Packs `line` as the scan does, the items after each as its rest, and
// hands each break's point to `at_break` with the index of its item.
template <class F>
void for_each_break(bench& b, const std::vector<knuth>& line, F at_break) {
  line_scan::scan_state st = line_scan::start_state(page_info{});
  line_scan::break_point bp;
  kn::items rest = kn::from_vector(line);
  for (std::size_t i = 0; i < line.size(); ++i) {
    const kn::items after = rest.tail();
    rest = after;
    kn::plist_builder<knuth> cell;
    cell.push_back(line[i]);
    if (line_scan::pack_and_break(b.sv, 2, st, std::move(cell), nullptr, after, bp)) at_break(i, bp);
  }
}

TEST(FirstFit, RunningMeasuresAgreeWithFinishedLines) {
  bench b;
  std::mt19937 rng(7);
  knuth nbsp = kn::make_box(kn::box_alt::charlike_space{4, kn::space_width_alt::ems{0.3}, 0xA0, {},
                                                              css::style::initial_style(), {}});
  knuth em = kn::make_box(kn::box_alt::charlike_space{4, kn::space_width_alt::ems{0.3}, 0x2003, {},
                                                            css::style::initial_style(), {}});
  // Words of both kinds, one of no width and one at another font size, an
  // inline block in the flow, and the short forced break that ends every
  // paragraph (which stretches without limit), beside the other items.
  const auto big = style_with([](css::style::style& s) { s.font_size = css::style::boxed_float{24}; });
  std::vector<knuth> pool = {word("ab"), word("c"), glue(), glue(0, 1, 0), zwsp(), hard(), forced(),
                             forced(css::text::zelvar_forced_breaks::short_),
                             open(2), close(3), nbsp, em, kn::make_box(kn::box_alt::newline{}),
                             kn::knuth_alt::prohibited_break{}, soft(), hyphenatable("de"), word("fg", 0),
                             word("hi", 5, big), inline_block(6, [](css::style::style&) {}),
                             kn::knuth_alt::glue{kn::glue_alt::wrap_opportunity{}, 0}};
  line_scan::break_point reused;
  for (int round = 0; round < 300; ++round) {
    line_scan::scan_state st = line_scan::start_state(page_info{});
    int len = 1 + static_cast<int>(rng() % 12);
    for (int i = 0; i < len; ++i) {
      knuth c = pool[rng() % pool.size()];
      kn::items before = st.packed;
      st = line_scan::pack_item(st, c, st.pi);
      auto bt = kn::break_type_at(before, c);
      if (!bt) continue;
      auto bp = line_scan::make_break(b.sv, 2, st, before, c, {}, *bt);
      auto slow = line_scan::finished_measure_slow(b.sv, 2, bp);
      ASSERT_NEAR(bp.measure.width, slow.width, 1e-9) << "round " << round;
      ASSERT_NEAR(bp.measure.stretch, slow.stretch, 1e-9) << "round " << round;
      ASSERT_NEAR(bp.measure.shrink, slow.shrink, 1e-9) << "round " << round;
      ASSERT_EQ(bp.empty, line_scan::finished_line(b.sv, 2, bp).empty()) << "round " << round;
      // Ragged badness weighs the line by its text's font sizes, summed as the line is packed.
      const line_scan::text_sizes sizes = line_scan::text_sizes_of(line_scan::finished_line(b.sv, 2, bp));
      ASSERT_NEAR(bp.sizes.weight, sizes.weight, 1e-9) << "round " << round;
      ASSERT_NEAR(bp.sizes.size_sum, sizes.size_sum, 1e-9) << "round " << round;
      line_scan::make_break_into(b.sv, 2, st, before, c, {}, *bt, reused);
      // Joining pieces shapes anew, so the lines compare by text and measures.
      const kn::items kept = line_scan::finished_line(b.sv, 2, reused);
      const kn::items fresh = kn::finish_line(2, b.measurer, line_scan::line_of(reused));
      ASSERT_EQ(text_of(kept), text_of(fresh)) << "round " << round;
      ASSERT_EQ(kn::line_measures(kept), kn::line_measures(fresh)) << "round " << round;
      ASSERT_EQ(kept.size(), fresh.size()) << "round " << round;
    }
  }
}

// A line is finished at a break only where its word pieces join (a word,
// a joinable seam and a word in a row, as the finished line cuts its
// parts) or the break takes a joiner; any other seam leaves the point
// measured from the sums, with the line finish_line makes. Inline blocks
// parted by wrap opportunities, met by the thousand in a row, finish no
// line at any break, however long the line grows; a join the scan finds
// across the items it read at the break before is still found.
TEST(FirstFit, OnlyLinesWhosePiecesJoinAreFinishedAtTheirBreaks) {
  bench b;
  const knuth ib = inline_block(0, [](css::style::style&) {});
  const knuth wrap = kn::knuth_alt::glue{kn::glue_alt::wrap_opportunity{}, 0};
  // Counts the breaks whose line is measured as finished.
  const auto finished_breaks = [&](const std::vector<knuth>& line, const std::string& what) {
    kn::finished_view v;
    int finished = 0;
    for_each_break(b, line, [&](std::size_t i, line_scan::break_point& bp) {
      const std::string at = what + ", item " + std::to_string(i);
      // What finishing the line cuts it into: a part of more than one item
      // is a joined word.
      kn::view_finished(line_scan::line_of(bp), static_cast<std::size_t>(-1), v);
      const bool joins = std::any_of(v.parts.begin(), v.parts.end(), [](const auto& p) { return p.to - p.from != 1; });
      if (!bp.finished && !bp.unfinished) {
        EXPECT_FALSE(joins) << at;
        EXPECT_TRUE(bp.joined_reversed.empty()) << at;
        EXPECT_EQ(bp.measure, line_scan::finished_measure_slow(b.sv, 2, bp)) << at;
        const kn::items fresh = kn::finish_line(2, b.measurer, line_scan::line_of(bp));
        EXPECT_EQ(bp.empty, fresh.empty()) << at;
        line_scan::break_point taken = bp;
        EXPECT_EQ(kn::to_vector(line_scan::take_finished_line(b.sv, 2, taken)), kn::to_vector(fresh)) << at;
      } else {
        ++finished;
        EXPECT_TRUE(joins || !bp.joined_reversed.empty()) << at;
      }
    });
    return finished;
  };
  const auto run = [](std::size_t n, const std::vector<knuth>& unit) {
    std::vector<knuth> out;
    for (std::size_t i = 0; i < n; ++i) out.insert(out.end(), unit.begin(), unit.end());
    return out;
  };
  struct case_ {
    std::string what;
    std::vector<knuth> line;
    int finished;
  };
  const std::vector<case_> cases = {
      {"inline blocks parted by wrap opportunities", run(500, {ib, wrap}), 0},
      {"inline blocks and words parted by seams", run(100, {ib, soft(), word("ab"), wrap}), 0},
      // Each break past the first soft hyphen holds the joined word.
      {"word pieces parted by soft hyphens", run(20, {word("ab"), soft()}), 19},
      // The join's last piece comes after the break at the seam before it,
      // which read the line up to that seam: the breaks after hold it.
      {"a join across the last read", {ib, wrap, word("ab"), wrap, word("cd"), ib, wrap, ib, wrap}, 2},
      {"a join at the line's start", {word("ab"), soft(), word("cd"), wrap, ib, wrap}, 2},
  };
  for (const case_& c : cases) EXPECT_EQ(finished_breaks(c.line, c.what), c.finished) << c.what;
  // Lines drawn from seams and the items around them, against the cut.
  std::mt19937 rng(5);
  const std::vector<knuth> pool = {ib, wrap, soft(), word("ab"), word("c", 0), glue(), open(2), close(3), hard()};
  for (int round = 0; round < 200; ++round) {
    std::vector<knuth> line(1 + rng() % 16);
    for (knuth& k : line) k = pool[rng() % pool.size()];
    finished_breaks(line, "round " + std::to_string(round));
  }
}

// The scan makes each break into a point it reuses. A point that held a
// break inside a joining word, with its joiners, must give the line of the
// break made over it next, whether that line has a seam or none.
TEST(FirstFit, AReusedPointGivesItsOwnLineAfterAJoinedOne) {
  bench b;
  struct made {
    line_scan::scan_state st;
    kn::items before;
    knuth c;
    kn::break_type type;
  };
  const auto pack = [](const std::vector<knuth>& line) {
    line_scan::scan_state st = line_scan::start_state(page_info{});
    kn::items before;
    for (const knuth& c : line) {
      before = st.packed;
      st = line_scan::pack_item(st, c, st.pi);
    }
    return made{st, before, line.back(), *kn::break_type_at(before, line.back())};
  };
  const made joined = pack({joining(U"\u0628\u0628"), soft()});
  const kn::items joined_after = list({joining(U"\u062A\u062A"), forced()});
  const struct {
    const char* what;
    std::vector<knuth> line;
  } cases[] = {
      {"a line without a seam", {word("ab"), glue(), word("cd"), glue()}},
      {"a seam, and no joiner at the break", {joining(U"\u0628\u0628"), soft(), joining(U"\u062A\u062A"), glue()}},
  };
  for (const auto& c : cases) {
    line_scan::break_point reused;
    line_scan::make_break_into(b.sv, 2, joined.st, joined.before, joined.c, joined_after, joined.type, reused);
    ASSERT_EQ(texts_of(line_scan::finished_line(b.sv, 2, reused)), U"\u0628\u0628\u200D") << "the fixture joins";
    const made m = pack(c.line);
    const kn::items after = list({word("ef")});
    line_scan::make_break_into(b.sv, 2, m.st, m.before, m.c, after, m.type, reused);
    auto fresh = line_scan::make_break(b.sv, 2, m.st, m.before, m.c, after, m.type);
    const kn::items want = line_scan::finished_line(b.sv, 2, fresh);
    EXPECT_EQ(texts_of(line_scan::finished_line(b.sv, 2, reused)), texts_of(want)) << c.what;
    EXPECT_EQ(texts_of(line_scan::take_finished_line(b.sv, 2, reused)), texts_of(want)) << c.what;
  }
}

// A line with word pieces is measured at each break as finished, but
// finishing it whole there made a line of n breaks cost n finishes of up to
// n items. Measured from its front, which each break moves up, the items
// finished stay near the line's length, under first fit and best fit, for
// words alone and words in spans, and for words without spaces that meet
// one another, straight, at elements' edges, at no-break spaces or at thin
// spaces and the wrap opportunities after them, or at soft hyphens and
// elements' edges (a line letter-spaced so tight that it never fills), and
// the line and its width are the ones finishing it whole gives.
TEST(FirstFit, ALongLineWithWordPiecesIsFinishedInPieces) {
  const knuth wrap = kn::knuth_alt::glue{kn::glue_alt::wrap_opportunity{}, 0};
  const struct {
    const char* what;
    std::vector<knuth> unit;
    std::string text;
    std::size_t kept;  // the unit's items in the finished line
  } shapes[] = {
      {"words", {word("ab"), soft(), word("cd"), glue()}, "abcd", 2},
      {"words in spans", {open(2), word("ab"), soft(), word("cd"), close(3), glue()}, "abcd", 4},
      // A word meets a piece with no seam between them; the piece joins the
      // word after its soft hyphen.
      {"words meeting words", {hyphenatable("ab"), word("cd"), soft()}, "abcd", 1},
      {"words meeting at elements' edges",
       {open(2), word("ab"), soft(), word("cd"), close(3), word("e"), soft(), word("f")}, "abcdef", 4},
      {"words meeting at no-break spaces", {word("ab"), soft(), word("cd"), space_like(0xA0)}, "abcd", 2},
      {"words meeting at thin spaces", {word("ab"), soft(), word("cd"), space_like(0x2009), wrap}, "abcd", 3},
      // Every word but the first of each unit ends in a soft hyphen, which
      // an element's edge follows.
      {"words ending in soft hyphens at elements' edges",
       {word("ab"), soft(), word("cd"), soft(), open(2), word("e"), soft(), close(3)}, "abcde", 6},
  };
  for (const auto& shape : shapes) {
    auto run = [&](bool first, std::size_t units) {
      std::vector<knuth> v;
      for (std::size_t i = 0; i < units; ++i) v.insert(v.end(), shape.unit.begin(), shape.unit.end());
      v.push_back(word("ef"));
      v.push_back(forced());
      bench b;
      const std::size_t before = kn::finished_items_read();
      const std::optional<line_scan::line_out> line = one_line(b, first, list(v), 1e6);
      const std::size_t read = kn::finished_items_read() - before;
      std::string want;
      for (std::size_t i = 0; i < units; ++i) want += shape.text;
      want += "ef";
      EXPECT_EQ(line ? text_of(line->line) : "(no line)", want) << shape.what << first;
      if (line) {
        // The pieces join into one word each.
        EXPECT_EQ(line->line.size(), shape.kept * units + 2) << shape.what << first;
        EXPECT_DOUBLE_EQ(line->width, kn::line_measures(kn::finish_line(1, b.measurer, kn::reverse(list(v)))).width)
            << shape.what << first;
      }
      return read;
    };
    for (bool first : {true, false}) {
      const std::size_t n = run(first, 300), n2 = run(first, 600);
      // Some ten items a unit; finished whole at each of its two breaks,
      // the units' square and more (180 000 and 720 000 here for words).
      EXPECT_LT(n, 300u * 60) << shape.what << first;
      EXPECT_LT(n2, 600u * 60) << shape.what << first;
      EXPECT_LT(n2, 3 * n) << shape.what << first;
    }
  }
}

// A line measured from a front, where words meet words or spaces, sums
// the front and what follows it: to the bit the measures and text sizes of
// the line finished whole, for words and pieces of widths no sum keeps
// exact, meeting straight, at elements' edges, at no-break and other
// spaces, at hard hyphens and across seams, at two font sizes.
TEST(FirstFit, ALineMeasuredFromItsFrontIsTheWholeLineToTheBit) {
  bench b;
  const auto big = style_with([](css::style::style& s) { s.font_size = css::style::boxed_float{17}; });
  const knuth wrap = kn::knuth_alt::glue{kn::glue_alt::wrap_opportunity{}, 0};
  const std::vector<knuth> pool = {word("ab", 0.1),       hyphenatable("c", 0.7),    word("de", 1.3, big),
                                   word("f", 0.3),        soft(0.3),                 soft(0.7),
                                   wrap,                  open(0.2),                 close(0.1),
                                   glue(0.3, 0.7, 0.1),   space_like(0xA0, 0.3),     space_like(0x2009, 0.3),
                                   hard(),                zwsp()};
  std::mt19937 rng(11);
  int from_front = 0;
  for (int round = 0; round < 2000; ++round) {
    std::vector<knuth> line(1 + rng() % 40);
    for (knuth& k : line) k = pool[rng() % pool.size()];
    for_each_break(b, line, [&](std::size_t i, const line_scan::break_point& bp) {
      if (!bp.unfinished) return;
      ++from_front;
      const std::string at = "round " + std::to_string(round) + ", item " + std::to_string(i);
      const kn::items whole = kn::finish_line(2, b.measurer, line_scan::line_of(bp));
      EXPECT_EQ(bp.measure, kn::line_measures(whole)) << at;
      const line_scan::text_sizes sizes = line_scan::text_sizes_of(whole);
      EXPECT_EQ(std::bit_cast<std::uint64_t>(bp.sizes.weight), std::bit_cast<std::uint64_t>(sizes.weight)) << at;
      EXPECT_EQ(std::bit_cast<std::uint64_t>(bp.sizes.size_sum), std::bit_cast<std::uint64_t>(sizes.size_sum)) << at;
    });
  }
  EXPECT_GT(from_front, 1000);
}

// A line of word pieces with no space, as a paragraph of ideographs at a
// tiny size makes (a piece a character, wrap opportunities between), has no
// front: finishing it at each break mapped its whole joined text again.
// Mapped in parts at the seams shaping cannot read across, the work stays
// near the line's length under first and best fit; the line and its width
// are the ones finishing it whole gives, bit for bit, also where words and
// a space (and a seam after it, as before an ideograph) come before the
// run, or a span opened at the line's start. So too for letters with
// combining marks after each seam (a mark follows its base, away from the
// seam). A Latin run whose font kerns across its seams, or with a mark
// ending each piece, has no free seam and is finished whole, as before, to
// the same line. Pieces set apart on a first line map in parts in their
// first-line styles, to the width they finish at there, changed in case as
// the joined word is (capitals and digits, where the font reads across no
// seam; a sharp s grows into two letters); a capitalized word whose first
// piece is all punctuation is finished whole.
TEST(FirstFit, ALongRunOfPiecesWithoutSpacesIsMappedInParts) {
  ZELVAR_REQUIRE_PINNED_FONTS();
  test::font_job job(true);
  const kn::font_measurer m(job.f, log::internal{});
  using tt = css::text::text_transform;
  const struct {
    const char* what;
    std::vector<std::string> families;
    std::vector<std::u32string> pieces;  // taken in turn
    bool in_parts;
    bool first_line = false;  // set apart on the first line: another face, size and spacing
    tt transform = tt::none;  // the first line's
  } runs[] = {
      {"latin under first-line styles", {"DejaVu Serif"}, {U"ab", U"ra", U"nu", U"so"}, true, true},
      {"upper-cased", {"DejaVu Serif"}, {U"a1", U"r2", U"\u00DF3", U"n4"}, true, true, tt::uppercase},
      {"greek upper-cased", {"DejaVu Serif"}, {U"\u03BF\u03C21", U"\u03BB\u03BF\u03C22"}, true, true, tt::uppercase},
      {"lower-cased", {"DejaVu Serif"}, {U"Ab", U"Ra", U"\u0130u", U"So"}, true, true, tt::lowercase},
      {"capitalized", {"DejaVu Serif"}, {U"ab", U"ra", U"nu", U"so"}, true, true, tt::capitalize},
      {"capitalized after punctuation", {"DejaVu Serif"}, {U"(", U"ra", U"nu", U"so"}, false, true, tt::capitalize},
      {"ideographs under first-line styles", {"Noto Serif CJK SC"}, each_char(U"一严乊乯五亹仞伃伨位佲侗"), true, true},
      {"ideographs", {"Noto Serif CJK SC"}, each_char(U"一严乊乯五亹仞伃伨位佲侗侼信倆倫偐偵傚傿。、「」"), true},
      {"kerned latin", {"DejaVu Serif"}, each_char(U"AVATAVATWAWA"), false},
      {"latin, a mark after each seam", {"DejaVu Serif"}, {U"e\u0301a", U"o\u0308n", U"a\u0303r", U"u\u0301s"}, true},
      // A ligature takes a piece of one "f" into the piece after it.
      {"latin, a piece of one letter in a ligature", {"DejaVu Serif"}, {U"wat", U"f", U"ia", U"voy", U"f", U"lo"}, true},
      {"latin, a mark before each seam", {"DejaVu Serif"}, {U"ae\u0301", U"no\u0308", U"ra\u0303", U"su\u0301"}, false},
      // Every other piece ends in a letter that joins nothing forward: the
      // seam after it is free; the others join, and the breaks there add a
      // joiner to the line's last piece.
      {"arabic", {"Noto Naskh Arabic"}, {U"\u0645\u062F\u0631\u0633\u0629", U"\u0643\u062A\u0627\u0628\u064E", U"\u062F\u0627\u0631", U"\u0628\u064A\u062A"}, true},
      {"arabic, joined at every seam", {"Noto Naskh Arabic"}, {U"\u0643\u062A\u0628", U"\u0628\u064A\u062A"}, false},
      // A font that kerns its alef, reh and waw with what follows: only
      // the seams after a dal are free, a dal that may end a ligature of
      // the letters before it.
      {"arabic, Noto Sans", {"Noto Sans Arabic"}, {U"\u0645\u062D\u0645\u062F", U"\u0628\u064E\u0627\u0628", U"\u0648\u0644\u062F", U"\u0643\u062A\u0627"}, true},
      // Each piece begins a syllable and ends one, in a consonant or a
      // vowel sign (one put before its consonant among them); a piece
      // ending in a virama joins the next into one syllable, and only the
      // seam after the next is cut.
      {"devanagari", {"Noto Serif Devanagari"}, {U"\u0930\u092E", U"\u0916\u0917\u093E", U"\u092E\u0938\u093F", U"\u0917\u0938\u094B"}, true},
      {"devanagari, a virama ending every other piece", {"Noto Serif Devanagari"}, {U"\u0915\u094D", U"\u0938\u094D\u0924"}, true},
      // So in the other scripts of the Indic shaper, vowel signs in two
      // parts and put before their consonants among them, each piece
      // ending in a letter its font kerns with nothing (a nasal sign in
      // Telugu); in Noto Sans Kannada too, whose contextual positioning
      // has rules with an element of class 0 (any glyph its classes leave
      // out) that read only a few marks and subscript forms beside it.
      {"gurmukhi", {"Noto Sans Gurmukhi"}, {U"\u0A30\u0A2E", U"\u0A16\u0A17\u0A3E", U"\u0A2E\u0A38\u0A3F", U"\u0A17\u0A38\u0A4B"}, true},
      {"gujarati", {"Noto Sans Gujarati"}, {U"\u0AB0\u0AAE", U"\u0A96\u0A97\u0ABE", U"\u0AAE\u0AB8\u0ABF", U"\u0A97\u0AB8\u0ACB"}, true},
      {"oriya", {"Noto Sans Oriya"}, {U"\u0B30\u0B2E", U"\u0B16\u0B17\u0B3E", U"\u0B2E\u0B38\u0B3F", U"\u0B17\u0B38\u0B4B"}, true},
      {"tamil", {"Noto Sans Tamil"}, {U"\u0B95\u0BAF", U"\u0BA4\u0BC6\u0BB5", U"\u0BAE\u0BB8\u0BCA\u0B99", U"\u0B9A\u0BBF\u0BAF"}, true},
      {"telugu", {"Noto Sans Telugu"}, {U"\u0C30\u0C2E\u0C02", U"\u0C16\u0C17\u0C3E\u0C02", U"\u0C2E\u0C38\u0C3F\u0C03", U"\u0C17\u0C38\u0C4A\u0C02"}, true},
      {"malayalam", {"Noto Serif Malayalam"}, {U"\u0D30\u0D2E", U"\u0D16\u0D46\u0D17", U"\u0D2E\u0D38\u0D4A", U"\u0D17\u0D38\u0D3F"}, true},
      // A chillu begins every piece (the font kerns them with what follows).
      {"malayalam, a chillu after each seam", {"Noto Sans Malayalam"}, {U"\u0D7B\u0D2E", U"\u0D7A\u0D15\u0D46\u0D17", U"\u0D7E\u0D38\u0D24"}, true},
      // So for Sinhala, and for Khmer's own shaper, a piece ending in a
      // coeng joining the next into one syllable; Noto Sans Khmer's
      // positioning reads across most seams between consonants, not those
      // after a visarga or before an independent vowel.
      {"sinhala", {"Noto Sans Sinhala"}, {U"\u0DBB\u0DB8", U"\u0D9B\u0D9C\u0DCF", U"\u0DB8\u0DC3\u0DD9", U"\u0D9C\u0DC3\u0DDC"}, true},
      {"sinhala, serif", {"Noto Serif Sinhala"}, {U"\u0DBB\u0DB8", U"\u0D9B\u0D9C\u0DCF", U"\u0DB8\u0DC3\u0DD3", U"\u0D9C\u0DC3\u0DDC"}, true},
      {"khmer", {"Noto Sans Khmer"}, {U"\u1780\u1798\u17C7", U"\u1781\u1782\u17B6\u17C7", U"\u17A5\u1798\u179F\u17C1", U"\u1782\u17D2", U"\u179F\u17C4\u17C7"}, true},
      {"khmer, Khmer OS", {"Khmer OS"}, {U"\u1780\u1798\u17C7", U"\u1781\u1782\u17B6\u17C7", U"\u17A5\u1798\u179F\u17C1", U"\u1782\u17D2", U"\u179F\u17C4\u17C7"}, true},
      // Bengali's fonts have word-initial forms, which only a vowel sign
      // put before its consonant takes: a seam before such a syllable is
      // never cut, one before any other is.
      {"bengali", {"Noto Sans Bengali"}, {U"\u09B0\u09AE", U"\u0996\u0997\u09BE", U"\u09AE\u09B8\u09BF", U"\u0997\u09B8\u09CB"}, true},
      {"bengali, a vowel sign before every piece's consonant", {"Noto Sans Bengali"}, {U"\u0995\u09BF", U"\u09AE\u09C7\u09B0"}, false},
      {"kannada", {"Noto Sans Kannada"}, {U"\u0CB0\u0CAE", U"\u0C96\u0C97\u0CBE", U"\u0CAE\u0CB8\u0CBF", U"\u0C97\u0CB8\u0CCA"}, true},
  };
  for (const auto& r : runs) {
    const kn::req_ref req(job.request(r.families));
    const kn::styles_ref styles = r.first_line ? first_line_set_apart(req, kn::req_ref(job.request({"DejaVu Sans"})), r.transform)
                                               : kn::text_styles_of(req, css::style::initial_style());
    auto piece = [&](const std::u32string& text) { return mapped_word(m, req, styles, text); };
    const knuth seam = kn::knuth_alt::glue{kn::glue_alt::wrap_opportunity{}, 0};
    const std::vector<knuth> leads[] = {
        {},
        {piece(U"ab"), glue(), piece(U"c"), glue()},
        {piece(U"ab"), glue(), piece(U"c"), glue(), seam},
        {open(2)},
    };
    auto run = [&](bool first, const std::vector<knuth>& lead, std::size_t count) {
      std::vector<knuth> v = lead;
      for (std::size_t i = 0; i < count; ++i) {
        if (i) v.push_back(seam);
        v.push_back(piece(r.pieces[i % r.pieces.size()]));
      }
      v.push_back(forced());
      bench b;
      b.sv.measurer = &m;
      const std::size_t before = kn::finished_items_read() + kn::run_pieces_mapped();
      const std::optional<line_scan::line_out> line = one_line(b, first, list(v), 1e6);
      const std::size_t read = kn::finished_items_read() + kn::run_pieces_mapped() - before;
      const std::string what = std::string(r.what) + (first ? " first" : " best") + ", lead of " +
                               std::to_string(lead.size());
      EXPECT_TRUE(line) << what;
      if (line) {
        const kn::items whole = kn::finish_line(1, m, kn::reverse(list(v)));
        EXPECT_EQ(texts_of(line->line), texts_of(whole)) << what;
        EXPECT_EQ(std::bit_cast<std::uint64_t>(line->width),
                  std::bit_cast<std::uint64_t>(kn::line_measures(whole).width))
            << what;
      }
      return read;
    };
    for (bool first : {true, false})
      for (const auto& lead : leads) {
        const std::size_t n = run(first, lead, 300), n2 = run(first, lead, 600);
        if (!r.in_parts) continue;
        // A few items a piece; finished whole at each break, the pieces'
        // square (some 90 000 and 360 000 here).
        EXPECT_LT(n, 300u * 30) << r.what << first << lead.size();
        EXPECT_LT(n2, 3 * n) << r.what << first << lead.size();
      }
  }
}

// The initial style, letter-spaced by `spacing`.
std::shared_ptr<const css::style::style> spaced_style(double spacing) {
  auto style = std::make_shared<css::style::style>(*css::style::initial_style());
  auto inh = std::make_shared<css::style::misc_inh_props>(*style->misc_inh_props);
  inh->mi_letter_spacing = css::box::letter_spacing_length{spacing};
  style->misc_inh_props = std::move(inh);
  return style;
}

// Random runs of letters, some with combining marks, cut into pieces: where
// the run is mapped in parts, its width and grapheme count are those of its
// joined text mapped whole, to the bit, in fonts that kern and position
// marks, for Latin, for Hebrew with points, for Arabic, letter-spaced
// too, halfwidth sound marks among its letters, and for the syllables of
// Devanagari and the other scripts of the Indic shaper (Malayalam's
// chillus and Sinhala among them) and of Khmer, letter-spaced or not,
// joiners, viramas and coengs among them; and
// runs with a mark right after their newest seam are mapped so.
TEST(FirstFit, ARunMappedInPartsMeasuresAsMappedWhole) {
  ZELVAR_REQUIRE_PINNED_FONTS();
  test::font_job job(true);
  const kn::font_measurer m(job.f, log::internal{});
  const std::u32string arabic = U"\u0627\u0628\u0629\u062F\u0631\u0648\u0644\u0645\u0643\u0621\u0640\u0661\u060C\u200D\u200C";
  // Consonants, Ra among them, and independent vowels; vowel signs (one
  // put before its consonant), virama, nukta, bindus and visarga.
  const std::u32string devanagari = U"\u0915\u0916\u0917\u0930\u0938\u092E\u0924\u0937\u0926\u0905\u0907\u200D";
  const std::u32string devanagari_signs = U"\u093E\u093F\u0940\u094B\u0941\u0947\u094D\u094D\u093C\u0902\u0901\u0903";
  const struct {
    const char* family;
    std::u32string letters, marks;
    double letter_spacing = 0;
    // Each letter mapped alone first, as a line's pieces are before their
    // run is: a seam between syllables is weighed only in a font the
    // request has mapped both its characters to.
    bool letters_mapped = false;
    // Whether some vowel sign or point stays a glyph of its own, a mark,
    // after a seam the run is cut at; Sinhala's fonts take each sign into
    // its consonant's glyph.
    bool marks_kept = true;
  } cases[] = {
      {"DejaVu Serif", U"aeonrsuAVTfiLy.", U"\u0301\u0308\u0303\u0327\u0323\u030C"},
      {"DejaVu Sans", U"aeonrsuAVTfiLy.", U"\u0301\u0308\u0303\u0327\u0323\u030C"},
      {"DejaVu Sans", U"\u05D0\u05D1\u05D2\u05D3\u05E9\u05DC\u05DD", U"\u05B0\u05B4\u05B8\u05BC\u05C1"},
      {"Noto Naskh Arabic", arabic, U"\u064E\u0650\u0651\u0652\u0654"},
      {"Noto Sans Arabic", arabic, U"\u064E\u0650\u0651\u0652\u0654"},
      {"Noto Naskh Arabic", arabic + U"\uFF9E\uFF9F1.", U"\u064E\u0650\u0651\u0652\u0654", 1.1},
      {"Noto Sans Arabic", arabic + U"\uFF9E\uFF9F1.", U"\u064E\u0650\u0651\u0652\u0654", -0.37},
      // Its letters join cursively: a part may begin with a glyph that
      // hangs on the anchor of the glyph after it.
      {"Amiri", arabic, U"\u064E\u0650\u0651\u0652\u0654"},
      {"Amiri", arabic + U"\uFF9E\uFF9F1.", U"\u064E\u0650\u0651\u0652\u0654", 1.1},
      {"Noto Serif Devanagari", devanagari, devanagari_signs, 0, true},
      {"Noto Serif Devanagari", devanagari, devanagari_signs, 0.7, true},
      // Its contextual positioning may read any glyph beside the seam, but
      // no rule matches across one in these runs: the seams are told from
      // the glyphs either side.
      {"Noto Sans Devanagari", devanagari, devanagari_signs, 0, true},
      {"Noto Sans Devanagari", devanagari, devanagari_signs, 0.7, true},
      // With tone marks, which its rules position by the glyphs before
      // them: seams are told from the glyphs either side in the order
      // positioning reads them.
      {"Noto Sans Devanagari", devanagari, devanagari_signs + U"\u0951\u0952\u1CDA\u1CF8", 0.7, true},
  };
  // The other scripts of the Indic shaper, in the letters that stand where
  // Devanagari's do in their blocks (a two-part vowel sign among them), a
  // few of their own signs added; Bengali's fonts with word-initial forms.
  const struct {
    const char* family;
    char32_t block;
    std::u32string own;
    double letter_spacing;
  } others[] = {
      {"Noto Sans Gurmukhi", 0x0A00, U"\u0A70\u0A71", 0}, {"Noto Serif Gujarati", 0x0A80, U"", 0.7},
      {"Noto Sans Oriya", 0x0B00, U"\u0B01", 0},         {"Noto Serif Tamil", 0x0B80, U"\u0BCA\u0BD7\u0B83", 0.7},
      {"Noto Sans Telugu", 0x0C00, U"\u0C48", 0.7},      {"Noto Sans Malayalam", 0x0D00, U"\u0D57\u0D01", 0},
      {"Noto Sans Bengali", 0x0980, U"\u09C8", 0.7},     {"Noto Serif Bengali", 0x0980, U"\u09CC", 0},
      {"Noto Sans Kannada", 0x0C80, U"\u0CC7\u0CD5", 0.7}, {"Noto Sans Kannada", 0x0C80, U"\u0CC7\u0CD5", 0},
      {"Noto Serif Malayalam", 0x0D00, U"\u0D4A", 0.7},
      // Vedic tone marks, which end their syllables.
      {"Noto Sans Bengali", 0x0980, U"\u09C8\u0951\u0952", 0},
  };
  std::vector<std::remove_cvref_t<decltype(cases[0])>> all(std::begin(cases), std::end(cases));
  for (const auto& o : others)
    all.push_back({o.family, test::in_indic_block(devanagari, o.block) + (o.block == 0x0D00 ? U"\u0D7A\u0D7B\u0D7E" : U""),
                   test::in_indic_block(devanagari_signs, o.block) + o.own, o.letter_spacing, true});
  // Sinhala's and Khmer's own letters and signs: Ra or Ro, vowel signs put
  // before their consonant and in two parts, virama or coeng, bindus.
  const std::u32string sinhala = U"\u0D9A\u0D9B\u0D9C\u0DBB\u0DC3\u0DB8\u0DAD\u0DAF\u0D85\u0D89\u200D";
  const std::u32string sinhala_signs = U"\u0DCF\u0DD9\u0DD3\u0DDC\u0DD4\u0DDA\u0DCA\u0DCA\u0D82\u0D83";
  const std::u32string khmer = U"\u1780\u1781\u1782\u179A\u179F\u1798\u178F\u1791\u17A2\u17A5\u200C";
  const std::u32string khmer_signs = U"\u17B6\u17C1\u17C4\u17B7\u17BB\u17D2\u17D2\u17C6\u17C7\u17C9";
  for (const auto& [family, spacing] : {std::pair{"Noto Sans Sinhala", 0.0}, {"Noto Serif Sinhala", 0.7}})
    all.push_back({family, sinhala, sinhala_signs, spacing, true, false});
  for (const auto& [family, spacing] : {std::pair{"Noto Sans Khmer", 0.7}, {"Khmer OS", 0.0}})
    all.push_back({family, khmer, khmer_signs, spacing, true});
  std::mt19937 rng(7);
  for (const auto& c : all) {
    const kn::req_ref req(job.request({c.family}));
    const std::shared_ptr<const css::style::style> style = spaced_style(c.letter_spacing);
    kn::text_common t;
    t.styles = kn::text_styles_of(req, style);
    auto map = [&](const std::u32string& text) {
      return m.map(req, *style, css::box::direction::ltr, css::box::writing_mode::horizontal, text);
    };
    if (c.letters_mapped)
      for (char32_t l : c.letters) map(std::u32string(1, l));
    std::size_t mapped_in_parts = 0, marked_seams = 0;
    for (int trial = 0; trial < 3000; ++trial) {
      std::vector<std::u32string> pieces(2 + rng() % 20);
      for (auto& p : pieces)
        for (std::size_t g = 0, gs = 1 + rng() % 3; g < gs; ++g) {
          p += c.letters[rng() % c.letters.size()];
          if (rng() % 2) p += c.marks[rng() % c.marks.size()];
        }
      std::vector<const std::u32string*> texts;
      std::u32string joined;
      for (const auto& p : pieces) {
        texts.push_back(&p);
        joined += p;
      }
      // A run is mapped in parts only where its newest seam is free: here
      // one with a mark on the grapheme after it (one the font does not
      // compose with its base). Cut between the syllables inside its
      // pieces, its newest seam may lie inside the last piece, which may
      // then be a joiner alone.
      const std::u32string& last = pieces.back();
      kn::run_in_parts s, at_cut;
      std::size_t cut = 0;
      if (!kn::map_run_in_parts(m, t, texts, s, cut, at_cut)) continue;
      ++mapped_in_parts;
      const kn::mapped_text last_mapped = map(last);
      if (!last_mapped.graphemes.empty() && !last_mapped.graphemes.front().marks.empty()) ++marked_seams;
      const kn::mapped_text whole = map(joined);
      const double width = s.pen + c.letter_spacing * static_cast<double>(s.count);
      ASSERT_EQ(std::bit_cast<std::uint64_t>(width), std::bit_cast<std::uint64_t>(whole.advance))
          << c.family << " spaced " << c.letter_spacing << ", trial " << trial;
      ASSERT_EQ(s.count, fonts::letter_spacings(whole.graphemes, c.letter_spacing))
          << c.family << " spaced " << c.letter_spacing << ", trial " << trial;
    }
    if (c.marks_kept) EXPECT_GT(marked_seams, 0u) << c.family << ": " << mapped_in_parts << " runs mapped in parts";
    EXPECT_GT(mapped_in_parts, 0u) << c.family;
  }
}

// A run in a joining script tells most of its seams from their letters
// alone, without mapping either side, so a part that grows past many of
// them costs only its mapping at the end. Here a stretch of pieces far
// longer than a part grows past seams that must be mapped to be told
// comes before the first free seam: in Noto Sans, pieces ending in alef,
// reh and waw, which its word ligatures (and kerning, after reh) read
// with what follows; in Noto Naskh, letters joined at every seam, marks
// ending some. The run is mapped in
// parts all the same, cut past the stretch, to its joined text's width to
// the bit, and taken up again from the cut, the rest measures so too.
TEST(FirstFit, ALongStretchOfSeamsToldByTheirLettersIsOnePart) {
  ZELVAR_REQUIRE_PINNED_FONTS();
  test::font_job job(true);
  const kn::font_measurer m(job.f, log::internal{});
  const struct {
    const char* family;
    std::vector<std::u32string> stretch;  // taken in turn
    double letter_spacing = 0;
  } cases[] = {
      {"Noto Sans Arabic", {U"\u0628\u0627", U"\u0644\u0648", U"\u0645\u0631"}},
      {"Noto Sans Arabic", {U"\u0628\u0627", U"\u0644\u0648\u064E", U"\u0645\u0631"}, 0.37},
      {"Noto Naskh Arabic", {U"\u0643\u0628", U"\u0644\u0645\u0651", U"\u0647\u0644"}},
  };
  // Seams after a dal before a beh are free in both fonts.
  const std::vector<std::u32string> tail = {U"\u0645\u062D\u0645\u062F", U"\u0628\u064A\u062A",
                                            U"\u0645\u062D\u0645\u062F", U"\u0628\u064A\u062A"};
  for (const auto& c : cases) {
    const std::string what = std::string(c.family) + ", spaced " + std::to_string(c.letter_spacing);
    const kn::req_ref req(job.request({c.family}));
    const std::shared_ptr<const css::style::style> style = spaced_style(c.letter_spacing);
    kn::text_common t;
    t.styles = kn::text_styles_of(req, style);
    constexpr std::size_t stretch = 200;
    std::vector<std::u32string> pieces;
    for (std::size_t i = 0; i < stretch; ++i) pieces.push_back(c.stretch[i % c.stretch.size()]);
    pieces.insert(pieces.end(), tail.begin(), tail.end());
    std::vector<const std::u32string*> texts;
    std::u32string joined;
    for (const auto& p : pieces) {
      texts.push_back(&p);
      joined += p;
    }
    const kn::mapped_text whole =
        m.map(req, *style, css::box::direction::ltr, css::box::writing_mode::horizontal, joined);
    auto width = [&](const kn::run_in_parts& s) { return s.pen + c.letter_spacing * static_cast<double>(s.count); };
    kn::run_in_parts s, at_cut;
    std::size_t cut = 0;
    ASSERT_TRUE(kn::map_run_in_parts(m, t, texts, s, cut, at_cut)) << what;
    EXPECT_EQ(std::bit_cast<std::uint64_t>(width(s)), std::bit_cast<std::uint64_t>(whole.advance)) << what;
    EXPECT_EQ(s.count, fonts::letter_spacings(whole.graphemes, c.letter_spacing)) << what;
    EXPECT_GT(cut, stretch) << what;
    kn::run_in_parts again = at_cut, unused;
    std::size_t cut2 = 0;
    ASSERT_TRUE(kn::map_run_in_parts(m, t, std::span(texts).subspan(cut), again, cut2, unused)) << what;
    EXPECT_EQ(std::bit_cast<std::uint64_t>(width(again)), std::bit_cast<std::uint64_t>(whole.advance)) << what;
  }
}

// The Arabic shaper substitutes by its own features alone, whatever the
// style asks for: Noto Sans Arabic's word ligatures ('dlig'), which read
// an alef or waw with the letters after it, never form in its runs, even
// where the style turns discretionary ligatures on, and bind no seam. A
// run of pieces each ending in alef or waw is mapped in parts, cut before
// its last piece, to its joined text's width to the bit.
TEST(FirstFit, SeamsOnlyLookupsTheShaperNeverAppliesReadAreFree) {
  ZELVAR_REQUIRE_PINNED_FONTS();
  test::font_job job(true);
  const kn::font_measurer m(job.f, log::internal{});
  css::fonts::ligatures_set discretionary = css::fonts::default_ligatures_set();
  discretionary.discretionary_ligatures = true;
  const struct {
    const char* what;
    css::fonts::font_variant_ligatures ligatures;
    css::fonts::font_variant_opentype opentype;
    double letter_spacing = 0;
  } cases[] = {
      {"normal", css::fonts::font_variant_ligatures_normal{}, css::fonts::font_variant_opentype_normal{}},
      {"spaced", css::fonts::font_variant_ligatures_normal{}, css::fonts::font_variant_opentype_normal{}, 0.37},
      {"discretionary ligatures", discretionary, css::fonts::font_variant_opentype_normal{}},
      {"feature dlig", css::fonts::font_variant_ligatures_normal{},
       css::fonts::zelvar_opentype{{{"dlig", std::int64_t{1}}}}},
  };
  const std::vector<std::u32string> cycle = {U"\u0628\u0627", U"\u0644\u0648", U"\u0645\u0627"};
  std::vector<std::u32string> pieces;
  for (std::size_t i = 0; i < 300; ++i) pieces.push_back(cycle[i % cycle.size()]);
  std::vector<const std::u32string*> texts;
  std::u32string joined;
  for (const auto& p : pieces) {
    texts.push_back(&p);
    joined += p;
  }
  for (const auto& c : cases) {
    css::fonts::font_props props;
    props.family = {"Noto Sans Arabic"};
    props.variant_ligatures = c.ligatures;
    props.variant_opentype = c.opentype;
    const kn::req_ref req(fonts::font_request::get_font_req(job.f, props, std::nullopt));
    const std::shared_ptr<const css::style::style> style = spaced_style(c.letter_spacing);
    kn::text_common t;
    t.styles = kn::text_styles_of(req, style);
    const kn::mapped_text whole =
        m.map(req, *style, css::box::direction::ltr, css::box::writing_mode::horizontal, joined);
    kn::run_in_parts s, at_cut;
    std::size_t cut = 0;
    ASSERT_TRUE(kn::map_run_in_parts(m, t, texts, s, cut, at_cut)) << c.what;
    EXPECT_EQ(cut, texts.size() - 1) << c.what;
    EXPECT_EQ(std::bit_cast<std::uint64_t>(s.pen + c.letter_spacing * static_cast<double>(s.count)),
              std::bit_cast<std::uint64_t>(whole.advance))
        << c.what;
    EXPECT_EQ(s.count, fonts::letter_spacings(whole.graphemes, c.letter_spacing)) << c.what;
  }
}

// Random runs of kerned capitals cut into pieces, with letters that form
// ligatures and punctuation among them: where the run is mapped in parts,
// cut at seams the font's pair adjustments read across among others, it
// measures as its joined text mapped whole, to the bit, letter-spaced or
// not. Fonts that kern capitals by pair adjustment alone are cut at such
// seams; letters that join, which their forms and cursive attachment read
// together, never are. So too between Indic syllables, each shaped apart:
// Noto Serif Kannada and Noto Sans Telugu and Tamil kern some consonants
// by pair adjustment alone and are cut there; Noto Sans Devanagari kerns
// them in context, and is not (its seams are told from the glyphs either
// side, and are free).
TEST(FirstFit, ARunCutAtKernedSeamsMeasuresAsMappedWhole) {
  ZELVAR_REQUIRE_PINNED_FONTS();
  test::font_job job(true);
  const kn::font_measurer m(job.f, log::internal{});
  const std::u32string capitals = U"AVTWYLPFOKXDR.,fil";
  // Noto Serif's capitals may become small capitals and alternates that
  // no text here shows: its seams are cut all the same.
  enum class kerned_cuts { some, none };
  const std::u32string arabic = U"\u0628\u062A\u0646\u064A\u0645\u0644\u0633\u0647\u0639\u0641\u0642\u0627";
  // Consonants, vowel signs, anusvara and a virama, in Devanagari and as
  // they stand in the other Indic blocks.
  const std::u32string indic = U"\u0915\u0916\u0917\u0930\u0938\u092E\u0924\u0926\u0928\u092F\u093E\u093F\u0902\u094D";
  const struct {
    const char* family;
    std::u32string letters;
    kerned_cuts cuts;
    double letter_spacing = 0;
    double size = 0;  // the initial size where 0
    // Each letter mapped alone first, as a line's pieces are before their
    // run is, which a seam between syllables is weighed only after.
    bool letters_mapped = false;
  } cases[] = {
      {"DejaVu Serif", capitals, kerned_cuts::some},
      {"DejaVu Sans", capitals, kerned_cuts::some},
      {"Liberation Serif", capitals, kerned_cuts::some},
      {"Liberation Sans", capitals, kerned_cuts::some},
      {"Noto Serif", capitals, kerned_cuts::some},
      {"Noto Naskh Arabic", arabic, kerned_cuts::none},
      // Spacings and sizes whose sums round differently as the order of
      // adding them changes.
      {"DejaVu Serif", capitals, kerned_cuts::some, 1.3, 14.4},
      {"DejaVu Sans", capitals, kerned_cuts::some, 0.37, 3.06},
      {"Liberation Serif", capitals, kerned_cuts::some, -0.36},
      {"Noto Serif", capitals, kerned_cuts::some, 0.1, 7.3},
      {"Noto Naskh Arabic", arabic, kerned_cuts::none, 1.1},
      {"Noto Serif Kannada", test::in_indic_block(indic, 0x0C80), kerned_cuts::some, 0, 0, true},
      {"Noto Sans Telugu", test::in_indic_block(indic, 0x0C00), kerned_cuts::some, 0.7, 0, true},
      {"Noto Sans Tamil", test::in_indic_block(indic, 0x0B80), kerned_cuts::some, 0, 0, true},
      {"Noto Sans Devanagari", indic, kerned_cuts::none, 0, 0, true},
  };
  std::mt19937 rng(11);
  for (const auto& c : cases) {
    const kn::req_ref req(job.request({c.family}));
    auto style = std::make_shared<css::style::style>(*css::style::initial_style());
    if (c.size) style->font_size.value = c.size;
    auto inh = std::make_shared<css::style::misc_inh_props>(*style->misc_inh_props);
    inh->mi_letter_spacing = css::box::letter_spacing_length{c.letter_spacing};
    style->misc_inh_props = std::move(inh);
    const std::string what = std::string(c.family) + ", spaced " + std::to_string(c.letter_spacing);
    kn::text_common t;
    t.styles = kn::text_styles_of(req, css::style::style_ptr(style));
    auto width = [&](const kn::run_in_parts& s) { return s.pen + c.letter_spacing * static_cast<double>(s.count); };
    auto map = [&](const std::u32string& text) {
      return m.map(req, *style, css::box::direction::ltr, css::box::writing_mode::horizontal, text);
    };
    if (c.letters_mapped)
      for (char32_t l : c.letters) map(std::u32string(1, l));
    std::size_t mapped_in_parts = 0, kerned = 0;
    for (int trial = 0; trial < 2000; ++trial) {
      // Long enough to be cut at kerned seams (shorter runs map whole).
      std::vector<std::u32string> pieces(30 + rng() % 30);
      for (auto& p : pieces)
        for (std::size_t g = 0, gs = 1 + rng() % 4; g < gs; ++g) p += c.letters[rng() % c.letters.size()];
      std::vector<const std::u32string*> texts;
      std::u32string joined;
      for (const auto& p : pieces) {
        texts.push_back(&p);
        joined += p;
      }
      kn::run_in_parts s, at_cut;
      std::size_t cut = 0;
      if (!kn::map_run_in_parts(m, t, texts, s, cut, at_cut)) continue;
      ++mapped_in_parts;
      // A cut at a seam that is not free is one only pair adjustments read
      // across. The glyphs either side of a seam between syllables are
      // those of its two pieces alone. A run cut between the syllables
      // inside its pieces is told from those syllables, not the pieces.
      if (cut && !at_cut.by_syllables) {
        const std::u32string &a = pieces[cut - 1], &b = pieces[cut];
        const kn::mapped_text ma = map(a), mb = map(b);
        const fonts::grapheme &ga = ma.graphemes.back(), &gb = mb.graphemes.front();
        // Told for the text too, from the glyphs of the text before the
        // seam from some seam between syllables, or the run's start, as the
        // run shapes it.
        auto told_for_text = [&] {
          std::u32string before;
          for (std::size_t k = cut; k-- > 0;) {
            before.insert(0, pieces[k]);
            if (k && !glyphery::seam_reach::cuts_syllables(pieces[k - 1].back(), pieces[k].front())) continue;
            if (fonts::glyph_mapping::syllable_seam_free_for(
                    map(before).graphemes, a.back(), mb.graphemes, b.front(),
                    glyphery::seam_reach::takes_no_initial_form(b) &&
                        (!k || glyphery::seam_reach::takes_no_initial_form(before))))
              return true;
          }
          return false;
        };
        if (!fonts::glyph_mapping::free_seam(*req.ptr(), ga, a.back(), gb, b.front()) &&
            !fonts::glyph_mapping::syllable_seam_free(ga, a.back(), gb, b.front(),
                                                      glyphery::seam_reach::takes_no_initial_form(b)) &&
            !told_for_text())
          ++kerned;
      }
      const kn::mapped_text whole = map(joined);
      ASSERT_EQ(std::bit_cast<std::uint64_t>(width(s)), std::bit_cast<std::uint64_t>(whole.advance))
          << what << ", trial " << trial;
      // Taken up again from the cut, as a longer line from the same start
      // is, the rest measures as the whole too.
      if (cut) {
        kn::run_in_parts again = at_cut, unused;
        std::size_t cut2 = 0;
        ASSERT_TRUE(kn::map_run_in_parts(m, t, std::span(texts).subspan(cut), again, cut2, unused))
            << what << ", trial " << trial;
        ASSERT_EQ(std::bit_cast<std::uint64_t>(width(again)), std::bit_cast<std::uint64_t>(whole.advance))
            << what << ", trial " << trial;
      }
    }
    if (c.cuts == kerned_cuts::some)
      EXPECT_GT(kerned, 0u) << what << ": " << mapped_in_parts << " runs mapped in parts";
    else
      EXPECT_EQ(kerned, 0u) << what;
  }
}

// The glyphs of a font are those the document's text maps to, embedded
// with it: telling whether a seam may be cut maps no glyph the run does
// not hold. Here "f" alone is a glyph no text of the run maps to (it is
// always in a ligature), nor is "fl"; Noto Serif's capitals may also
// become small capitals and alternates. In Arabic the letters before a
// seam where letters join end in a form the run does not give them: lam,
// lam and a final heh make a ligature the dal after it undoes.
TEST(FirstFit, TellingARunsSeamsAddsNoGlyphToTheFont) {
  ZELVAR_REQUIRE_PINNED_FONTS();
  // Four times over: a run long enough to be cut at kerned seams.
  const std::vector<std::u32string> kerned = {U"AV", U"fi", U"TA", U"fi", U"WA", U"ff",
                                              U"YA", U"fi", U"LA", U"VA", U"TY", U"AW"};
  const struct {
    const char* family;
    std::vector<std::u32string> some;
    int times;
  } cases[] = {
      {"DejaVu Serif", kerned, 4},
      {"Noto Serif", kerned, 4},
      {"Noto Naskh Arabic", {U"\u0631\u0631\u0644\u0644", U"\u0647", U"\u062F", U"\u0628"}, 1},
  };
  for (const auto& c : cases) {
    test::font_job job(true);
    const kn::font_measurer m(job.f, log::internal{});
    const kn::req_ref req(job.request({c.family}));
    kn::text_common t;
    t.styles = kn::text_styles_of(req, css::style::initial_style());
    std::vector<std::u32string> pieces;
    for (int k = 0; k < c.times; ++k) pieces.insert(pieces.end(), c.some.begin(), c.some.end());
    auto map = [&](const std::u32string& text) {
      return m.map(req, *css::style::initial_style(), css::box::direction::ltr, css::box::writing_mode::horizontal,
                   text);
    };
    // What the document maps: its pieces, as items, and the run joined.
    std::u32string joined;
    for (const auto& p : pieces) {
      map(p);
      joined += p;
    }
    map(joined);
    auto held = [&] {
      std::vector<std::uint16_t> v;
      for (const auto& rec : fonts::used_font_records(job.f))
        for (const auto& g : rec.glyphs) v.push_back(g.index);
      return v;
    };
    const std::vector<std::uint16_t> before = held();
    std::vector<const std::u32string*> texts;
    for (const auto& p : pieces) texts.push_back(&p);
    for (std::size_t n = 2; n <= texts.size(); ++n) {
      kn::run_in_parts s, at_cut;
      std::size_t cut = 0;
      kn::map_run_in_parts(m, t, std::span(texts).first(n), s, cut, at_cut);
    }
    EXPECT_EQ(held(), before) << c.family;
  }
}

// A text mapped keeping nothing gives what mapping gives where its glyphs
// are held, and nothing where one is not; the glyph it met is still made
// and kept by the text's first real mapping.
TEST(FirstFit, MappingUnkeptLeavesTheFontsGlyphsAsTheyWere) {
  ZELVAR_REQUIRE_PINNED_FONTS();
  test::font_job job(true);
  const kn::font_measurer m(job.f, log::internal{});
  const kn::req_ref req(job.request({"DejaVu Serif"}));
  const auto wm = css::box::writing_mode::horizontal;
  auto map = [&](const std::u32string& text) {
    return m.map(req, *css::style::initial_style(), css::box::direction::ltr, wm, text);
  };
  auto held = [&] {
    std::vector<std::uint16_t> v;
    for (const auto& rec : fonts::used_font_records(job.f))
      for (const auto& g : rec.glyphs) v.push_back(g.index);
    return v;
  };
  const kn::mapped_text fi = map(U"fi");
  ASSERT_EQ(fi.graphemes.size(), 1u);
  const std::vector<std::uint16_t> before = held();
  const auto again = m.map_unkept(req, wm, U"fi");
  ASSERT_TRUE(again);
  ASSERT_EQ(again->size(), 1u);
  EXPECT_EQ(*(*again)[0].base_glyph, *fi.graphemes[0].base_glyph);
  // "f" and "i" have been mapped as characters, but never shown alone.
  EXPECT_FALSE(m.map_unkept(req, wm, U"f"));
  EXPECT_FALSE(m.map_unkept(req, wm, U"if"));
  // A character never mapped is not looked up.
  EXPECT_FALSE(m.map_unkept(req, wm, U"Q"));
  EXPECT_EQ(held(), before);
  const kn::mapped_text f = map(U"f");
  ASSERT_EQ(f.graphemes.size(), 1u);
  std::vector<std::uint16_t> with_f = before;
  with_f.push_back(static_cast<std::uint16_t>(f.graphemes[0].base_glyph->glyph.index));
  std::sort(with_f.begin(), with_f.end());
  EXPECT_EQ(held(), with_f);
  EXPECT_TRUE(m.map_unkept(req, wm, U"f"));
}

// Runs the shaping of whose parts hangs on more than the glyphs at their
// seams: mapped in parts, they measure as mapped whole, to the bit, count
// its letter spacings and, cut where the parts end, map to its glyphs. A halfwidth sound mark is a letter that
// continues the kana before it and shares its spacing; a Syriac Alaph
// takes a final form when only characters that join nothing follow it to
// the end of the run.
TEST(FirstFit, ARunMappedInPartsMeasuresAsTheWholeWhateverItsSeamsHide) {
  ZELVAR_REQUIRE_PINNED_FONTS();
  test::font_job job(true);
  const kn::font_measurer m(job.f, log::internal{});
  const struct {
    const char* family;
    double letter_spacing;
    std::vector<std::u32string> pieces;
  } runs[] = {
      {"Noto Serif CJK SC", 1, {U"\uFF71", U"\uFF9E\uFF72", U"\uFF76", U"\uFF9F\uFF77", U"\uFF8A"}},
      {"Noto Serif CJK SC", 1, {U"\uFF8A\uFF9E", U"\uFF72", U"\uFF76\uFF9F", U"\uFF77", U"\uFF8A"}},
      {"Noto Sans Syriac", 0, {U"\u0712\u0710.", U".\u0712\u0710", U"!", U"!\u0712"}},
      {"Noto Sans Syriac", 0, {U"\u0715\u0710", U"11", U"22\u0710"}},
  };
  for (const auto& r : runs) {
    auto style = std::make_shared<css::style::style>(*css::style::initial_style());
    auto inh = std::make_shared<css::style::misc_inh_props>(*style->misc_inh_props);
    inh->mi_letter_spacing = css::box::letter_spacing_length{r.letter_spacing};
    style->misc_inh_props = std::move(inh);
    const kn::req_ref req(job.request({r.family}));
    kn::text_common t;
    t.styles = kn::text_styles_of(req, css::style::style_ptr(style));
    std::vector<const std::u32string*> texts;
    std::u32string joined;
    for (const auto& p : r.pieces) {
      texts.push_back(&p);
      joined += p;
    }
    // Each run from its first two pieces on, as a line grows.
    for (std::size_t n = 2; n <= texts.size(); ++n) {
      const std::string what = std::string(r.family) + ", " + std::to_string(n) + " pieces";
      kn::run_in_parts s, at_cut;
      std::size_t cut = 0;
      if (!kn::map_run_in_parts(m, t, std::span(texts).first(n), s, cut, at_cut)) continue;
      auto map = [&](std::size_t from, std::size_t to) {
        std::u32string text;
        for (std::size_t k = from; k < to; ++k) text += *texts[k];
        return m.map(req, *style, css::box::direction::ltr, css::box::writing_mode::horizontal, text);
      };
      auto glyphs = [](const kn::mapped_text& mt) {
        std::vector<std::uint32_t> v;
        for (const auto& g : mt.graphemes) v.push_back(g.base_glyph ? g.base_glyph->glyph.index : 0);
        return v;
      };
      const kn::mapped_text whole = map(0, n);
      if (cut) {
        std::vector<std::uint32_t> parts = glyphs(map(0, cut)), rest = glyphs(map(cut, n));
        parts.insert(parts.end(), rest.begin(), rest.end());
        EXPECT_EQ(parts, glyphs(whole)) << what << ", cut before piece " << cut;
      }
      EXPECT_EQ(s.count, fonts::letter_spacings(whole.graphemes, r.letter_spacing)) << what;
      EXPECT_EQ(std::bit_cast<std::uint64_t>(s.pen),
                std::bit_cast<std::uint64_t>(fonts::graphemes_width(false, whole.graphemes, util::font_size(*style))))
          << what;
    }
  }
}

// CPU time of this thread: wall time on a loaded machine says more about
// the other processes than about the breaker.
double thread_seconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

TEST(FirstFit, HostileParagraphsStayNearLinear) {
  // 100,000 zero-width breaks on one line: no break may rebuild the line.
  std::vector<knuth> v;
  knuth x = word("x", 0.001), z = zwsp();
  for (int i = 0; i < 100000; ++i) {
    v.push_back(x);
    v.push_back(z);
  }
  bench b;
  kn::items para = list(v);
  double t0 = thread_seconds();
  auto out = first_fit_line_with(b.sv, args(1000), para, page_info{}, area_of(1000));
  double secs = thread_seconds() - t0;
  ASSERT_TRUE(out.result && out.result->line);
  EXPECT_EQ(out.result->line->line.size(), 199999u);
  // Quadratic work would take minutes.
  EXPECT_LT(secs, 5.0);
}

TEST(FirstFit, AHugeWordIsCutInTimeOfWhatStays) {
  // A 1 MB word under break-word, cut line after line.
  std::string big(1 << 20, 'w');
  knuth bigword = word(big, 0.5, breaking_words(true));
  bench b2;
  kn::items rest = list({bigword, forced()});
  double t0 = thread_seconds();
  int lines = 0;
  while (!rest.empty() && lines < 50) {
    auto o = first_fit_line_with(b2.sv, args(100), rest, page_info{}, area_of(100));
    ASSERT_TRUE(o.result && o.result->line);
    EXPECT_LE(o.result->line->width, 100 + 1e-4);
    rest = o.remaining;
    ++lines;
  }
  double secs = thread_seconds() - t0;
  EXPECT_LT(secs, 5.0) << lines << " lines";
}

// A run of inline elements with no break between them under break-word,
// in lines one letter wide: each line is cut, the rest of the run going to
// the next. Once a cut has found the run, a line reads only a few items
// past what it keeps (a scan to the run's end made every line cost the
// whole rest of the run), and the lines are those a scan to the run's end
// makes, under either breaker, for runs that hold other items too.
namespace spans {

using breaker = line_scan::breaker_out (*)(const bench&, const kn::items&, std::int64_t n, const page_info& pi);
const struct {
  const char* what;
  breaker run;
} breakers[] = {
    {"first fit",
     [](const bench& b, const kn::items& its, std::int64_t n, const page_info& pi) {
       auto a = args(8, n);
       a.hyphenate = true;
       return first_fit_line_with(b.sv, a, its, pi, area_of(8));
     }},
    {"best fit",
     [](const bench& b, const kn::items& its, std::int64_t n, const page_info& pi) {
       best_fit::line_args a;
       a.style = css::style::initial_style();
       a.goal = best_fit::badness::style_goal_params(*a.style);
       a.n = n;
       a.container_width = 8;
       return best_fit::best_fit_line_with(best_fit::services{b.sv, {}}, a, its, {}, pi, area_of(8)).out;
     }},
};

// Justified, a line past the measure may still shrink to its break.
line_scan::breaker_out justified_best_fit(const bench& b, const kn::items& its, std::int64_t n, const page_info& pi) {
  best_fit::line_args a;
  a.style = css::style::initial_style();
  a.goal = best_fit::badness::style_goal_params(*a.style);
  a.goal.justified = true;
  a.n = n;
  a.container_width = 8;
  return best_fit::best_fit_line_with(best_fit::services{b.sv, {}}, a, its, {}, pi, area_of(8)).out;
}
// The breakers above, and best fit justified.
struct named_breaker {
  const char* what;
  breaker run;
};
std::vector<named_breaker> with_justified() {
  std::vector<named_breaker> all;
  for (const auto& br : breakers) all.push_back({br.what, br.run});
  all.push_back({"best fit, justified", justified_best_fit});
  return all;
}

// The installed English patterns, under which layout may cut words at
// hyphens, and their style under break-word.
const hyphenating& patterns() {
  static const hyphenating h;
  return h;
}
css::style::style_ptr hyphens_breaking() {
  static const css::style::style_ptr s = [] {
    auto t = std::make_shared<css::style::style>(*patterns().style);
    auto text = *t->text;
    text.overflow_wrap = css::text::overflow_wrap::break_word;
    t->text = std::make_shared<const css::text::text_props>(text);
    return css::style::style_ptr(t);
  }();
  return s;
}
// A word box `text` in that style, 5 points a letter.
knuth cut_at_hyphens(const std::string& text) {
  const knuth nw = word(text, 5, hyphens_breaking());
  const auto& w = *kn::box_as<kn::box_alt::non_word>(nw);
  return kn::make_box(kn::box_alt::word{w.t, w.text});
}

// A no-break space `w` points wide, as evaluation leaves one.
knuth nbsp(double w = 2) {
  kn::box_alt::charlike_space c;
  c.width = w;
  c.rule = kn::space_width_alt::equal_to{0x20};
  c.code_point = 0xA0;
  c.style = breaking_words(true);
  return kn::make_box(c);
}

// How the words of a run are joined: as elements with nothing between
// them, as words with no-break spaces between them, or both.
enum class joined { elements, nbsp, elements_and_nbsp };
// What the elements' sides add (their margin, border and padding), and
// whether the words and spaces carry first-line styling, under which the
// first line's letters are half as wide. Such a run is broken through the
// item layer's evaluation, which sets the first line in those styles.
// And whether the words are word boxes under automatic hyphens, which the
// installed patterns may cut (cut_at_hyphens), broken in the page state
// that holds those patterns; and how many letters of what width each word
// has.
struct dressed {
  double start = 0, end = 0;
  bool first_line = false;
  bool hyphens = false;
  int letters = 12;
  double letter = 5;
};
// The letter of word i of a run: of the alphabet in turn, or under
// automatic hyphens of those whose twelvefold word the patterns cut nowhere.
char letter_of(int i, const dressed& d) {
  static const std::string uncut = "abdefgjknopqrstvwxyz";
  return d.hyphens ? uncut[static_cast<std::size_t>(i) % uncut.size()] : static_cast<char>('a' + i % 26);
}
// Word i of a run: twelve 5-point letters (or as `d` says), in an element
// or after a no-break space as `j` says, and what `extra` puts after it.
using extra_fn = std::vector<knuth> (*)(int i);
kn::items run_of(int n, extra_fn extra, joined j = joined::elements, dressed d = {}) {
  const auto br = breaking_words(true);
  auto small = std::make_shared<css::style::style>(*br);
  small->font_size.value = br->font_size.value / 2;
  const kn::maybe_first_line fl =
      d.first_line ? kn::maybe_first_line(kn::first_line_styles{{}, css::style::style_ptr(small)}) : std::nullopt;
  const bool elements = j != joined::nbsp;
  std::vector<knuth> v;
  for (int i = 0; i < n; ++i) {
    if (i > 0 && j != joined::elements) {
      kn::box_alt::charlike_space sp = *kn::box_as<kn::box_alt::charlike_space>(nbsp());
      sp.first_line = fl;
      v.push_back(kn::make_box(std::move(sp)));
    }
    if (elements) v.push_back(open(d.start, br));
    const std::string letters(static_cast<std::size_t>(d.letters), letter_of(i, d));
    if (d.hyphens) {
      v.push_back(cut_at_hyphens(letters));
    } else {
      const knuth w = word(letters, d.letter, br);
      kn::box_alt::non_word styled = *kn::box_as<kn::box_alt::non_word>(w);
      styled.t.styles = kn::text_styles_of({}, br, fl);
      v.push_back(kn::make_box(std::move(styled)));
    }
    if (elements) v.push_back(close(d.end));
    if (extra)
      for (knuth& k : extra(i)) v.push_back(std::move(k));
  }
  v.push_back(forced());
  return list(v);
}

// A line's letters, with '~' for each no-break space.
std::string described(const kn::items& line) {
  std::string out;
  for (const knuth& k : line) out += kn::box_as<kn::box_alt::charlike_space>(k) ? "~" : text_of(list({k}));
  return out;
}

struct broken {
  std::vector<std::string> lines;  // each line's letters
  // And with them the line's width and the boxes placed before it.
  std::vector<std::string> set;
  long evaluations = 0;
  long hyphens = 0;  // lines ending at a hyphen
};
// Lines that carry the page state on, each from the state the line before
// left (a call moving the footnote counter on), and before line `reset_at`
// (0: none) set the counter to `reset_to`, as a new page that resets it
// does; where `alternating`, each line after it is a page of its own that
// resets the counter, by turns to the count the run began at and again to
// `reset_to`.
struct carried {
  std::int64_t reset_at = 0, reset_to = 0;
  bool alternating = false;
};
// The run broken line by line, with the services noting runs or not, and
// evaluating items as the bench does or as the item layer does; each line
// from `pi`, or from the state the one before left where `carry` says so.
broken break_run(breaker br, const kn::items& run, bool noted, bool item_eval = false, const page_info& pi = {},
                 std::optional<carried> carry = std::nullopt) {
  bench b;
  line_scan::plain_run record;
  if (noted) b.sv.run = &record;
  kn::mapping_memo memo;
  if (item_eval)
    b.sv.eval = [count = b.evaluations, m = &b.measurer, &memo](const kn::eval_in& in, const page_info& pi,
                                                                 const kn::items& rest) {
      ++*count;
      return line_scan::eval_result{kn::eval_item_cell(*m, in, pi, rest, memo), std::nullopt};
    };
  broken out;
  kn::items rest = run;
  page_info at = pi;
  for (std::int64_t n = 1; !rest.empty() && n < 100000; ++n) {
    if (carry && carry->reset_at && (n == carry->reset_at || (carry->alternating && n > carry->reset_at))) {
      general g = *at.general;
      g.footnote_counter = (n - carry->reset_at) % 2 ? pi.general->footnote_counter : carry->reset_to;
      at.general = shared<general>(std::move(g));
    }
    auto o = br(b, rest, n, carry ? at : pi);
    if (carry) at = o.pi;
    if (!o.result) {
      ADD_FAILURE() << "no line " << n;
      break;
    }
    out.lines.push_back(o.result->line ? text_of(o.result->line->line) : "");
    const double width = o.result->line ? double(o.result->line->width) : -1.0;
    out.set.push_back((o.result->line ? described(o.result->line->line) : "") + " " + std::to_string(width) + " " +
                      std::to_string(o.result->boxes.size()));
    if (o.result->line && o.result->line->type == kn::break_type::hyphen) ++out.hyphens;
    rest = o.remaining;
  }
  out.evaluations = *b.evaluations;
  return out;
}

TEST(FirstFit, ARunOfElementsIsCutInTimeOfWhatEachLineKeeps) {
  const struct {
    const char* what;
    joined j;
    dressed d;
  } runs[] = {
      {"elements", joined::elements, {}},
      {"words joined by no-break spaces", joined::nbsp, {}},
      {"elements joined by no-break spaces", joined::elements_and_nbsp, {}},
      // A cut falls before or after an element's side, never in it.
      {"elements with margin, border and padding", joined::elements, {1, 0.5}},
      {"the same joined by no-break spaces", joined::elements_and_nbsp, {0.5, 1.5}},
      // Past the first line the run is set in its own styles.
      {"elements with first-line styles", joined::elements, {0, 0, true}},
      {"words joined by no-break spaces with first-line styles", joined::nbsp, {0, 0, true}},
      {"padded elements with first-line styles", joined::elements_and_nbsp, {1, 1, true}},
      // Words that the patterns, asked at every line, cut nowhere.
      {"elements under automatic hyphens", joined::elements, {0, 0, false, true}},
      {"words under automatic hyphens joined by no-break spaces", joined::nbsp, {0, 0, false, true}},
      // Six words a line: the line set again after a cut keeps more cells
      // before its cut items than a line's start is searched for a run.
      {"short words in elements", joined::elements, {0, 0, false, false, 1, 1.25}},
  };
  // Nothing in the run shrinks: a justified line is past its measure at
  // the edge as a ragged one is.
  for (const auto& br : with_justified()) {
    for (const auto& r : runs) {
      SCOPED_TRACE(std::string(br.what) + ", " + r.what);
      const bool fl = r.d.first_line;
      const page_info pi = r.d.hyphens ? patterns().pi : page_info{};
      if (r.d.hyphens) ASSERT_FALSE(kn::hyphenate_next_word(2, *pi.general, {}, run_of(60, nullptr, r.j, r.d)));
      const broken small = break_run(br.run, run_of(60, nullptr, r.j, r.d), true, fl, pi);
      const broken big = break_run(br.run, run_of(120, nullptr, r.j, r.d), true, fl, pi);
      std::string letters, expected;
      for (std::size_t i = 0; i < small.lines.size(); ++i) {
        // The first line's letters are half as wide under first-line styles.
        if (r.d.letters == 12) EXPECT_EQ(small.lines[i].size(), fl && i == 0 ? 2u : 1u) << i;
        letters += small.lines[i];
      }
      for (int i = 0; i < 60; ++i) expected += std::string(static_cast<std::size_t>(r.d.letters), letter_of(i, r.d));
      EXPECT_EQ(letters, expected);
      EXPECT_EQ(small.set, break_run(br.run, run_of(60, nullptr, r.j, r.d), false, fl, pi).set);
      // Twice the run, twice the work: read to the run's end, each line
      // costs the rest of the run, and the work grows fourfold.
      EXPECT_LT(big.evaluations, 3 * small.evaluations) << small.evaluations << " evaluations for half the run";
    }
  }
}

TEST(FirstFit, ARunCutLineByLineGivesTheLinesOfAScanToItsEnd) {
  auto floated = [](css::style::style& s) { s.float_placement = css::box::float_placement_left{}; };
  auto absolute = [](css::style::style& s) { s.position = css::box::position_absolute{}; };
  static const knuth float_box = inline_block(2, floated), positioned = inline_block(2, absolute);
  const struct {
    const char* what;
    extra_fn extra;
    dressed d = {};
  } runs[] = {
      {"a space after every seventh element",
       [](int i) { return i % 7 == 6 ? std::vector{glue()} : std::vector<knuth>{}; }},
      {"a space after every seventh padded element",
       [](int i) { return i % 7 == 6 ? std::vector{glue()} : std::vector<knuth>{}; }, {1, 0.5}},
      {"a space after every seventh element, with first-line styles",
       [](int i) { return i % 7 == 6 ? std::vector{space()} : std::vector<knuth>{}; }, {0.5, 0, true}},
      // A negative margin draws what follows back before the edge.
      {"an element of negative margin",
       [](int i) { return i == 9 ? std::vector{open(-30), close(-2)} : std::vector<knuth>{}; }},
      {"elements of negative margin",
       [](int i) { return i % 4 == 1 ? std::vector{open(-200), close()} : std::vector<knuth>{}; }},
      {"elements of negative margin at their end",
       [](int i) { return i % 4 == 1 ? std::vector{open(), close(-200)} : std::vector<knuth>{}; }, {1, 0}},
      {"an element wider than the line",
       [](int i) { return i % 6 == 2 ? std::vector{open(20), close(12)} : std::vector<knuth>{}; }},
      {"an element far too wide to sum",
       [](int i) { return i == 9 ? std::vector{open(1e8), close()} : std::vector<knuth>{}; }},
      {"a float in the run", [](int i) { return i == 9 ? std::vector{float_box} : std::vector<knuth>{}; }},
      {"a positioned box in the run", [](int i) { return i == 9 ? std::vector{positioned} : std::vector<knuth>{}; }},
      // Past the space the run has ended, though the line reads on.
      {"a space, then a positioned box an element later",
       [](int i) {
         if (i == 10) return std::vector{positioned};
         return i == 9 ? std::vector{glue()} : std::vector<knuth>{};
       }},
      {"an element of some width",
       [](int i) { return i == 9 ? std::vector{open(2), close(1)} : std::vector<knuth>{}; }},
      {"a soft hyphen in the run", [](int i) { return i == 9 ? std::vector{soft()} : std::vector<knuth>{}; }},
      {"a word that is not cut", [](int i) { return i == 9 ? std::vector{word("zzzz")} : std::vector<knuth>{}; }},
      {"an empty word", [](int i) { return i % 3 == 1 ? std::vector{word("")} : std::vector<knuth>{}; }},
      {"a word that is not cut, with first-line styles",
       [](int i) { return i == 9 ? std::vector{word("zzzz")} : std::vector<knuth>{}; }, {1, 1, true}},
      // The patterns cut these, each in its turn: the first at the first
      // line, the second once a line reaches it.
      {"words that are cut at hyphens",
       [](int i) {
         if (i == 4) return std::vector{cut_at_hyphens("hyphenation")};
         return i == 12 ? std::vector{cut_at_hyphens("consecrated")} : std::vector<knuth>{};
       },
       {0, 0, false, true}},
  };
  for (const auto& br : with_justified()) {
    for (const auto& r : runs) {
      SCOPED_TRACE(std::string(br.what) + ", " + r.what);
      const kn::items run = run_of(20, r.extra, joined::elements, r.d);
      // Cut pieces come unmeasured: the item layer measures them.
      const bool item_eval = r.d.first_line || r.d.hyphens;
      const page_info pi = r.d.hyphens ? patterns().pi : page_info{};
      if (r.d.hyphens) ASSERT_TRUE(kn::hyphenate_next_word(2, *pi.general, {}, run)) << "the patterns cut a word";
      EXPECT_EQ(break_run(br.run, run, true, item_eval, pi).set, break_run(br.run, run, false, item_eval, pi).set);

    }
  }
}

// The same for runs joined by no-break spaces, among them runs a line
// must read to their end: a space of negative width lets letters after
// it back before the edge, and a justified line may shrink.
TEST(FirstFit, ARunJoinedByNoBreakSpacesGivesTheLinesOfAScanToItsEnd) {
  auto floated = [](css::style::style& s) { s.float_placement = css::box::float_placement_left{}; };
  static const knuth float_box = inline_block(2, floated);
  const struct {
    const char* what;
    extra_fn extra;
  } runs[] = {
      {"a space after every fifth word", [](int i) { return i % 5 == 4 ? std::vector{glue()} : std::vector<knuth>{}; }},
      {"a no-break space of negative width",
       [](int i) { return i % 4 == 1 ? std::vector{nbsp(-200)} : std::vector<knuth>{}; }},
      {"a float in the run", [](int i) { return i == 9 ? std::vector{float_box} : std::vector<knuth>{}; }},
      {"a soft hyphen in the run", [](int i) { return i == 9 ? std::vector{soft()} : std::vector<knuth>{}; }},
  };
  for (const auto& br : with_justified()) {
    for (const auto& r : runs) {
      for (joined j : {joined::nbsp, joined::elements_and_nbsp}) {
        SCOPED_TRACE(std::string(br.what) + ", " + r.what + (j == joined::nbsp ? ", words" : ", elements"));
        const kn::items run = run_of(20, r.extra, j);
        EXPECT_EQ(break_run(br.run, run, true).set, break_run(br.run, run, false).set);
      }
    }
  }
}

// The same for a run narrowed below nothing that holds footnote calls and
// the counter boxes showing their numbers: how far the items after a cell
// take a line back depends on how wide those numbers are, and so on the
// count they are met at. A line that meets the run at the count it was
// read at stops at the edge; one that meets it at another count, after a
// page that reset the counter, reads on as a scan to the run's end does
// (the numbers read from 100000 on are six digits wide, those from 0 one,
// and only at one digit does the line come back inside its edge), and the
// lines after it stop at the edge again. Where every line is a page that
// resets the counter, every line reads on.
TEST(FirstFit, ANarrowedRunOfFootnoteNumbersGivesTheLinesOfAScanToItsEnd) {
  // Page furniture's numbering stood in for.
  struct numbering {
    stages::registry before;
    numbering() {
      stages::registry r = stages::stages();
      r.number_footnote = [](std::int64_t, const prepack::footnote_body&, const style_ref& style) {
        return footnote_thing(footnote_thing_alt::block_footnote{
            shared<prepack::block>(prepack::block{prepack::bcontent_alt::blocks{}, style})});
      };
      before = stages::set_stages(std::move(r));
    }
    ~numbering() { stages::set_stages(std::move(before)); }
  } const numbered;
  // Letters spaced 8 points closer than their 6-point advance.
  static const knuth narrowed = [] {
    auto s = std::make_shared<css::style::style>(*breaking_words(true));
    auto inh = std::make_shared<css::style::misc_inh_props>(*s->misc_inh_props);
    inh->mi_letter_spacing = css::box::letter_spacing_length{-8};
    s->misc_inh_props = std::move(inh);
    return word(std::string(40, 'i'), 5, s);
  }();
  static const knuth call = [] {
    kn::knuth_alt::footnote f;
    f.body = held<prepack::footnote_body>(std::make_shared<const prepack::footnote_body>(
        prepack::footnote_body_alt::block_footnote{shared<prepack::block>(prepack::block{})}));
    f.style = breaking_words(true);
    f.type = kn::footnote_type_alt::page{};
    return knuth(f);
  }();
  static const knuth number = [] {
    kn::text_common t;
    t.styles = kn::text_styles_of({}, breaking_words(true));
    return kn::make_box(kn::box_alt::counter{
        t,
        held<prepack::counter_content>(std::make_shared<const prepack::counter_content>(
            prepack::counter_content_alt::footnote_counter{css::counter_styles::decimal_style()})),
        {}});
  }();
  // After every third word, and at the run's end, where a line that meets
  // the numbers at a count of one digit comes back inside its edge.
  static const auto with = [](int i, std::vector<knuth> v) {
    return i % 3 == 1 || i == 29 ? v : std::vector<knuth>{};
  };
  const struct {
    const char* what;
    extra_fn extra;
    carried carry;
    bool stops = true;  // the lines stop at the edge
  } runs[] = {
      {"calls and their numbers", [](int i) { return with(i, {nbsp(), call, number, narrowed}); }, {}},
      {"calls and their numbers, a page resetting the counter",
       [](int i) { return with(i, {nbsp(), call, number, narrowed}); }, {100, 0}},
      {"calls and their numbers, pages of a line resetting the counter by turns",
       [](int i) { return with(i, {nbsp(), call, number, narrowed}); }, {100, 0, true}, false},
      // No number reads the counter: the lows hold at any count.
      {"calls alone, pages of a line resetting the counter by turns",
       [](int i) { return with(i, {nbsp(), call, narrowed}); }, {100, 0, true}},
  };
  general g;
  g.footnote_counter = 100000;
  page_info pi;
  pi.general = shared<general>(std::move(g));
  for (const auto& br : with_justified()) {
    for (const auto& r : runs) {
      SCOPED_TRACE(std::string(br.what) + ", " + r.what);
      const kn::items run = run_of(30, r.extra, joined::nbsp);
      const broken noted = break_run(br.run, run, true, true, pi, r.carry);
      const broken scan = break_run(br.run, run, false, true, pi, r.carry);
      EXPECT_EQ(noted.set, scan.set);
      if (r.stops) {
        EXPECT_LT(3 * noted.evaluations, scan.evaluations) << "the lines read the run to its end";
      }
    }
  }
}

// A line that starts before a run a cut noted, with a space of much
// shrink between: justified, it may shrink to the run's end and must read
// on to it; ragged, it stops at the edge, short of the run's end, and
// ends as a full scan does. With a space of little shrink, a justified
// line too stops once it cannot shrink back to the measure.
TEST(FirstFit, AJustifiedLineReadsANotedRunAsFarAsItMayShrink) {
  const struct {
    const char* what;
    breaker run;
    double shrink;
    long spaces;  // of the run's nine, on the line
    bool reads_less;
  } cases[] = {
      {"best fit", breakers[1].run, 1000, 0, true},
      {"best fit, justified", justified_best_fit, 1000, 9, false},
      {"best fit, justified, little shrink", justified_best_fit, 1.5, 0, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::string line[2];
    long read[2] = {};
    for (bool noted : {true, false}) {
      bench b;
      line_scan::plain_run record;
      if (noted) b.sv.run = &record;
      const auto first = c.run(b, run_of(10, nullptr, joined::nbsp), 2, {});
      ASSERT_TRUE(first.result && first.result->line);
      const kn::items again = cons(word("q"), cons(glue(3, 1.5, c.shrink), first.remaining));
      const long before = *b.evaluations;
      const auto second = c.run(b, again, 3, {});
      ASSERT_TRUE(second.result && second.result->line);
      line[noted] = described(second.result->line->line) + " " + std::to_string(double(second.result->line->width));
      read[noted] = *b.evaluations - before;
    }
    EXPECT_EQ(line[true], line[false]);
    EXPECT_EQ(std::count(line[true].begin(), line[true].end(), '~'), c.spaces) << line[true];
    EXPECT_EQ(read[true] < read[false], c.reads_less) << read[true] << " items read, " << read[false] << " without the run";
  }
}

// Runs of words the patterns do cut, joined without a space, in lines
// wide enough for pieces of them: most lines end at hyphens, not at cuts.
// Breakers at a width, hyphenating.
template <int Which, int Width>
line_scan::breaker_out wide_line(const bench& b, const kn::items& its, std::int64_t n, const page_info& pi) {
  if (Which == 0) {
    auto a = args(Width, n);
    a.hyphenate = true;
    return first_fit_line_with(b.sv, a, its, pi, area_of(Width));
  }
  best_fit::line_args a;
  a.style = css::style::initial_style();
  a.goal = best_fit::badness::style_goal_params(*a.style);
  a.goal.justified = Which == 2;
  a.n = n;
  a.container_width = Width;
  return best_fit::best_fit_line_with(best_fit::services{b.sv, {}}, a, its, {}, pi, area_of(Width)).out;
}
const struct {
  const char* what;
  breaker run;
} wide_breakers[] = {
    {"first fit, 100 points", wide_line<0, 100>},
    {"best fit, 100 points", wide_line<1, 100>},
    {"best fit justified, 100 points", wide_line<2, 100>},
    {"first fit, 37 points", wide_line<0, 37>},
    {"best fit, 37 points", wide_line<1, 37>},
    {"best fit justified, 37 points", wide_line<2, 37>},
};

// Word i of such a run, in the hyphens style or as `style` gives it.
const char* const cut_words[] = {"consectetur", "adipiscing", "exercitation", "incididunt", "ullamco", "laboris",
                                 "nostrud", "aliquip", "eiusmod", "tempor", "veniam", "dolore"};
knuth cut_word_in(const std::string& text, const css::style::style_ptr& style) {
  const knuth nw = word(text, 5, style);
  const auto& w = *kn::box_as<kn::box_alt::non_word>(nw);
  return kn::make_box(kn::box_alt::word{w.t, w.text});
}
kn::items cut_run(int n, extra_fn extra = nullptr) {
  const auto br = breaking_words(true);
  std::vector<knuth> v;
  for (int i = 0; i < n; ++i) {
    v.push_back(open(0, br));
    v.push_back(cut_at_hyphens(cut_words[i % std::size(cut_words)]));
    v.push_back(close());
    if (extra)
      for (knuth& k : extra(i)) v.push_back(std::move(k));
  }
  v.push_back(forced());
  return list(v);
}
// The hyphens style with at least `before` letters before a hyphen.
css::style::style_ptr letters_before(std::int64_t before) {
  auto t = std::make_shared<css::style::style>(*hyphens_breaking());
  auto mi = *t->misc_inh_props;
  mi.mi_hyphenate_before = before;
  t->misc_inh_props = std::make_shared<const css::style::misc_inh_props>(mi);
  return css::style::style_ptr(t);
}

TEST(FirstFit, ARunOfWordsThePatternsCutIsBrokenInTimeOfEachLine) {
  const page_info& pi = patterns().pi;
  ASSERT_TRUE(kn::hyphenate_next_word(2, *pi.general, {}, cut_run(4))) << "the patterns cut a word";
  for (const auto& br : wide_breakers) {
    SCOPED_TRACE(br.what);
    const broken small = break_run(br.run, cut_run(100), true, true, pi);
    const broken big = break_run(br.run, cut_run(200), true, true, pi);
    EXPECT_EQ(small.set, break_run(br.run, cut_run(100), false, true, pi).set);
    // Most lines end at hyphens, and no letter is lost or set twice.
    std::string letters, expected;
    for (const std::string& l : small.lines) letters += l;
    for (int i = 0; i < 100; ++i) expected += cut_words[i % std::size(cut_words)];
    EXPECT_EQ(letters, expected);
    EXPECT_GT(small.hyphens, static_cast<long>(small.lines.size()) / 2) << small.lines.size() << " lines";
    // Read to the run's end, each line costs the rest of the run, and the
    // work grows fourfold.
    EXPECT_LT(big.evaluations, 3 * small.evaluations) << small.evaluations << " evaluations for half the run";
  }
}

// What the walk that cuts words reads around a word decides its cut: a
// soft break before it keeps it whole, a hard one beside it asks more
// letters of its pieces, its own style its limits. A line that stops at
// the edge cuts the same words at the same points as one read to the
// run's end.
TEST(FirstFit, ARunOfWordsThePatternsCutGivesTheLinesOfAScanToItsEnd) {
  static const knuth wider_limits = cut_word_in("hyphenation", letters_before(5));
  static const knuth whole = cut_at_hyphens("zzzzzzzz");
  static const knuth soft_hyphen = kn::knuth_alt::penalty{
      kn::penalty_alt::soft{4, {}, kn::text_styles_of({}, hyphens_breaking())}, 50};
  const struct {
    const char* what;
    extra_fn extra;
  } runs[] = {
      {"nothing more", nullptr},
      {"a soft hyphen before a word", [](int i) { return i % 9 == 4 ? std::vector{soft_hyphen} : std::vector<knuth>{}; }},
      {"a hard break after a word", [](int i) { return i % 9 == 4 ? std::vector{hard()} : std::vector<knuth>{}; }},
      {"a forced break after a word", [](int i) { return i == 13 ? std::vector{forced()} : std::vector<knuth>{}; }},
      {"a word under wider limits", [](int i) { return i % 5 == 2 ? std::vector{wider_limits} : std::vector<knuth>{}; }},
      {"long stretches the patterns cut nowhere",
       [](int i) { return i % 11 < 6 ? std::vector<knuth>(3, whole) : std::vector<knuth>{}; }},
      {"no-break spaces", [](int i) { return i % 3 == 1 ? std::vector{nbsp()} : std::vector<knuth>{}; }},
      {"a space now and then", [](int i) { return i % 13 == 12 ? std::vector{space()} : std::vector<knuth>{}; }},
      // A box no run lets in: a negative margin draws what follows back
      // before the edge.
      {"elements of negative margin",
       [](int i) { return i % 7 == 3 ? std::vector{open(-60), close()} : std::vector<knuth>{}; }},
      {"words cut nowhere, then a negative margin before a space",
       [](int i) { return i % 5 == 2 ? std::vector{whole, whole, open(-80), close(), space()} : std::vector<knuth>{}; }},
  };
  const page_info& pi = patterns().pi;
  for (const auto& br : wide_breakers) {
    for (const auto& r : runs) {
      SCOPED_TRACE(std::string(br.what) + ", " + r.what);
      const kn::items run = cut_run(40, r.extra);
      EXPECT_EQ(break_run(br.run, run, true, true, pi).set, break_run(br.run, run, false, true, pi).set);
    }
  }
}

}  // namespace spans

}  // namespace
}  // namespace zelvar::pack::first_fit
