/*
 * Reads offsets and output components from the stop lists, with the tag or colourant list in the
 * first argument choosing the overload. The component order is the one the shading's colour space
 * expects, and alpha is kept out of the colours.
 */
#include "writepdf/gradient_stop.h"

namespace zelvar::writepdf::pattern::gradient_stop {

namespace {

// The colour inside any overprint wrappers.
const css::color::color& unwrapped(const css::color::color& c) {
  // The result refers into the argument, so it lives no longer than that colour does.
  const css::color::color* at = &c;
  while (const auto* o = std::get_if<css::color::computed::zelvar_overprint>(&at->v)) at = &*o->inner;
  return *at;
}

}  // namespace

double stop_offset(some_normal_colorspace, const normal_stop& s) { return s.normal_stop_offset; }
double stop_offset(stop_opacity_colorspace, const stop& s) { return s.stop_offset; }
double stop_offset(const custom_colorspace&, const stop& s) { return s.stop_offset; }

std::vector<double> stop_color_components(some_normal_colorspace, const normal_stop& s) {
  return std::visit(
      [](const auto& c) -> std::vector<double> {
        using T = std::decay_t<decltype(c)>;
        if constexpr (std::is_same_v<T, rgba>)
          return {c.r, c.g, c.b};
        else if constexpr (std::is_same_v<T, cmyka>)
          return {c.c, c.m, c.y, c.k};
        else
          return {c.gray};
      },
      s.normal_stop_color);
}

// The two factors multiply: colour alpha 0.5 with stop opacity 0.4 gives 0.2.
std::vector<double> stop_color_components(stop_opacity_colorspace, const stop& s) {
  return {css::color::color_alpha(s.stop_color) * s.stop_opacity};
}

std::vector<double> stop_color_components(const custom_colorspace& cs, const stop& s) {
  const auto* named = std::get_if<css::color::computed::named_color>(&unwrapped(s.stop_color).v);
  std::vector<double> out;
  out.reserve(cs.sorted_color_rules.size());
  // For colourants A, B and C, a stop of B at tint 0.7 gives 0, 0.7, 0; a colour that is not a
  // named one gives all zeros.
  for (const auto& rule : cs.sorted_color_rules)
    out.push_back(named && named->name.name == rule.color_name.name ? named->tint : 0);
  return out;
}

double alpha_of(const normal_stop_color& c) {
  return std::visit([](const auto& x) { return x.alpha; }, c);
}

}  // namespace zelvar::writepdf::pattern::gradient_stop
