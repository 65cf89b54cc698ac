#pragma once
// The geometry of one background image of a box: the image's own size and
// ratio, the area it is positioned in, and its concrete size from
// `background-size`. Fixed backgrounds are positioned against the page's
// areas, not the box.
#include "pack/block/records.h"  // first: see there
#include <optional>
#include <tuple>

#include "base/util.h"
#include "css/props/box.h"
#include "css/style/style.h"
#include "prepack/bg.h"
#include "prepack/used_style.h"

namespace zelvar::pack::background {

struct bg_areas {
  areas::area fixed_area;
  std::optional<areas::area> fixed_bleed_area;  // fixed_area serves when absent
  friend bool operator==(const bg_areas&, const bg_areas&) = default;
  friend auto operator<=>(const bg_areas&, const bg_areas&) = default;
};

struct intrinsics {
  std::optional<double> width, height, ratio;  // points; ratio width / height
};

// A bitmap has all three (ratio 0 for no height); a gradient none. SVG
// documents are not read yet, so an SVG image reports none either.
intrinsics image_intrinsics(const css::style::style& s, const prepack::bg_image& image);

// (x, y, width, height), y the top edge.
struct rect {
  double x = 0, y = 0, width = 0, height = 0;
};
rect positioning_area(const bg_areas& page, const used_style::used_style& used, const zelvar::util::pos& border_pos,
                      const zelvar::util::size& border_size, css::box::background_attachment0 attachment,
                      css::box::box_sizing origin);

zelvar::util::size image_size(const css::box::background_size0& size, const intrinsics& i, double area_width,
                              double area_height);

}  // namespace zelvar::pack::background
