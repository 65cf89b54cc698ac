#include "pack/table/table_stages.h"

#include "base/abort.h"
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

void add_table_stages(stages::registry& r) {
  r.pack_table = pack_table_block;
  r.pack_table_wrapper = pack_wrapper_block;
}

}  // namespace zelvar::pack::table_stages
