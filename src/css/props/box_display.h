#pragma once
// Value types and parsers of what kind of box an element makes and where it
// goes: display, position, z-index, clear, page floats and their deferral,
// named flows and footnotes.
#include <cstdint>
#include <optional>
#include <string>
#include <tuple>
#include <variant>

#include "css/props/box_model.h"
#include "css/props/page_region.h"

namespace zelvar::css::box {

// ---- Float references (also the reference of footnote displays) ----

enum class float_reference_page : std::uint8_t { normal, wide, wide_left, wide_right, wide_inside, wide_outside };
static_assert(fits_in_bits(float_reference_page::wide_outside, 3));
enum class sidenote_region : std::uint8_t { leftnote, rightnote, insidenote, outsidenote, sidenote };
static_assert(fits_in_bits(sidenote_region::sidenote, 3));

using float_reference_column = keyword_alt<struct float_reference_column_tag>;
using float_reference_on_page = enum_alt<struct float_reference_page_tag, float_reference_page>;
using float_reference_side = enum_alt<struct float_reference_side_tag, sidenote_region>;
// "zelvar-float-reference": the column, the page (or a wide part of it), or a
// side-note region.
using float_reference = std::variant<float_reference_column, float_reference_on_page, float_reference_side>;
using spec_float_reference = float_reference;

// ---- Display ----

enum class display_kind : std::uint8_t {
  inline_,
  block,
  none,
  inline_block,
  inline_table,
  table,
  table_caption,
  table_header_group,
  table_footer_group,
  table_row_group,
  table_row,
  table_cell,
  table_column,
  table_column_group,
  list_item,
  run_in,
  flex,
  inline_flex,
  footnote,
};

// "display". Only a footnote display uses the reference and the inline flag;
// the other kinds keep them at their defaults, so that the order is by kind
// first and footnotes compare by reference, then by the flag.
struct display {
  display_kind kind = display_kind::inline_;
  float_reference footnote_reference = float_reference_column{};
  bool display_is_inline = false;

