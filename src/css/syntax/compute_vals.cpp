/*
 * Turns a specified colour into a computed one when its own components are enough. compute_color
 * picks the branch by the colour's form and passes the components to fraction, which scales and
 * clamps one of them. A component that fraction can't settle makes the whole colour come back
 * empty, so a caller gets a full colour or nothing. No state is kept between calls.
 */
#include "css/syntax/compute_vals.h"

#include <algorithm>

namespace zelvar::css::style::compute_vals {
namespace {

double clamp01(double x) { return std::clamp(x, 0.0, 1.0); }

// A number scaled by `number_scale`, a percentage by 100; calc() needs the
// element's context unless it folded to a plain number or percentage.
std::optional<double> fraction(const color::spec_color_value& v, double number_scale) {
  // With a scale of 255, 51 gives 0.2 and 300 is clamped to 1; with a scale of 1, 0.5 stays 0.5.
  if (auto n = std::get_if<color::component::number>(&v)) return clamp01(n->value / number_scale);
  if (auto p = std::get_if<color::component::percent>(&v)) return clamp01(p->value / 100);
  if (auto c = std::get_if<color::component::calc_expr>(&v)) {
    // Looks at the root of the tree only and does no arithmetic, so a calc() whose root is still
    // an operation falls through to nullopt.
    if (auto n = std::get_if<calc::nodes::number>(&c->tree.node)) return clamp01(n->value / number_scale);
    if (auto p = std::get_if<calc::nodes::percent>(&c->tree.node)) return clamp01(p->value / 100);
  }
  return std::nullopt;
}

}  // namespace

std::optional<color::color> compute_color(const color::spec_color& c) {
  using namespace color;
  // Returned as stored: the clamping below does not apply to it.
  if (auto x = std::get_if<spec::computed>(&c.v)) return x->value;
  if (auto x = std::get_if<spec::rgb>(&c.v)) {
    auto r = fraction(x->red, 255), g = fraction(x->green, 255), b = fraction(x->blue, 255);
    if (!r || !g || !b) return std::nullopt;
    // The type is spelled in full because, after the using directive, a bare color could mean the
    // namespace or the struct.
    return css::color::color{computed::rgb{*r, *g, *b}};
  }
  if (auto x = std::get_if<spec::rgba>(&c.v)) {
    auto r = fraction(x->red, 255), g = fraction(x->green, 255), b = fraction(x->blue, 255);
    auto a = fraction(x->alpha, 1);
    if (!r || !g || !b || !a) return std::nullopt;
    return css::color::color{computed::rgba{*r, *g, *b, *a}};
  }
  if (auto x = std::get_if<spec::cmyk>(&c.v)) {
    auto cy = fraction(x->cyan, 1), m = fraction(x->magenta, 1), y = fraction(x->yellow, 1),
         k = fraction(x->black, 1);
    if (!cy || !m || !y || !k) return std::nullopt;
    return css::color::color{computed::cmyk{*cy, *m, *y, *k}};
  }
  if (auto x = std::get_if<spec::cmyka>(&c.v)) {
    auto cy = fraction(x->cyan, 1), m = fraction(x->magenta, 1), y = fraction(x->yellow, 1),
         k = fraction(x->black, 1), a = fraction(x->alpha, 1);
    if (!cy || !m || !y || !k || !a) return std::nullopt;
    return css::color::color{computed::cmyka{*cy, *m, *y, *k, *a}};
  }
  return std::nullopt;
}

}  // namespace zelvar::css::style::compute_vals
