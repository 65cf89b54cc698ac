#pragma once
// Filtered content in drawings. PDF has no filter effects, so filtered
// content is wrapped in filter nodes that the output later replaces by
// rasterised images; the content-stream writer itself draws a filter
// node's body unfiltered. Here: whether content needs a node at all (an
// empty element under a blur does not; an image whose own pixels already
// carry the filter does not), building the nodes, keeping images from
// being filtered twice, splitting a drop shadow into a rasterised shadow
// and the source kept as vector above it, and the clip of a filter region.
//
// Pure functions; walks of deep drawings continue on fresh stacks.
#include <optional>
#include <utility>
#include <vector>

#include "filter/kind.h"
#include "gir/gir.h"
#include "writepdf/image.h"

namespace zelvar::writepdf::filter_add {

using css::filter_props::color_interpolation_filters;
using css::filter_props::zelvar_filter_resolution;

// A filter whose last step lays a shadow under the unchanged source: the
// shadow alone is rasterised, limited to `region` when given.
struct separate_top_layer {
  filter::filter_kind layer;
  std::optional<filter::coords_rect> region;
  color_interpolation_filters interpolation = color_interpolation_filters::sRGB;
  friend bool operator==(const separate_top_layer&, const separate_top_layer&) = default;
};

// A CSS list becomes one function list (url references left out); a
// resolved list stays as it is.
std::vector<filter::resolved_filter> resolved_filters(const filter::filter_kind& k);
bool needs_filter(const filter::filter_kind& k, const gir::graphics_object& content);
// One node per entry, the first entry innermost.
gir::graphics_object wrap_in_filters(const std::vector<filter::resolved_filter>& list,
                                     const filter::filter_params& params, const zelvar_filter_resolution& resolution,
                                     gir::conversion conversion, gir::maybe_add_invisible_text invisible,
                                     const gir::graphics_object& content);
gir::graphics_object maybe_wrap_in_filters(const filter::filter_kind& k, const filter::filter_params& params,
                                           const zelvar_filter_resolution& resolution, gir::conversion conversion,
                                           gir::maybe_add_invisible_text invisible,
                                           const gir::graphics_object& content);
// As wrap_in_filters, after taking a direct image filter off the images
// inside (the node applies it to them once).
gir::graphics_object add_filters(const filter::filter_kind& k, const filter::filter_params& params,
                                 const zelvar_filter_resolution& resolution, gir::conversion conversion,
                                 gir::maybe_add_invisible_text invisible, const gir::graphics_object& content,
                                 image::image_xobjects& images);
gir::graphics_object strip_direct_image_filters(const gir::graphics_object& content, image::image_xobjects& images);

// Raises "SVG filter effects are not built yet" for an SVG filter element.
std::optional<separate_top_layer> separate_top_layer_of(const filter::filter_kind& k);

// The drawing without its marked-content and artifact wrappers. A separate
// top layer repeats content that is also drawn as vector above it; the
// copy must not claim the content items a second time.
gir::graphics_object without_marking(const gir::graphics_object& content);

// Whether a filter node written without its effect should still draw its
// content. A shadow drawn without its source leaves the source out of its
// result, so its content drawn plainly would show the source a second time
// (twice extracted as text, too): such a node draws nothing unfiltered.
bool draws_content_unfiltered(const gir::filter& f);

// The region through the pixel matrix: one rectangle when it stays axis
// aligned, else a closed quadrilateral; clips even-odd, paints nothing.
gir::path_object region_clip_path(const matrix::matrix& pixel_matrix, const filter::coords_rect& region);

}  // namespace zelvar::writepdf::filter_add
