#include "pack/flex/flex_stages.h"

#include <algorithm>

#include "pack/block/util.h"
#include "pack/flex/col.h"

namespace zelvar::pack::flex_stages {
namespace {

namespace bc = prepack::bcontent_alt;
namespace mc = margin_collapsing;
using block::packed;

[[noreturn]] void other_models() {
  stages::not_built("flex rows and wrapping flex containers (flex layout)");
}

packed<block::bcontent_res> pack_flex(bool, const prepack::block& b, const used_style::used_style_ptr& used,
                                      std::int64_t, const block::pack_less&, const page_info& pi, const mc::gap&,
                                      const mc::gap& gap, const areas::areas& a) {
  const css::style::style& s = *b.block_style;
  const flex::measure_scope measuring;
  packed<block::bcontent_res> r;
  if (const auto* c = std::get_if<bc::flex_col>(&b.block_content)) {
    // The page info of sizing is not passed on: packing measures again.
    const prepack::flex_col sized = flex::col::make_col_frag_info(s, *used, *c->items, pi).first;
    r = flex::col::pack_flex_col_items(b.block_type, s, sized, a, pi);
  } else if (const auto* c = std::get_if<bc::computed_flex_col>(&b.block_content)) {
    r = flex::col::pack_flex_col_items(b.block_type, s, *c->value, a, pi);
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
  other_models();
}

}  // namespace

void add_flex_stages(stages::registry& r) {
  r.pack_flex = pack_flex;
  r.flex_has_inflow = flex_has_inflow;
}

}  // namespace zelvar::pack::flex_stages
