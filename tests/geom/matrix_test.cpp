/*
 * Checks the affine matrices: products, inverses, tests on points, and splitting a matrix into
 * simpler parts and joining them again. It also covers the number type that gives NaN a place in
 * the order, and a few angle helpers. Known values pin the conventions, while seeded random
 * matrices check that operations undo or agree with one another.
 */
#include "geom/matrix.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <map>
#include <random>

#include "base/abort.h"

namespace {

using namespace zelvar;
using mat = zelvar::matrix::matrix;
using matrix::point;

constexpr double nan = std::numeric_limits<double>::quiet_NaN();
constexpr double inf = std::numeric_limits<double>::infinity();

mat random_matrix(std::mt19937_64& rng) {
  std::uniform_real_distribution<double> d(-10, 10);
  // The members of a braced list are evaluated from left to right, so a given seed fills the
  // fields in a fixed order.
  return {d(rng), d(rng), d(rng), d(rng), d(rng), d(rng)};
}

// The tolerance is absolute and applies to each of the six fields. A NaN in any of them makes the
// result false.
bool near(const mat& x, const mat& y, double eps) {
  return std::fabs(x.a - y.a) <= eps && std::fabs(x.b - y.b) <= eps && std::fabs(x.c - y.c) <= eps &&
         std::fabs(x.d - y.d) <= eps && std::fabs(x.tx - y.tx) <= eps && std::fabs(x.ty - y.ty) <= eps;
}

TEST(Real, TotalOrderPutsNanLastAndEqualToItself) {
  using geom::real;
  // Plain doubles say NaN != NaN, which would break the ordering that std::map requires of its
  // keys.
  EXPECT_TRUE(real(nan) == real(nan));
  EXPECT_TRUE(real(1) < real(nan));
  EXPECT_TRUE(real(-inf) < real(inf));
  EXPECT_TRUE(real(-0.0) == real(0.0));
  // Records holding NaN key maps consistently.
  std::map<point, int> m;
  m[{nan, 1}] = 1;
  m[{nan, 1}] = 2;
  m[{0, nan}] = 3;
  // The second write to {NaN, 1} must find the existing key and replace its value, not add a third
  // entry.
  EXPECT_EQ(m.size(), 2u);
  EXPECT_EQ((m[{nan, 1}]), 2);
}

TEST(Matrix, MultiplyListAppliesInListOrder) {
  EXPECT_EQ(matrix::multiply_list({}), matrix::identity());
  // Translate, then scale: (0,0) goes to (10,0) and on to (20,0). In the other order the scaling
  // leaves the origin alone and the result is (10,0).
  EXPECT_EQ(matrix::transform_point(matrix::multiply_list({matrix::translate(10, 0), matrix::scale(2, 2)}), {0, 0}),
            (point{20, 0}));
  EXPECT_EQ(matrix::transform_point(matrix::multiply_list({matrix::scale(2, 2), matrix::translate(10, 0)}), {0, 0}),
            (point{10, 0}));
  std::mt19937_64 rng(7);
  for (int i = 0; i < 200; ++i) {
    std::vector<mat> ms;
    for (int k = 0; k < 1 + i % 4; ++k) ms.push_back(random_matrix(rng));
    const point p{double(i % 13) - 6, double(i % 7)};
    point q = p;
    for (const mat& m : ms) q = matrix::transform_point(m, q);
    const point r = matrix::transform_point(matrix::multiply_list(ms), p);
    // Up to four factors can make the coordinates large, so the tolerance grows with the value.
    EXPECT_NEAR(q.x, r.x, 1e-6 * (1 + std::fabs(q.x)));
    EXPECT_NEAR(q.y, r.y, 1e-6 * (1 + std::fabs(q.y)));
  }
}

TEST(Matrix, InvertRoundTripsAndRefusesSingularOrNonFinite) {
  std::mt19937_64 rng(11);
  for (int i = 0; i < 200; ++i) {
    const mat m = random_matrix(rng);
    // Rounding errors in an inverse grow as the determinant shrinks; such matrices could miss the
    // 1e-9 below without anything being wrong.
    if (std::fabs(m.a * m.d - m.b * m.c) < 1e-3) continue;
    EXPECT_TRUE(near(matrix::multiply(m, matrix::invert(m)), matrix::identity(), 1e-9));
  }
  // The translation is undone in scaled units: -10 / 2 and -20 / 4 are both -5.
  EXPECT_EQ(matrix::invert({2, 0, 0, 4, 10, 20}), (mat{0.5, 0, 0, 0.25, -5, -5}));
  // Besides determinants of zero, these hold a NaN, an infinite translation beside an invertible
  // linear part, and a determinant of 1e-600 that underflows to zero.
  const mat singular[] = {{2, 0, 0, 0, 1, 1}, {0, 0, 0, 0, 0, 0}, {nan, 0, 0, 1, 0, 0},
                             {1, 0, 0, 1, inf, 0}, {1e-300, 0, 0, 1e-300, 0, 0}};
  for (const mat& m : singular) {
    EXPECT_FALSE(matrix::maybe_invert(m).has_value());
    EXPECT_THROW(matrix::invert(m), abort::program_error);
  }
  try {
    // The loop has already required this same matrix to throw; here the message is what counts.
    matrix::invert({2, 0, 0, 0, 1, 1});
  } catch (const abort::program_error& e) {
    EXPECT_STREQ(e.what(), "matrix has no inverse");
  }
}

TEST(Matrix, PointTestsAndVectors) {
  EXPECT_TRUE(matrix::points_turn_left({0, 0}, {1, 0}, {1, 1}));
  EXPECT_FALSE(matrix::points_turn_right({0, 0}, {1, 0}, {1, 1}));
  // Points on one line turn neither way, so "not left" doesn't mean "right".
  EXPECT_FALSE(matrix::points_turn_left({0, 0}, {1, 1}, {2, 2}));
  EXPECT_FALSE(matrix::points_turn_right({0, 0}, {1, 1}, {2, 2}));
  const point r = matrix::transform_point(matrix::rotate(math_angle::pi / 2), {1, 0});
  EXPECT_NEAR(r.x, 0, 1e-15);
  EXPECT_NEAR(r.y, 1, 1e-15);
  EXPECT_DOUBLE_EQ(*matrix::vec_angle_between({1, 0}, {-1, 0}), math_angle::pi);
  // A zero vector has no direction, so the angle and the normalised vector come back empty.
  EXPECT_FALSE(matrix::vec_angle_between({0, 0}, {1, 0}));
  EXPECT_FALSE(matrix::normalise_vec({0, 0}));
  const point about = matrix::transform_point(matrix::rotate_about({1, 1}, math_angle::pi), {2, 1});
  EXPECT_NEAR(about.x, 0, 1e-12);
  EXPECT_NEAR(about.y, 1, 1e-12);
}

TEST(Matrix, AxisAlignedRectInAnyCornerOrder) {
  const std::vector<point> c = {{0, 0}, {4, 0}, {4, 2}, {0, 2}};
  for (int start = 0; start < 4; ++start)
    for (int dir : {1, 3}) {
      // Step 1 walks round the corners forwards and step 3 backwards, modulo 4: start 1 with step
      // 3 visits 1, 0, 3, 2. The result must be the lowest corner, then the highest, in all eight
      // cases.
      const auto r = matrix::is_axis_aligned_rect(c[start], c[(start + dir) % 4], c[(start + 2 * dir) % 4],
                                                  c[(start + 3 * dir) % 4], 1e-6);
      ASSERT_TRUE(r) << start << " " << dir;
      EXPECT_EQ(r->first, (point{0, 0}));
      EXPECT_EQ(r->second, (point{4, 2}));
    }
  const mat rot = matrix::rotate(math_angle::deg_to_rad(3));
  // Turned by 3 degrees, the long side climbs 4 * sin 3° ≈ 0.21, far beyond the tolerance.
  const auto q = matrix::transform_rect_corners(rot, {0, 0}, {4, 2});
  EXPECT_FALSE(matrix::is_axis_aligned_rect(q[0], q[1], q[2], q[3], 1e-3));
  EXPECT_FALSE(matrix::is_axis_aligned_rect({nan, 0}, {4, 0}, {4, 2}, {0, 2}, 1e-3));
}

TEST(Matrix, DecomposeRecomposeRoundTrip) {
  // A mirror could also be written as a half turn with the other axis flipped. The expected form
  // is a negative scale on the mirrored axis, angle 0 and an identity residual.
  struct {
    mat m;
    point scale;
    double angle;
  } mirrors[] = {{{-1, 0, 0, 1, 0, 0}, {-1, 1}, 0}, {{1, 0, 0, -1, 0, 0}, {1, -1}, 0}};
  for (const auto& c : mirrors) {
    const auto d = decompose_matrix::decompose(c.m);
    EXPECT_EQ(d.scale, c.scale);
    EXPECT_EQ(double(d.angle), c.angle);
    EXPECT_EQ(d.residual, (decompose_matrix::matrix2x2{1, 0, 0, 1}));
  }
  std::mt19937_64 rng(3);
  for (int i = 0; i < 300; ++i) {
    const mat m = random_matrix(rng);
    const auto d = decompose_matrix::decompose(m);
    // Checks the parts through their product, so it holds however the matrix was divided among
    // them.
    EXPECT_TRUE(near(decompose_matrix::recompose(d.translation, d.scale, d.residual, d.angle), m, 1e-9))
        << i;
  }
}

TEST(MathAngle, PowersAndDegrees) {
  // A power of two maps to itself, and other values go up to the next one: 5 gives 8, 9 gives 16.
  // Zero is refused with an exception.
  const std::pair<long long, long long> cases[] = {{1, 1}, {2, 2}, {3, 4}, {5, 8}, {8, 8}, {9, 16}};
  for (auto [n, p] : cases) EXPECT_EQ(math_angle::next_power_of_two(n), p);
  EXPECT_THROW(math_angle::next_power_of_two(0), abort::program_error);
  EXPECT_DOUBLE_EQ(math_angle::rad_to_deg(math_angle::deg_to_rad(30)), 30);
}

}  // namespace
