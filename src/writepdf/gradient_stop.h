#pragma once
// Gradient stops in the form shading functions need: plain components of
// one colour model with the alpha beside them, and the small interface that
// gives a stop's offset and output components for each of the three stop
// lists the gradient writers use (normal stops, stops in named colourants,
// stop opacities).
#include <variant>
#include <vector>

#include "css/syntax/color.h"

namespace zelvar::writepdf::pattern::gradient_stop {

// A stop as gradients hand it over: offsets from 0 to 1, non-decreasing.
struct stop {
  double stop_offset = 0;
  css::color::color stop_color;
  double stop_opacity = 1;
};

struct rgba {
  double r = 0, g = 0, b = 0, alpha = 1;
  friend bool operator==(const rgba&, const rgba&) = default;
};
struct cmyka {
  double c = 0, m = 0, y = 0, k = 0, alpha = 1;
  friend bool operator==(const cmyka&, const cmyka&) = default;
};
struct graya {
  double gray = 0, alpha = 1;
  friend bool operator==(const graya&, const graya&) = default;
};
using normal_stop_color = std::variant<rgba, cmyka, graya>;

struct normal_stop {
  double normal_stop_offset = 0;
  gradient_stop::normal_stop_color normal_stop_color;
  friend bool operator==(const normal_stop&, const normal_stop&) = default;
};

// Selectors of the component lists below.
struct some_normal_colorspace {};
struct stop_opacity_colorspace {};
// The colourants of a DeviceN gradient, in colourant order.
struct custom_colorspace {
  std::vector<css::color::color_rule> sorted_color_rules;
};

double stop_offset(some_normal_colorspace, const normal_stop& s);
double stop_offset(stop_opacity_colorspace, const stop& s);
double stop_offset(const custom_colorspace&, const stop& s);

// The colour without its alpha.
std::vector<double> stop_color_components(some_normal_colorspace, const normal_stop& s);
// The stop colour's alpha times the stop opacity.
std::vector<double> stop_color_components(stop_opacity_colorspace, const stop& s);
// Per colourant: the tint when the stop is that named colour, else 0.
std::vector<double> stop_color_components(const custom_colorspace& cs, const stop& s);

double alpha_of(const normal_stop_color& c);

}  // namespace zelvar::writepdf::pattern::gradient_stop
