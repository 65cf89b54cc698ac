#pragma once
// Packing one block of the page furniture (a margin box's content, a
// footnote, a page float, a sidenote) into its own areas. A wide page float
// gets the areas stretched into the page margins it reaches for the packing,
// and the areas it leaves have the sides they came with.
//
// Nothing is changed in place: when nothing fits, the result is `none` with
// the page state and areas as given.
#include "pack/block/block.h"

namespace zelvar::pack::block {

packed<block_res> pack_block_as(const used_style::used_style_ptr& container_used, css::box::direction direction,
                                const block_type& type, const prepack::block& b, const page_info& pi,
                                const margin_collapsing::gap& bottom_gap, const margin_collapsing::gap& gap,
                                const areas::areas& a);

}  // namespace zelvar::pack::block
