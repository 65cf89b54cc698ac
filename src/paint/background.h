#pragma once
// The background of one box: its outer box shadows, its colour, its image
// layers (bitmaps and gradients, bottom layer first; SVG images have no
// parsed drawing yet and paint nothing), then its inset shadows. Each layer is laid out by background-size, -position,
// -repeat, -origin and -clip, and drawn once or tiled through a pattern;
// gradients become shading patterns. Coordinates are points with y
// upwards; a box, area or image is given by its top-left corner and its
// size.
//
// Painting writes nothing: images, forms and patterns get their resource
// names from the document's tables, which every call may extend. Blurred
// shadows are wrapped in filter nodes for the output to rasterise.
#include <optional>
#include <utility>
#include <variant>
#include <vector>

#include "base/util.h"
#include "css/props/box_backgrounds.h"
#include "css/props/box_bgimages.h"
#include "css/style/style.h"
#include "geom/matrix.h"
#include "gir/gir.h"
#include "pack/block/background.h"
#include "paint/page_content.h"
#include "prepack/used_style.h"
#include "svg/stops.h"
#include "writepdf/form_xobject.h"
#include "writepdf/image.h"
#include "writepdf/pattern.h"

namespace zelvar::writepdf::background {

using matrix::point;

struct size {
  double width = 0, height = 0;
  friend bool operator==(const size&, const size&) = default;
};
struct rect_area {
  double x = 0, y = 0, width = 0, height = 0;  // top-left and size
};
struct area {
  double top = 0, bottom = 0, left = 0, right = 0;
  friend bool operator==(const area&, const area&) = default;
};

// Cells step-sized from the origin; each image at its cell's bottom-left.
struct draw_tiled_bg {
  point origin;
  size step, tile;
  background::area area;
  friend bool operator==(const draw_tiled_bg&, const draw_tiled_bg&) = default;
};
struct draw_untiled_bg {
  point position;  // top-left
  background::size size;
  friend bool operator==(const draw_untiled_bg&, const draw_untiled_bg&) = default;
};
struct draw_nothing {
  friend bool operator==(const draw_nothing&, const draw_nothing&) = default;
};
using draw_bg = std::variant<draw_tiled_bg, draw_untiled_bg, draw_nothing>;

// What the layout needs of a layer with an image.
struct layer_geometry {
  rect_area positioning, painting;
  size image;                    // from background-size
  std::optional<double> ratio;   // the image's intrinsic width / height
  bool explicit_size = false;    // background-size gave lengths (not cover or contain)
  bool width_auto = true, height_auto = true;
  css::box::bg_position_component position_x, position_y;
  css::box::background_repeat0 repeat;
};

// Tiles smaller than this in either axis paint nothing.
inline constexpr double min_tile = 983.0 / 4096;

double bg_position_offset(const css::box::bg_position_component& c, double free_space);
draw_bg layout_layer(const layer_geometry& g);

// ---- Painting a box's background ----

// The document's resource tables, threaded through painting.
struct tables {
  image::image_xobjects& images;
  form_xobject::form_xobjects& forms;
  pattern::pattern_map& patterns;
};

// Appends the box's background to `out`. `transform` is the CSS transform
// the content is drawn under; `pos` and `size` the border box.
void draw_box_background(const write_info0& info, const pack::background::bg_areas& areas,
                         const matrix::matrix& transform, const css::style::style& s, const used_style::used_style& u,
                         bool rotate_content, const std::vector<prepack::bg>& layers, const zelvar::util::pos& pos,
                         const zelvar::util::size& size, std::vector<gir::graphics_object>& out, const tables& t);

// ---- Box shadows ----

// The shadows in painting order (the last CSS shadow first). Runs of
// blurred shadows are rasterised together.
void draw_box_shadows(metadata::color_options opts, gir::conversion conv,
                      const css::filter_props::zelvar_filter_resolution& resolution, const used_style::used_style& u,
                      const zelvar::util::pos& pos, const zelvar::util::size& size,
                      const std::vector<css::box::box_shadow0>& shadows, std::vector<gir::graphics_object>& out);
// The empty drawing when the shadow paints nothing.
gir::graphics_object draw_box_shadow(metadata::color_options opts, gir::conversion conv,
                                     const css::filter_props::zelvar_filter_resolution& resolution,
                                     const used_style::used_style& u, const zelvar::util::pos& pos,
                                     const zelvar::util::size& size, const css::box::box_shadow0& shadow);

// ---- Gradients ----

// Stops with their offsets along the gradient: 0 at its start, 1 at the
// gradient length b. A repeating list is repeated over the extent c.
// Repeating lists longer than `max_repeated_stops` are given as one period
// instead: the stops of 0..1 of a period that is `period` gradient
// lengths long, for drawing with a repeating spread.
inline constexpr std::size_t max_repeated_stops = 4096;
struct stop_list {
  svg::stops stops;
  std::optional<double> period;
};
stop_list gradient_stops(const css::box::color_stops& stops, bool repeating, double b, double c);

struct corner {
  double distance = 0;
  point p;
};
// The nearest and the farthest corner of the w by h rectangle from (cx, cy).
std::pair<corner, corner> get_closest_and_farthest_corner(double cx, double cy, double w, double h);

// The fill of a w by h rectangle (origin at its bottom-left corner) that
// `placement` maps into the drawing: a shading pattern, or a plain colour
// when the gradient degenerates.
struct gradient_fill {
  pdf::color::color color;
  double alpha = 1;
  gir::soft_mask mask = gir::none{};
};
gradient_fill gradient_shading(metadata::color_options opts, gir::conversion conv,
                               const css::box::css_gradient_type& type, const css::box::color_stops& stops,
                               bool repeating, const matrix::matrix& placement, double w, double h,
                               const matrix::matrix& transform, const matrix::matrix& page_transform,
                               pattern::pattern_map& patterns);

}  // namespace zelvar::writepdf::background
