#include "pack/flex/flex_stages.h"

#include <algorithm>
#include <memory>

#include "base/abort.h"
#include "pack/block/util.h"
#include "pack/flex/col.h"
#include "pack/flex/row.h"

namespace zelvar::pack::flex_stages {
namespace {

namespace bc = prepack::bcontent_alt;
namespace mc = margin_collapsing;
using block::packed;

[[noreturn]] void other_models() { stages::not_built("wrapping flex containers (flex layout)"); }

const flex::row::flex_row& row_of(const bc::resolved_flex_row& r) {
  if (!r.row) abort::abort("pack_flex: resolved flex row without its record");
  return *r.row.ptr();
}

stages::prepared_block prepare_flex(const page_info& pi, const prepack::block& b, std::optional<double> width,
                                    std::optional<double> height, std::optional<double> max_height) {
  const auto* c = std::get_if<bc::flex_row>(&b.block_content);
  if (c == nullptr) other_models();
  auto [row, after] = flex::row::make_flex_row(resolve::physical_axis::ax_horizontal, *b.block_style, width, height,
                                               max_height, *c->items, pi);
  prepack::block out = b;
  out.block_content =
      bc::resolved_flex_row{prepack::opaque<flex::row::flex_row>::make(std::make_shared<const flex::row::flex_row>(std::move(row)))};
  return {std::move(out), std::move(after)};
}

stages::para_widths flex_min_max(const page_info& pi, const prepack::block& b) {
  const bool right = is_right_page(pi);
  constexpr auto horizontal = resolve::physical_axis::ax_horizontal;
  if (const auto* c = std::get_if<bc::resolved_flex_row>(&b.block_content)) {
    const auto [mn, mx] = flex::row::flex_row_intrinsic_sizes(horizontal, right, std::nullopt, row_of(*c));
    return {pi, mn, mx};
  }
  const auto* c = std::get_if<bc::flex_row>(&b.block_content);
  if (c == nullptr) other_models();
  const auto [row, after] =
      flex::row::make_flex_row(horizontal, *b.block_style, std::nullopt, std::nullopt, std::nullopt, *c->items, pi);
  const auto [mn, mx] = flex::row::flex_row_intrinsic_sizes(horizontal, right, std::nullopt, row);
  return {after, mn, mx};
}

packed<block::bcontent_res> pack_flex(bool, const prepack::block& b, const used_style::used_style_ptr& used,
                                      std::int64_t, const block::pack_less&, const page_info& pi,
                                      const mc::gap& bottom_gap, const mc::gap& gap, const areas::areas& a) {
  const css::style::style& s = *b.block_style;
  const flex::measure_scope measuring;
  packed<block::bcontent_res> r;
  if (const auto* c = std::get_if<bc::flex_col>(&b.block_content)) {
    // The page info of sizing is not passed on: packing measures again.
    const prepack::flex_col sized = flex::col::make_col_frag_info(s, *used, *c->items, pi).first;
    r = flex::col::pack_flex_col_items(b.block_type, s, sized, a, pi);
  } else if (const auto* c = std::get_if<bc::computed_flex_col>(&b.block_content)) {
    r = flex::col::pack_flex_col_items(b.block_type, s, *c->value, a, pi);
  } else if (const auto* c = std::get_if<bc::resolved_flex_row>(&b.block_content)) {
    r = flex::row::repack_flex_items(s, *used, b.block_type, row_of(*c), a, bottom_gap, gap, pi);
  } else {
    other_models();
  }
  if (std::holds_alternative<block::bcontent_res_alt::none>(r.res)) r.gap = gap;
  return r;
}

bool flex_has_inflow(const prepack::bcontent& rest) {
  if (const auto* c = std::get_if<bc::computed_flex_col>(&rest)) {
    const auto& items = c->value->flex_col_items;
    return std::any_of(items.begin(), items.end(), [](const prepack::flex_col_item& i) {
      return util::counts_as_inflow(*i.flex_col_item_block, false);
    });
  }
  if (const auto* c = std::get_if<bc::resolved_flex_row>(&rest)) return flex::row::row_has_inflow(row_of(*c));
  other_models();
}

}  // namespace

void add_flex_stages(stages::registry& r) {
  r.pack_flex = pack_flex;
  r.flex_has_inflow = flex_has_inflow;
  r.prepare_flex = prepare_flex;
  r.flex_min_max = flex_min_max;
}

}  // namespace zelvar::pack::flex_stages
