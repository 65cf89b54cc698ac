/*
 * Checks how computed lengths, percentages and keywords become numbers. Single values are resolved
 * first against an optional base, then summed into the edges on an axis, and those edges are
 * finally used to convert between content, box and outer sizes. An empty result means that the
 * value can't be known from the style and the base alone, which callers must keep apart from 0.
 */
#include "pack/block/resolve.h"

#include <gtest/gtest.h>

#include "style_fixture.h"

namespace zelvar::pack::resolve {
namespace {

namespace box = css::box;
using test::change_uninh;
using test::styled;

// The value 10% - 50 on a base of 300 comes to 30 - 50 = -20, which separates the two resolvers:
// the signed one returns -20, the other 0. Automatic values, none and the content keywords stay
// empty even when there is a base.
TEST(Resolve, ValuesAgainstAnOptionalBase) {
  // Sizes and paddings floor a percentage plus a length at 0; margins and
  // offsets keep the sign; nothing resolves a percentage without a base.
  EXPECT_EQ(resolve_value(box::width{box::width_length{30}}, std::nullopt), 30);
  EXPECT_EQ(resolve_value(box::width{box::width_percent{50}}, 400.0), 200);
  EXPECT_EQ(resolve_value(box::width{box::width_percent{50}}, std::nullopt), std::nullopt);
  EXPECT_EQ(resolve_value(box::width{box::width_percent_plus_length{10, -50}}, 300.0), 0);
  EXPECT_EQ(resolve_signed_value(box::margin{box::margin_percent_plus_length{10, -50}}, 300.0), -20);
  EXPECT_EQ(resolve_signed_value(box::position_offset{box::position_offset_percent_plus_length{10, -50}}, 300.0),
            -20);
  EXPECT_EQ(resolve_value(box::padding{box::padding_percent_plus_length{10, -50}}, 300.0), 0);
  EXPECT_EQ(resolve_value(box::width{box::width_auto{}}, 300.0), std::nullopt);
  EXPECT_EQ(resolve_value(box::max_width{box::max_width_none{}}, 300.0), std::nullopt);
  EXPECT_EQ(resolve_value(box::min_width{box::width_min_content{}}, 300.0), std::nullopt);
  EXPECT_EQ(resolve_signed_value(box::margin{box::margin_auto{}}, 300.0), std::nullopt);
  EXPECT_TRUE(is_content_keyword(box::max_width{box::width_max_content{}}));
  EXPECT_FALSE(is_content_keyword(box::width{box::width_auto{}}));
  EXPECT_TRUE(is_specified_value(box::min_width{box::min_width_percent_plus_length{1, 1}}));
  EXPECT_FALSE(is_specified_value(box::min_width{box::min_width_auto{}}));
}

TEST(Resolve, EdgesOnEachAxis) {
  const auto s = styled([](css::style::style& s) {
    s.padding_left = s.padding_right = box::padding_percent{10};
    s.padding_top = box::padding_percent_plus_length{10, 5};
    s.margin_top = box::margin_percent_plus_length{10, -50};
    test::set_border_widths(s, 1);
  });
  // The three sums are cumulative: padding, then with borders, then with margins. Here 10% of 200
  // on both sides gives 40, the two borders make 42, and the margins add nothing.
  EXPECT_EQ(edges_on_axis(physical_axis::ax_horizontal, true, *s, 200.0), (edges{40, 42, 42}));
  EXPECT_EQ(edges_on_axis(physical_axis::ax_horizontal, true, *s, std::nullopt), (edges{0, 2, 2}));
  // No base: the padding's length part counts 0 too, and so does the margin.
  EXPECT_EQ(edges_on_axis(physical_axis::ax_vertical, true, *s, std::nullopt), (edges{0, 2, 2}));
  // Only the top has padding and a margin: 30 + 5 = 35, the borders make 37, and the margin of 30
  // - 50 = -20 brings the last sum down to 17.
  EXPECT_EQ(edges_on_axis(physical_axis::ax_vertical, true, *s, 300.0), (edges{35, 37, 17}));
  EXPECT_EQ(other_axis(physical_axis::ax_vertical), physical_axis::ax_horizontal);
}

TEST(Resolve, PageSideMarginsSwapWithThePage) {
  const auto s = styled([](css::style::style& s) {
    s.margin_left = box::margin_length{5};
    change_uninh(s, [](auto& u) { u.mu_margin_inside = box::margin_length{30}; });
  });
  // Inside is the left edge of a right-hand page, the right edge of a left-hand one.
  EXPECT_EQ(edges_on_axis(physical_axis::ax_horizontal, true, *s, 100.0).edges_mbp, 30);
  EXPECT_EQ(margin_specs_on_axis(physical_axis::ax_horizontal, true, *s).first, box::margin{box::margin_length{30}});
  EXPECT_EQ(margin_specs_on_axis(physical_axis::ax_horizontal, false, *s).first, box::margin{box::margin_length{5}});
  EXPECT_EQ(margin_specs_on_axis(physical_axis::ax_horizontal, false, *s).second,
            box::margin{box::margin_length{30}});
}

// With these edges a border box loses 30, a padding box 10 and an outer size 50 on the way to the
// content size.
TEST(Resolve, SizesUnderBoxSizing) {
  const edges e{10, 30, 50};
  // The box sizing is written first, and a later change_uninh copies the group that already holds
  // it, so both changes survive.
  auto sized = [](box::box_sizing bs, auto change) {
    return styled([&](css::style::style& s) {
      change_uninh(s, [&](auto& u) { u.mu_box_sizing = bs; });
      change(s);
    });
  };
  const auto bb = sized(box::box_sizing::border_box, [](css::style::style& s) {
    change_uninh(s, [](auto& u) { u.mu_max_height = box::max_width_length{100}; });
    s.height = box::width_min_content{};
    s.width = box::width_length{20};
  });
  // 100 - 30 = 70. In the next check the edges of 120 exceed the maximum, and the content size
  // stops at 0 instead of going negative.
  EXPECT_EQ(max_size_on_axis(physical_axis::ax_vertical, *bb, e, std::nullopt), 70);
  EXPECT_EQ(max_size_on_axis(physical_axis::ax_vertical, *bb, edges{0, 120, 120}, std::nullopt), 0);
  // The keywords are content sizes already: no box-sizing on them.
  EXPECT_EQ(size_on_axis_with_keywords(physical_axis::ax_vertical, *bb, e, 100.0, 80, 200), 80);
  // Without the measured content sizes a keyword has no number, so the plain form reports no size
  // for the same height.
  EXPECT_EQ(size_on_axis(physical_axis::ax_vertical, *bb, e, 100.0), std::nullopt);
  EXPECT_EQ(size_on_axis(physical_axis::ax_horizontal, *bb, e, 100.0), 0);

  const auto pb = sized(box::box_sizing::padding_box, [](css::style::style& s) {
    change_uninh(s, [](auto& u) {
      u.mu_min_width = box::min_width_percent_plus_length{10, 5};
      u.mu_max_width = box::width_max_content{};
    });
  });
  // A minimum's percentage without a base counts the base as 0.
  EXPECT_EQ(min_size_on_axis(physical_axis::ax_horizontal, *pb, edges{}, std::nullopt), 5);
  // The result matches the one above by another route: 10% of 100 plus 5 is 15, less the padding
  // of 10.
  EXPECT_EQ(min_size_on_axis(physical_axis::ax_horizontal, *pb, e, 100.0), 5);
  EXPECT_EQ(max_size_with_keywords(physical_axis::ax_horizontal, *pb, e, 100.0, 40, 90), 90);
  EXPECT_EQ(max_size_on_axis(physical_axis::ax_horizontal, *pb, e, 100.0), std::nullopt);

  // This conversion does not stop at 0: 20 - 30 stays -10. Going from the outer size does, so 40 -
  // 50 gives 0 below.
  EXPECT_EQ(content_from_box_size(box::box_sizing::border_box, e, 20), -10);
  EXPECT_EQ(box_size_from_content(box::box_sizing::padding_box, e, 20), 30);
  EXPECT_EQ(content_from_outer(e, 40), 0);
  EXPECT_EQ(outer_from_content(e, 40), 90);
}

}  // namespace
}  // namespace zelvar::pack::resolve