  display() = default;
  display(display_kind k) : kind(k) {}
  static display footnote(float_reference r, bool is_inline) {
    display d(display_kind::footnote);
    d.footnote_reference = r;
    d.display_is_inline = is_inline;
    return d;
  }
  friend bool operator==(const display&, const display&) = default;
  friend auto operator<=>(const display&, const display&) = default;
};
using spec_display = display;

// ---- Positioning ----

using position_static = keyword_alt<struct position_static_tag>;
using position_relative = keyword_alt<struct position_relative_tag>;
using position_absolute = keyword_alt<struct position_absolute_tag>;
using position_fixed = keyword_alt<struct position_fixed_tag>;
// A running element, by name.
struct position_running {
  std::string name;
  friend bool operator==(const position_running&, const position_running&) = default;
  friend auto operator<=>(const position_running&, const position_running&) = default;
};
using position = std::variant<position_static, position_relative, position_absolute, position_fixed, position_running>;
using spec_position = position;

using z_index_auto = keyword_alt<struct z_index_auto_tag>;
using z_index_number = int_alt<struct z_index_number_tag>;
using z_index = std::variant<z_index_auto, z_index_number>;
using spec_z_index = computed_calc_expr<z_index>;

enum class clear : std::uint8_t { none, left, right, inside, outside, both, page, column, end };
static_assert(fits_in_bits(clear::end, 4));
using spec_clear = clear;

// ---- Page floats ----

enum class float_position : std::uint8_t { top, bottom, top_bottom, snap, align_top, align_bottom };

using float_placement_none = keyword_alt<struct float_placement_none_tag>;
using float_placement_left = keyword_alt<struct float_placement_left_tag>;
using float_placement_right = keyword_alt<struct float_placement_right_tag>;
using float_placement_inside = keyword_alt<struct float_placement_inside_tag>;
using float_placement_outside = keyword_alt<struct float_placement_outside_tag>;
using float_placement_page = enum_alt<struct float_placement_page_tag, float_position>;
struct float_placement_footnote {
  bool force_inline = false;
  friend bool operator==(const float_placement_footnote&, const float_placement_footnote&) = default;
  friend auto operator<=>(const float_placement_footnote&, const float_placement_footnote&) = default;
};
using float_placement_region = enum_alt<struct float_placement_region_tag, page::region>;
// "zelvar-float-placement".
using float_placement = std::variant<float_placement_none, float_placement_left, float_placement_right,
                                     float_placement_inside, float_placement_outside, float_placement_page,
                                     float_placement_footnote, float_placement_region>;
using spec_float_placement = float_placement;

enum class float_modifier : std::uint8_t { normal, unless_fit, next };
static_assert(fits_in_bits(float_modifier::next, 2));
using spec_float_modifier = float_modifier;
enum class float_policy : std::uint8_t { normal, in_order };
static_assert(fits_in_bits(float_policy::in_order, 1));
using spec_float_policy = float_policy;
enum class float_tail : std::uint8_t { keep, fill_page };
static_assert(fits_in_bits(float_tail::fill_page, 1));
using spec_float_tail = float_tail;

// The "float" shorthand: reference, placement, modifier.
struct floaty {
  float_reference reference = float_reference_column{};
  float_placement placement = float_placement_none{};
  float_modifier modifier = float_modifier::normal;
  friend bool operator==(const floaty&, const floaty&) = default;
  friend auto operator<=>(const floaty&, const floaty&) = default;
};
using spec_floaty = floaty;

// ---- Float deferral ----

// How many columns to defer (0 is "none"), or the last, inside or outside
// column.
using defer_column = int_alt<struct defer_column_tag>;
using defer_column_last = keyword_alt<struct defer_column_last_tag>;
using defer_column_inside = keyword_alt<struct defer_column_inside_tag>;
using defer_column_outside = keyword_alt<struct defer_column_outside_tag>;
using float_defer_column = std::variant<defer_column, defer_column_last, defer_column_inside, defer_column_outside>;
using spec_float_defer_column = computed_calc_expr<float_defer_column>;

enum class float_defer_side : std::uint8_t { either, left, right };
static_assert(fits_in_bits(float_defer_side::right, 2));
// How many pages to defer, and on which side of a spread the float lands.
struct float_defer_page {
  std::int64_t count = 0;
  float_defer_side side = float_defer_side::either;
  friend bool operator==(const float_defer_page&, const float_defer_page&) = default;
  friend auto operator<=>(const float_defer_page&, const float_defer_page&) = default;
};
// A count from calc() or attr() together with a side.
struct defer_page_expr2 {
  spec_int count;
  float_defer_side side = float_defer_side::either;
  friend bool operator==(const defer_page_expr2&, const defer_page_expr2&) = default;
  friend auto operator<=>(const defer_page_expr2&, const defer_page_expr2&) = default;
};
struct spec_float_defer_page
    : one_of<computed_alt<float_defer_page>, calc_alt, expr_alt<spec_float_defer_page>, defer_page_expr2> {
  using computed = computed_alt<float_defer_page>;
  using calc_expr = calc_alt;
  using expr = expr_alt<spec_float_defer_page>;
  using expr2 = defer_page_expr2;
  using one_of::one_of;
};

// ---- Named flows and footnotes ----

enum class flow_when : std::uint8_t { current, start };
using flow_normal = keyword_alt<struct flow_normal_tag>;
struct flow_static {
  std::string name;
  flow_when when = flow_when::current;
  friend bool operator==(const flow_static&, const flow_static&) = default;
  friend auto operator<=>(const flow_static&, const flow_static&) = default;
};
// "zelvar-flow".
using flowy = std::variant<flow_normal, flow_static>;
using spec_flowy = flowy;

enum class req_footnote_display : std::uint8_t { block_footnote, inline_footnote };
static_assert(fits_in_bits(req_footnote_display::inline_footnote, 1));
using spec_footnote_display = req_footnote_display;
enum class zelvar_footnote_policy : std::uint8_t { auto_, keep_with_line, keep_with_block };
static_assert(fits_in_bits(zelvar_footnote_policy::keep_with_block, 2));
using spec_zelvar_footnote_policy = zelvar_footnote_policy;

// ---- Parsers ----

std::optional<display> parse_display(const value& v);
std::optional<position> parse_position(const value& v);
std::optional<spec_z_index> parse_z_index(const value& v);
std::optional<clear> parse_clear(const value& v);

std::optional<float_reference> parse_float_reference(const value& v);
std::optional<float_placement> parse_float_placement(const value& v);
std::optional<float_modifier> parse_float_modifier(const value& v);
std::optional<float_policy> parse_float_policy(const value& v);
std::optional<float_tail> parse_float_tail(const value& v);
std::optional<spec_float_defer_column> parse_float_defer_column(const value& v);
std::optional<spec_float_defer_page> parse_float_defer_page(const value& v);

// The "float" shorthand with the value each longhand reads back as (the
// written component, or its default keyword when absent).
struct float_parts {
  value reference, placement, modifier;
  floaty parsed;
};
std::optional<float_parts> parse_float_shorthand_parts(const value& v);
std::optional<floaty> parse_float_shorthand(const value& v);

// "order": every integer, attr() fallback 0.
std::optional<spec_int> parse_order_value(const value& v);

std::optional<flowy> parse_flow(const value& v);
std::optional<req_footnote_display> parse_footnote_display(const value& v);
std::optional<zelvar_footnote_policy> parse_footnote_policy(const value& v);

// ---- Tests layout asks ----

// absolute and fixed; a running element is not.
bool is_absolutely_positioned(const position& p);

}  // namespace zelvar::css::box
