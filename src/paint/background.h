#pragma once
// The layout of one background layer once its areas and image size are
// known: where the image sits, the step and origin of the tile grid for
// repeat, space and round in each axis, and the area the tiling covers.
// Coordinates are points with y upwards; an area or image is given by its
// top-left corner and its size. Pure functions.
#include <optional>
#include <variant>

#include "css/props/box_backgrounds.h"
#include "geom/matrix.h"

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

}  // namespace zelvar::writepdf::background
