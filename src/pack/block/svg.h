#pragma once
// Packing an SVG block, the twin of image packing: the drawing goes at the
// top of the area as one unbreakable piece, with its baseline extent
// carried over for alignment.
#include "pack/block/records.h"  // first: see there
#include <optional>
#include <utility>

#include "base/util.h"
#include "css/props/box.h"
#include "image/images.h"
#include "pack/block/block.h"

namespace zelvar::pack::svg {

std::pair<block::bcontent_res, areas::area> pack_svg(css::box::writing_mode mode,
                                                     const used_style::used_style& used, const page_info& pi,
                                                     const areas::area& a, const held<images::svg_image_info>& info,
                                                     const std::optional<zelvar::util::ud>& ud,
                                                     images::svg_image_embed_mode mode_of_embedding);

}  // namespace zelvar::pack::svg
