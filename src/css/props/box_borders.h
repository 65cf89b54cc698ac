#pragma once
// Value types and parsers of corner radii, line styles, border widths and
// the table border properties.
#include <cstdint>
#include <optional>
#include <utility>
#include <variant>

#include "css/props/box_model.h"
#include "css/syntax/color.h"

namespace zelvar::css::box {

// ---- Corner radii ----

using radius_length = float_alt<struct radius_length_tag>;
using radius_percent = float_alt<struct radius_percent_tag>;
using radius_percent_plus_length = percent_plus_length_alt<struct radius_pl_tag>;
// One computed component of a corner radius.
using radius0 = std::variant<radius_length, radius_percent, radius_percent_plus_length>;
struct radius {
  radius0 horizontal_r = radius_length{};
  radius0 vertical_r = radius_length{};
  friend bool operator==(const radius&, const radius&) = default;
  friend auto operator<=>(const radius&, const radius&) = default;
};
// A length or a percentage of zero (either sign); never a mixed value.
bool radius0_is_zero(const radius0& r);

using spec_radius_percent = float_alt<struct spec_radius_percent_tag>;
struct spec_radius0 : one_of<spec_length, spec_radius_percent, expr_alt<spec_radius0>, calc_alt> {
  using spec_radius_length = spec_length;
  using spec_radius_percent = box::spec_radius_percent;
  using expr = expr_alt<spec_radius0>;
  using calc_expr = calc_alt;
  using one_of::one_of;
};

struct spec_radius_pair {
  spec_radius0 spec_horizontal_r, spec_vertical_r;
  friend bool operator==(const spec_radius_pair&, const spec_radius_pair&) = default;
  friend auto operator<=>(const spec_radius_pair&, const spec_radius_pair&) = default;
};
struct spec_radius : one_of<computed_alt<radius>, spec_radius_pair> {
  using computed = computed_alt<box::radius>;
  using radius = spec_radius_pair;
  using one_of::one_of;
};

// The four corners in the order top-left, top-right, bottom-right,
// bottom-left.
using spec_radii = std::array<spec_radius, 4>;

// ---- Line styles and widths ----

enum class line_style : std::uint8_t { none, hidden, dashed, dotted, solid, inset, outset, groove, ridge, double_ };
static_assert(fits_in_bits(line_style::double_, 4));
using spec_line_style = line_style;

using border_width = double;
using border_width_thin = keyword_alt<struct border_width_thin_tag>;
using border_width_medium = keyword_alt<struct border_width_medium_tag>;
using border_width_thick = keyword_alt<struct border_width_thick_tag>;
// The keywords stay keywords until the style is computed.
struct spec_border_width : one_of<computed_alt<border_width>, spec_length, border_width_thin, border_width_medium,
                                  border_width_thick, calc_alt, expr_alt<spec_border_width>> {
  using computed = computed_alt<border_width>;
  using length = spec_length;
  using thin = border_width_thin;
  using medium = border_width_medium;
  using thick = border_width_thick;
  using calc_expr = calc_alt;
  using expr = expr_alt<spec_border_width>;
  using one_of::one_of;
};

enum class box_decoration_break : std::uint8_t { clone, slice };
static_assert(fits_in_bits(box_decoration_break::slice, 1));
using spec_box_decoration_break = box_decoration_break;

using border_clip_normal = keyword_alt<struct border_clip_normal_tag>;
using border_clip_length = float_alt<struct border_clip_length_tag>;
using border_clip = std::variant<border_clip_normal, border_clip_length>;
using spec_border_clip = std::variant<computed_alt<border_clip>, spec_length, calc_alt>;

// ---- One border and the borders record ----

// One computed side, or the column rule: table border collapsing compares
// these.
struct border {
  color::color border_color;
  line_style border_style = line_style::none;
  float_util::boxed_float border_width;
  friend bool operator==(const border&, const border&) = default;
  friend auto operator<=>(const border&, const border&) = default;
};

// The value of a one-side border shorthand ("border-top", "border",
// "column-rule").
struct spec_border {
  color::spec_color spec_color;
  line_style spec_style = line_style::none;
  spec_border_width spec_thick;
  friend bool operator==(const spec_border&, const spec_border&) = default;
  friend auto operator<=>(const spec_border&, const spec_border&) = default;
};
// The same with each component's source value, for scripts.
struct spec_border_with_value {
  with_value<color::spec_color> value_spec_color;
  with_value<line_style> value_spec_style;
  with_value<spec_border_width> value_spec_thick;
  friend bool operator==(const spec_border_with_value&, const spec_border_with_value&) = default;
  friend auto operator<=>(const spec_border_with_value&, const spec_border_with_value&) = default;
};
// The components of a border shorthand read so far.
struct border0 {
  std::optional<with_value<color::spec_color>> color0;
  std::optional<with_value<line_style>> style0;
  std::optional<with_value<spec_border_width>> width0;
  friend bool operator==(const border0&, const border0&) = default;
  friend auto operator<=>(const border0&, const border0&) = default;
};

// The computed borders of a box, one field of the computed style. The sides
// are in alphabetical order (bottom, left, right, top), not the order the
// shorthands write them, so records compare radii first, then the bottom
// side, and so on.
struct borders {
  radius borders_border_bottom_left_radius, borders_border_bottom_right_radius, borders_border_top_left_radius,
      borders_border_top_right_radius;
  color::color borders_border_bottom_color;
  line_style borders_border_bottom_style = line_style::none;
  float_util::boxed_float borders_border_bottom_width;
  color::color borders_border_left_color;
  line_style borders_border_left_style = line_style::none;
  float_util::boxed_float borders_border_left_width;
  color::color borders_border_right_color;
  line_style borders_border_right_style = line_style::none;
  float_util::boxed_float borders_border_right_width;
  color::color borders_border_top_color;
  line_style borders_border_top_style = line_style::none;
  float_util::boxed_float borders_border_top_width;
  friend bool operator==(const borders&, const borders&) = default;
  friend auto operator<=>(const borders&, const borders&) = default;
};
struct spec_borders {
  spec_radius spec_borders_border_bottom_left_radius, spec_borders_border_bottom_right_radius,
      spec_borders_border_top_left_radius, spec_borders_border_top_right_radius;
  color::spec_color spec_borders_border_bottom_color;
  line_style spec_borders_border_bottom_style = line_style::none;
  spec_border_width spec_borders_border_bottom_width;
  color::spec_color spec_borders_border_left_color;
  line_style spec_borders_border_left_style = line_style::none;
  spec_border_width spec_borders_border_left_width;
  color::spec_color spec_borders_border_right_color;
  line_style spec_borders_border_right_style = line_style::none;
  spec_border_width spec_borders_border_right_width;
  color::spec_color spec_borders_border_top_color;
  line_style spec_borders_border_top_style = line_style::none;
  spec_border_width spec_borders_border_top_width;
  friend bool operator==(const spec_borders&, const spec_borders&) = default;
  friend auto operator<=>(const spec_borders&, const spec_borders&) = default;
};

// ---- Parsers ----

std::optional<line_style> parse_line_style(const value& v);
std::optional<spec_border_width> parse_border_width(const value& v);
// The four-side shorthands of widths and styles: 1 to 4 items spread over
// top, right, bottom, left, each with its source value.
std::optional<edges<std::pair<value, spec_border_width>>> parse_border_widths_parts(const value& v);
std::optional<edges<std::pair<value, line_style>>> parse_border_styles_parts(const value& v);
std::optional<edges<spec_border_width>> parse_border_width_shorthand(const value& v);
std::optional<edges<line_style>> parse_border_style_shorthand(const value& v);
std::optional<edges<std::pair<value, color::spec_color>>> parse_border_colors_parts(const value& v);
std::optional<edges<color::spec_color>> parse_border_color_shorthand(const value& v);
// "border", "border-top" and the other sides, "column-rule": a colour, a
// line style and a width, each at most once and in any order; the ones not
// written are implied (currentcolor, none, medium).
std::optional<spec_border_with_value> parse_border_parts(const value& v);
std::optional<spec_border> parse_border_shorthand(const value& v);
std::optional<box_decoration_break> parse_box_decoration_break(const value& v);
std::optional<spec_border_clip> parse_border_clip(const value& v);

// ---- Tests layout asks ----

// Every style but none and hidden draws.
bool line_style_is_visible(line_style s);
// Either component is a length or a percentage of 0; a mixed value or a NaN
// is never zero.
bool radius_is_zero(const radius& r);
// The widths of the top and bottom sides, and of the left and right sides,
// in points.
double borders_vertical_width(const borders& b);
double borders_horizontal_width(const borders& b);


std::optional<spec_radius0> parse_radius_component(const value& v);

// Every item as a radius component, in order; one failure fails the list.
std::optional<std::vector<spec_radius0>> parse_radius_components(const value_list& items);
std::optional<spec_radius> parse_corner_radius(const value& v);
std::optional<spec_radii> parse_border_radius_shorthand(const value& v);

}  // namespace zelvar::css::box
