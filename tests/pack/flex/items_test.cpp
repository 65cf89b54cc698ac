/*
 * Checks how the main sizes of flex items follow from their grow and shrink factors, base sizes
 * and limits, first with a table of items without edges, then with edges that take room from the
 * container. A call returns one target per item, in input order, and a flag that says whether the
 * line was shrinking.
 */
#include "pack/flex/items.h"

#include <gtest/gtest.h>

namespace zelvar::pack::flex::items {
namespace {

// The edges stay empty, so an item's outer size equals its base until a test sets them. No max
// means no upper limit.
flexing_item item(double grow, double shrink, double base, double min = 0, std::optional<double> max = {}) {
  return {grow, shrink, base, frag_info{{}, min, max}};
}

TEST(FlexItems, ResolveFlexibleLengths) {
  struct flex_case {
    const char* what;
    std::vector<flexing_item> items;
    double main;
    std::vector<double> targets;
    bool shrink;
  };
  // Growth: 240 less bases of 150 leaves 90, shared 1 to 2 as 30 and 60. Shrinking: 300 into 240
  // is 60 too much, weighted 100 to 200, so the items lose 20 and 40.
  const flex_case cases[] = {
      {"growth by factor; a zero factor keeps its base", {item(1, 1, 50), item(2, 1, 50), item(0, 1, 50)}, 240,
       {80, 110, 50}, false},
      {"factors below 1 hand out only their share", {item(0.25, 1, 40)}, 140, {65}, false},
      {"shrinking goes by factor times base", {item(0, 1, 100), item(0, 1, 200)}, 240, {80, 160}, true},
      // 100 each would pass the first's maximum of 60; it freezes there and
      // the other takes the rest.
      {"a maximum violation freezes and the rest regrows", {item(1, 1, 50, 0, 60), item(1, 1, 50)}, 200,
       {60, 140}, false},
      {"a minimum violation freezes and the rest shrinks more", {item(0, 1, 100, 90), item(0, 1, 100)}, 100,
       {90, 10}, true},
      {"an exact fit neither grows nor shrinks", {item(1, 1, 60), item(1, 1, 40)}, 100, {60, 40}, false},
      {"a base beyond the maximum grows no further", {item(1, 1, 80, 0, 50), item(1, 1, 0)}, 100, {50, 50}, false},
      {"the minimum wins over the maximum", {item(1, 1, 10, 30, 20)}, 100, {30}, false},
  };
  for (const auto& c : cases) {
    const auto r = resolve_flexible_lengths(c.items, c.main, {});
    ASSERT_EQ(r.targets.size(), c.targets.size()) << c.what;
    for (std::size_t i = 0; i < r.targets.size(); ++i) EXPECT_NEAR(r.targets[i], c.targets[i], 1e-9) << c.what << " item " << i;
    EXPECT_EQ(r.shrink, c.shrink) << c.what;
  }
  // Without items the bases add up to 0, which is more than -1 but an exact fit for 0.
  EXPECT_TRUE(resolve_flexible_lengths({}, -1, {}).shrink) << "no items in a negative container";
  EXPECT_FALSE(resolve_flexible_lengths({}, 0, {}).shrink);
}

TEST(FlexItems, EdgesCountAgainstTheContainer) {
  // Outer sizes 60 + 60 in 200: 80 free, shared 1:1.
  std::vector<flexing_item> items = {item(1, 1, 50), item(1, 1, 50)};
  for (auto& i : items) i.frag.fi_main_edges.edges_mbp = 10;
  const auto r = resolve_flexible_lengths(items, 200, {});
  // Each item gains 40 on its base of 50; the targets leave out the 10 points of edges.
  EXPECT_EQ(r.targets, (std::vector<double>{90, 90}));
}

}  // namespace
}  // namespace zelvar::pack::flex::items
