#pragma once
// One background layer of a box as it will be painted: an image with its
// attachment, repeat, position, size, origin and clip, or no image but a
// clip box (which still clips the background colour). Box preparation
// builds the layers of a box from its computed style; until it exists the
// image is the computed background image itself.
#include <compare>
#include <variant>

#include "css/props/box.h"

namespace zelvar::prepack {

struct bg_image {
  css::box::background_image0 image;
  css::box::background_attachment0 attachment = css::box::background_attachment0::scroll;
  css::box::background_repeat0 repeat;
  css::box::background_position0 position;
  css::box::background_size0 size;
  css::box::background_origin0 origin = css::box::box_sizing::padding_box;
  css::box::background_clip0 clip = css::box::box_sizing::border_box;
  friend bool operator==(const bg_image&, const bg_image&) = default;
  friend auto operator<=>(const bg_image&, const bg_image&) = default;
};

struct no_bg_image {
  css::box::background_clip0 clip = css::box::box_sizing::border_box;
  friend bool operator==(const no_bg_image&, const no_bg_image&) = default;
  friend auto operator<=>(const no_bg_image&, const no_bg_image&) = default;
};

using bg = std::variant<bg_image, no_bg_image>;

}  // namespace zelvar::prepack
