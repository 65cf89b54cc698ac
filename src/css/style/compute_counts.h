#pragma once
// Computing integers, numbers and counts: z-index, orphans and widows,
// column counts and spans, table spans, tab size, hyphenation limits, order,
// float deferral, bookmark levels, line counts, flex factors and opacities.
// attr() reads integer or number text, calc() must give a number, integers
// round half up (clamped to the 64-bit range first), and each property has a
// minimum and a value for a calc() that gives no number.
#include <cstdint>
#include <optional>

#include "css/props/bookmark_props.h"
#include "css/props/box.h"
#include "css/props/text.h"
#include "css/style/compute_vals.h"
#include "css/syntax/color.h"

namespace zelvar::css::style::compute_vals {

box::z_index compute_z_index(const context& ctx, const box::spec_z_index& s);
box::table_baseline compute_table_baseline(const context& ctx, const box::spec_table_baseline& s);
// An attribute below `minimum` is not used; a calc() below it is raised to it;
// a calc() giving no number gives `fallback`.
std::int64_t compute_integer(const context& ctx, const box::spec_int& s, std::int64_t minimum, std::int64_t fallback);
std::int64_t compute_order(const context& ctx, const box::spec_int& s);
// No value means no limit.
std::optional<std::int64_t> compute_hyphenate_lines(const context& ctx, const text::spec_hyphenate_lines& s);
box::orphans compute_orphans(const context& ctx, const box::spec_orphans& s);
box::widows compute_widows(const context& ctx, const box::spec_widows& s);
box::column_count compute_column_count(const context& ctx, const box::spec_column_count& s);
box::column_span compute_column_span(const context& ctx, const box::spec_column_span& s);
// zelvar-table-row-span takes minimum 0, zelvar-table-column-span 1.
box::cellspan compute_table_span(const context& ctx, const box::spec_cellspan& s, std::int64_t minimum);
bookmark_props::bookmark_level compute_bookmark_level(const context& ctx, const bookmark_props::spec_bookmark_level& s);
box::float_defer_column compute_float_defer_column(const context& ctx, const box::spec_float_defer_column& s);
box::float_defer_page compute_float_defer_page(const context& ctx, const box::spec_float_defer_page& s);
box::flex_factor compute_flex_grow(const context& ctx, const box::spec_flex_factor& s);
box::flex_factor compute_flex_shrink(const context& ctx, const box::spec_flex_factor& s);
box::flex_factor compute_flex_factor(const context& ctx, const box::spec_flex_factor& s, double failure);
// Clamped to 0..1 whatever its source.
double compute_opacity(const context& ctx, const color::spec_opacity& s);
text::n_lines compute_n_lines(const context& ctx, const text::spec_n_lines& s);
// match-parent takes the parent's value with start and end made sides by the
// parent's direction.
text::text_align compute_text_align_all(const context& ctx, const text::spec_text_align_all& s,
                                        text::text_align parent, box::direction parent_direction);
text::text_align compute_text_align_all(const text::spec_text_align_all& s, text::text_align parent,
                                        box::direction parent_direction);

}  // namespace zelvar::css::style::compute_vals
