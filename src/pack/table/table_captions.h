#pragma once
// A table with its captions, packed one fragment per call: the captions on
// top, the table (through the block list packer, which reaches table
// packing), then the captions below, whose room is reserved before the
// table is packed. `zelvar-caption-page` chooses the fragments a caption
// shows in; captions shown again are repeating copies without their
// out-of-flow content. A wrapper whose captions cannot go with the table
// on an empty page packs them as ordinary blocks around it instead.
#include "pack/block/records.h"  // first: see there
#include <vector>

#include "pack/block/block.h"
#include "prepack/prepack.h"

namespace zelvar::pack::table_captions {

struct wrapper {
  double table_width = 0;
  prepack::blocks caption_tops;
  prepack::blocks table_blocks;
  prepack::blocks caption_bottoms;
  bool first_fragment = true;
};

block::packed<block::bcontent_res> pack_table_wrapper(const used_style::used_style_ptr& used,
                                                      css::box::direction direction, const block::pack_less& cookie,
                                                      const wrapper& w, const page_info& pi,
                                                      const margin_collapsing::gap& bottom_gap,
                                                      const margin_collapsing::gap& gap, const areas::areas& a);

std::vector<prepack::block> captions_for_fragment(const std::vector<prepack::block>& captions, bool first);
std::vector<prepack::block> repeat_captions(bool first, const std::vector<prepack::block>& captions);

}  // namespace zelvar::pack::table_captions
