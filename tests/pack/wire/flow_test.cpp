// Block lists laid out with every built stage in place: floats met in the
// flow go to page furniture and come back placed.
#include <gtest/gtest.h>

#include <memory>
#include <variant>
#include <vector>

#include "pack/block/blocks.h"
#include "wired_fixture.h"

namespace zelvar::pack {
namespace {

namespace mc = margin_collapsing;
using areas::area;
using test::leaf;
using test::parent;
using test::styled;

using page = test::wide_page;
using Flow = test::wired;
using test::tall;

prepack::block page_float(double h, css::box::float_modifier modifier = css::box::float_modifier::normal) {
  return leaf(styled([&](css::style::style& s) {
    s.height = css::box::width_length{h};
    s.float_placement = css::box::float_placement_page{css::box::float_position::top};
    test::change_uninh(s, [&](css::style::misc_uninh_props& u) {
      u.mu_float_modifier = modifier;
      u.mu_float_reference = css::box::float_reference_on_page{css::box::float_reference_page::normal};
    });
  }));
}

block::packed<blocks::blocks_res> flow(const page_info& pi, const std::vector<prepack::block>& list) {
  return blocks::pack_blocks(used_style::zero_used_style(), css::box::direction::ltr, false, std::nullopt,
                             std::nullopt, blocks::remain_list{{}, prepack::blocks(list), 0}, pi, mc::margin_eater{},
                             mc::margin_eater{}, areas::from_area(area{500, 0, 0, 300}));
}

const std::vector<pack::box>& boxes_of(const block::packed<blocks::blocks_res>& r) {
  return std::get<blocks::blocks_res_alt::packed_main>(r.res).boxes;
}

// The flow keeps its own coordinates: the page's top floats take their
// room from the bottom of the areas, and page assembly moves the flow
// below them.
TEST_F(Flow, APageFloatIsPlacedAtOnceAndTakesItsRoomFromTheFlow) {
  const page p;
  const auto r = flow(p.pi, {page_float(50), tall(100), tall(100)});
  ASSERT_EQ(boxes_of(r).size(), 2u);
  EXPECT_EQ(r.pi.packed_stuff->tops.pf_boxes->size(), 1u);
  EXPECT_TRUE(r.pi.accum->page_floats.is_empty());
  EXPECT_EQ(r.areas.container.top, 300);
  EXPECT_EQ(r.areas.container.bottom, 50);
  // One taller than the page fills it; its rest and the flow behind it
  // wait for the next page.
  const auto full = flow(p.pi, {page_float(600), tall(100)});
  const auto* waits = std::get_if<blocks::blocks_res_alt::packed_page_stuff>(&full.res);
  ASSERT_NE(waits, nullptr);
  EXPECT_EQ(waits->remain.size(), 1u);
  EXPECT_FALSE(full.pi.accum->page_floats.is_empty());
}

TEST_F(Flow, AnUnlessFitFloatStaysInPlaceOnlyWhenItFitsWhole) {
  const page p;
  const auto fits = flow(p.pi, {tall(100), page_float(50, css::box::float_modifier::unless_fit), tall(100)});
  ASSERT_EQ(boxes_of(fits).size(), 3u);
  EXPECT_EQ(boxes_of(fits)[1].box_y, 400);
  EXPECT_TRUE(fits.pi.accum->page_floats.is_empty());
  const auto deferred = flow(p.pi, {tall(100), page_float(450, css::box::float_modifier::unless_fit), tall(100)});
  ASSERT_EQ(boxes_of(deferred).size(), 2u);
  EXPECT_EQ(boxes_of(deferred)[1].box_y, 400);
  EXPECT_FALSE(deferred.pi.accum->page_floats.is_empty());
}

TEST_F(Flow, AWideSideFloatReachesIntoThePageMargin) {
  const page p;
  const auto wide = leaf(styled([](css::style::style& s) {
    s.height = css::box::width_length{40};
    s.width = css::box::width_length{100};
    s.float_placement = css::box::float_placement_left{};
    test::change_uninh(s, [](css::style::misc_uninh_props& u) {
      u.mu_float_reference = css::box::float_reference_on_page{css::box::float_reference_page::wide_left};
    });
  }));
  const auto r = flow(p.pi, {wide, tall(100)});
  ASSERT_EQ(boxes_of(r).size(), 2u);
  EXPECT_EQ(boxes_of(r)[0].box_x, -50);
}

// A float longer than the page comes back on the next page before the
// text that flowed past it, so that the text runs on beside its rest; two
// such floats come back in their order, both before the text.
TEST_F(Flow, TheRestOfASplitFloatComesBeforeTheRestOfTheBlocksBesideIt) {
  const page p;
  const auto side_float = [](double w) {
    return leaf(styled([w](css::style::style& s) {
      s.height = css::box::width_length{800};
      s.width = css::box::width_length{w};
      s.float_placement = css::box::float_placement_left{};
    }));
  };
  const auto text = parent(styled([](css::style::style&) {}), {tall(200), tall(200), tall(200)});
  const auto width = [](const prepack::block& b) { return std::get<css::box::width_length>(b.block_style->width).value; };
  for (const std::vector<double>& floats : {std::vector<double>{60}, std::vector<double>{60, 40}}) {
    std::vector<prepack::block> list;
    for (const double w : floats) list.push_back(side_float(w));
    list.push_back(text);
    const auto r = flow(p.pi, list);
    const auto* m = std::get_if<blocks::blocks_res_alt::packed_main>(&r.res);
    ASSERT_NE(m, nullptr);
    ASSERT_EQ(m->remain.size(), floats.size() + 1) << floats.size();
    for (std::size_t i = 0; i < floats.size(); ++i) {
      ASSERT_TRUE(std::holds_alternative<css::box::float_placement_left>(m->remain[i].block_style->float_placement));
      EXPECT_EQ(width(m->remain[i]), floats[i]);
    }
    EXPECT_FALSE(std::holds_alternative<css::box::float_placement_left>(m->remain.back().block_style->float_placement));
  }
}

}  // namespace
}  // namespace zelvar::pack
