#pragma once
// Packing a list item: its blocks go through block lists, and an outside
// marker is laid out as an inline block beside the first line, standing
// just outside the item's padding and border on the start side, with its
// baseline on the first baseline of the content (or its bottom on the
// first box's bottom when the content has none). The marker shows on the
// first fragment only: what remains carries an outside marker without a
// block. A caller that never asks the item again (`may_retry` false) gets
// no retry state from its blocks.
#include "pack/block/records.h"  // first: see there

#include <optional>

#include "pack/block/block.h"
#include "pack/block/box_rules.h"

namespace zelvar::pack::list_item {

block::packed<block::bcontent_res> pack_list_item(const used_style::used_style_ptr& used,
                                                  const css::style::style& s, bool in_columns,
                                                  const block::pack_less& cookie, const prepack::list_item& item,
                                                  const page_info& pi, const margin_collapsing::gap& bottom_gap,
                                                  const margin_collapsing::gap& gap, const areas::areas& a,
                                                  bool may_retry = true);

// A block whose used style follows from its style, layers and paragraph
// and the numbers alone: an original block of a fresh paragraph of plain
// text, in the page's writing mode, that resets no footnote counter (a
// reset would change the page state by what the state already holds).
// `inline_blocks`: the paragraph may hold inline blocks too, which then
// read the page as their own packing does.
bool page_free(const prepack::block& m, const page_info& pi, bool inline_blocks = false);

// The used style of an outside marker's block, as box_rules::block_used_style
// gives it for an inline block (the general path, which answers whenever the
// marker's content could read the page); a marker of plain text is measured
// once for its inputs and then kept.
box_rules::used_block marker_used_style(const page_info& pi, std::optional<double> height_base,
                                        css::box::direction direction, const prepack::block& m,
                                        double container_width, double container_height);

}  // namespace zelvar::pack::list_item
