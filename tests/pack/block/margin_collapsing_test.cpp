#include "pack/block/margin_collapsing.h"

#include <gtest/gtest.h>

#include "style_fixture.h"

namespace zelvar::pack::margin_collapsing {
namespace {

using areas::area;
using zelvar::used_style::used_style_ptr;
using us = zelvar::used_style::used_style;

used_style_ptr margins(double top, double bottom, double pad_top = 0, double pad_bottom = 0, double width = 100) {
  us u;
  u.used_width = width;
  u.used_padding_top = pad_top;
  u.used_padding_bottom = pad_bottom;
  u.used_margins = zelvar::used_style::four_used_margins{top, 0, bottom, 0};
  return std::make_shared<const us>(u);
}

block_view view(util::content_kind kind = util::content_kind::blocks, bool inflow_child = true,
                prepack::element_type type = prepack::element_type_alt::original{},
                css::style::style_ptr style = css::style::initial_style()) {
  return block_view{kind, std::move(style), type, inflow_child, false};
}

const areas::areas page = areas::from_area(area{500, 0, 0, 100});
const block_type inflow = block_type_alt::inflow_block{};

TEST(MarginCollapsing, GapArithmetic) {
  struct gap_case {
    double a, b, collapsed;
  };
  for (const gap_case& c : {gap_case{20, 30, 30}, {20, -5, 15}, {-10, -5, -10}, {-5, 20, 15}, {0, 0, 0}})
    EXPECT_EQ(pending_margin(add_margin(add_margin(initial_gap, c.a), c.b)), c.collapsed) << c.a << " and " << c.b;
  EXPECT_EQ(add_margin(margin_eater{}, 40), gap(margin_eater{}));
  EXPECT_EQ(pending_margin(margin_eater{}), 0);
  EXPECT_EQ(pending_margin(normal{30, -5, 10.0, pushdown::no_pushdown}), 15);
  EXPECT_EQ(apply_gap(add_margin(initial_gap, 30), page).container.top, 470);
  EXPECT_EQ(apply_gap_to_bottom(add_margin(initial_gap, 30), page).container.bottom, 30);
}

TEST(MarginCollapsing, HeightWithinGapsAgreesWithTheAppliedGaps) {
  // Containers with no strip, one, and two beside a float; gaps that eat,
  // collapse positive and negative margins, and carry a committed part.
  areas::areas beside_float = areas::from_area(area{300, -20, 0, 100});
  beside_float.available = {area{300, 200, 40, 100}, area{200, -20, 0, 100}};
  const areas::areas empty{area{80, 10, 0, 50}, {}, 0};
  const gap gaps[] = {margin_eater{}, initial_gap, add_margin(initial_gap, 12.5), add_margin(initial_gap, -7.25),
                      add_margin(add_margin(initial_gap, 30), -40), normal{30, -5, 10.0, pushdown::pushdown},
                      add_margin(initial_gap, 1e9)};
  for (const areas::areas& a : {page, beside_float, empty})
    for (const gap& top : gaps)
      for (const gap& bottom : gaps)
        EXPECT_EQ(height_within_gaps(top, bottom, a),
                  areas::container_height(apply_gap_to_bottom(bottom, apply_gap(top, a))))
            << pending_margin(top) << " over " << pending_margin(bottom) << " in " << areas::container_height(a);
}

TEST(MarginCollapsing, ViewIntrusionIsThatOfItsFields) {
  using util::content_kind;
  const css::style::style_ptr sized = test::styled([](css::style::style& s) { s.width = css::box::width_length{40}; });
  for (const content_kind k : {content_kind::blocks, content_kind::para, content_kind::image, content_kind::svg,
                               content_kind::form_control, content_kind::computed_table, content_kind::flex})
    for (const css::style::style_ptr& st : {css::style::initial_style(), sized})
      for (const bool hr : {false, true}) {
        const block_view v{k, st, prepack::element_type_alt::original{}, true, hr};
        const areas::float_intrusion want = util::float_intrusion_of(k, *st, hr);
        for (int ask = 0; ask < 2; ++ask) {  // worked out, then kept
          EXPECT_EQ(v.intrusion().establishes_fc_any, want.establishes_fc_any) << int(k) << " " << hr;
          EXPECT_EQ(v.intrusion().shrinks_beside_floats, want.shrinks_beside_floats) << int(k) << " " << hr;
        }
      }
}

TEST(MarginCollapsing, PageTopEatsMarginsUntilSomethingSeparates) {
  // No border or padding: the top margin goes, and the children's too.
  auto r = before_block(inflow, true, view(), initial_gap, margin_eater{}, std::nullopt, page,
                        css::box::direction::ltr, margins(20, 0));
  EXPECT_EQ(r.content.container.top, 500);
  EXPECT_EQ(r.top_gap, gap(margin_eater{}));
  // A top padding separates: the children start a fresh chain.
  r = before_block(inflow, true, view(), initial_gap, margin_eater{}, std::nullopt, page, css::box::direction::ltr,
                   margins(20, 0, 5));
  EXPECT_EQ(r.content.container.top, 495);
  EXPECT_EQ(r.top_gap, initial_gap);
  // A paragraph separates too; inside a flow the margin is applied.
  r = before_block(inflow, true, view(util::content_kind::para), initial_gap, add_margin(initial_gap, 10),
                   std::nullopt, page, css::box::direction::ltr, margins(20, 0));
  EXPECT_EQ(r.content.container.top, 480);
}

TEST(MarginCollapsing, SeparationRules) {
  const us none = *margins(0, 0);
  const gap eater = margin_eater{};
  // An empty block lets its margins collapse through it; a min-height stops that.
  EXPECT_FALSE(top_separated(view(util::content_kind::blocks, false), none, initial_gap));
  EXPECT_FALSE(bottom_separated(view(util::content_kind::blocks, false), none, initial_gap));
  us min_h = none;
  min_h.used_min_height = 10;
  EXPECT_TRUE(top_separated(view(util::content_kind::blocks, false), min_h, initial_gap));
  EXPECT_FALSE(top_separated(view(util::content_kind::blocks, true), min_h, initial_gap));
  // A flex row at a page top separates only as a starting fragment.
  EXPECT_TRUE(top_separated(view(util::content_kind::flex_row), none, eater));
  EXPECT_FALSE(top_separated(view(util::content_kind::flex_row, true, prepack::element_type_alt::remaining{}), none,
                             eater));
  EXPECT_TRUE(top_separated(view(util::content_kind::flex_row, true, prepack::element_type_alt::remaining{}), none,
                            initial_gap));
  us sized = none;
  sized.used_height = 0;
  EXPECT_TRUE(bottom_separated(view(), sized, initial_gap));
  EXPECT_FALSE(top_separated(view(), sized, initial_gap));
}

TEST(MarginCollapsing, EmptyBlockCollapsesThrough) {
  const gap before = add_margin(initial_gap, 20);
  const auto u = margins(30, 25);
  const auto r = before_block(inflow, true, view(util::content_kind::blocks, false), initial_gap, before,
                              std::nullopt, page, css::box::direction::ltr, u);
  // Nothing applied yet: the top margin joins the chain.
  EXPECT_EQ(r.content.container.top, 500);
  EXPECT_EQ(pending_margin(r.top_gap), 30);
  const auto c = after_content(inflow, view(util::content_kind::blocks, false), *u, r.top_gap, r.content);
  EXPECT_EQ(c.gap, r.top_gap);
  const auto b = after_block(inflow, true, view(util::content_kind::blocks, false), *u, before, page, c.gap,
                             r.content, c.areas, false, r.cleared);
  EXPECT_EQ(pending_margin(b.gap), 30);
  EXPECT_EQ(b.areas.container.top, 500);
}

TEST(MarginCollapsing, ClearanceAndFloats) {
  // A left float 30 wide down to y 400.
  const areas::areas beside{area{500, 0, 0, 100}, {{500, 400, 30, 100}, {400, 0, 0, 100}}, 0};
  const auto clears = test::styled([](css::style::style& s) {
    test::change_uninh(s, [](auto& u) { u.mu_clear = css::box::clear::left; });
  });
  // The border edge lands on the float's bottom whatever the top margin.
  for (double mt : {0.0, 10.0, 60.0}) {
    const auto r = before_block(inflow, true, view(util::content_kind::blocks, true, {}, clears), initial_gap,
                                add_margin(initial_gap, 5), std::nullopt, beside, css::box::direction::ltr,
                                margins(mt, 0, 2));
    EXPECT_TRUE(r.cleared) << mt;
    EXPECT_EQ(r.content.container.top, 398) << mt;
    EXPECT_EQ(r.top_gap, initial_gap);
  }
  // A margin that already reaches below the float needs no clearance.
  const auto low = before_block(inflow, true, view(util::content_kind::blocks, true, {}, clears), initial_gap,
                                add_margin(initial_gap, 5), std::nullopt, beside, css::box::direction::ltr,
                                margins(150, 0, 2));
  EXPECT_FALSE(low.cleared);
  EXPECT_EQ(low.content.container.top, 348);
  // Clearance pushes the chain down: the margins do not collapse through
  // the parent's bottom.
  const auto r = before_block(inflow, true, view(util::content_kind::blocks, true, {}, clears), initial_gap,
                              initial_gap, std::nullopt, beside, css::box::direction::ltr, margins(10, 0));
  const auto* n = std::get_if<normal>(&r.top_gap);
  ASSERT_TRUE(n);
  EXPECT_EQ(n->pushdown, pushdown::pushdown_ancestor);
  EXPECT_FALSE(compute_clearance(view(), margins(0, 0), true, beside, css::box::direction::ltr, initial_gap));

  // A float after a large negative margin stays below the block before it.
  const auto floated = test::styled([](css::style::style& s) { s.float_placement = css::box::float_placement_left{}; });
  const auto f = before_block(block_type_alt::float_block{}, true, view(util::content_kind::para, true, {}, floated),
                              initial_gap, add_margin(initial_gap, -50), 500.0, page, css::box::direction::ltr,
                              margins(0, 0, 0, 0, 40));
  EXPECT_EQ(f.content.container.top, 500);
  EXPECT_EQ(f.content.container.right, 40);
}

TEST(MarginCollapsing, BlocksThatKeepFloatsOutAreFittedBesideThem) {
  // A left float 30 wide down to y 400.
  const areas::areas beside{area{500, 0, 0, 100}, {{500, 400, 30, 100}, {400, 0, 0, 100}}, 0};
  const auto step = [&](const block_view& v, const used_style_ptr& u) {
    return before_block(inflow, true, v, initial_gap, initial_gap, std::nullopt, beside, css::box::direction::ltr, u);
  };
  // Floats may enter a plain block: its areas and used style stay.
  const auto u80 = margins(0, 0, 0, 0, 80);
  const auto plain = step(view(), u80);
  EXPECT_EQ(plain.content.container, (area{500, 0, 0, 80}));
  EXPECT_EQ(plain.used, u80);
  // A table too wide for the room beside the float goes below it.
  const auto table = step(view(util::content_kind::computed_table), u80);
  EXPECT_EQ(table.content.container, (area{400, 0, 0, 80}));
  // An auto-width image narrows to the room beside it.
  const auto image = step(view(util::content_kind::image), margins(0, 0, 0, 0, 100));
  EXPECT_EQ(image.content.container, (area{500, 0, 30, 100}));
  EXPECT_EQ(image.used->used_width, 70);
}

// Most blocks take their clearance from the strips in place; the answer
// must be the general form's for every kind of block, side cleared, gap,
// margin and strip layout, including the layouts where no strip is left.
TEST(MarginCollapsing, ClearanceInPlaceAgreesWithGeneralForm) {
  const auto with_clear = [](css::box::clear c) {
    return test::styled([c](css::style::style& s) { test::change_uninh(s, [c](auto& u) { u.mu_clear = c; }); });
  };
  const auto floated = test::styled([](css::style::style& s) { s.float_placement = css::box::float_placement_left{}; });
  const auto float_clearing = [](css::box::clear c, bool on_right) {
    return test::styled([c, on_right](css::style::style& s) {
      if (on_right) s.float_placement = css::box::float_placement_right{};
      else s.float_placement = css::box::float_placement_left{};
      test::change_uninh(s, [c](auto& u) { u.mu_clear = c; });
    });
  };
  const std::vector<css::style::style_ptr> styles{css::style::initial_style(), with_clear(css::box::clear::left),
                                                  with_clear(css::box::clear::both), with_clear(css::box::clear::inside),
                                                  with_clear(css::box::clear::outside), with_clear(css::box::clear::page),
                                                  floated, float_clearing(css::box::clear::left, true),
                                                  float_clearing(css::box::clear::right, false),
                                                  float_clearing(css::box::clear::both, false),
                                                  float_clearing(css::box::clear::inside, true)};
  const std::vector<areas::areas> layouts{
      page,
      // Nothing left of the container's strips.
      areas::areas{area{500, 0, 0, 100}, {}, 0},
      // A left float at the top, then the full width.
      areas::areas{area{500, 0, 0, 100}, {{500, 450, 30, 100}, {450, 0, 0, 100}}, 0},
      // A right float at the top, then the full width.
      areas::areas{area{500, 0, 0, 100}, {{500, 450, 0, 70}, {450, 0, 0, 100}}, 0},
      // Strips ending high above a low container bottom.
      areas::areas{area{500, 200, 0, 100}, {{500, 400, 0, 60}}, 0},
      // A container shallower than the margins.
      areas::areas{area{500, 490, 0, 100}, {}, 0},
      // Rows of floats on both sides, narrower than the container each.
      areas::areas{area{500, 0, 0, 100}, {{500, 450, 30, 100}, {450, 400, 0, 70}, {400, 350, 10, 90}, {350, 0, 0, 100}}, 0},
  };
  const std::vector<gap> gaps{initial_gap, gap(margin_eater{}), add_margin(initial_gap, 30),
                              add_margin(initial_gap, -40)};
  int cleared = 0;
  for (const auto& style : styles)
    for (const util::content_kind kind :
         {util::content_kind::blocks, util::content_kind::para, util::content_kind::computed_table})
      for (const areas::areas& a : layouts)
        for (const gap& g : gaps)
          // 50 and 100 put the top exactly on a strip's bottom.
          for (const double mt : {0.0, 20.0, 50.0, 100.0, 150.0, -20.0})
            // 100 fits only a strip that spans the container, 20 every strip
            // here; 150 fits none, and a float goes to a spanning strip.
            for (const double width : {100.0, 20.0, 150.0})
              for (const bool right_page : {true, false}) {
                const block_view v = view(kind, true, {}, style);
                const auto u = margins(mt, 0, 0, 0, width);
                const clearance fast = compute_clearance(v, u, right_page, a, css::box::direction::ltr, g);
                const clearance general = compute_clearance_general(v, u, right_page, a, css::box::direction::ltr, g);
                EXPECT_EQ(fast, general) << "kind " << int(kind) << " top " << a.container.top << " bottom "
                                         << a.container.bottom << " strips " << a.available.size() << " margin " << mt
                                         << " width " << width << " pending " << pending_margin(g);
                if (fast) ++cleared;
              }
  // The layouts without a strip below the margin do push blocks down.
  EXPECT_GT(cleared, 0);
  EXPECT_EQ(compute_clearance(view(), margins(150, 0), true, layouts[4], css::box::direction::ltr, initial_gap),
            clearance(150.0));
}

TEST(MarginCollapsing, ContentAreasByKind) {
  us u = *margins(0, 0, 4, 6, 50);
  u.used_offsets = zelvar::used_style::four_used_offsets{3.0, 0, std::nullopt, 7};
  const block_view v = view();
  EXPECT_EQ(block_content_areas(inflow, v, u, css::box::direction::ltr, page).container, (area{496, 6, 0, 50}));
  EXPECT_EQ(block_content_areas(block_type_alt::inline_block{}, v, u, css::box::direction::ltr, page).container,
            (area{496, 0, 0, 50}));
  EXPECT_EQ(block_content_areas(block_type_alt::absolute_block{}, v, u, css::box::direction::ltr, page).container,
            (area{493, 0, 7, 57}));
  const auto centred = test::styled([](css::style::style& s) { s.align_self = css::box::align_items::center; });
  EXPECT_EQ(flex_col_item_areas(*centred, u, css::box::direction::ltr, page).container, (area{500, 0, 25, 75}));
  EXPECT_EQ(flex_col_item_areas(*css::style::initial_style(), u, css::box::direction::rtl, page).container,
            (area{500, 0, 50, 100}));
}

TEST(MarginCollapsing, KindsOfBlock) {
  using namespace block_type_alt;
  EXPECT_EQ(margin_kind_of(inflow_block{}), margin_kind::collapsing);
  EXPECT_EQ(margin_kind_of(static_block{static_block_type_alt::static_normal{}}), margin_kind::collapsing);
  EXPECT_EQ(margin_kind_of(static_block{static_block_type_alt::static_float{}}), margin_kind::float_);
  EXPECT_EQ(margin_kind_of(static_block{static_block_type_alt::static_absolute{}}), margin_kind::self_contained);
  EXPECT_EQ(margin_kind_of(flex_rows_item{}), margin_kind::flex_rows_item);
  EXPECT_EQ(margin_kind_of(footnote_block{}), margin_kind::self_contained);
}

}  // namespace
}  // namespace zelvar::pack::margin_collapsing
