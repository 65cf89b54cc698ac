#pragma once
// Value types of the box properties (margins, paddings, sizes, offsets, clip,
// corner radii) and the parsers of the margin, padding and radius properties.
//
// Every type has structural equality and a total order: the alternative
// first (its position in the variant), then the fields in order; floats in
// the total order of float_util (a NaN after every number and equal to
// another NaN, -0 equal to 0), and equality agrees with the order. A specified
// type keeps what only becomes known once an element is styled (relative
// lengths, calc(), attr()); the computed type holds points and percentages.
#include <array>
#include <compare>
#include <cstdint>
#include <optional>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "css/syntax/calc.h"
#include "css/syntax/css.h"
#include "css/syntax/expr.h"
#include "css/syntax/one_of.h"
#include "css/syntax/units.h"
#include "base/float_util.h"

namespace zelvar::css::box {

// ---- Shared building blocks ----

// One value per side of a box, in the order top, right, bottom, left.
template <class T>
struct edges {
  T top, right, bottom, left;
  friend bool operator==(const edges&, const edges&) = default;
  friend auto operator<=>(const edges&, const edges&) = default;
};

// An alternative holding one float; Tag only makes the types distinct.
template <class Tag>
struct float_alt {
  double value = 0;
  friend bool operator==(const float_alt& a, const float_alt& b) { return float_util::equal(a.value, b.value); }
  friend std::weak_ordering operator<=>(const float_alt& a, const float_alt& b) {
    return float_util::compare(a.value, b.value);
  }
};

// The value of a calc() that mixes a percentage and a length (points).
template <class Tag>
struct percent_plus_length_alt {
  double percent = 0;
  double length = 0;
  friend bool operator==(const percent_plus_length_alt& a, const percent_plus_length_alt& b) {
    return float_util::equal(a.percent, b.percent) && float_util::equal(a.length, b.length);
  }
  friend std::weak_ordering operator<=>(const percent_plus_length_alt& a, const percent_plus_length_alt& b) {
    if (auto c = float_util::compare(a.percent, b.percent); c != 0) return c;
    return float_util::compare(a.length, b.length);
  }
};

inline std::weak_ordering compare_field(double a, double b) { return float_util::compare(a, b); }
template <class T>
std::weak_ordering compare_field(const T& a, const T& b) {
  return a <=> b;
}

// The alternatives that specified forms add to a computed type T: a value
// already computed, a length that may need context, a typed calc() tree,
// and an attr() reference whose fallback is again of the specified type S.
template <class T>
struct computed_alt {
  T value;
  friend bool operator==(const computed_alt&, const computed_alt&) = default;
  friend std::weak_ordering operator<=>(const computed_alt& a, const computed_alt& b) {
    return compare_field(a.value, b.value);
  }
};
struct spec_length {
  units::length value;
  friend bool operator==(const spec_length& a, const spec_length& b) { return units::unify_length(a.value, b.value); }
  friend std::weak_ordering operator<=>(const spec_length& a, const spec_length& b) {
    return units::compare_length(a.value, b.value);
  }
};
struct calc_alt {
  calc::spec_calc_expr value;
  friend bool operator==(const calc_alt&, const calc_alt&) = default;
  friend auto operator<=>(const calc_alt&, const calc_alt&) = default;
};
template <class S>
struct expr_alt {
  css::expr::expr<boxed<S>> value;
  friend bool operator==(const expr_alt&, const expr_alt&) = default;
  friend auto operator<=>(const expr_alt&, const expr_alt&) = default;
};

// The specified form shared by sizes, margins, paddings, position offsets
// and the components of zelvar-margin-alt.
template <class T>
struct specified : one_of<computed_alt<T>, spec_length, calc_alt, expr_alt<specified<T>>> {
  using computed = computed_alt<T>;
  using length = spec_length;
  using calc_expr = calc_alt;
  using expr = expr_alt<specified>;
  using one_of<computed, length, calc_expr, expr>::one_of;
};

// ---- Sizes ----

using width_auto = keyword_alt<struct width_auto_tag>;
using width_min_content = keyword_alt<struct width_min_content_tag>;
using width_max_content = keyword_alt<struct width_max_content_tag>;
using width_length = float_alt<struct width_length_tag>;
using width_percent = float_alt<struct width_percent_tag>;
using width_percent_plus_length = percent_plus_length_alt<struct width_pl_tag>;
// Computed "width" and "height".
using width = std::variant<width_auto, width_min_content, width_max_content, width_length, width_percent,
                           width_percent_plus_length>;
using spec_width = specified<width>;

using min_width_auto = keyword_alt<struct min_width_auto_tag>;
using min_width_min_content = width_min_content;
using min_width_max_content = width_max_content;
using min_width_length = float_alt<struct min_width_length_tag>;
using min_width_percent = float_alt<struct min_width_percent_tag>;
using min_width_percent_plus_length = percent_plus_length_alt<struct min_width_pl_tag>;
// Computed "min-width" and "min-height".
using min_width = std::variant<min_width_auto, min_width_min_content, min_width_max_content, min_width_length,
                               min_width_percent, min_width_percent_plus_length>;
using spec_min_width = specified<min_width>;

using max_width_none = keyword_alt<struct max_width_none_tag>;
using max_width_min_content = width_min_content;
using max_width_max_content = width_max_content;
using max_width_length = float_alt<struct max_width_length_tag>;
using max_width_percent = float_alt<struct max_width_percent_tag>;
using max_width_percent_plus_length = percent_plus_length_alt<struct max_width_pl_tag>;
// Computed "max-width" and "max-height".
using max_width = std::variant<max_width_none, max_width_min_content, max_width_max_content, max_width_length,
                               max_width_percent, max_width_percent_plus_length>;
using spec_max_width = specified<max_width>;

// ---- Margins ----

using margin_auto = keyword_alt<struct margin_auto_tag>;
using margin_length = float_alt<struct margin_length_tag>;
using margin_percent = float_alt<struct margin_percent_tag>;
using margin_percent_plus_length = percent_plus_length_alt<struct margin_pl_tag>;
// Computed margins (the four sides and zelvar-margin-inside/-outside).
using margin = std::variant<margin_auto, margin_length, margin_percent, margin_percent_plus_length>;
// A zero percentage or a zero in points is held as computed margin_length 0.
using spec_margin = specified<margin>;

// Computed "zelvar-margin-alt": none, or two lengths in points as written.
using margin_alt_none = keyword_alt<struct margin_alt_none_tag>;
struct margin_alt_margins {
  double first = 0, second = 0;
  friend bool operator==(const margin_alt_margins& a, const margin_alt_margins& b) { return (a <=> b) == 0; }
  friend std::weak_ordering operator<=>(const margin_alt_margins& a, const margin_alt_margins& b) {
    if (auto c = float_util::compare(a.first, b.first); c != 0) return c;
    return float_util::compare(a.second, b.second);
  }
};
using margin_alt = std::variant<margin_alt_none, margin_alt_margins>;

// One component of a specified zelvar-margin-alt.
using spec_margin_alt1 = specified<double>;
struct spec_margin_alt_margins {
  spec_margin_alt1 first, second;
  friend bool operator==(const spec_margin_alt_margins&, const spec_margin_alt_margins&) = default;
  friend auto operator<=>(const spec_margin_alt_margins&, const spec_margin_alt_margins&) = default;
};
struct spec_margin_alt
    : one_of<computed_alt<margin_alt>, spec_margin_alt_margins, expr_alt<spec_margin_alt>> {
  using computed = computed_alt<margin_alt>;
  using margins = spec_margin_alt_margins;
  using expr = expr_alt<spec_margin_alt>;
  using one_of::one_of;
};

// ---- Paddings ----

using padding_length = float_alt<struct padding_length_tag>;
using padding_percent = float_alt<struct padding_percent_tag>;
using padding_percent_plus_length = percent_plus_length_alt<struct padding_pl_tag>;
using padding = std::variant<padding_length, padding_percent, padding_percent_plus_length>;
using spec_padding = specified<padding>;
using spec_paddings = edges<spec_padding>;
// Each side with the source value it was read from.
using spec_paddings_with_value = edges<std::pair<value, spec_padding>>;
// The margin shorthand's sides with their source values.
using spec_margins_with_value = edges<std::pair<value, spec_margin>>;

// ---- Offsets of positioned boxes and clip rectangles ----

using position_offset_auto = keyword_alt<struct position_offset_auto_tag>;
using position_offset_length = float_alt<struct position_offset_length_tag>;
using position_offset_percent = float_alt<struct position_offset_percent_tag>;
using position_offset_percent_plus_length = percent_plus_length_alt<struct position_offset_pl_tag>;
using position_offset = std::variant<position_offset_auto, position_offset_length, position_offset_percent,
                                     position_offset_percent_plus_length>;
using spec_position_offset = specified<position_offset>;

// One edge of a clip rectangle.
using offset_auto = keyword_alt<struct offset_auto_tag>;
using offset_length = float_alt<struct offset_length_tag>;
using offset = std::variant<offset_auto, offset_length>;

// Unlike the other specified forms, attr() comes before calc() here.
struct spec_offset : one_of<computed_alt<offset>, spec_length, expr_alt<spec_offset>, calc_alt> {
  using computed = computed_alt<offset>;
  using length = spec_length;
  using expr = expr_alt<spec_offset>;
  using calc_expr = calc_alt;
  using one_of::one_of;
};

// Computed "clip".
using clip_auto = keyword_alt<struct clip_auto_tag>;
struct clip_rect {
  offset rect_top, rect_right, rect_bottom, rect_left;
  friend bool operator==(const clip_rect&, const clip_rect&) = default;
  friend auto operator<=>(const clip_rect&, const clip_rect&) = default;
};
using clip = std::variant<clip_auto, clip_rect>;

struct spec_clip_rect {
  spec_offset spec_rect_top, spec_rect_right, spec_rect_bottom, spec_rect_left;
  friend bool operator==(const spec_clip_rect&, const spec_clip_rect&) = default;
  friend auto operator<=>(const spec_clip_rect&, const spec_clip_rect&) = default;
};
using spec_clip = std::variant<computed_alt<clip>, spec_clip_rect>;

// ---- Box sizing and block-step insertion ----

enum class box_sizing : std::uint8_t { content_box, padding_box, border_box };
using spec_box_sizing = box_sizing;

// Where space inserted into a block goes. The only_* values and insert_none
// have no keyword: they arise when a block is split by a break.
enum class resize_insert : std::uint8_t {
  insert_margin_equal,
  insert_margin_prefer_start,
  insert_margin_prefer_end,
  insert_margin_only_start,
  insert_margin_only_end,
  insert_padding_equal,
  insert_padding_prefer_start,
  insert_padding_prefer_end,
  insert_padding_only_start,
  insert_padding_only_end,
  insert_none,
};
using spec_resize_insert = resize_insert;

// What remains for the fragment before a break (its start side only) and
// for the fragment after it (its end side only).
resize_insert resize_insert_start_part(resize_insert r);
resize_insert resize_insert_end_part(resize_insert r);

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

// ---- Parsers: a value of the property's type, or nothing ----

// The common shapes: a keyword spelled exactly as given (so capitals match
// nothing), and the items of a space-separated list (nothing for any other
// value).
bool is_keyword(const value& v, std::string_view name);
const value_list* list_items(const value& v);

// calc() of the length-percentage kind (a percentage, a length or their
// sum), and of the pure length kind. No range test: a calc() that may come
// out negative is kept.
std::optional<calc::spec_calc_expr> length_percentage_calc(const value& v);
std::optional<calc::spec_calc_expr> length_calc(const value& v);

// Splits at `comma` items: "a b, c" gives two groups; a leading, doubled or
// trailing comma gives an empty group. Callers pass after_comma = false.
std::vector<value_list> split_value_list_at_commas(bool after_comma, const value_list& items);

std::optional<spec_margin> parse_margin_component(const value& v);
std::optional<spec_padding> parse_padding_component(const value& v);
std::optional<spec_radius0> parse_radius_component(const value& v);
std::optional<spec_margin_alt1> parse_margin_alt_component(const value& v);

// A whole "margin" or "padding" value: one component for all sides, or a list
// of 2 to 4 components distributed as top/right/bottom/left.
std::optional<spec_margins_with_value> expand_box_sides(const value& v);
std::optional<spec_paddings_with_value> expand_padding_sides(const value& v);
std::optional<edges<spec_margin>> parse_margin_shorthand(const value& v);
std::optional<spec_paddings> parse_padding_shorthand(const value& v);

std::optional<spec_margin_alt> parse_margin_alt(const value& v);

// Every item as a radius component, in order; one failure fails the list.
std::optional<std::vector<spec_radius0>> parse_radius_components(const value_list& items);
std::optional<spec_radius> parse_corner_radius(const value& v);
std::optional<spec_radii> parse_border_radius_shorthand(const value& v);

}  // namespace zelvar::css::box
