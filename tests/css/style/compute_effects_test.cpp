/*
 * Checks the computed form of transforms, shadows and filters. Cases mostly parse CSS text,
 * compute it with a font size of 12 and, where colours matter, a given current colour, then
 * compare the result with expected numbers. In the transform table each function becomes a matrix,
 * which entries flattens to six numbers; translations keep a form of their own.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

#include "css/style/compute_effects.h"
#include "style_test_util.h"

namespace zelvar::css::style::compute_vals {
namespace {

using namespace testing;
namespace fp = filter_props;

std::vector<double> entries(const matrix::matrix& m) {
  return {static_cast<double>(m.a), static_cast<double>(m.b), static_cast<double>(m.c),
          static_cast<double>(m.d), static_cast<double>(m.tx), static_cast<double>(m.ty)};
}

TEST(ComputeEffects, TransformFunctions) {
  const auto ctx = make_context({{"n", "3"}});
  const double half_pi = std::numbers::pi / 2;
  struct row {
    const char* text;
    std::vector<double> want;  // a b c d tx ty
  };
  // Lengths come out in points, so 96 pixels become 72. A rotation fills a, b, c, d with cos, sin,
  // -sin, cos, and skewX puts its tangent in c. The attribute n is 3 and replaces the fallback 5;
  // m is not set, so 5 stands.
  const row rows[] = {
      {"matrix(1, 0, 0, 1, 96, 0)", {1, 0, 0, 1, 72, 0}},
      {"scale(2)", {2, 0, 0, 2, 0, 0}},
      {"scale(2, 3)", {2, 0, 0, 3, 0, 0}},
      {"rotate(calc(90deg))", {std::cos(half_pi), std::sin(half_pi), -std::sin(half_pi), std::cos(half_pi), 0, 0}},
      {"rotate(0)", {1, 0, 0, 1, 0, 0}},
      {"skewX(45deg)", {1, 0, std::tan(std::numbers::pi / 4), 1, 0, 0}},
      {"scale(attr(n number, 5))", {3, 0, 0, 3, 0, 0}},
      {"scale(attr(m number, 5))", {5, 0, 0, 5, 0, 0}},
  };
  for (const auto& r : rows) {
    auto t = compute_transform(ctx, parsed(box::parse_transform, r.text), 12);
    auto list = std::get_if<box::function_list<box::transform_function>>(&t);
    ASSERT_TRUE(list) << r.text;
    ASSERT_EQ(list->functions.size(), 1u) << r.text;
    auto m = std::get_if<box::transform_matrix>(&list->functions[0]);
    ASSERT_TRUE(m) << r.text;
    auto got = entries(m->value);
    // The tolerance absorbs floating-point rounding, as the trigonometric entries are not exact.
    for (std::size_t i = 0; i < 6; ++i) EXPECT_NEAR(got[i], r.want[i], 1e-12) << r.text << " entry " << i;
  }
  // A calc() angle that is a length computes as the angle 0.
  const box::spec_transform_angle px{box::calc_alt{calc::spec_calc_expr{
      calc::nodes::dimension{calc::dims::length{units::pixels{10}}}}}};
  EXPECT_EQ(compute_transform_angle(ctx, px), 0);

  auto translate = compute_transform(ctx, parsed(box::parse_transform, "translate(10%, 2em)"), 12);
  // The percentage stays a percentage, since no box size is passed in to resolve it against. The
  // length is resolved at once: 2em at 12 gives 24.
  const box::transform want_translate = box::function_list<box::transform_function>{
      {box::transform_translate{box::translation_percent{10}, box::translation_length{24}}}};
  EXPECT_EQ(translate, want_translate);
  // An empty list stays a list.
  const box::spec_transform empty = box::function_list<box::spec_transform_function>{};
  EXPECT_EQ(compute_transform(ctx, empty, 12), box::transform{box::function_list<box::transform_function>{}});
}

TEST(ComputeEffects, Shadows) {
  const auto ctx = make_context();
  const color::color red{color::computed::rgb{1, 0, 0}};
  auto text = compute_text_shadow(ctx, red, parsed(box::parse_text_shadow, "1pt 2pt calc(-3pt) red"), 12);
  ASSERT_EQ(text.size(), 1u);
  // A negative blur radius is raised to 0, here from calc(-3pt). The spread distance below may be
  // negative and keeps its -2.
  EXPECT_EQ(text[0].text_shadow_blur_radius.value, 0);
  EXPECT_EQ(text[0].text_shadow_vert_offset.value, 2);
  auto boxes = compute_box_shadow(ctx, red, parsed(box::parse_box_shadow, "1pt 1pt 0 -2pt inset"), 12);
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].box_shadow_spread_dist.value, -2);
  EXPECT_TRUE(boxes[0].box_shadow_inset);
  EXPECT_EQ(boxes[0].box_shadow_color, red);  // no colour: the current colour
}

TEST(ComputeEffects, FilterFunctions) {
  const auto ctx = make_context();
  // Serves as the current colour: the first drop-shadow names no colour and takes this one.
  const color::color green{color::computed::rgb{0, 1, 0}};
  struct row {
    const char* text;
    fp::filter_func want;
  };
  // Filter lengths are in pixels, unlike the points used above: 3pt gives 4 and 1pt gives 4/3.
  // grayscale stops at 1 and a negative brightness is raised to 0, but saturate keeps 3. Angles
  // turn into radians, so 180deg gives pi.
  const row rows[] = {
      {"blur(3pt)", fp::blur{4}},
      {"grayscale(2)", fp::grayscale{1}},
      {"brightness(calc(-50%))", fp::brightness{0}},
      {"saturate(3)", fp::saturate{3}},
      {"opacity(50%)", fp::opacity{0.5}},
      {"hue-rotate(calc(180deg))", fp::hue_rotate{std::numbers::pi}},
      {"drop-shadow(1pt 1pt 1pt)", fp::drop_shadow{4.0 / 3, 4.0 / 3, 4.0 / 3, {0, 1, 0, 1}, false}},
      {"drop-shadow(-3pt 0 0 rgba(0, 0, 255, 0.5))", fp::drop_shadow{-4, 0, 0, {0, 0, 1, 0.5}, false}},
  };
  for (const auto& r : rows) {
    auto f = compute_filter(ctx, green, parsed(fp::parse_filter, r.text), 12);
    ASSERT_EQ(f.size(), 1u) << r.text;
    EXPECT_EQ(f[0], fp::filter0{r.want}) << r.text;
  }
}

}  // namespace
}  // namespace zelvar::css::style::compute_vals
