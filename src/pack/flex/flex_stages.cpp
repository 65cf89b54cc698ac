/*
 * Routes block layout's flex stages to the layout model a container needs, chosen by the
 * alternative its block content holds. Sizing swaps the raw children for a resolved record held by
 * the block; packing and the questions about widths and leftover items then read that record.
 * Single-line columns can reach packing unsized and are sized there, and widths can also be asked
 * of unsized rows. Page info is threaded through the sizing calls, so a caller must go on with the
 * one it gets back.
 */
#include "pack/flex/flex_stages.h"

#include <algorithm>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "base/abort.h"
#include "pack/block/minmax.h"
#include "pack/block/util.h"
#include "pack/flex/col.h"
#include "pack/flex/flex_old.h"
#include "pack/flex/item_pack.h"
#include "pack/flex/row.h"
#include "pack/flex/rows.h"

namespace zelvar::pack::flex_stages {
namespace {

namespace bc = prepack::bcontent_alt;
namespace mc = margin_collapsing;
using block::packed;

// Since this never returns, callers may use the pointer they tested just before without another
// check.
[[noreturn]] void other_models() { abort::abort("pack_flex: unexpected flex content"); }

// The reference points into the block's own content, so it must not outlive the block.
const prepack::opaque<flex_old::computed_flex>& old_of(const bc::flex& f) {
  if (!f.value) abort::abort("pack_flex: flex container without its set-up");
  return f.value;
}

stages::sized_flex compute_flex(const page_info& pi, const prepack::block& b, std::optional<double> height_base,
                                const used_style::used_style_ptr& used, double width_base) {
  const auto* c = std::get_if<bc::flex>(&b.block_content);
  if (c == nullptr) other_models();
  const flex::measure_scope measuring;
  flex_old::sized r = flex_old::compute_flex(*b.block_style, height_base, used, old_of(*c), width_base, pi);
  prepack::block out = b;
  // With `single_line` set, sizing fills in nothing else, so the used style and page info handed
  // in go back unchanged and the children are passed on as a single-line column, which pack_flex
  // then sizes. The std::get relies on the content still being the set-up and throws on another
  // alternative.
  if (r.single_line) {
    const auto& setup = std::get<flex_old::computed_flex_alt::computed_flex_setup>(*old_of(*c).ptr()).value;
    out.block_content = bc::flex_col{setup.flex_setup_children};
    return {std::move(out), used, pi};
  }
  out.block_content = bc::flex{std::move(r.flex)};
  return {std::move(out), std::move(r.used), std::move(r.pi)};
}

const flex::row::flex_row& row_of(const bc::resolved_flex_row& r) {
  if (!r.row) abort::abort("pack_flex: resolved flex row without its record");
  return *r.row.ptr();
}
const flex::rows::flex_rows& rows_of(const bc::computed_flex_rows& r) {
  if (!r.rows) abort::abort("pack_flex: computed flex rows without their record");
  return *r.rows.ptr();
}

// A missing width, height or maximum height is passed on as missing, not as 0. The caller's block
// stays as it was; the resolved record replaces the item list in a copy.
stages::prepared_block prepare_flex(const page_info& pi, const prepack::block& b, std::optional<double> width,
                                    std::optional<double> height, std::optional<double> max_height) {
  if (const auto* c = std::get_if<bc::flex_rows>(&b.block_content)) {
    auto [rows, after] = flex::rows::make_flex_rows(width, height, max_height, *c->items, pi);
    prepack::block out = b;
    out.block_content = bc::computed_flex_rows{
        prepack::opaque<flex::rows::flex_rows>::make(std::make_shared<const flex::rows::flex_rows>(std::move(rows)))};
    return {std::move(out), std::move(after)};
  }
  const auto* c = std::get_if<bc::flex_row>(&b.block_content);
  if (c == nullptr) other_models();
  auto [row, after] = flex::row::make_flex_row(resolve::physical_axis::ax_horizontal, *b.block_style, width, height,
                                               max_height, *c->items, pi);
  prepack::block out = b;
  out.block_content =
      bc::resolved_flex_row{prepack::opaque<flex::row::flex_row>::make(std::make_shared<const flex::row::flex_row>(std::move(row)))};
  return {std::move(out), std::move(after)};
}

// A resolved container answers from its record and gives the page info back as it came in. Unsized
// rows are built here without any size, asked for their widths and thrown away; only the page info
// that making them left is kept.
stages::para_widths flex_min_max(const page_info& pi, const prepack::block& b) {
  const bool right = is_right_page(pi);
  constexpr auto horizontal = resolve::physical_axis::ax_horizontal;
  if (const auto* c = std::get_if<bc::resolved_flex_row>(&b.block_content)) {
    const auto [mn, mx] = flex::row::flex_row_intrinsic_sizes(horizontal, right, std::nullopt, row_of(*c));
    return {pi, mn, mx};
  }
  const css::style::style& s = *b.block_style;
  if (const auto* c = std::get_if<bc::flex>(&b.block_content)) {
    // Only a measured container has widths: its lines'.
    const double w = flex_old::flex_intrinsic_sizes(s, *old_of(*c).ptr(), 0);
    return {pi, w, w};
  }
  if (const auto* c = std::get_if<bc::computed_flex_rows>(&b.block_content)) {
    const auto [mn, mx] = flex::rows::flex_rows_intrinsic_sizes(right, false, s, std::nullopt, rows_of(*c));
    return {pi, mn, mx};
  }
  if (const auto* c = std::get_if<bc::flex_rows>(&b.block_content)) {
    const auto [rows, after] = flex::rows::make_flex_rows(std::nullopt, std::nullopt, std::nullopt, *c->items, pi);
    const auto [mn, mx] = flex::rows::flex_rows_intrinsic_sizes(right, false, s, std::nullopt, rows);
    return {after, mn, mx};
  }
  const auto* c = std::get_if<bc::flex_row>(&b.block_content);
  if (c == nullptr) other_models();
  const auto [row, after] =
      flex::row::make_flex_row(horizontal, *b.block_style, std::nullopt, std::nullopt, std::nullopt, *c->items, pi);
  const auto [mn, mx] = flex::row::flex_row_intrinsic_sizes(horizontal, right, std::nullopt, row);
  return {after, mn, mx};
}

packed<block::bcontent_res> pack_flex(bool in_columns, const prepack::block& b, const used_style::used_style_ptr& used,
                                      std::int64_t, const block::pack_less&, const page_info& pi,
                                      const mc::gap& bottom_gap, const mc::gap& gap, const areas::areas& a) {
  const css::style::style& s = *b.block_style;
  // These scopes may be inner ones, opened while an outer container is being packed. Measured
  // heights and packed items stay remembered until the outermost scope ends: with two levels the
  // count goes 1, 2, 1, 0, and the memo is emptied at 0 alone.
  const flex::measure_scope measuring;
  const minmax::measure_scope widths;
  const flex::packing_scope packing;
  packed<block::bcontent_res> r;
  // Columns may arrive unsized, as those that compute_flex hands over do, and get their item sizes
  // here; a computed_flex_col brings its sizes along and skips that step.
  if (const auto* c = std::get_if<bc::flex_col>(&b.block_content)) {
    // The page info of sizing is not passed on: packing measures again.
    const prepack::flex_col sized = flex::col::make_col_frag_info(s, *used, *c->items, pi).first;
    r = flex::col::pack_flex_col_items(b.block_type, s, sized, a, pi);
  } else if (const auto* c = std::get_if<bc::computed_flex_col>(&b.block_content)) {
    r = flex::col::pack_flex_col_items(b.block_type, s, *c->value, a, pi);
  } else if (const auto* c = std::get_if<bc::resolved_flex_row>(&b.block_content)) {
    r = flex::row::repack_flex_items(s, *used, b.block_type, row_of(*c), a, bottom_gap, gap, pi);
  } else if (const auto* c = std::get_if<bc::flex>(&b.block_content)) {
    r = flex_old::pack_flex(s, *used, pi, a, *old_of(*c).ptr());
  } else if (const auto* c = std::get_if<bc::computed_flex_rows>(&b.block_content)) {
    r = flex::rows::pack_flex_rows(b.block_type, in_columns, s, *used, bottom_gap, gap, rows_of(*c), a, pi);
  } else {
    other_models();
  }
  // Where nothing was placed, the pending gap the container was given goes back in place of the
  // model's own, so the margin before the container is not lost.
  if (std::holds_alternative<block::bcontent_res_alt::none>(r.res)) r.gap = gap;
  return r;
}

// One counting item is enough, and a column without items gives false. Unsized contents abort, and
// so does the older wrapping column, which is never split and so leaves no rest to ask about.
bool flex_has_inflow(const prepack::bcontent& rest) {
  if (const auto* c = std::get_if<bc::computed_flex_col>(&rest)) {
    const auto& items = c->value->flex_col_items;
    return std::any_of(items.begin(), items.end(), [](const prepack::flex_col_item& i) {
      return util::counts_as_inflow(*i.flex_col_item_block, false);
    });
  }
  if (const auto* c = std::get_if<bc::resolved_flex_row>(&rest)) return flex::row::row_has_inflow(row_of(*c));
  if (const auto* c = std::get_if<bc::computed_flex_rows>(&rest))
    return flex::rows::flex_rows_has_inflow_content(rows_of(*c));
  other_models();
}

const std::vector<std::optional<prepack::block>>& flex_row_items(const bc::resolved_flex_row& r) {
  return row_of(r).fr_row_items;
}

// Flattens the lines in order, the overflowing ones before the remaining one, so the line breaks
// are lost: overflowing lines of 2 and 3 items and a remaining line of 1 give 6 entries.
stages::flex_item_rests flex_rows_items(const bc::computed_flex_rows& r) {
  const flex::rows::flex_rows& rows = rows_of(r);
  stages::flex_item_rests out;
  const auto add = [&](const flex::rows::flex_line_rem& line) {
    for (const auto& item : line) out.emplace_back(item.second);
  };
  for (const flex::rows::flex_line_rem& line : rows.frs_overflowing) add(line);
  if (rows.frs_remaining) add(*rows.frs_remaining);
  return out;
}

}  // namespace

void add_flex_stages(stages::registry& r) {
  r.pack_flex = pack_flex;
  r.flex_has_inflow = flex_has_inflow;
  r.flex_row_items = flex_row_items;
  r.flex_rows_items = flex_rows_items;
  r.prepare_flex = prepare_flex;
  r.compute_flex = compute_flex;
  r.flex_min_max = flex_min_max;
}

}  // namespace zelvar::pack::flex_stages
