#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "base/abort.h"
#include "items_fixture.h"
#include "pack/costs/break_tuning.h"
#include "pack/knuth/eval.h"
#include "pack/knuth/hyphenate.h"

namespace zelvar::pack::knuth {
namespace {

using namespace zelvar::test::items;

css::style::style_ptr sized(double size, double word_spacing = 0) {
  auto s = std::make_shared<css::style::style>(*css::style::initial_style());
  s->font_size.value = size;
  auto mi = *s->misc_inh_props;
  mi.mi_word_spacing = css::box::word_spacing_length{word_spacing};
  s->misc_inh_props = std::make_shared<const css::style::misc_inh_props>(mi);
  return s;
}

// A font request, a style with word spacing, first-line styles, and text
// fields that carry all three.
struct styled {
  req_ref req{std::make_shared<const fonts::font_req>()};
  style_ref own = sized(10, 1);
  first_line_styles on_line_one{req, sized(20)};
  text_common t = [this] {
    text_common r;
    r.styles = text_styles_of(req, own, on_line_one);
    return r;
  }();
};

eval_item_out eval(const knuth& k, std::int64_t n = 2, double em = 0.25) {
  fixed_measurer m(em);
  return eval_item_with(m, eval_in{n, std::nullopt, css::box::direction::ltr, 100}, page_info{}, k, {});
}

TEST(ItemEvaluation, SpaceGlueFromTheSpaceGlyphAndWordSpacing) {
  glue_alt::glue g;
  g.glue_styles = text_styles_of({}, sized(10, 1));
  auto out = eval(knuth_alt::glue{g, 7});
  auto& r = std::get<knuth_alt::glue>(out.item);
  auto& e = std::get<glue_alt::glue>(r.g);
  EXPECT_DOUBLE_EQ(e.glue_width, 3.5);  // 2.5 space + 1 word spacing
  EXPECT_DOUBLE_EQ(e.stretchability, 1.25);
  EXPECT_DOUBLE_EQ(e.shrinkability, 3.5 / 6);
  EXPECT_DOUBLE_EQ(r.cost, 7);
  EXPECT_FALSE(out.pi) << "a space leaves the page state alone";
}

TEST(ItemEvaluation, PreservedSpaceWidthTakesWordSpacingToo) {
  box_alt::pre_space ps;
  ps.style = sized(10, 1);
  auto out = eval(make_box(ps));
  EXPECT_DOUBLE_EQ(std::get<box_alt::pre_space>(std::get<knuth_alt::box>(out.item).b).width, 3.5);
  // Line packing measures preserved spaces through this entry point.
  fixed_measurer m(0.25);
  EXPECT_DOUBLE_EQ(eval_pre_space(m, 2, ps).width, 3.5);
}

TEST(ItemEvaluation, FirstLineStylesOnlyOnLineOne) {
  auto own = sized(10);
  auto upper = std::make_shared<css::style::style>(*sized(20));
  auto text = *upper->text;
  text.text_transform = css::text::text_transform::uppercase;
  upper->text = std::make_shared<const css::text::text_props>(text);
  text_common t;
  t.styles = text_styles_of({}, own, first_line_styles{{}, css::style::style_ptr(upper)});
  knuth w = make_box(box_alt::word{t, shared_text(U"ab"), 0});
  auto first = std::get<box_alt::word>(std::get<knuth_alt::box>(eval(w, 1).item).b);
  auto later = std::get<box_alt::word>(std::get<knuth_alt::box>(eval(w, 2).item).b);
  EXPECT_DOUBLE_EQ(first.t.width, 10);  // two graphemes at 20pt
  EXPECT_EQ(first.t.graphemes[0].base_glyph->origin, U'A');
  EXPECT_EQ(first.text.str(), U"ab");  // keeps its own text
  EXPECT_DOUBLE_EQ(later.t.width, 5);
  EXPECT_EQ(later.t.graphemes[0].base_glyph->origin, U'a');
  EXPECT_TRUE(has_first_line_style(w));
}

TEST(ItemEvaluation, AMeasuredCopyKeepsEveryFieldEvaluationDoesNotSet) {
  // Evaluation builds each measured copy from the item's parts, so a part
  // left out of the copy would fall back to its default. Every field here
  // that evaluation does not set has a value other than its default; with
  // the measures copied back onto the input, the two must be equal.
  const styled st;
  const req_ref& req = st.req;
  const style_ref& own = st.own;
  const first_line_styles& on_line_one = st.on_line_one;
  text_common t = st.t;
  t.direction = css::box::direction::rtl;
  t.writing_mode = css::box::writing_mode::vertical;
  auto text_measures = [](knuth& onto, const knuth& from) {
    auto text_of = [](auto& k) -> auto& {
      auto& b = std::get<knuth_alt::box>(k).b;
      if (auto* w = std::get_if<box_alt::word>(&b)) return w->t;
      if (auto* w = std::get_if<box_alt::non_word>(&b)) return w->t;
      return std::get<box_alt::glyph_index>(b).t;
    };
    text_of(onto).width = text_of(from).width;
    text_of(onto).graphemes = text_of(from).graphemes;
  };
  struct row {
    const char* what;
    knuth item;
    std::function<void(knuth& onto, const knuth& from)> copy_measures;
  };
  const std::vector<row> rows = {
      {"a word", make_box(box_alt::word{t, shared_text(U"ab"), 3}), text_measures},
      {"a non-word", make_box(box_alt::non_word{t, shared_text(U"ab")}), text_measures},
      {"a glyph by index", make_box(box_alt::glyph_index{t, 5}), text_measures},
      {"a space",
       knuth(knuth_alt::glue{glue_alt::glue{0, {}, 0, 0, text_styles_of(req, own, on_line_one)}, 7}),
       [](knuth& onto, const knuth& from) {
         auto& o = std::get<glue_alt::glue>(std::get<knuth_alt::glue>(onto).g);
         const auto& f = std::get<glue_alt::glue>(std::get<knuth_alt::glue>(from).g);
         o.glue_width = f.glue_width;
         o.glue_content = f.glue_content;
         o.stretchability = f.stretchability;
         o.shrinkability = f.shrinkability;
       }},
      {"a zero-width space between ideographs",
       knuth(knuth_alt::glue{glue_alt::zero_width_cjk{0, own, on_line_one}, 7}),
       [](knuth& onto, const knuth& from) {
         std::get<glue_alt::zero_width_cjk>(std::get<knuth_alt::glue>(onto).g).zw_stretchability =
             std::get<glue_alt::zero_width_cjk>(std::get<knuth_alt::glue>(from).g).zw_stretchability;
       }},
      {"a hyphen",
       knuth(knuth_alt::penalty{penalty_alt::soft{0, {}, text_styles_of(req, own, on_line_one)}, 7}),
       [](knuth& onto, const knuth& from) {
         auto& o = std::get<penalty_alt::soft>(std::get<knuth_alt::penalty>(onto).p);
         const auto& f = std::get<penalty_alt::soft>(std::get<knuth_alt::penalty>(from).p);
         o.penalty_width = f.penalty_width;
         o.penalty_content = f.penalty_content;
       }},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    const knuth result = eval(r.item).item;
    knuth expected = r.item;
    EXPECT_NE(expected, result) << "evaluation measured nothing";
    r.copy_measures(expected, result);
    EXPECT_EQ(expected, result);
  }
}

TEST(ItemEvaluation, LeadersSpacesAndHyphens) {
  knuth_leader l;
  l.leader_textbuf = shared_text(U". ");
  l.leader_style = sized(10);
  const knuth_leader lead = *std::get<knuth_alt::leader>(eval(knuth_alt::leader{l}).item).l;
  EXPECT_DOUBLE_EQ(lead.single_leader_width, 5);
  EXPECT_DOUBLE_EQ(lead.leader_width, 10);  // twice one copy
  l.computed_leader_width = 33;
  EXPECT_DOUBLE_EQ(item_width(eval(knuth_alt::leader{l}).item), 33);

  box_alt::charlike_space cs;
  cs.rule = space_width_alt::ems{0.5};
  cs.style = sized(12);
  EXPECT_DOUBLE_EQ(item_width(eval(make_box(cs)).item), 6);

  auto soft_p = knuth_alt::penalty{penalty_alt::soft{0, {}, text_styles_of({}, sized(10))}, 12};
  auto hy = std::get<knuth_alt::penalty>(eval(soft_p).item);
  auto& s = std::get<penalty_alt::soft>(hy.p);
  ASSERT_EQ(s.penalty_content.size(), 1u);
  EXPECT_EQ(s.penalty_content[0].base_glyph->origin, U'-');
  EXPECT_DOUBLE_EQ(s.penalty_width, 2.5);
  EXPECT_DOUBLE_EQ(hy.cost, 12);
}

// The fixed test font with each request and direction at an advance of its
// own, counting its mappings: a memo that keyed on too little would hand
// one key's glyphs or widths to another. Each character's glyph is one
// record, as a font's glyph cache keeps it, so that mappings compare equal.
class keyed_measurer : public fixed_measurer {
 public:
  std::map<const fonts::font_req*, double> scale_of_req;
  mutable int maps = 0;
  mapped_text map(const req_ref& req, const css::style::style& st, css::box::direction dir,
                  css::box::writing_mode, std::u32string_view text) const override {
    ++maps;
    std::vector<fonts::grapheme> gs;
    for (char32_t c : text) gs.push_back(glyphs_.try_emplace(c, grapheme_of(c, 0.25)).first->second);
    const auto it = scale_of_req.find(req.ptr().get());
    const double scale = (it == scale_of_req.end() ? 1.0 : it->second) * (dir == css::box::direction::rtl ? 3 : 1);
    grapheme_view v(std::move(gs));
    const double w = advance(v, pack::util::letter_spacing(st), pack::util::font_size(st), false);
    return {std::move(v), w * scale};
  }

