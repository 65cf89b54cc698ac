#pragma once
// Packing an image block: the picture goes at the top of the area as one
// piece that never breaks. A picture taller than the area waits for the
// next page or column, except on a page whose area is already as large as
// it gets, where it overflows instead of being pushed on forever.
#include "pack/block/records.h"  // first: see there
#include <utility>

#include "css/props/box.h"
#include "image/images.h"
#include "pack/block/block.h"

namespace zelvar::pack::image {

// The result and the area after it (its top lowered by the picture).
std::pair<block::bcontent_res, areas::area> pack_image(css::box::writing_mode mode,
                                                       const used_style::used_style& used, const page_info& pi,
                                                       const areas::area& a, const images::image_id& id);

}  // namespace zelvar::pack::image
