#pragma once
// Colours: the computed colour that layout and output use, the specified
// colour as a style sheet writes it (components kept as written, calc() and
// attr() still symbolic), the specified opacity, and the custom colours of
// @zelvar-color rules. The parsers only recognise syntax: nothing is clamped
// or converted here except hue angles to degrees; computing a specified
// colour is the style computation's work. Every parser is pure and fails
// without a message; the caller decides what to report.
#include <array>
#include <compare>
#include <map>
#include <optional>
#include <string_view>
#include <variant>

#include "css/syntax/calc.h"
#include "base/color_name.h"
#include "base/float_util.h"
#include "css/syntax/css.h"
#include "css/syntax/expr.h"

namespace zelvar::css::color {

enum class overprint_mode { overprint_mode_zero = 0, overprint_mode_nonzero = 1 };

// Colours sit in the property union and key ordered maps, so their order is
// total: float fields compare in float_util's order, where a NaN neither
// ties with every number nor hides an entry.
#define ZELVAR_COLOR_CMP(T)                             \
  friend bool operator==(const T&, const T&) = default; \
  friend std::weak_ordering operator<=>(const T&, const T&) = default;
// For a record of floats only, listed by its floats().
#define ZELVAR_COLOR_FLOATS_CMP(T)                                                                   \
  friend bool operator==(const T& a, const T& b) { return float_util::equal(a.floats(), b.floats()); } \
  friend std::weak_ordering operator<=>(const T& a, const T& b) {                                    \
    return float_util::compare(a.floats(), b.floats());                                              \
  }

struct color;

// ---- Computed colours: components are fractions 0..1 ----
namespace computed {
struct transparent {
  ZELVAR_COLOR_CMP(transparent)
};
struct rgb {
  double red = 0, green = 0, blue = 0;
  std::array<double, 3> floats() const { return {red, green, blue}; }
  ZELVAR_COLOR_FLOATS_CMP(rgb)
};
struct rgba {
  double red = 0, green = 0, blue = 0, alpha = 1;
  std::array<double, 4> floats() const { return {red, green, blue, alpha}; }
  ZELVAR_COLOR_FLOATS_CMP(rgba)
};
struct cmyk {
  double cyan = 0, magenta = 0, yellow = 0, black = 0;
  std::array<double, 4> floats() const { return {cyan, magenta, yellow, black}; }
  ZELVAR_COLOR_FLOATS_CMP(cmyk)
};
struct cmyka {
  double cyan = 0, magenta = 0, yellow = 0, black = 0, alpha = 1;
  std::array<double, 5> floats() const { return {cyan, magenta, yellow, black, alpha}; }
  ZELVAR_COLOR_FLOATS_CMP(cmyka)
};
struct named_color {
  color_name::color_name name;
  double tint = 1;
  friend bool operator==(const named_color& a, const named_color& b) {
    return a.name == b.name && float_util::equal(a.tint, b.tint);
  }
  friend std::weak_ordering operator<=>(const named_color& a, const named_color& b) {
    if (auto c = a.name <=> b.name; c != 0) return c;
    return float_util::compare(a.tint, b.tint);
  }
};
struct zelvar_overprint {
  boxed<color> inner;
  overprint_mode mode = overprint_mode::overprint_mode_nonzero;
  friend bool operator==(const zelvar_overprint&, const zelvar_overprint&);
  friend std::weak_ordering operator<=>(const zelvar_overprint&, const zelvar_overprint&);
};
}  // namespace computed

struct color {
  std::variant<computed::transparent, computed::rgb, computed::rgba, computed::cmyk, computed::cmyka,
               computed::named_color, computed::zelvar_overprint>
      v;
  ZELVAR_COLOR_CMP(color)
};

// ---- Specified colours ----

// One component as written: rgb(255, 0, 0) holds the number 255, 50% the
// percentage 50; a hue angle is already in degrees.
namespace component {
struct number {
  double value = 0;
  std::array<double, 1> floats() const { return {value}; }
  ZELVAR_COLOR_FLOATS_CMP(number)
};
struct degrees {
  double value = 0;
  std::array<double, 1> floats() const { return {value}; }
  ZELVAR_COLOR_FLOATS_CMP(degrees)
};
struct percent {
  double value = 0;
  std::array<double, 1> floats() const { return {value}; }
  ZELVAR_COLOR_FLOATS_CMP(percent)
};
struct calc_expr {
  calc::spec_calc_expr tree;
  friend bool operator==(const calc_expr&, const calc_expr&) = default;
  friend std::weak_ordering operator<=>(const calc_expr& a, const calc_expr& b) { return a.tree <=> b.tree; }
};
}  // namespace component
using spec_color_value = std::variant<component::number, component::degrees, component::percent, component::calc_expr>;

struct spec_color;
namespace spec {
struct computed {
  css::color::color value;
  ZELVAR_COLOR_CMP(computed)
};
struct current {
  ZELVAR_COLOR_CMP(current)
};
struct rgb {
  spec_color_value red, green, blue;
  ZELVAR_COLOR_CMP(rgb)
};
struct rgba {
  spec_color_value red, green, blue, alpha;
  ZELVAR_COLOR_CMP(rgba)
};
struct cmyk {
  spec_color_value cyan, magenta, yellow, black;
  ZELVAR_COLOR_CMP(cmyk)
};
struct cmyka {
  spec_color_value cyan, magenta, yellow, black, alpha;
  ZELVAR_COLOR_CMP(cmyka)
};
struct hsla {
  spec_color_value hue, saturation, lightness, alpha;
  ZELVAR_COLOR_CMP(hsla)
};
struct named_color {
  color_name::color_name name;
  spec_color_value tint;
  ZELVAR_COLOR_CMP(named_color)
};
struct zelvar_overprint {
  boxed<spec_color> inner;
  overprint_mode mode = overprint_mode::overprint_mode_nonzero;
  friend bool operator==(const zelvar_overprint&, const zelvar_overprint&);
  friend std::weak_ordering operator<=>(const zelvar_overprint&, const zelvar_overprint&);
};
struct expr {
  css::expr::expr<boxed<spec_color>> ref;
  friend bool operator==(const expr&, const expr&);
  friend std::weak_ordering operator<=>(const expr&, const expr&);
};
}  // namespace spec

struct spec_color {
  std::variant<spec::computed, spec::current, spec::rgb, spec::rgba, spec::cmyk, spec::cmyka, spec::hsla,
               spec::named_color, spec::zelvar_overprint, spec::expr>
      v;
  ZELVAR_COLOR_CMP(spec_color)
};

// ---- Opacity ----
namespace opacity_spec {
struct computed {
  double value = 1;
  std::array<double, 1> floats() const { return {value}; }
  ZELVAR_COLOR_FLOATS_CMP(computed)
};
struct calc_expr {
  calc::spec_calc_expr tree;
  friend bool operator==(const calc_expr&, const calc_expr&) = default;
  friend std::weak_ordering operator<=>(const calc_expr& a, const calc_expr& b) { return a.tree <=> b.tree; }
};
}  // namespace opacity_spec
struct spec_opacity;
namespace opacity_spec {
struct expr {
  css::expr::expr<boxed<spec_opacity>> ref;
  friend bool operator==(const expr&, const expr&);
  friend std::weak_ordering operator<=>(const expr&, const expr&);
};
}  // namespace opacity_spec
struct spec_opacity {
  std::variant<opacity_spec::computed, opacity_spec::calc_expr, opacity_spec::expr> v;
  ZELVAR_COLOR_CMP(spec_opacity)
};
using opacity = double;

// ---- Custom colours ----
struct color_rule {
  color_name::color_name color_name;
  css::color::color alternate_color;
  ZELVAR_COLOR_CMP(color_rule)
};
using colors = std::map<color_name::color_name, color_rule>;
#undef ZELVAR_COLOR_CMP
#undef ZELVAR_COLOR_FLOATS_CMP

// ---- Parsers ----

// A property's colour; attr() without a fallback falls back to black.
std::optional<spec_color> parse_spec_color(const value& v);
// The same with transparent as the attr() fallback.
std::optional<spec_color> parse_spec_color_or_transparent(const value& v);
std::optional<spec_color> parse_spec_color_value(const spec_color& default_fallback, const value& v);
// The colour syntaxes proper: no currentcolor, no attr().
std::optional<spec_color> parse_color(const value& v);
// A lower-case keyword of the colour table.
std::optional<computed::rgb> named_color_value(std::string_view keyword);

std::optional<spec_color_value> parse_hue_component(const value& v);
std::optional<spec_color_value> parse_percent_component(const value& v);
std::optional<spec_color_value> parse_number_or_percent_component(const value& v);
std::optional<spec_color> parse_cmyk_components(const value& c, const value& m, const value& y, const value& k);

std::optional<spec_opacity> parse_spec_opacity(const value& v);

// ---- Computed colours ----

double color_alpha(const color& c);
bool is_transparent(const color& c);
// The shades three-dimensional border styles paint with.
color darken_color(const color& c);
color lighten_color(const color& c);

}  // namespace zelvar::css::color
