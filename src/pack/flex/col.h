#pragma once
// Single-line column flex containers. Sizing runs once, when the container
// is first packed: items chosen, their heights resolved by the flexible-
// length loop, stretched and ratio-bound widths fixed and the column's free
// space spread; the result is a computed column stored in the block's
// content. Placing runs in every fragment: the items still to place go
// down the areas with block packing, each at its resolved height, and what
// does not fit (with the rest of a split item and any spacing left over)
// becomes the computed column of the next fragment. Sizes never change
// after the first fragment.
#include "pack/block/records.h"  // first: see there
#include <utility>

#include "pack/block/block.h"
#include "pack/flex/flex.h"
#include "prepack/prepack.h"

namespace zelvar::pack::flex::col {

struct col_info {
  double ci_container_width = 0;
  css::box::direction ci_container_dir = css::box::direction::ltr;
  double ci_auto_margin = 0;
  double ci_space_between = 0;
  block_type ci_block_type;
};

std::pair<prepack::flex_col, page_info> make_col_frag_info(const css::style::style& container,
                                                           const used_style::used_style& used,
                                                           const std::vector<prepack::block>& children,
                                                           const page_info& pi);

block::packed<block::bcontent_res> pack_flex_col_items(const prepack::element_type& container_type,
                                                       const css::style::style& container,
                                                       const prepack::flex_col& column, const areas::areas& a,
                                                       const page_info& pi);

struct item_result {
  block::block_res res;
  areas::areas areas;
  page_info pi;
};
item_result pack_col_item(const col_info& ci, const prepack::flex_col_item& item, const areas::areas& a,
                          const page_info& pi);

}  // namespace zelvar::pack::flex::col
