#pragma once
// Used sizes of replaced boxes (bitmap and SVG images): from the specified
// width and height, the image's intrinsic width, height and ratio and the
// default object size (300 x 150 CSS pixels), limited by the minimum and
// maximum sizes, the constraint table of CSS 2.1 included. All results are
// content-box sizes in points.
//
// Where a limit asks to scale by a width or height of 0 there is no ratio
// to keep: the other side is then kept as it is (within its own limits)
// rather than divided by zero, so no image can yield an infinite or NaN
// size.
#include "pack/block/records.h"  // first: see there
#include <optional>
#include <utility>

#include "css/style/style.h"
#include "image/images.h"
#include "prepack/used_style.h"

namespace zelvar::pack::replaced_size {

// What an SVG image knows of its size: width and height in CSS pixels and
// a ratio, each optional.
struct svg_intrinsic_sizing {
  std::optional<double> width, height, ratio;
};

// (width, height).
using size = std::pair<double, double>;

size replaced_used_size(const css::style::style& s, const used_style::used_style& u,
                        std::optional<double> height_base, std::optional<double> width,
                        std::optional<double> height, std::optional<double> intrinsic_width, double width_base,
                        std::optional<double> intrinsic_height, std::optional<double> intrinsic_ratio);

size image_used_size(const css::style::style& s, const used_style::used_style& u, std::optional<double> height_base,
                     const images::image_id& image, std::optional<double> width, std::optional<double> height,
                     double width_base);
size svg_used_size(const css::style::style& s, const used_style::used_style& u, std::optional<double> height_base,
                   const svg_intrinsic_sizing& svg, std::optional<double> width, std::optional<double> height,
                   double width_base);

// The same from the style's own `width` (taken as `auto` when
// `ignore_width` is set) and `height`.
size image_content_size(const css::style::style& s, const used_style::used_style& u,
                        std::optional<double> height_base, bool ignore_width, const images::image_id& image,
                        double width_base);
size svg_content_size(const css::style::style& s, const used_style::used_style& u,
                      std::optional<double> height_base, bool ignore_width, const svg_intrinsic_sizing& svg,
                      double width_base);

}  // namespace zelvar::pack::replaced_size
