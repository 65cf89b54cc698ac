/*
 * Holds plain value types for filter functions whose arguments are already reduced to numbers,
 * gathered in the variant filter_func, and a second variant for the resolution. Nothing here
 * parses or checks a range, so a range holds only as far as the code that fills a struct keeps it.
 * Structs compare member by member; the variants compare the index of the alternative first, so
 * the order in which alternatives are listed is also their sort order.
 */
#pragma once
// The values of the filter properties: CSS filter functions (lengths in CSS
// pixels, angles in degrees) and the resolution a filter is computed at.
#include <compare>
#include <variant>

#include "css/syntax/color.h"
#include "geom/real.h"

namespace zelvar::css::filter_props {

using geom::real;

struct blur {
  real radius;
  friend bool operator==(const blur&, const blur&) = default;
  friend auto operator<=>(const blur&, const blur&) = default;
};
struct brightness {
  real amount;
  friend bool operator==(const brightness&, const brightness&) = default;
  friend auto operator<=>(const brightness&, const brightness&) = default;
};
struct contrast {
  real amount;
  friend bool operator==(const contrast&, const contrast&) = default;
  friend auto operator<=>(const contrast&, const contrast&) = default;
};
// Fields compare in the order declared. Since layers stands last and has a default, an aggregate
// initialiser may leave it out and gets false.
struct drop_shadow {
  real dx, dy, blur_radius;
  css::color::color color;
  bool layers = false;
  friend bool operator==(const drop_shadow&, const drop_shadow&) = default;
  friend auto operator<=>(const drop_shadow&, const drop_shadow&) = default;
};
struct grayscale {
  real amount;
  friend bool operator==(const grayscale&, const grayscale&) = default;
  friend auto operator<=>(const grayscale&, const grayscale&) = default;
};
// Degrees here, while the specified angle in filter_values.h is kept in radians, so the number
// cannot be copied across unchanged: 180 here is about 3.14159 there.
struct hue_rotate {
  real angle;
  friend bool operator==(const hue_rotate&, const hue_rotate&) = default;
  friend auto operator<=>(const hue_rotate&, const hue_rotate&) = default;
};
struct invert {
  real amount;
  friend bool operator==(const invert&, const invert&) = default;
  friend auto operator<=>(const invert&, const invert&) = default;
};
struct opacity {
  real amount;
  friend bool operator==(const opacity&, const opacity&) = default;
  friend auto operator<=>(const opacity&, const opacity&) = default;
};
struct sepia {
  real amount;
  friend bool operator==(const sepia&, const sepia&) = default;
  friend auto operator<=>(const sepia&, const sepia&) = default;
};
struct saturate {
  real amount;
  friend bool operator==(const saturate&, const saturate&) = default;
  friend auto operator<=>(const saturate&, const saturate&) = default;
};
using filter_func = std::variant<blur, brightness, contrast, drop_shadow, grayscale, hue_rotate, invert,
                                 opacity, sepia, saturate>;

// Has no fields, so two of them are always equal.
struct resolution_auto {
  friend bool operator==(const resolution_auto&, const resolution_auto&) = default;
  friend auto operator<=>(const resolution_auto&, const resolution_auto&) = default;
};
// parse_filter_resolution gives only values above zero; the struct itself accepts any number.
struct resolution_dpi {
  real dpi;
  friend bool operator==(const resolution_dpi&, const resolution_dpi&) = default;
  friend auto operator<=>(const resolution_dpi&, const resolution_dpi&) = default;
};
using zelvar_filter_resolution = std::variant<resolution_auto, resolution_dpi>;

}  // namespace zelvar::css::filter_props
