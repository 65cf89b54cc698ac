#pragma once
// Building the boxes that hold page furniture: area boxes of page regions
// (float areas, footnote and sidenote areas), the used styles of their
// separate border boxes, and a region's background layers.
#include <utility>
#include <vector>

#include "image/images.h"
#include "pack/paginator/box.h"
#include "pack/paginator/page_state.h"
#include "prepack/bg.h"
#include "prepack/used_style.h"

namespace zelvar::pack::furniture {

// An area box holding the given boxes, as its region's own fragment.
pack::box area_box(double x, double y, double w, double h, std::vector<pack::box> children, style_ref style,
                   used_style::used_style_ptr used, prepack::element_origin origin);

// The used style with its left and right (top and bottom) border colours
// transparent.
used_style::used_style_ptr without_side_borders(const used_style::used_style_ptr& u);
used_style::used_style_ptr without_top_bottom_borders(const used_style::used_style_ptr& u);

// A border box's used style: only the named pair of borders is drawn, on
// no background.
enum class edges : std::uint8_t { sides, top_bottom };
used_style::used_style_ptr edge_only(const used_style::used_style_ptr& u, edges keep);

// The background layers of a region's style, loading its images into the
// cache. A page state made outside a job (without log, loader, fonts and
// documents) has nothing to load images with and gets no layers.
// As the records hold them: a region with the usual plain layer (most of
// them, on every page) makes no list and leaves the cache where it is.
prepack::list_of<prepack::bg> region_layers(const page_info& pi, const css::style::style& s, images::images& cache);

}  // namespace zelvar::pack::furniture
