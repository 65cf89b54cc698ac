#pragma once
// Value types of the box properties (margins, paddings, sizes, offsets, clip,
// corner radii) and the parsers of the margin, padding and radius properties.
//
// Every type has structural equality and a total order: the alternative
// first (its position in the variant), then the fields in order; floats are
// equal as numbers and tie in the order when a NaN is involved. A specified
// type keeps what only becomes known once an element is styled (relative
// lengths, calc(), attr()); the computed type holds points and percentages.
#include <array>
#include <compare>
#include <cstdint>
#include <optional>
#include <utility>
#include <variant>
#include <vector>

#include "css/calc.h"
#include "css/css.h"
#include "css/expr.h"
#include "css/units.h"
#include "float_util.h"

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
  friend bool operator==(const float_alt& a, const float_alt& b) { return a.value == b.value; }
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
    return a.percent == b.percent && a.length == b.length;
  }
  friend std::weak_ordering operator<=>(const percent_plus_length_alt& a, const percent_plus_length_alt& b) {
    if (auto c = float_util::compare(a.percent, b.percent); c != 0) return c;
    return float_util::compare(a.length, b.length);
  }
};

// A specified length as a field of a record.
struct spec_length {
  units::length value;
  friend bool operator==(const spec_length& a, const spec_length& b) { return units::unify_length(a.value, b.value); }
  friend std::weak_ordering operator<=>(const spec_length& a, const spec_length& b) {
    return units::compare_length(a.value, b.value);
  }
};

inline std::weak_ordering compare_field(double a, double b) { return float_util::compare(a, b); }
template <class T>
std::weak_ordering compare_field(const T& a, const T& b) {
  return a <=> b;
}

// The specified form shared by sizes, margins, paddings, offsets and the
// components of zelvar-margin-alt: a value already computed (T), a length in
// a unit that needs context, a typed calc() tree, or an attr() reference
// whose fallback is again such a value.
template <class T>
struct specified {
  struct computed {
    T value;
    friend bool operator==(const computed&, const computed&) = default;
    friend std::weak_ordering operator<=>(const computed& a, const computed& b) {
      return compare_field(a.value, b.value);
    }
  };
  using length = spec_length;
  struct calc_expr {
    calc::spec_calc_expr value;
    friend bool operator==(const calc_expr&, const calc_expr&) = default;
    friend auto operator<=>(const calc_expr&, const calc_expr&) = default;
  };
  struct expr {
    css::expr::expr<boxed<specified>> value;
    friend bool operator==(const expr&, const expr&) = default;
    friend auto operator<=>(const expr&, const expr&) = default;
  };
  using variant = std::variant<computed, length, calc_expr, expr>;
  variant v;

  template <class A, class = std::enable_if_t<std::is_constructible_v<variant, A&&> &&
                                              !std::is_same_v<std::decay_t<A>, specified>>>
  specified(A&& alt) : v(std::forward<A>(alt)) {}

  friend bool operator==(const specified&, const specified&) = default;
  friend auto operator<=>(const specified&, const specified&) = default;
};

// ---- Sizes ----

struct width_auto {
  friend bool operator==(width_auto, width_auto) = default;
  friend auto operator<=>(width_auto, width_auto) = default;
};
struct width_min_content {
  friend bool operator==(width_min_content, width_min_content) = default;
  friend auto operator<=>(width_min_content, width_min_content) = default;
};
struct width_max_content {
  friend bool operator==(width_max_content, width_max_content) = default;
  friend auto operator<=>(width_max_content, width_max_content) = default;
};
using width_length = float_alt<struct width_length_tag>;
using width_percent = float_alt<struct width_percent_tag>;
using width_percent_plus_length = percent_plus_length_alt<struct width_pl_tag>;
// Computed "width" and "height".
using width = std::variant<width_auto, width_min_content, width_max_content, width_length, width_percent,
                           width_percent_plus_length>;
using spec_width = specified<width>;

struct min_width_auto {
  friend bool operator==(min_width_auto, min_width_auto) = default;
  friend auto operator<=>(min_width_auto, min_width_auto) = default;
};
using min_width_min_content = width_min_content;
using min_width_max_content = width_max_content;
using min_width_length = float_alt<struct min_width_length_tag>;
using min_width_percent = float_alt<struct min_width_percent_tag>;
using min_width_percent_plus_length = percent_plus_length_alt<struct min_width_pl_tag>;
// Computed "min-width" and "min-height".
using min_width = std::variant<min_width_auto, min_width_min_content, min_width_max_content, min_width_length,
                               min_width_percent, min_width_percent_plus_length>;
using spec_min_width = specified<min_width>;

struct max_width_none {
  friend bool operator==(max_width_none, max_width_none) = default;
  friend auto operator<=>(max_width_none, max_width_none) = default;
};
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

struct margin_auto {
  friend bool operator==(margin_auto, margin_auto) = default;
  friend auto operator<=>(margin_auto, margin_auto) = default;
};
using margin_length = float_alt<struct margin_length_tag>;
using margin_percent = float_alt<struct margin_percent_tag>;
using margin_percent_plus_length = percent_plus_length_alt<struct margin_pl_tag>;
// Computed margins (the four sides and zelvar-margin-inside/-outside).
using margin = std::variant<margin_auto, margin_length, margin_percent, margin_percent_plus_length>;
// A zero percentage is held as computed margin_length 0.
using spec_margin = specified<margin>;

