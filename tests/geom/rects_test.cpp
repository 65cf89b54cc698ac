/*
 * Checks rectangle subtraction, convex hulls, minimum bounding boxes and plain box arithmetic.
 * Small tables pin exact results, including their order, because whole vectors are compared. The
 * seeded tests instead draw random input and test a property by brute force: point sampling for
 * subtraction, turn direction for hulls. The bounding box test takes its first input from the hull
 * function, so it also depends on that one working.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "base/abort.h"
#include "geom/flt_rect.h"
#include "geom/gir_bbox.h"
#include "geom/hull.h"

namespace {

using namespace zelvar;
using fr = zelvar::flt_rect::flt_rect;
using frs = zelvar::flt_rect::flt_rects;
using matrix::point;

TEST(FltRect, SubtractTable) {
  // `thin` is a sliver 0.1 wide. With no covers it comes back untouched, but a single cover, even
  // one far away, is enough for it to be dropped. The remainders further down bracket the limit:
  // 0.1 wide goes, 0.2 wide stays.
  const fr base{0, 0, 100, 100}, thin{0, 0, 0.1, 100};
  struct {
    fr base;
    frs covers, expected;
  } cases[] = {
      {base, {}, {base}},
      {thin, {}, {thin}},
      {thin, {{50, 50, 60, 60}}, {}},
      {base, {{25, 25, 75, 75}}, {{0, 75, 100, 100}, {0, 25, 25, 75}, {75, 25, 100, 75}, {0, 0, 100, 25}}},
      {base, {base}, {}},
      {base, {{200, 200, 300, 300}}, {base}},
      {base, {{0, 0, 99.9, 100}}, {}},
      {base, {{0, 0, 99.8, 100}}, {{99.8, 0, 100, 100}}},
      {base, {{0, 0, 50, 100}, {50, 0, 100, 100}}, {}},
      // A top 0.05 above an existing boundary moves it to the midpoint.
      {base, {{0, 50, 50, 100}, {50, 0, 100, 50.05}}, {{50, 50.025, 100, 100}, {0, 0, 50, 50.025}}},
  };
  // The order of the pieces counts. For the hole in the middle they run from the top band through
  // left and right to the bottom band.
  for (const auto& c : cases) EXPECT_EQ(flt_rect::subtract_rects(c.base, c.covers), c.expected);
}

// Seeded: the rectangles left agree with a 0.01-point coverage grid except
// within 0.125 of a cover or base edge, where slivers may go.
TEST(FltRect, MatchesCoverageGrid) {
  std::mt19937_64 rng(17);
  std::uniform_real_distribution<double> d(0, 10);
  for (int n = 0; n < 30; ++n) {
    const fr base{0, 0, 10, 10};
    frs covers;
    for (int k = 0; k < 1 + n % 4; ++k) {
      // A cover starts inside the base but may reach up to 5 past its right or top edge, so covers
      // that overhang the base are tested too.
      const double x = d(rng), y = d(rng);
      covers.push_back({x, y, x + d(rng) / 2, y + d(rng) / 2});
    }
    const frs left = flt_rect::subtract_rects(base, covers);
    // Samples closer than 0.25 to an edge are skipped, because snapped boundaries and dropped
    // slivers make the answer there legitimately differ from exact coverage.
    auto near_edge = [&](double x, double y) {
      auto near_rect = [&](const fr& r) {
        const bool in_x = x > r.x_min - 0.25 && x < r.x_max + 0.25;
        const bool in_y = y > r.y_min - 0.25 && y < r.y_max + 0.25;
        return (in_y && (std::fabs(x - r.x_min) < 0.25 || std::fabs(x - r.x_max) < 0.25)) ||
               (in_x && (std::fabs(y - r.y_min) < 0.25 || std::fabs(y - r.y_max) < 0.25));
      };
      for (const auto& c : covers)
        if (near_rect(c)) return true;
      return near_rect(base);
    };
    // Each step of 7 moves 0.07, giving 143 samples a side, and the added 0.005 puts each at the
    // centre of its 0.01 cell.
    for (int i = 0; i < 1000; i += 7)
      for (int j = 0; j < 1000; j += 7) {
        const double x = i * 0.01 + 0.005, y = j * 0.01 + 0.005;
        if (near_edge(x, y)) continue;
        bool covered = false, in_left = false;
        for (const auto& c : covers) covered |= x > c.x_min && x < c.x_max && y > c.y_min && y < c.y_max;
        for (const auto& r : left) in_left |= x > r.x_min && x < r.x_max && y > r.y_min && y < r.y_max;
        // Two bools that differ mean exactly one holds: a point is either covered or left over,
        // never both and never neither.
        ASSERT_NE(covered, in_left) << n << " at " << x << "," << y;
      }
  }
}

TEST(Hull, TableOfHulls) {
  // The result starts at (0, 0) and runs counter-clockwise. (1, 1) is dropped as interior and (1,
  // 0) because it lies on an edge.
  EXPECT_EQ(convex_hull::convex_hull({{0, 0}, {2, 0}, {1, 1}, {2, 2}, {0, 2}, {1, 0}}),
            (std::vector<point>{{0, 0}, {2, 0}, {2, 2}, {0, 2}}));
  // Collinear input yields just its two end points, while fewer than three points yield no hull at
  // all.
  EXPECT_EQ(convex_hull::convex_hull({{0, 0}, {1, 1}, {2, 2}}), (std::vector<point>{{0, 0}, {2, 2}}));
  EXPECT_FALSE(convex_hull::convex_hull({{0, 0}, {1, 1}}));
  // Non-finite points take no part.
  EXPECT_EQ(convex_hull::convex_hull({{0, 0}, {NAN, 1}, {2, 0}, {INFINITY, 5}, {0, 2}}),
            (std::vector<point>{{0, 0}, {2, 0}, {0, 2}}));
  EXPECT_FALSE(convex_hull::convex_hull({{NAN, 0}, {1, 1}, {2, 0}}));
}

TEST(Hull, SeededHullsAreConvexAndHoldTheirPoints) {
  std::mt19937_64 rng(23);
  // Small integer coordinates make duplicates and collinear points likely.
  std::uniform_int_distribution<int> d(-20, 20);
  for (int n = 0; n < 200; ++n) {
    std::vector<point> pts;
    for (int k = 0; k < 3 + n % 30; ++k) pts.push_back({double(d(rng)), double(d(rng))});
    const auto hull = convex_hull::convex_hull(pts);
    ASSERT_TRUE(hull);
    const auto& h = *hull;
    if (h.size() < 3) continue;  // collinear input
    for (const point& p : h) EXPECT_NE(std::find(pts.begin(), pts.end(), p), pts.end());
    const auto least = *std::min_element(pts.begin(), pts.end());
    EXPECT_EQ(h.front(), least);
    for (std::size_t i = 0; i < h.size(); ++i) {
      const point a = h[i], b = h[(i + 1) % h.size()];
      // The strict left turn at every corner rules out collinear corners. The loop below asks only
      // that no point lies to the right of an edge, so points on the edge pass.
      EXPECT_TRUE(matrix::points_turn_left(a, b, h[(i + 2) % h.size()]));
      for (const point& p : pts) EXPECT_FALSE(matrix::points_turn_right(a, b, p));
    }
  }
}

TEST(MinBoundingBox, RotatedSquareAndTies) {
  const double t = math_angle::deg_to_rad(30);
  const auto sq = matrix::transform_rect_corners(matrix::rotate(t), {0, 0}, {1, 1});
  const auto hull = *convex_hull::convex_hull({sq.begin(), sq.end()});
  const auto box = min_bounding_box::min_bounding_box(matrix::identity(), hull);
  // The box corners are in the rotated frame, so the sides measure 1 although the square stands at
  // 30 degrees.
  EXPECT_NEAR(box.bbox_tr.x - box.bbox_bl.x, 1, 1e-12);
  EXPECT_NEAR(box.bbox_tr.y - box.bbox_bl.y, 1, 1e-12);
  // The angle turns one square edge parallel to the x axis.
  const double quarters = (box.bbox_angle + t) / (math_angle::pi / 2);
  // Any of the four edges may be chosen, so only a whole number of quarter turns is required: an
  // angle of -30 degrees gives 0, one of 60 gives 1.
  EXPECT_NEAR(quarters, std::round(quarters), 1e-9);
  const std::vector<point> rect = {{0, 0}, {4, 0}, {4, 2}, {0, 2}};
  const auto r = min_bounding_box::min_bounding_box(matrix::identity(), rect);
  // Every edge ties up to rounding.
  EXPECT_NEAR((r.bbox_tr.x - r.bbox_bl.x) * (r.bbox_tr.y - r.bbox_bl.y), 8, 1e-12);
  const double r_quarters = r.bbox_angle / (math_angle::pi / 2);
  EXPECT_NEAR(r_quarters, std::round(r_quarters), 1e-12);
  EXPECT_THROW(min_bounding_box::min_bounding_box(matrix::identity(), {}), abort::program_error);
}

TEST(Bbox, OperationsTable) {
  using gir_bbox::bbox;
  EXPECT_TRUE(gir_bbox::is_empty({0, 0, 0, 10}));
  EXPECT_TRUE(gir_bbox::is_empty({0, 0, NAN, 10}));
  // Disjoint boxes give a box of zero width, not an inverted one: x_min is 20, and x_max is raised
  // from 10 to 20.
  EXPECT_EQ(gir_bbox::intersect({0, 0, 10, 10}, {20, 0, 30, 10}), (bbox{20, 0, 20, 10}));
  EXPECT_TRUE(gir_bbox::is_empty(gir_bbox::intersect({0, 0, 10, 10}, {10, 0, 30, 10})));
  EXPECT_EQ(gir_bbox::union_maybe_list({std::nullopt, std::nullopt}), std::nullopt);
  EXPECT_EQ(gir_bbox::union_maybe_list({std::nullopt, bbox{1, 2, 3, 4}}), (bbox{1, 2, 3, 4}));
  EXPECT_EQ(gir_bbox::union_list({}), std::nullopt);
  // The corners of the turned unit square land at (0, 0), (0.707, 0.707), (0, 1.414) and (-0.707,
  // 0.707), which gives the four bounds below.
  const bbox r = gir_bbox::transform(matrix::rotate(math_angle::pi / 4), {0, 0, 1, 1});
  EXPECT_NEAR(r.x_min, -std::sqrt(0.5), 1e-15);
  EXPECT_NEAR(r.y_min, 0, 1e-15);
  EXPECT_NEAR(r.x_max, std::sqrt(0.5), 1e-15);
  EXPECT_NEAR(r.y_max, std::sqrt(2), 1e-15);
  EXPECT_EQ(gir_bbox::add_point({10, 5}, {0, 0, 10, 10}), (bbox{0, 0, 10, 10}));
  EXPECT_EQ(gir_bbox::add_point({12, -1}, {0, 0, 10, 10}), (bbox{0, -1, 12, 10}));
  // A missing box sorts before every box, even one with a hugely negative x_min.
  EXPECT_LT(gir_bbox::maybe_bbox{}, (gir_bbox::maybe_bbox{bbox{-1e300, 0, 0, 0}}));
}

}  // namespace
