#include <gtest/gtest.h>

#include <cmath>

#include "paint/background.h"
#include "support.h"

namespace zelvar::paint_test {
namespace {

namespace bg = writepdf::background;
namespace box = css::box;
namespace cc = css::color::computed;
namespace grad = writepdf::pattern::gradient;
using L = box::bg_length;

css::color::color rgb(double r, double g, double b) { return {cc::rgb{r, g, b}}; }
const css::color::color red = rgb(1, 0, 0), blue = rgb(0, 0, 1);

box::color_stop at_percent(double p, const css::color::color& c) { return {L{box::bg_length_percent{p}}, c}; }
box::color_stop at_length(double v, const css::color::color& c) { return {L{box::bg_length_length{v}}, c}; }
box::color_stop unplaced(const css::color::color& c) { return {std::nullopt, c}; }

box::css_gradient_type linear(box::gradient_angle a) { return box::gradient_linear<box::gradient_angle>{a}; }
box::css_gradient_type radial(box::gradient_shape shape, box::gradient_size size) {
  return box::gradient_radial<box::gradient_size, box::background_position0>{
      shape, size, {box::bg_position_mid{}, box::bg_position_mid{}}};
}

struct shaded {
  bg::gradient_fill fill;
  writepdf::pattern::pattern_map patterns = writepdf::pattern::new_pattern_map("Pat");
  const grad::gradient_description* gradient() const {
    if (patterns.names_in_order.empty()) return nullptr;
    return &std::get<writepdf::pattern::gradient_pattern>(patterns.pattern_names.at("Pat1")).grad_gradient;
  }
};
shaded shade(const box::css_gradient_type& type, const box::color_stops& stops, double w, double h,
             bool repeating = false) {
  shaded s;
  s.fill = bg::gradient_shading(metadata::color_options::use_true_black, {}, type, stops, repeating,
                                matrix::identity(), w, h, matrix::identity(), matrix::identity(), s.patterns);
  return s;
}

std::vector<double> offsets(const std::vector<svg::stop>& l) {
  std::vector<double> out;
  for (const auto& s : l) out.push_back(s.stop_offset);
  return out;
}

TEST(BackgroundGradient, LinearGeometry) {
  struct {
    box::gradient_angle angle;
    double w, h;
    grad::linear expected;
  } cases[] = {
      {box::gradient_to_right{}, 200, 100, {0, 0, 200, 0}},
      {box::gradient_to_left{}, 200, 100, {200, 0, 0, 0}},
      {box::gradient_to_bottom{}, 200, 100, {0, 100, 0, 0}},
      // L = 141.42...: the end point rounded to four places.
      {box::gradient_degrees{45}, 100, 100, {0, 0, 100, 100}},
      // Towards the corner: perpendicular to the other diagonal.
      {box::gradient_to_top_right{}, 100, 100, {0, 0, 100, 100}},
  };
  for (const auto& c : cases) {
    auto s = shade(linear(c.angle), {at_percent(0, red), at_percent(100, blue)}, c.w, c.h);
    ASSERT_TRUE(s.gradient());
    EXPECT_EQ(std::get<grad::linear>(s.gradient()->type), c.expected);
    EXPECT_EQ(s.gradient()->spread, grad::spread_method::spreadmethod_pad);
    EXPECT_TRUE(std::holds_alternative<pdf::color::pattern>(s.fill.color));
  }
}

TEST(BackgroundGradient, StopPositions) {
  EXPECT_EQ(offsets(bg::gradient_stops({unplaced(red), unplaced(blue), unplaced(red)}, false, 100, 100).stops),
            (std::vector<double>{0, 0.5, 1}));
  EXPECT_DOUBLE_EQ(offsets(bg::gradient_stops({unplaced(red), unplaced(blue), unplaced(red), at_percent(100, blue)},
                                              false, 100, 100).stops)[2],
                   2.0 / 3);
  EXPECT_EQ(offsets(bg::gradient_stops({at_percent(50, red), at_percent(20, blue)}, false, 100, 100).stops),
            (std::vector<double>{0.5, 0.5}));
  // Lengths against the gradient length; with none they cannot move on.
  EXPECT_EQ(offsets(bg::gradient_stops({at_length(20, red), at_length(50, blue)}, false, 200, 200).stops),
            (std::vector<double>{0.1, 0.25}));
  EXPECT_EQ(offsets(bg::gradient_stops({at_length(20, red), at_length(50, blue)}, false, 0, 0).stops),
            (std::vector<double>{0, 0}));
  // Repeating 10% and 30%: copies every 20% from at most 0 to at least 1.
  const auto repeated = offsets(bg::gradient_stops({at_percent(10, red), at_percent(30, blue)}, true, 100, 100).stops);
  ASSERT_EQ(repeated.size(), 12u);
  EXPECT_NEAR(repeated.front(), -0.1, 1e-12);
  EXPECT_NEAR(repeated.back(), 1.1, 1e-12);
}

TEST(BackgroundGradient, RadialGeometry) {
  // An ellipse reaching the farthest corner of 200 by 100 from the centre:
  // a circle of rx = 141.42... squeezed by 0.5 in y about the centre.
  auto e = shade(radial(box::gradient_shape::ellipse, box::gradient_farthest_corner{}),
                 {at_percent(0, red), at_percent(100, blue)}, 200, 100);
  ASSERT_TRUE(e.gradient());
  const auto& r = std::get<grad::radial>(e.gradient()->type);
  EXPECT_NEAR(r.radial_r1, std::sqrt(2.0) * 100, 1e-9);
  EXPECT_EQ(r.radial_x0, 100);
  EXPECT_EQ(r.radial_y0, 50);
  const auto p = matrix::transform_point(e.gradient()->transform, {100, 150});
  EXPECT_NEAR(p.y, 100, 1e-9);
  // A circle of closest side centred in a corner has no radius: the last
  // colour as a plain fill, no pattern.
  auto corner = bg::gradient_shading(
      metadata::color_options::use_true_black, {},
      box::gradient_radial<box::gradient_size, box::background_position0>{
          box::gradient_shape::circle, box::gradient_closest_side{},
          {box::bg_position_min<L>{}, box::bg_position_min<L>{}}},
      {at_percent(0, red), at_percent(100, blue)}, false, matrix::identity(), 200, 100, matrix::identity(),
      matrix::identity(), e.patterns);
  EXPECT_EQ(corner.color, (pdf::color::color{pdf::color::rgb{0, 0, 1}}));
  EXPECT_EQ(e.patterns.names_in_order.size(), 1u);
}

TEST(BackgroundGradient, DegenerateStopsPaintPlainColours) {
  // One colour throughout: a plain fill without pattern.
  auto same = shade(linear(box::gradient_to_right{}), {at_percent(0, red), at_percent(100, red)}, 100, 100);
  EXPECT_FALSE(same.gradient());
  EXPECT_EQ(same.fill.color, (pdf::color::color{pdf::color::rgb{1, 0, 0}}));
  EXPECT_EQ(same.fill.alpha, 1);
  // No stop at all paints nothing visible.
  auto none = shade(linear(box::gradient_to_right{}), {}, 100, 100);
  EXPECT_EQ(none.fill.alpha, 0);
}

// The colour of a left-to-right gradient at x, from its shading's stops.
double red_at(const grad::gradient_description& g, double x) {
  const auto& l = std::get<grad::linear>(g.type);
  double t = (x - l.vector_start_x) / (l.vector_end_x - l.vector_start_x);
  if (g.spread == grad::spread_method::spreadmethod_repeat) t -= std::floor(t);
  t = std::clamp(t, 0.0, 1.0);
  const auto& s = g.stops;
  std::size_t i = 1;
  while (i + 1 < s.size() && s[i].stop_offset < t) ++i;
  const double span = s[i].stop_offset - s[i - 1].stop_offset;
  const double u = span > 0 ? (t - s[i - 1].stop_offset) / span : 1;
  auto r = [](const css::color::color& c) { return std::get<cc::rgb>(c.v).red; };
  return r(s[i - 1].stop_color) + u * (r(s[i].stop_color) - r(s[i - 1].stop_color));
}

TEST(BackgroundGradient, ShortPeriodsRepeatOnePeriod) {
  // Red to blue over 0.3pt and back by 0.5pt, repeated. On a narrow box the
  // copies are written out; on a wide one they would be thousands, so one
  // period is drawn with a repeating spread. Both paint the same picture.
  const box::color_stops stops{at_length(0, red), at_length(0.3, blue), at_length(0.5, red)};
  auto expected = [](double x) {
    const double m = x - 0.5 * std::floor(x / 0.5);
    return m <= 0.3 ? 1 - m / 0.3 : (m - 0.3) / 0.2;
  };
  for (double width : {10.0, 1000.0}) {
    auto s = shade(linear(box::gradient_to_right{}), stops, width, 10, true);
    ASSERT_TRUE(s.gradient());
    const bool wide = width > 100;
    EXPECT_EQ(s.gradient()->spread,
              wide ? grad::spread_method::spreadmethod_repeat : grad::spread_method::spreadmethod_pad);
    EXPECT_LE(s.gradient()->stops.size(), bg::max_repeated_stops);
    if (wide) {
      EXPECT_LE(s.gradient()->stops.size(), 6u);
    }
    for (double x : {0.0, 0.15, 0.4, 3.3, 7.77, 9.9})
      EXPECT_NEAR(red_at(*s.gradient(), x), expected(x), 1e-6) << width << " " << x;
  }
  // A hostile period of a billionth of a point stays a handful of stops.
  auto tiny = shade(linear(box::gradient_to_right{}), {at_length(0, red), at_length(1e-9, blue)}, 1e6, 10, true);
  ASSERT_TRUE(tiny.gradient());
  EXPECT_LE(tiny.gradient()->stops.size(), 6u);
  // Radial gradients repeat their period outwards from the centre.
  auto ring = shade(radial(box::gradient_shape::circle, box::gradient_farthest_side{}), stops, 1000, 1000, true);
  ASSERT_TRUE(ring.gradient());
  const auto& r = std::get<grad::radial>(ring.gradient()->type);
  EXPECT_EQ(r.radial_r0, 0);
  EXPECT_NEAR(r.radial_r1, 0.5, 1e-9);
  EXPECT_EQ(ring.gradient()->spread, grad::spread_method::spreadmethod_repeat);
}

}  // namespace
}  // namespace zelvar::paint_test
