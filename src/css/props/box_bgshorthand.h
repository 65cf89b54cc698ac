#pragma once
// The background record a computed style keeps, and the "background"
// shorthand: layers separated by commas, each with its image, position and
// size, repeat, attachment and boxes in any order, and the colour in the
// last layer only. Components not written are implied.
#include <optional>
#include <vector>

#include "css/props/box_bgimages.h"

namespace zelvar::css::box {

// The computed background: every layer list, first layer first, and whether
// it is still the initial background (the used values of a box then take
// neither its colour nor its layers). Fields compare in this order.
struct background {
  box::background_attachment background_attachment;
  color::color background_color;
  box::background_image background_image;
  box::background_position background_position;
  box::background_repeat background_repeat;
  box::background_size background_size;
  box::background_origin background_origin;
  box::background_clip background_clip;
  bool used_background_is_initial = false;
  friend bool operator==(const background&, const background&) = default;
  friend auto operator<=>(const background&, const background&) = default;
};

struct spec_background {
  box::spec_background_attachment spec_background_attachment;
  color::spec_color spec_background_color;
  box::spec_background_image spec_background_image;
  box::spec_background_position spec_background_position;
  box::spec_background_repeat spec_background_repeat;
  box::spec_background_size spec_background_size;
  box::spec_background_origin spec_background_origin;
  box::spec_background_clip spec_background_clip;
  friend bool operator==(const spec_background&, const spec_background&) = default;
  friend auto operator<=>(const spec_background&, const spec_background&) = default;
};

// The same with each layer's components as written (or implied), for
// scripts.
struct spec_background_with_value {
  std::vector<with_value<background_attachment0>> value_spec_background_attachment;
  with_value<color::spec_color> value_spec_background_color;
  std::vector<with_value<spec_background_image0>> value_spec_background_image;
  std::vector<with_value<spec_background_position0>> value_spec_background_position;
  std::vector<with_value<background_repeat0>> value_spec_background_repeat;
  std::vector<with_value<spec_background_size0>> value_spec_background_size;
  std::vector<with_value<box_sizing>> value_spec_background_origin;
  std::vector<with_value<box_sizing>> value_spec_background_clip;
  friend bool operator==(const spec_background_with_value&, const spec_background_with_value&) = default;
  friend auto operator<=>(const spec_background_with_value&, const spec_background_with_value&) = default;
};

// One layer of the shorthand while it is read.
struct background0 {
  std::optional<with_value<color::spec_color>> bcolor0;
  std::optional<with_value<spec_background_image0>> url0;
  std::optional<with_value<background_repeat0>> repeat0;
  std::optional<with_value<spec_background_size0>> size0;
  std::optional<with_value<spec_background_position0>> position0;
  std::optional<with_value<background_attachment0>> attach0;
  std::optional<with_value<box_sizing>> origin0;
  std::optional<with_value<box_sizing>> clip0;
  friend bool operator==(const background0&, const background0&) = default;
  friend auto operator<=>(const background0&, const background0&) = default;
};

std::optional<spec_background_with_value> parse_background_parts(const value& v);
std::optional<spec_background> parse_background_shorthand(const value& v);

}  // namespace zelvar::css::box
