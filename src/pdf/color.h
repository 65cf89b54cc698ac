#pragma once
// PDF colours and colour spaces as values. Equality is structural: a gray
// level given as the integer 0 and one given as the float 0.0 are different
// colours (the integer one orders first), and floats compare by value.
#include <compare>
#include <string>
#include <variant>

#include "base/color_name.h"
#include "pdf/object.h"

namespace zelvar::pdf::color {

struct rgb {
  double r = 0, g = 0, b = 0;
  friend auto operator<=>(const rgb&, const rgb&) = default;
};
struct cmyk {
  double c = 0, m = 0, y = 0, k = 0;
  friend auto operator<=>(const cmyk&, const cmyk&) = default;
};
struct gray {
  number level;
  friend bool operator==(const gray&, const gray&) = default;
  friend std::partial_ordering operator<=>(const gray&, const gray&) = default;
};
// A pattern resource by its name.
struct pattern {
  std::string name;
  friend auto operator<=>(const pattern&, const pattern&) = default;
};
struct separation {
  color_name::color_name name;
  double tint = 1;
  friend auto operator<=>(const separation&, const separation&) = default;
};

struct components_rgb {
  double r = 0, g = 0, b = 0;
  friend auto operator<=>(const components_rgb&, const components_rgb&) = default;
};
struct components_cmyk {
  double c = 0, m = 0, y = 0, k = 0;
  friend auto operator<=>(const components_cmyk&, const components_cmyk&) = default;
};
struct components_gray {
  double level = 0;
  friend auto operator<=>(const components_gray&, const components_gray&) = default;
};
using color_components = std::variant<components_rgb, components_cmyk, components_gray>;

// Components already converted into the output colour space ("CS1").
struct converted_color {
  color_components components;
  friend auto operator<=>(const converted_color&, const converted_color&) = default;
};

using color = std::variant<rgb, cmyk, gray, pattern, separation, converted_color>;

struct device_rgb {
  friend auto operator<=>(const device_rgb&, const device_rgb&) = default;
};
struct device_cmyk {
  friend auto operator<=>(const device_cmyk&, const device_cmyk&) = default;
};
struct device_gray {
  friend auto operator<=>(const device_gray&, const device_gray&) = default;
};
struct pattern_space {
  friend auto operator<=>(const pattern_space&, const pattern_space&) = default;
};
// A colour-space array written elsewhere.
struct separation_or_device_n {
  ref space;
  friend auto operator<=>(const separation_or_device_n&, const separation_or_device_n&) = default;
};
// An ICC profile stream.
struct icc_based {
  ref profile;
  friend auto operator<=>(const icc_based&, const icc_based&) = default;
};
using colorspace = std::variant<device_rgb, device_cmyk, device_gray, pattern_space, separation_or_device_n, icc_based>;

inline const color black = gray{number::of_int(0)};
inline const color black_cmyk = cmyk{0, 0, 0, 1};
inline const color black_rgb = rgb{0, 0, 0};
inline constexpr const char* converted_colorspace_name = "CS1";

// The value that names the space in a dictionary or array.
object colorspace_object(const colorspace& cs);

}  // namespace zelvar::pdf::color
