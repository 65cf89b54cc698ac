#include <gtest/gtest.h>

#include <cmath>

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

eval_item_out eval(const knuth& k, std::int64_t n = 2, double em = 0.25) {
  fixed_measurer m(em);
  return eval_item_with(m, eval_in{n, std::nullopt, css::box::direction::ltr, 100}, page_info{}, k, {});
}

TEST(ItemEvaluation, SpaceGlueFromTheSpaceGlyphAndWordSpacing) {
  glue_alt::glue g;
  g.glue_style = sized(10, 1);
  auto out = eval(knuth_alt::glue{g, 7});
  auto& r = std::get<knuth_alt::glue>(out.item);
  auto& e = std::get<glue_alt::glue>(r.g);
  EXPECT_DOUBLE_EQ(e.glue_width, 3.5);  // 2.5 space + 1 word spacing
  EXPECT_DOUBLE_EQ(e.stretchability, 1.25);
  EXPECT_DOUBLE_EQ(e.shrinkability, 3.5 / 6);
  EXPECT_DOUBLE_EQ(r.cost, 7);
  EXPECT_FALSE(out.pi) << "a space leaves the page state alone";
}

TEST(ItemEvaluation, FirstLineStylesOnlyOnLineOne) {
  auto own = sized(10);
  auto upper = std::make_shared<css::style::style>(*sized(20));
  auto text = *upper->text;
  text.text_transform = css::text::text_transform::uppercase;
  upper->text = std::make_shared<const css::text::text_props>(text);
  text_common t;
  t.style = own;
  t.first_line = first_line_styles{{}, css::style::style_ptr(upper)};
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

TEST(ItemEvaluation, LeadersSpacesAndHyphens) {
  knuth_leader l;
  l.leader_textbuf = shared_text(U". ");
  l.leader_style = sized(10);
  auto lead = std::get<knuth_alt::leader>(eval(knuth_alt::leader{l}).item).l;
  EXPECT_DOUBLE_EQ(lead.single_leader_width, 5);
  EXPECT_DOUBLE_EQ(lead.leader_width, 10);  // twice one copy
  l.computed_leader_width = 33;
  EXPECT_DOUBLE_EQ(item_width(eval(knuth_alt::leader{l}).item), 33);

  box_alt::charlike_space cs;
  cs.rule = space_width_alt::ems{0.5};
  cs.style = sized(12);
  EXPECT_DOUBLE_EQ(item_width(eval(make_box(cs)).item), 6);

  auto soft_p = knuth_alt::penalty{penalty_alt::soft{0, {}, {}, sized(10), {}}, 12};
  auto hy = std::get<knuth_alt::penalty>(eval(soft_p).item);
  auto& s = std::get<penalty_alt::soft>(hy.p);
  ASSERT_EQ(s.penalty_content.size(), 1u);
  EXPECT_EQ(s.penalty_content[0].base_glyph->origin, U'-');
  EXPECT_DOUBLE_EQ(s.penalty_width, 2.5);
  EXPECT_DOUBLE_EQ(hy.cost, 12);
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
  t.style = manual;
  knuth w = make_box(box_alt::word{t, shared_text(U"hyphenation"), 0});
  EXPECT_FALSE(hyphenate_word(g, 2, {}, w, {}));
  // The search stops at the first break opportunity and changes nothing.
  auto r = hyphenate_next_word(2, g, {}, list({w, glue(), w}));
  EXPECT_FALSE(r.changed);
  EXPECT_EQ(r.result.size(), 3u);
}

}  // namespace
}  // namespace zelvar::pack::knuth
