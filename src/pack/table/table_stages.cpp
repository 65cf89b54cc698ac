#include "pack/table/table_stages.h"

#include <numeric>

#include "base/abort.h"
#include "pack/block/box_rules.h"
#include "pack/block/minmax.h"
#include "pack/table/auto_table_layout.h"
#include "pack/table/compute_table_minmax.h"
#include "pack/table/table.h"
#include "pack/table/table_captions.h"

namespace zelvar::pack::table_stages {
namespace {

namespace bc = prepack::bcontent_alt;
namespace mc = margin_collapsing;
using block::packed;

// Block packing's view of a table: the fragment's cost is added to the
// areas' own, and the area below the table becomes the only room left.
packed<block::bcontent_res> pack_table_block(bool, const prepack::block& b, const used_style::used_style_ptr&,
                                             std::int64_t, const block::pack_less&, const page_info& pi,
                                             const mc::gap&, const mc::gap& gap, const areas::areas& a) {
  const auto* t = std::get_if<bc::computed_table>(&b.block_content);
  if (t == nullptr) abort::abort("pack_table: expected a computed table");
  table::table_result r = table::pack_table(*b.block_style, *t->value, pi, a.container);
  if (std::holds_alternative<block::bcontent_res_alt::none>(r.res)) return {std::move(r.res), pi, gap, a};
  areas::areas after = areas::from_area(r.below);
  after.fragmn_cost = a.fragmn_cost + r.cost;
  return {std::move(r.res), std::move(r.pi), mc::initial_gap, std::move(after)};
}

packed<block::bcontent_res> pack_wrapper_block(bool, const prepack::block& b, const used_style::used_style_ptr& used,
                                               std::int64_t, const block::pack_less& cookie, const page_info& pi,
                                               const mc::gap& bottom_gap, const mc::gap& gap, const areas::areas& a) {
  const auto* t = std::get_if<bc::computed_table_anony_box>(&b.block_content);
  if (t == nullptr) abort::abort("pack_table_wrapper: expected a table wrapper");
  const table_captions::wrapper w{t->table_width, t->caption_tops, t->table_blocks, t->caption_bottoms,
                                  t->first_fragment};
  return table_captions::pack_table_wrapper(used, css::style::direction(*b.block_style), cookie, w, pi, bottom_gap,
                                            gap, a);
}

}  // namespace

stages::prepared_block prepare_table_wrapper(const page_info& pi_in, std::optional<double> hb,
                                             const prepack::block& wrapper, double wb, double mb) {
  const auto* box = std::get_if<bc::table_anony_box>(&wrapper.block_content);
  if (box == nullptr) abort::abort("prepare_table_wrapper: expected a table wrapper");
  const prepack::table_anony_box& t = *box->value;
  const css::style::style& ws = *wrapper.block_style;
  const bool right = is_right_page(pi_in);
  const double aw = wb - box_rules::left_margin_value(ws, right, mb) - box_rules::right_margin_value(ws, right, mb);
  page_info pi = pi_in;
  const auto_table_layout::cell_measure measure = [&](const prepack::cell0& c, double avail) {
    return compute_table_minmax::cell_min_max(pi, *t.table_style, c, avail);
  };
  prepack::computed_table ct =
      compute_table_minmax::compute_table(hb, t.table_style.ptr(), *t.table_bg, t.table, wb, mb, aw, measure);
  const used_style::used_style& tu = *ct.table_used_style.ptr();
  const double w = tu.used_width + used_style::horizontal_borders_and_padding(tu);

  prepack::block table_block;
  table_block.block_content = bc::computed_table{std::move(ct)};
  table_block.block_style = t.table_style;
  table_block.block_element_origin = prepack::element_origin_alt::table_anonymous_wrapper{};
  table_block.block_type = prepack::element_type_alt::original{};
  table_block.block_bg = t.table_bg;

  prepack::block out;
  out.block_content = bc::computed_table_anony_box{w, t.caption_tops, prepack::blocks(std::vector{std::move(table_block)}),
                                                   t.caption_bottoms, true};
  out.block_style = wrapper.block_style;
  out.block_element_origin = wrapper.block_element_origin;
  out.block_type = wrapper.block_type;
  return {std::move(out), std::move(pi)};
}

namespace {

// The room a computed table's columns share inside `room`, its border-box
// width: what its borders, paddings and spacing leave.
double columns_room(const prepack::computed_table& ct, double room) {
  const double n = double(ct.column_widths.size());
  return room - used_style::horizontal_borders_and_padding(*ct.table_used_style.ptr()) -
         (n + 1) * ct.table_used_cellspacing.horizontal;
}

// The columns shrink in proportion to the widths they had, none below its
// minimum, as the automatic layout shares too little room; a column of
// the table's fixed layout has its width as its minimum and keeps it.
prepack::computed_table narrowed(prepack::computed_table ct, double room) {
  if (ct.column_min_widths.size() != ct.column_widths.size())
    abort::abort("fit_table: column widths without their minimums");
  auto_table_layout::columns cols(ct.column_widths.size());
  for (std::size_t i = 0; i < cols.size(); ++i) {
    cols[i].minw = ct.column_min_widths[i];
    cols[i].maxw = ct.column_widths[i];
  }
  cols = auto_table_layout::fit_auto_width_table(std::move(cols), columns_room(ct, room));
  for (std::size_t i = 0; i < cols.size(); ++i) ct.column_widths[i] = cols[i].usedw;
  auto u = std::make_shared<used_style::used_style>(*ct.table_used_style.ptr());
  u->used_width = std::accumulate(ct.column_widths.begin(), ct.column_widths.end(), 0.0) +
                  double(cols.size() + 1) * ct.table_used_cellspacing.horizontal;
  ct.table_used_style = prepack::opaque<used_style::used_style>::make(used_style::canonical_used_style(std::move(u)));
  return ct;
}

}  // namespace

prepack::block fit_table_wrapper(const prepack::block& wrapper, double room) {
  const auto* box = std::get_if<bc::computed_table_anony_box>(&wrapper.block_content);
  if (box == nullptr) abort::abort("fit_table: expected a computed table wrapper");
  std::vector<prepack::block> blocks = *box->table_blocks;
  std::optional<double> width;
  for (prepack::block& b : blocks) {
    const auto* t = std::get_if<bc::computed_table>(&b.block_content);
    // A width the author gave in length units stays as given.
    if (t == nullptr || std::holds_alternative<css::box::width_length>(b.block_style->width)) continue;
    prepack::computed_table ct = narrowed(*t->value, room);
    const used_style::used_style& tu = *ct.table_used_style.ptr();
    width = tu.used_width + used_style::horizontal_borders_and_padding(tu);
    b.block_content = bc::computed_table{std::move(ct)};
  }
  if (!width) return wrapper;
  prepack::block out = wrapper;
  out.block_content = bc::computed_table_anony_box{*width, box->caption_tops, prepack::blocks(std::move(blocks)),
                                                   box->caption_bottoms, box->first_fragment};
  return out;
}

stages::table_widths table_wrapper_min_max(const page_info& pi_in, bool ignore_width, const prepack::block& wrapper,
                                           double x, double k) {
  const auto* box = std::get_if<bc::table_anony_box>(&wrapper.block_content);
  if (box == nullptr) abort::abort("table_min_max: expected a table wrapper");
  const prepack::table_anony_box& t = *box->value;
  page_info pi = pi_in;
  const auto_table_layout::cell_measure measure = [&](const prepack::cell0& c, double avail) {
    return compute_table_minmax::cell_min_max(pi, *t.table_style, c, avail);
  };
  const prepack::computed_table ct =
      compute_table_minmax::compute_table(std::nullopt, t.table_style.ptr(), *wrapper.block_bg, t.table, x, x, k, measure);
  const std::vector<double> mins(ct.column_min_widths.begin(), ct.column_min_widths.end());
  const std::vector<double> maxs(ct.column_max_widths.begin(), ct.column_max_widths.end());
  const auto [grid_min, grid_max] = minmax::grid_min_max(mins, maxs, ct.table_used_cellspacing.horizontal);
  const used_style::used_style& tu = *ct.table_used_style.ptr();
  const auto [mn, mx] = minmax::table_min_max(grid_min, grid_max, minmax::own_width_limits(*t.table_style, tu, ignore_width));
  return {std::move(pi), mn, mx, used_style::horizontal_borders_and_padding(tu)};
}

void add_table_stages(stages::registry& r) {
  r.table_min_max = table_wrapper_min_max;
  r.prepare_table = prepare_table_wrapper;
  r.fit_table = fit_table_wrapper;
  r.pack_table = pack_table_block;
  r.pack_table_wrapper = pack_wrapper_block;
}

}  // namespace zelvar::pack::table_stages
