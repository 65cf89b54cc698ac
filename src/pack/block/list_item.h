#pragma once
// Packing a list item: its blocks go through block lists, and an outside
// marker is laid out as an inline block beside the first line, standing
// just outside the item's padding and border on the start side, with its
// baseline on the first baseline of the content (or its bottom on the
// first box's bottom when the content has none). The marker shows on the
// first fragment only: what remains carries an outside marker without a
// block.
#include "pack/block/records.h"  // first: see there

#include "pack/block/block.h"

namespace zelvar::pack::list_item {

block::packed<block::bcontent_res> pack_list_item(const used_style::used_style_ptr& used,
                                                  const css::style::style& s, bool in_columns,
                                                  const block::pack_less& cookie, const prepack::list_item& item,
                                                  const page_info& pi, const margin_collapsing::gap& bottom_gap,
                                                  const margin_collapsing::gap& gap, const areas::areas& a);

}  // namespace zelvar::pack::list_item
