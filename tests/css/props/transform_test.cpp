// A box's transform as one matrix in page coordinates (y upwards).
#include <cmath>
#include <numbers>
#include <string>

#include <gtest/gtest.h>

#include "css/props/transform.h"

namespace zelvar::test {
namespace {

namespace bx = css::box;
using list = bx::function_list<bx::transform_function>;

bx::transform_function translate(bx::translation_value x, bx::translation_value y) {
  return bx::transform_translate{x, y};
}
bx::transform_function css_matrix(double a, double b, double c, double d, double tx, double ty) {
  return bx::transform_matrix{matrix::matrix{a, b, c, d, tx, ty}};
}
const bx::transform_origin corner{bx::translation_length{0}, bx::translation_length{0}};

void expect_matrix(const std::optional<matrix::matrix>& got, const matrix::matrix& want, const std::string& what) {
  ASSERT_TRUE(got) << what;
  const double g[] = {got->a, got->b, got->c, got->d, got->tx, got->ty};
  const double w[] = {want.a, want.b, want.c, want.d, want.tx, want.ty};
  for (int i = 0; i < 6; ++i) EXPECT_NEAR(g[i], w[i], 1e-9) << what << " field " << i;
}

TEST(BoxTransform, Matrices) {
  const double s = std::sin(std::numbers::pi / 2), c = std::cos(std::numbers::pi / 2);
  const struct {
    const char* what;
    list functions;
    bx::transform_origin origin;
    double x, y, w, h;
    matrix::matrix want;
  } cases[] = {
      {"empty list", {}, {}, 100, 700, 200, 100, {}},
      {"translate 10pt 20pt",
       {{translate(bx::translation_length{10}, bx::translation_length{20})}},
       {},
       100,
       700,
       200,
       100,
       {1, 0, 0, 1, 10, -20}},
      {"translate 50% 50%",
       {{translate(bx::translation_percent{50}, bx::translation_percent{50})}},
       {},
       0,
       0,
       200,
       100,
       {1, 0, 0, 1, 100, -50}},
      {"translate 50% + 1pt",
       {{translate(bx::translation_percent_plus_length{50, 1}, bx::translation_length{0})}},
       {},
       0,
       0,
       200,
       100,
       {1, 0, 0, 1, 101, 0}},
      // The y parts change sign.
      {"matrix", {{css_matrix(1, 0.5, 0.25, 1, 5, 7)}}, corner, 0, 0, 10, 10, {1, -0.5, -0.25, 1, 5, -7}},
      // The last function acts first: scale by 2, then move by 100.
      {"order",
       {{translate(bx::translation_length{100}, bx::translation_length{0}), css_matrix(2, 0, 0, 2, 0, 0)}},
       corner,
       0,
       0,
       10,
       10,
       {2, 0, 0, 2, 100, 0}},
      // A quarter turn (clockwise on the page) about the centre (200, 650)
      // of the box at (100, 700) of 200 x 100.
      {"rotation about the centre",
       {{css_matrix(c, s, -s, c, 0, 0)}},
       {},
       100,
       700,
       200,
       100,
       {c, -s, s, c, 200 - 200 * c - 650 * s, 650 + 200 * s - 650 * c}},
  };
  for (const auto& t : cases)
    expect_matrix(css::transform::transform_matrix(t.functions, t.origin, t.x, t.y, t.w, t.h), t.want, t.what);

  // The rotation keeps its centre and turns a point to its right below it.
  const auto r = css::transform::transform_matrix(cases[6].functions, {}, 100, 700, 200, 100);
  const auto centre = matrix::transform_point(*r, {200, 650});
  const auto right = matrix::transform_point(*r, {300, 650});
  EXPECT_NEAR(centre.x, 200, 1e-9);
  EXPECT_NEAR(centre.y, 650, 1e-9);
  EXPECT_NEAR(right.x, 200, 1e-9);
  EXPECT_NEAR(right.y, 550, 1e-9);

  // None stays none whatever the origin.
  EXPECT_FALSE(css::transform::transform_matrix(bx::transform_none{}, corner, 1, 2, 3, 4));
}

}  // namespace
}  // namespace zelvar::test
