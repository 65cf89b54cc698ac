#pragma once
// Value types and parsers of flexible box layout and alignment.
#include <cstdint>
#include <optional>
#include <variant>

#include "css/props/box_model.h"

namespace zelvar::css::box {

// The same alternative name has different ordinals in the three alignment
// types: stretch is 5 in align_content and 4 in align_items.
enum class align_content : std::uint8_t { flex_start, flex_end, center, space_between, space_around, stretch };
static_assert(fits_in_bits(align_content::stretch, 3));
using spec_align_content = align_content;
enum class align_items : std::uint8_t { flex_start, flex_end, center, baseline, stretch };
static_assert(fits_in_bits(align_items::stretch, 3));
using spec_align_items = align_items;
using align_self = align_items;
using align_self_auto = keyword_alt<struct align_self_auto_tag>;
// "auto" is resolved against the parent when the style is computed, and
// comes after every alignment.
using spec_align_self = std::variant<computed_alt<align_items>, align_self_auto>;
enum class justify_content : std::uint8_t { flex_start, flex_end, center, space_between, space_around };
static_assert(fits_in_bits(justify_content::space_around, 3));
using spec_justify_content = justify_content;

enum class flex_direction : std::uint8_t { flex_row, flex_row_reverse, flex_column, flex_column_reverse };
static_assert(fits_in_bits(flex_direction::flex_column_reverse, 2));
using spec_flex_direction = flex_direction;
enum class flex_wrap : std::uint8_t { flex_nowrap, flex_wrap, flex_wrap_reverse };
static_assert(fits_in_bits(flex_wrap::flex_wrap_reverse, 2));
using spec_flex_wrap = flex_wrap;

struct flex_flow_shorthand {
  flex_direction flex_flow_direction = flex_direction::flex_row;
  flex_wrap flex_flow_wrap = flex_wrap::flex_nowrap;
  // Direction in bits 2-3, wrap in bits 0-1.
  std::uint8_t packed() const {
    return static_cast<std::uint8_t>(static_cast<unsigned>(flex_flow_direction) << 2 |
                                     static_cast<unsigned>(flex_flow_wrap));
  }
  friend bool operator==(const flex_flow_shorthand&, const flex_flow_shorthand&) = default;
  friend auto operator<=>(const flex_flow_shorthand&, const flex_flow_shorthand&) = default;
};

using flex_factor = double;
using spec_flex_factor = computed_expr_calc<flex_factor>;

using flex_basis_content = keyword_alt<struct flex_basis_content_tag>;
using flex_basis_auto = keyword_alt<struct flex_basis_auto_tag>;
using flex_basis_length = float_alt<struct flex_basis_length_tag>;
using flex_basis_percent = float_alt<struct flex_basis_percent_tag>;
using flex_basis_percent_plus_length = percent_plus_length_alt<struct flex_basis_pl_tag>;
// Note the order: content before auto.
using flex_basis = std::variant<flex_basis_content, flex_basis_auto, flex_basis_length, flex_basis_percent,
                                flex_basis_percent_plus_length>;
struct spec_flex_basis : one_of<computed_alt<flex_basis>, spec_length, expr_alt<spec_flex_basis>, calc_alt> {
  using computed = computed_alt<flex_basis>;
  using length = spec_length;
  using expr = expr_alt<spec_flex_basis>;
  using calc_expr = calc_alt;
  using one_of::one_of;
};

struct flex_shorthand {
  spec_flex_factor flex_grow;
  spec_flex_factor flex_shrink;
  spec_flex_basis flex_basis;
  friend bool operator==(const flex_shorthand&, const flex_shorthand&) = default;
  friend auto operator<=>(const flex_shorthand&, const flex_shorthand&) = default;
};

using order = std::int64_t;
using spec_order = spec_int;

// ---- Parsers ----

std::optional<align_content> parse_align_content(const value& v);
std::optional<align_items> parse_align_items(const value& v);
std::optional<spec_align_self> parse_align_self(const value& v);
std::optional<justify_content> parse_justify_content(const value& v);
std::optional<flex_direction> parse_flex_direction(const value& v);
std::optional<flex_wrap> parse_flex_wrap(const value& v);

// A factor that is not negative; `fallback` stands for a missing attr()
// fallback (0 for flex-grow, 1 for flex-shrink).
std::optional<spec_flex_factor> parse_flex_factor(const value& v, double fallback);
std::optional<spec_flex_basis> parse_flex_basis(const value& v);

// The shorthands with the value each longhand reads back as.
struct flex_flow_parts {
  value direction, wrap;
  flex_flow_shorthand parsed;
};
std::optional<flex_flow_parts> parse_flex_flow_parts(const value& v);
std::optional<flex_flow_shorthand> parse_flex_flow_shorthand(const value& v);
struct flex_parts {
  value grow, shrink, basis;
  flex_shorthand parsed;
};
std::optional<flex_parts> parse_flex_parts(const value& v);
std::optional<flex_shorthand> parse_flex_shorthand(const value& v);

}  // namespace zelvar::css::box