 private:
  mutable std::map<char32_t, fonts::grapheme> glyphs_;
};

TEST(ItemEvaluation, MappingMemoMapsEachKeyOnceAndAsTheMeasurerDoes) {
  keyed_measurer m;
  const req_ref r1(std::make_shared<const fonts::font_req>());
  const req_ref r2(std::make_shared<const fonts::font_req>());
  m.scale_of_req = {{r1.ptr().get(), 2.0}, {r2.ptr().get(), 5.0}};
  const style_ref a = sized(10, 1), b = sized(20), first = sized(30);
  const style_ref a_rtl = css::style::set_direction(a.ptr(), css::box::direction::rtl);
  auto with_hyphen = std::make_shared<css::style::style>(*sized(10));
  auto mi = *with_hyphen->misc_inh_props;
  mi.mi_zelvar_hyphenate_character = std::string("\xE2\x80\x90");  // U+2010
  with_hyphen->misc_inh_props = std::make_shared<const css::style::misc_inh_props>(mi);
  const style_ref hyphen_style = css::style::style_ptr(with_hyphen);

  auto space = [](req_ref r, style_ref s, maybe_first_line fl = std::nullopt) {
    return knuth(knuth_alt::glue{glue_alt::glue{0, {}, 0, 0, text_styles_of(std::move(r), std::move(s), std::move(fl))}, 0});
  };
  auto soft = [](style_ref s, maybe_first_line fl = std::nullopt) {
    return knuth(knuth_alt::penalty{penalty_alt::soft{0, {}, text_styles_of({}, std::move(s), std::move(fl))}, 50});
  };
  const first_line_styles on_line_one{{}, first};
  struct row {
    const char* what;
    knuth item;
    std::int64_t n;
  };
  const std::vector<row> rows = {
      {"a space", space({}, a), 2},
      {"the same style, another request", space(r1, a), 2},
      {"and a third request", space(r2, a), 2},
      {"another style", space({}, b), 2},
      {"the first-line style on line one", space({}, a, on_line_one), 1},
      {"its own style on later lines", space({}, a, on_line_one), 2},
      {"a hyphen", soft(a, on_line_one), 1},
      {"the same line style, its own style right to left", soft(a_rtl, on_line_one), 1},
      {"a hyphen character of the style's", soft(hyphen_style), 2},
  };
  const eval_in in{1, std::nullopt, css::box::direction::ltr, 100};
  mapping_memo memo;
  for (int pass = 0; pass < 2; ++pass) {
    for (const row& r : rows) {
      SCOPED_TRACE(r.what);
      eval_in at = in;
      at.n = r.n;
      const knuth plain = eval_item_with(m, at, page_info{}, r.item, {}).item;
      const int before = m.maps;
      EXPECT_EQ(eval_item_with(m, at, page_info{}, r.item, items{}, memo).item, plain);
      if (pass == 1) {
        EXPECT_EQ(m.maps, before) << "every key is kept from the first pass";
      }
    }
  }
  // Every row is mapped plainly in both passes, and each key once through
  // the memo (the later-lines space repeats the first row's key).
  EXPECT_EQ(m.maps, 2 * 9 + 8);
}

TEST(ItemEvaluation, AnItemMadeInItsCellIsThePlainEvaluation) {
  // eval_item_cell makes the item in a list cell, eval_item_with in its
  // record: each kind's path must give the same item and page state both
  // ways, on either line, and the cell must go in front of a list whole.
  // (A glyph chosen by index takes the words' path; the test font makes a
  // fresh glyph record for it at each call, so it is left out.)
  keyed_measurer m;
  const styled st;
  const req_ref& req = st.req;
  const style_ref& own = st.own;
  const first_line_styles& on_line_one = st.on_line_one;
  const text_common& t = st.t;
  knuth_leader l;
  l.leader_textbuf = shared_text(U". ");
  l.leader_style = own;
  box_alt::charlike_space cs;
  cs.rule = space_width_alt::ems{0.5};
  cs.style = own;
  box_alt::pre_space ps;
  ps.style = own;
  ps.first_line = on_line_one;
  general g;
  g.page_context_counters = counter_list({{"page", 4}});
  page_info page;
  page.general = std::move(g);
  text_common counted = t;
  counted.styles = text_styles_of(t.font_req(), t.style());
  const knuth counter = make_box(box_alt::counter{
      counted,
      held<prepack::counter_content>(std::make_shared<const prepack::counter_content>(
          prepack::counter_content_alt::page_context_counter{"page", css::counter_styles::decimal_style()})),
      {}});
  const std::vector<std::pair<const char*, knuth>> rows = {
      {"a word", make_box(box_alt::word{t, shared_text(U"ab"), 3})},
      {"a non-word", make_box(box_alt::non_word{t, shared_text(U"cd")})},
      {"a preserved space", make_box(ps)},
      {"a character-like space", make_box(cs)},
      {"a space", knuth(knuth_alt::glue{glue_alt::glue{0, {}, 0, 0, text_styles_of(req, own, on_line_one)}, 7})},
      {"a zero-width space between ideographs", knuth(knuth_alt::glue{glue_alt::zero_width_cjk{0, own, {}}, 7})},
      {"a zero-width space", zwsp()},
      {"a hyphen", knuth(knuth_alt::penalty{penalty_alt::soft{0, {}, text_styles_of(req, own, on_line_one)}, 7})},
      {"a hard penalty", hard(3)},
      {"a leader", knuth_alt::leader{l}},
      {"an open", open(2)},
      {"a close", close(1)},
      {"a forced break", forced()},
      {"a counter, which moves the page state", counter},
  };
  const knuth before = word("x");
  for (const std::int64_t n : {1, 2}) {
    const eval_in in{n, std::nullopt, css::box::direction::ltr, 100};
    mapping_memo plain_memo, cell_memo;
    for (const auto& [what, item] : rows) {
      SCOPED_TRACE(std::string(what) + " on line " + std::to_string(n));
      const items rest = cons(item, items{});
      const eval_item_out plain = eval_item_with(m, in, page, rest.head(), rest.tail(), plain_memo);
      eval_cell_out cell = eval_item_cell(m, in, page, rest, cell_memo);
      EXPECT_EQ(cell.item(), plain.item);
      EXPECT_EQ(cell.pi.has_value(), plain.pi.has_value());
      if (cell.pi && plain.pi) {
        EXPECT_EQ(*cell.pi->general, *plain.pi->general);
      }
      const items onto = cons(before, items{});
      const items linked = cell.cell.take_onto(onto);
      EXPECT_TRUE(cell.cell.empty());
      EXPECT_EQ(to_vector(linked), (std::vector<knuth>{plain.item, before}));
      EXPECT_TRUE(linked.tail().same(onto)) << "the list below is shared, not copied";
    }
  }
}

// The styles handle an item holds, for the kinds that hold one.
const styles_ref* styles_held(const knuth& k) {
  if (const text_common* t = text_box_fields(k)) return &t->styles;
  if (auto* g = std::get_if<knuth_alt::glue>(&k))
    if (auto* s = std::get_if<glue_alt::glue>(&g->g)) return &s->glue_styles;
  if (auto* p = std::get_if<knuth_alt::penalty>(&k))
    if (auto* s = std::get_if<penalty_alt::soft>(&p->p)) return &s->penalty_styles;
  return nullptr;
}

TEST(ItemEvaluation, LentStylesMatchCopiedOnesAndAllComeBack) {
  // Through a memo, evaluation hands out handles from references the memo
  // takes a batch at a time, over a few records at once; without one it
  // copies the item's handle. Six records (more than the memo keeps at
  // once), in turns and in runs, and more evaluations of each than a
  // batch: every item must come out as the plain way makes it, on the
  // same record; once the memo is gone each record must hold one handle
  // more for each item lent it, and once the items are gone only the
  // handles that were there before.
  keyed_measurer m;
  const eval_in in{2, std::nullopt, css::box::direction::ltr, 100};
  std::vector<styles_ref> records;
  for (int i = 0; i < 6; ++i) records.push_back(text_styles_of({}, sized(10 + i, i)));
  const auto item_of = [&](std::size_t i) {
    const styles_ref& s = records[i % records.size()];
    switch (i / records.size() % 4) {
      case 0: return make_box(box_alt::word{text_common{0, {}, s}, shared_text(U"ab"), 2});
      case 1: return knuth(knuth_alt::glue{glue_alt::glue{0, {}, 0, 0, s}, 1});
      case 2: return make_box(box_alt::non_word{text_common{0, {}, s}, shared_text(U"c")});
      default: return knuth(knuth_alt::penalty{penalty_alt::soft{0, {}, s}, 3});
    }
  };
  struct order {
    const char* what;
    std::function<std::size_t(std::size_t)> pick;
  };
  const std::vector<order> orders = {
      {"one record throughout", [](std::size_t k) { return 6 * (k % 4); }},
      {"the records in turn", [](std::size_t k) { return k; }},
      {"runs of each record", [](std::size_t k) { return k / 100 + 6 * (k % 4); }},
      {"two records back and forth", [](std::size_t k) { return k % 2 + 6 * (k / 2 % 4); }},
  };
  for (const order& o : orders) {
    SCOPED_TRACE(o.what);
    std::vector<knuth> sources;
    for (std::size_t k = 0; k < 600; ++k) sources.push_back(item_of(o.pick(k)));
    std::vector<std::size_t> before;
    for (const styles_ref& r : records) before.push_back(r.holders());
    std::vector<std::size_t> lent_of(records.size());
    for (std::size_t k = 0; k < 600; ++k) ++lent_of[o.pick(k) % records.size()];
    {
      std::vector<knuth> lent;
      {
        mapping_memo memo;
        for (const knuth& item : sources) {
          const eval_item_out plain = eval_item_with(m, in, page_info{}, item, {});
          eval_item_out through = eval_item_with(m, in, page_info{}, item, {}, memo);
          ASSERT_EQ(through.item, plain.item);
          ASSERT_TRUE(styles_held(through.item)->same(*styles_held(item)));
          lent.push_back(std::move(through.item));
        }
      }
      // With the memo gone, its references not lent are back: each lent
      // handle counts once while its item lives.
      for (std::size_t i = 0; i < records.size(); ++i)
        EXPECT_EQ(records[i].holders(), before[i] + lent_of[i]) << i;
    }
    for (std::size_t i = 0; i < records.size(); ++i) EXPECT_EQ(records[i].holders(), before[i]) << i;
  }
}

TEST(ItemEvaluation, HyphensTheFontsMapAfreshAreNotKept) {
  // The fonts map a text reaching past their glyph cache's range anew each
  // time, warning each time when no font has the character: the memo maps
  // such a hyphen as often as plain evaluation does, so that it warns as
  // often. The test font's mappings stand for the warnings.
  struct row {
    const char* what;
    std::string utf8;
    bool kept;
  };
  const std::vector<row> rows = {
      {"just below the range", "\xEF\xB7\xBF", true},                 // U+FDFF
      {"its first character", "\xEF\xB8\x80", false},                // U+FE00
      {"a private-use plane", "\xF3\xB0\x80\x80", false},           // U+F0000
      {"a high character after a low one", "-\xF3\xB0\x80\x80", false},
  };
  const eval_in in{2, std::nullopt, css::box::direction::ltr, 100};
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    auto st = std::make_shared<css::style::style>(*sized(10));
    auto mi = *st->misc_inh_props;
    mi.mi_zelvar_hyphenate_character = r.utf8;
    st->misc_inh_props = std::make_shared<const css::style::misc_inh_props>(mi);
    const knuth soft = knuth_alt::penalty{penalty_alt::soft{0, {}, text_styles_of({}, css::style::style_ptr(st))}, 50};
    constexpr int hyphens = 6;
    keyed_measurer plain, memoised;
    mapping_memo memo;
    for (int i = 0; i < hyphens; ++i) {
      // Widths: the two test fonts keep glyph records of their own.
      const real want = item_width(eval_item_with(plain, in, page_info{}, soft, {}).item);
      EXPECT_DOUBLE_EQ(item_width(eval_item_with(memoised, in, page_info{}, soft, items{}, memo).item), want);
    }
    EXPECT_EQ(plain.maps, hyphens);
    EXPECT_EQ(memoised.maps, r.kept ? 1 : hyphens);
  }
}

TEST(ItemEvaluation, ServicesNotBuiltYetFailClearly) {
  EXPECT_THROW(eval(knuth_alt::script_func_head{}), abort::program_error);
}

TEST(LayoutHyphenation, ExtraCostNearAnExplicitBreak) {
  double p = break_tuning::hyphen_after_break_cost();
  // Pieces of 5, 3 and 4 clusters after an explicit break.
  auto costs = hyphen_position_costs({5, 3, 4}, true, false, false);
  ASSERT_EQ(costs.size(), 2u);
  EXPECT_NEAR(costs[0], 4 * p, 1e-9);
  EXPECT_NEAR(costs[1], p * (0.5 + 0.5 * std::exp(-0.25)), 1e-9);
  EXPECT_NEAR(costs[1] / p, 0.889, 5e-4);
  // No explicit break: no extra cost.
  EXPECT_EQ(hyphen_position_costs({5, 3, 4}, false, false, false), (std::vector<double>{0, 0}));
  // German words use their own parameters.
  double pd = break_tuning::hyphen_before_break_cost_de();
  auto de = hyphen_position_costs({3, 3}, false, true, true);
  EXPECT_NEAR(de[0], 4 * pd, 1e-9);  // p = -7 + 3 = -4, so t = 1
}

TEST(LayoutHyphenation, OnlyWordsThatMayBeHyphenatedAreTried) {
  general g;
  auto manual = css::style::initial_style();  // hyphens: manual
  text_common t;
  t.styles = text_styles_of({}, manual);
  knuth w = make_box(box_alt::word{t, shared_text(U"hyphenation"), 0});
  EXPECT_FALSE(hyphenate_word(g, 2, {}, w, {}));
  // The search stops at the first break opportunity and changes nothing.
  EXPECT_FALSE(hyphenate_next_word(2, g, {}, list({w, glue(), w})));
}

}  // namespace
}  // namespace zelvar::pack::knuth
