#pragma once
// One background layer of a block, span, row group, row, table wrapper or
// cell: the style's background lists lined up with its images, with the
// images resolved into the job's image cache. The first layer of a list is
// the topmost.
#include <compare>
#include <variant>
#include <vector>

#include "css/props/box_backgrounds.h"
#include "css/props/box_bgimages.h"
#include "css/props/box_overflow.h"
#include "css/props/box_sizes.h"
#include "image/images.h"
#include "prepack/shared.h"

namespace zelvar::prepack {

namespace bg_image_alt {
struct image_bg {
  images::image_id image{};
  css::box::image_orientation orientation = css::box::image_orientation::none;
  ZELVAR_PREPACK_ORDER(image_bg)
};
struct svg_bg {
  opaque<images::svg_image_info> svg{};
  ZELVAR_PREPACK_ORDER(svg_bg)
};
// The gradient's type, its colour stops and whether it repeats.
struct gradient {
  css::box::gradient_of<css::box::css_gradient_type, css::box::color_stop> value{};
  ZELVAR_PREPACK_ORDER(gradient)
};
}  // namespace bg_image_alt
using bg_image = std::variant<bg_image_alt::image_bg, bg_image_alt::svg_bg, bg_image_alt::gradient>;

namespace bg_alt {
// A layer without image, clipped to the box.
struct no_bg_image {
  css::box::box_sizing clip = css::box::box_sizing::border_box;
  ZELVAR_PREPACK_ORDER(no_bg_image)
};
struct bg_image {
  prepack::bg_image image{};
  css::box::background_attachment0 bg_attachment = css::box::background_attachment0::scroll;
  css::box::background_repeat0 bg_repeat{};
  css::box::background_position0 bg_position{};
  css::box::background_size0 bg_size{};
  css::box::box_sizing bg_origin = css::box::box_sizing::padding_box;
  css::box::box_sizing bg_clip = css::box::box_sizing::border_box;
  ZELVAR_PREPACK_ORDER(bg_image)
};
}  // namespace bg_alt

struct bg : std::variant<bg_alt::no_bg_image, bg_alt::bg_image> {
  using variant::variant;
};
using bgs = std::vector<bg>;

}  // namespace zelvar::prepack
