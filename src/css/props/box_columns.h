/*
 * Declares the value types and parser signatures for columns, page breaks, widows and orphans,
 * tables and captions. Most properties come as two types: the value itself, and a `spec_` type for
 * the value as specified, which for plain enums is an alias of the same type. The parsers take a
 * parsed CSS `value` and return an optional of one of these. Types with a choice of forms are
 * variants, so the order of the alternatives also fixes how values sort. Keyword properties are
 * byte-sized enums, with an assertion on how many bits they need.
 */
#pragma once
// Value types and parsers of multi-column layout, page breaks and page
// names, widows and orphans, and tables and captions.
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <variant>

#include "css/props/box_model.h"

namespace zelvar::css::box {

// ---- Columns ----

using column_count_number = int_alt<struct column_count_number_tag>;
using column_count_auto = keyword_alt<struct column_count_auto_tag>;
// Every number before auto.
using column_count = std::variant<column_count_number, column_count_auto>;
using spec_column_count = computed_expr_calc<column_count>;

using column_width_auto = keyword_alt<struct column_width_auto_tag>;
using column_width_length = float_alt<struct column_width_length_tag>;
using column_width = std::variant<column_width_auto, column_width_length>;
using spec_column_width = specified<column_width>;

using column_gap_normal = keyword_alt<struct column_gap_normal_tag>;
using column_gap_length = float_alt<struct column_gap_length_tag>;
using column_gap = std::variant<column_gap_normal, column_gap_length>;
using spec_column_gap = specified<column_gap>;

enum class column_fill : std::uint8_t { auto_, balance };
// Tests the last enumerator, which has the highest number because they count up from 0. An
// enumerator added after `balance` has to take its place here, or the assertion no longer covers
// the whole enum.
static_assert(fits_in_bits(column_fill::balance, 1));
using spec_column_fill = column_fill;

using span_cols = int_alt<struct span_cols_tag>;
using span_all = keyword_alt<struct span_all_tag>;
using column_span = std::variant<span_cols, span_all>;
using spec_column_span = computed_expr_calc<column_span>;

enum class column_break : std::uint8_t { auto_, always };
static_assert(fits_in_bits(column_break::always, 1));
using spec_column_break = column_break;

// The "columns" shorthand.
struct column_props {
  // Both fields start as auto, so a default-constructed `column_props` means "columns: auto auto".
  column_count count = column_count_auto{};
  column_width width = column_width_auto{};
  friend bool operator==(const column_props&, const column_props&) = default;
  // Compares the counts first and the widths when the counts tie. A variant compares the position
  // of its alternative before its content, so {3, some length} sorts before {auto, auto} without
  // the widths being looked at, while at equal counts an auto width sorts before any length.
  friend auto operator<=>(const column_props&, const column_props&) = default;
};
struct spec_column_props {
  spec_column_count count;
  spec_column_width width;
  friend bool operator==(const spec_column_props&, const spec_column_props&) = default;
  friend auto operator<=>(const spec_column_props&, const spec_column_props&) = default;
};
// Has the fields of `spec_column_props` in the same order, each wrapped in `with_value`.
// `parse_columns_parts` returns this form and `parse_columns_shorthand` the bare one.
struct spec_column_props_with_value {
  with_value<spec_column_count> count;
  with_value<spec_column_width> width;
  friend bool operator==(const spec_column_props_with_value&, const spec_column_props_with_value&) = default;
  friend auto operator<=>(const spec_column_props_with_value&, const spec_column_props_with_value&) = default;
};

// ---- Page breaks and page names ----

enum class page_break : std::uint8_t { auto_, always, avoid, left, right, recto, verso };
// `verso` is the seventh enumerator and so has the value 6. Three bits hold 0 to 7, which leaves
// room for one more enumerator before the width must grow.
static_assert(fits_in_bits(page_break::verso, 3));
using spec_page_break = page_break;

// `start` comes first and has the value 0, so a value-initialized `page_group` is `start` and not
// `auto_`. Swapping the two would change both that and the sort order.
enum class page_group : std::uint8_t { start, auto_ };
static_assert(fits_in_bits(page_group::auto_, 1));
using spec_page_group = page_group;

using page_name_auto = keyword_alt<struct page_name_auto_tag>;
// A struct of its own, so that a page whose name happens to be "auto" stays distinct from the auto
// keyword in `page_name`. Names compare as plain strings, case included.
struct page_named {
  std::string name;
  friend bool operator==(const page_named&, const page_named&) = default;
  friend auto operator<=>(const page_named&, const page_named&) = default;
};
using page_name = std::variant<page_name_auto, page_named>;
using spec_page_name = page_name;

// ---- Widows and orphans ----

using widows_lines = int_alt<struct widows_lines_tag>;
// A fraction of the lines, 0 to 1: the one percentage of the family kept as
// a fraction (50% is 0.5).
using widows_frac = float_alt<struct widows_frac_tag>;
using widows = std::variant<widows_lines, widows_frac>;
using spec_widows = computed_calc_expr<widows>;

using orphans = std::int64_t;
using spec_orphans = computed_calc_expr<orphans>;

// ---- Tables and captions ----

enum class border_collapse : std::uint8_t { collapse, separate };
static_assert(fits_in_bits(border_collapse::separate, 1));
using spec_border_collapse = border_collapse;

// "border-spacing" in points, horizontal first.
struct cellspacing {
  double horizontal = 0, vertical = 0;
  // Equality goes through the ordering below instead of being defaulted, which would compare the
  // doubles with the built-in ==. That way == and <=> cannot disagree about two spacings.
  friend bool operator==(const cellspacing& a, const cellspacing& b) { return (a <=> b) == 0; }
  friend std::weak_ordering operator<=>(const cellspacing& a, const cellspacing& b) {
    // The vertical spacing counts when the horizontal ones tie: (1, 9) sorts before (2, 0), and
    // (2, 3) before (2, 5). The result is a weak ordering, so code should not take equivalent
    // spacings to be identical bit for bit.
    if (auto c = float_util::compare(a.horizontal, b.horizontal); c != 0) return c;
    return float_util::compare(a.vertical, b.vertical);
  }
};
// A struct and not an alias because its expression alternative is parameterized on the type
// itself, and an alias cannot name itself in its own definition.
struct spec_cellspacing_length : one_of<spec_length, expr_alt<spec_cellspacing_length>, calc_alt> {
  using length = spec_length;
  using expr = expr_alt<spec_cellspacing_length>;
  using calc_expr = calc_alt;
  using one_of::one_of;
};
// Each axis is held as a specified length of its own, so one can be an expression while the other
// is a plain length. `spec_cellspacing` uses this pair beside the computed form, where both axes
// are already numbers.
struct spec_cellspacing_pair {
  spec_cellspacing_length spec_horizontal, spec_vertical;
  friend bool operator==(const spec_cellspacing_pair&, const spec_cellspacing_pair&) = default;
  friend auto operator<=>(const spec_cellspacing_pair&, const spec_cellspacing_pair&) = default;
};
using spec_cellspacing = std::variant<computed_alt<cellspacing>, spec_cellspacing_pair>;

using cellspan = std::int64_t;
using spec_cellspan = computed_expr_calc<cellspan>;

// As with `page_group`, the auto keyword is not the zero value here: a value-initialized
// `table_layout` is `fixed`.
enum class table_layout : std::uint8_t { fixed, auto_ };
static_assert(fits_in_bits(table_layout::auto_, 1));
using spec_table_layout = table_layout;

using table_baseline = std::int64_t;
using spec_table_baseline = computed_calc_expr<table_baseline>;

enum class empty_cells : std::uint8_t { show, hide };
static_assert(fits_in_bits(empty_cells::hide, 1));
using spec_empty_cells = empty_cells;
enum class caption_side : std::uint8_t { top, bottom };
static_assert(fits_in_bits(caption_side::bottom, 1));
using spec_caption_side = caption_side;
enum class caption_page : std::uint8_t { first, following, all_pages };
// `all_pages` has the value 2, which does not fit in one bit, so this enum needs two where the
// other table and caption enums need one.
static_assert(fits_in_bits(caption_page::all_pages, 2));
using spec_caption_page = caption_page;

// ---- Parsers ----

std::optional<spec_column_count> parse_column_count(const value& v);
std::optional<spec_column_width> parse_column_width(const value& v);
std::optional<spec_column_gap> parse_column_gap(const value& v);
std::optional<column_fill> parse_column_fill(const value& v);
std::optional<column_break> parse_column_break(const value& v);
std::optional<spec_column_span> parse_column_span(const value& v);
std::optional<spec_column_props_with_value> parse_columns_parts(const value& v);
std::optional<spec_column_props> parse_columns_shorthand(const value& v);
// "break-before" / "break-after" set a page and a column break at once.
std::optional<std::pair<page_break, column_break>> parse_break_before_after(const value& v);
// Gives a page break alone, unlike the function above, whose result carries a column break as
// well.
std::optional<page_break> parse_break_inside(const value& v);

std::optional<page_break> parse_page_break(const value& v);
std::optional<page_group> parse_page_group(const value& v);
std::optional<page_name> parse_page_name(const value& v);

std::optional<spec_widows> parse_widows(const value& v);
std::optional<spec_orphans> parse_orphans(const value& v);

// The "widows" value of the initial style, the fallback of an attr() written
// without one.
widows initial_widows();

std::optional<border_collapse> parse_border_collapse(const value& v);
std::optional<spec_cellspacing> parse_border_spacing(const value& v);
// A cell span of at least `minimum` (1 for columns, 0 for rows).
std::optional<spec_cellspan> parse_cellspan(std::int64_t minimum, const value& v);
std::optional<table_layout> parse_table_layout(const value& v);
std::optional<spec_table_baseline> parse_table_baseline(const value& v);
std::optional<empty_cells> parse_empty_cells(const value& v);
std::optional<caption_side> parse_caption_side(const value& v);
std::optional<caption_page> parse_caption_page(const value& v);

// ---- Tests layout asks ----

// always, left, right, recto and verso force a break; auto and avoid do not.
bool is_forced_page_break(page_break b);

}  // namespace zelvar::css::box
