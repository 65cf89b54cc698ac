/*
 * Checks set operations on stretches of the number line, kept as a flat ascending list of bounds
 * that alternate start and end. A list of odd length leaves its last stretch unbounded.
 */
#include "pack/block/intervals.h"

#include <gtest/gtest.h>

namespace zelvar::pack::intervals {
namespace {

TEST(Intervals, SetOperations) {
  EXPECT_EQ(make_interval(5, 5), empty_intervals());
  EXPECT_EQ(make_interval(5, 3), empty_intervals());
  // Touching stretches merge; overlapping ones too.
  EXPECT_EQ(union_intervals(make_interval(0, 1), make_interval(1, 2)), make_interval(0, 2));
  EXPECT_EQ(union_intervals(make_interval(0, 5), make_interval(3, 8)), make_interval(0, 8));
  EXPECT_EQ(union_intervals(make_interval(0, 1), make_interval(3, 4)).bounds, (std::vector<double>{0, 1, 3, 4}));
  // The end bound is excluded, so two stretches that share only the point 10 have nothing in
  // common.
  EXPECT_EQ(intersect_intervals(make_interval(0, 10), make_interval(10, 20)), empty_intervals());
  // The overlap is 0.00005 wide: still a stretch of its own, yet small enough to count as
  // negligible.
  const intervals thin = intersect_intervals(make_interval(0, 10), make_interval(9.99995, 20));
  EXPECT_NE(thin, empty_intervals());
  EXPECT_TRUE(negligible_intervals(thin));
  EXPECT_FALSE(negligible_intervals(make_interval(0, 1)));
  // An unbounded last stretch is never negligible and decides the rest.
  const intervals open{{5}};
  EXPECT_FALSE(negligible_intervals(open));
  EXPECT_EQ(intersect_intervals(open, make_interval(0, 10)), make_interval(5, 10));
  EXPECT_EQ(union_intervals(open, make_interval(0, 10)), intervals{{0}});
}

TEST(Intervals, MembershipShiftAndPairs) {
  const intervals x = make_interval(0, 10);
  EXPECT_TRUE(in_intervals(x, 0));
  EXPECT_FALSE(in_intervals(x, 10));
  EXPECT_FALSE(in_intervals(x, -1));
  // Shifting by 3 subtracts 3 from both bounds.
  EXPECT_EQ(shift_intervals(x, 3), make_interval(-3, 7));
  const intervals two = union_intervals(make_interval(0, 1), make_interval(3, 4));
  // Pairs come out last stretch first, each with its higher bound first, and go ahead of the pairs
  // passed in.
  EXPECT_EQ(interval_pairs_onto(two, {{-5, -6}}),
            (std::vector<std::pair<double, double>>{{4, 3}, {1, 0}, {-5, -6}}));
  // The stretch starting at 5 has no end, so it yields no pair.
  EXPECT_EQ(interval_pairs_onto(intervals{{0, 1, 5}}, {}), (std::vector<std::pair<double, double>>{{1, 0}}));
}

}  // namespace
}  // namespace zelvar::pack::intervals
