/*
 * Checks how an object is sized into a box and then positioned in the space left over, which is
 * negative when the object overflows. One table covers the fit modes with a centred position;
 * later checks vary the position and the direction of the vertical axis.
 */
#include "pack/block/object_fit.h"

#include <gtest/gtest.h>

#include "pack/block/object_sizing.h"

namespace zelvar::object_fit {
namespace {

namespace bx = css::box;

TEST(ObjectFit, SizesAndPlaces) {
  // The default pair centres on both axes, so each offset is half the free space: contain scales
  // 200x100 to 100x50 and leaves (100 - 50) / 2 = 25 above, while cover keeps 200 wide and starts
  // at (100 - 200) / 2 = -50.
  const bx::object_position centred = bx::object_position_pair{};
  struct row {
    const char* name;
    bx::object_fit fit;
    rect box;
    std::optional<double> iw, ih, ratio;
    rect expected;
  };
  const row rows[] = {
      {"contain, centred", bx::object_fit::contain, {0, 0, 100, 100}, 200, 100, 2, {0, 25, 100, 50}},
      {"cover overflows both sides", bx::object_fit::cover, {0, 0, 100, 100}, 200, 100, 2, {-50, 0, 200, 100}},
      {"scale-down keeps a small object", bx::object_fit::scale_down, {0, 0, 100, 100}, 50, 20, 2.5,
       {25, 40, 50, 20}},
      {"scale-down shrinks a large one", bx::object_fit::scale_down, {0, 0, 100, 100}, 400, 100, 4,
       {0, 37.5, 100, 25}},
      {"none with a ratio only", bx::object_fit::none, {0, 0, 300, 100}, std::nullopt, std::nullopt, 2,
       {50, 0, 200, 100}},
      {"ratio 0 sizes to nothing", bx::object_fit::contain, {0, 0, 100, 100}, std::nullopt, std::nullopt, 0,
       {50, 50, 0, 0}},
      {"fill", bx::object_fit::fill, {10, 20, 30, 40}, 1, 1, 1, {10, 20, 30, 40}},
  };
  for (const row& r : rows)
    EXPECT_EQ(fit_object(r.fit, centred, r.box, r.iw, r.ih, r.ratio), r.expected) << r.name;
  // The missing height follows from the ratio, 90 / 1.5 = 60; the 300x100 default is not used.
  EXPECT_EQ(object_sizing::default_sizing({90, std::nullopt}, {}, 1.5, {300, 100}),
            (object_sizing::concrete_object_size{90, 60}));
  // Offsets from an edge, and against the box's top or bottom on a page.
  const bx::object_position from_end =
      bx::rel_to_edge<bx::object_position_length_percent>{bx::object_position_edge::edge_max,
                                                          bx::object_position_length{10},
                                                          bx::object_position_edge::edge_min,
                                                          bx::object_position_percent{50}};
  // From the far edge, x is 100 - 50 - 10 = 40. The percentage applies to the free height, not the
  // box height: 50% of 100 - 20 is 40.
  EXPECT_EQ(fit_object(bx::object_fit::none, from_end, {0, 0, 100, 100}, 50, 20, 2.5), (rect{40, 40, 50, 20}));
  const bx::object_position top = bx::object_position_pair{bx::object_position_min{}, bx::object_position_min{}};
  const bx::object_position bottom = bx::object_position_pair{bx::object_position_min{}, bx::object_position_max{}};
  EXPECT_EQ(fit_in_rect(bx::object_fit::none, top, {0, 500, 100, 100}, 50, 20, 2.5).y, 500);
  // Here y is the top edge and grows upwards, so the box spans 500 down to 400 and an object 20
  // high resting on its bottom has its top at 420.
  EXPECT_EQ(fit_in_rect(bx::object_fit::none, bottom, {0, 500, 100, 100}, 50, 20, 2.5).y, 420);
}

}  // namespace
}  // namespace zelvar::object_fit
