#pragma once
// Value types and parsers of "box-shadow" and "text-shadow". A shadow is a
// run of two to four lengths with an optional colour and, for box shadows,
// an optional "inset", in any order; a list holds one shadow per comma,
// first shadow first.
#include <optional>
#include <vector>

#include "css/props/box_model.h"
#include "css/syntax/color.h"

namespace zelvar::css::box {

// One length of a specified shadow.
struct spec_shadow_length : one_of<spec_length, expr_alt<spec_shadow_length>, calc_alt> {
  using length = spec_length;
  using expr = expr_alt<spec_shadow_length>;
  using calc_expr = calc_alt;
  using one_of::one_of;
};

struct box_shadow0 {
  float_util::boxed_float box_shadow_horiz_offset, box_shadow_vert_offset, box_shadow_blur_radius,
      box_shadow_spread_dist;
  color::color box_shadow_color;
  bool box_shadow_inset = false;
  friend bool operator==(const box_shadow0&, const box_shadow0&) = default;
  friend auto operator<=>(const box_shadow0&, const box_shadow0&) = default;
};
// The empty list is no shadow.
using box_shadow = std::vector<box_shadow0>;

struct spec_box_shadow0 {
  spec_shadow_length spec_box_shadow_horiz_offset, spec_box_shadow_vert_offset, spec_box_shadow_blur_radius,
      spec_box_shadow_spread_dist;
  color::spec_color spec_box_shadow_color;
  bool spec_box_shadow_inset = false;
  friend bool operator==(const spec_box_shadow0&, const spec_box_shadow0&) = default;
  friend auto operator<=>(const spec_box_shadow0&, const spec_box_shadow0&) = default;
};
struct spec_box_shadow_list {
  std::vector<spec_box_shadow0> items;
  friend bool operator==(const spec_box_shadow_list&, const spec_box_shadow_list&) = default;
  friend auto operator<=>(const spec_box_shadow_list&, const spec_box_shadow_list&) = default;
};
struct spec_box_shadow : one_of<computed_alt<box_shadow>, spec_box_shadow_list> {
  using computed = computed_alt<box_shadow>;
  using box_shadows = spec_box_shadow_list;
  using one_of::one_of;
};

// Text shadows have no spread and no inset.
struct text_shadow0 {
  float_util::boxed_float text_shadow_horiz_offset, text_shadow_vert_offset, text_shadow_blur_radius;
  color::color text_shadow_color;
  friend bool operator==(const text_shadow0&, const text_shadow0&) = default;
  friend auto operator<=>(const text_shadow0&, const text_shadow0&) = default;
};
using text_shadow = std::vector<text_shadow0>;

struct spec_text_shadow0 {
  spec_shadow_length spec_text_shadow_horiz_offset, spec_text_shadow_vert_offset, spec_text_shadow_blur_radius;
  color::spec_color spec_text_shadow_color;
  friend bool operator==(const spec_text_shadow0&, const spec_text_shadow0&) = default;
  friend auto operator<=>(const spec_text_shadow0&, const spec_text_shadow0&) = default;
};
struct spec_text_shadow_list {
  std::vector<spec_text_shadow0> items;
  friend bool operator==(const spec_text_shadow_list&, const spec_text_shadow_list&) = default;
  friend auto operator<=>(const spec_text_shadow_list&, const spec_text_shadow_list&) = default;
};
struct spec_text_shadow : one_of<computed_alt<text_shadow>, spec_text_shadow_list> {
  using computed = computed_alt<text_shadow>;
  using text_shadows = spec_text_shadow_list;
  using one_of::one_of;
};

// What the reader of one shadow has seen so far.
struct shadow_parse_state {
  std::optional<std::vector<spec_shadow_length>> seen_lengths;
  std::optional<color::spec_color> seen_color;
  bool seen_inset = false;
  friend bool operator==(const shadow_parse_state&, const shadow_parse_state&) = default;
  friend auto operator<=>(const shadow_parse_state&, const shadow_parse_state&) = default;
};

// ---- Parsers ----

std::optional<spec_shadow_length> parse_shadow_length(const value& v);
// Reads the items of one shadow on from `state`; nothing when an item fits
// nothing or fills a component twice, or the lengths are not one run of two
// to four.
std::optional<shadow_parse_state> parse_shadow_items(const value_list& items, shadow_parse_state state);
std::optional<spec_box_shadow0> parse_box_shadow_item(const value_list& items);
std::optional<spec_text_shadow0> parse_text_shadow_item(const value_list& items);
std::optional<spec_box_shadow> parse_box_shadow(const value& v);
std::optional<spec_text_shadow> parse_text_shadow(const value& v);

}  // namespace zelvar::css::box