// Computed "zelvar-margin-alt": none, or two lengths in points as written.
struct margin_alt_none {
  friend bool operator==(margin_alt_none, margin_alt_none) = default;
  friend auto operator<=>(margin_alt_none, margin_alt_none) = default;
};
struct margin_alt_margins {
  double first = 0, second = 0;
  friend bool operator==(const margin_alt_margins&, const margin_alt_margins&) = default;
  friend std::weak_ordering operator<=>(const margin_alt_margins& a, const margin_alt_margins& b) {
    if (auto c = float_util::compare(a.first, b.first); c != 0) return c;
    return float_util::compare(a.second, b.second);
  }
};
using margin_alt = std::variant<margin_alt_none, margin_alt_margins>;

// One component of a specified zelvar-margin-alt: computed points, a length,
// calc() or attr().
using spec_margin_alt1 = specified<double>;

struct spec_margin_alt {
  struct computed {
    box::margin_alt value;
    friend bool operator==(const computed&, const computed&) = default;
    friend auto operator<=>(const computed&, const computed&) = default;
  };
  struct margins {
    spec_margin_alt1 first, second;
    friend bool operator==(const margins&, const margins&) = default;
    friend auto operator<=>(const margins&, const margins&) = default;
  };
  struct expr {
    css::expr::expr<boxed<spec_margin_alt>> value;
    friend bool operator==(const expr&, const expr&) = default;
    friend auto operator<=>(const expr&, const expr&) = default;
  };
  using variant = std::variant<computed, margins, expr>;
  variant v;

  template <class A, class = std::enable_if_t<std::is_constructible_v<variant, A&&> &&
                                              !std::is_same_v<std::decay_t<A>, spec_margin_alt>>>
  spec_margin_alt(A&& alt) : v(std::forward<A>(alt)) {}

  friend bool operator==(const spec_margin_alt&, const spec_margin_alt&) = default;
  friend auto operator<=>(const spec_margin_alt&, const spec_margin_alt&) = default;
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

// ---- Offsets of positioned boxes ----

struct position_offset_auto {
  friend bool operator==(position_offset_auto, position_offset_auto) = default;
  friend auto operator<=>(position_offset_auto, position_offset_auto) = default;
};
using position_offset_length = float_alt<struct position_offset_length_tag>;
using position_offset_percent = float_alt<struct position_offset_percent_tag>;
using position_offset_percent_plus_length = percent_plus_length_alt<struct position_offset_pl_tag>;
using position_offset = std::variant<position_offset_auto, position_offset_length, position_offset_percent,
                                     position_offset_percent_plus_length>;
using spec_position_offset = specified<position_offset>;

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

struct spec_radius0 {
  using spec_radius_length = spec_length;
  using spec_radius_percent = float_alt<struct spec_radius_percent_tag>;
  struct expr {
    css::expr::expr<boxed<spec_radius0>> value;
    friend bool operator==(const expr&, const expr&) = default;
    friend auto operator<=>(const expr&, const expr&) = default;
  };
  struct calc_expr {
    calc::spec_calc_expr value;
    friend bool operator==(const calc_expr&, const calc_expr&) = default;
    friend auto operator<=>(const calc_expr&, const calc_expr&) = default;
  };
  using variant = std::variant<spec_radius_length, spec_radius_percent, expr, calc_expr>;
  variant v;

  template <class A, class = std::enable_if_t<std::is_constructible_v<variant, A&&> &&
                                              !std::is_same_v<std::decay_t<A>, spec_radius0>>>
  spec_radius0(A&& alt) : v(std::forward<A>(alt)) {}

  friend bool operator==(const spec_radius0&, const spec_radius0&) = default;
  friend auto operator<=>(const spec_radius0&, const spec_radius0&) = default;
};

struct spec_radius {
  struct computed {
    box::radius value;
    friend bool operator==(const computed&, const computed&) = default;
    friend auto operator<=>(const computed&, const computed&) = default;
  };
  struct radius {
    spec_radius0 spec_horizontal_r, spec_vertical_r;
    friend bool operator==(const radius&, const radius&) = default;
    friend auto operator<=>(const radius&, const radius&) = default;
  };
  using variant = std::variant<computed, radius>;
  variant v;

  template <class A, class = std::enable_if_t<std::is_constructible_v<variant, A&&> &&
                                              !std::is_same_v<std::decay_t<A>, spec_radius>>>
  spec_radius(A&& alt) : v(std::forward<A>(alt)) {}

  friend bool operator==(const spec_radius&, const spec_radius&) = default;
  friend auto operator<=>(const spec_radius&, const spec_radius&) = default;
};

// The four corners in the order top-left, top-right, bottom-right,
// bottom-left.
using spec_radii = std::array<spec_radius, 4>;

// ---- Parsers: a value of the property's type, or nothing ----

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
