#pragma once
// Value types and parsers of background images: "none", url(), attr() and
// the linear and radial gradients with their directions, shapes, sizes,
// centres and colour stops. The computed forms hold points and percentages;
// the specified forms keep what needs the element (relative lengths,
// calc(), attr()).
#include <cstdint>
#include <optional>
#include <utility>
#include <variant>
#include <vector>

#include "css/props/box_backgrounds.h"
#include "css/syntax/color.h"
#include "resource/locator.h"

namespace zelvar::css::box {

// ---- Directions, shapes and sizes ----

using gradient_degrees = float_alt<struct gradient_degrees_tag>;
using gradient_to_top = keyword_alt<struct gradient_to_top_tag>;
using gradient_to_right = keyword_alt<struct gradient_to_right_tag>;
using gradient_to_bottom = keyword_alt<struct gradient_to_bottom_tag>;
using gradient_to_left = keyword_alt<struct gradient_to_left_tag>;
using gradient_to_top_left = keyword_alt<struct gradient_to_top_left_tag>;
using gradient_to_top_right = keyword_alt<struct gradient_to_top_right_tag>;
using gradient_to_bottom_left = keyword_alt<struct gradient_to_bottom_left_tag>;
using gradient_to_bottom_right = keyword_alt<struct gradient_to_bottom_right_tag>;
using gradient_angle =
    std::variant<gradient_degrees, gradient_to_top, gradient_to_right, gradient_to_bottom, gradient_to_left,
                 gradient_to_top_left, gradient_to_top_right, gradient_to_bottom_left, gradient_to_bottom_right>;
struct spec_gradient_angle : one_of<computed_alt<gradient_angle>, calc_alt> {
  using computed = computed_alt<gradient_angle>;
  using calc_expr = calc_alt;
  using one_of::one_of;
};

enum class gradient_shape : std::uint8_t { circle, ellipse };
static_assert(fits_in_bits(gradient_shape::ellipse, 1));

using gradient_closest_side = keyword_alt<struct gradient_closest_side_tag>;
using gradient_farthest_side = keyword_alt<struct gradient_farthest_side_tag>;
using gradient_closest_corner = keyword_alt<struct gradient_closest_corner_tag>;
using gradient_farthest_corner = keyword_alt<struct gradient_farthest_corner_tag>;
// Horizontal and vertical radius.
template <class L>
struct gradient_two {
  L horizontal, vertical;
  friend bool operator==(const gradient_two&, const gradient_two&) = default;
  friend auto operator<=>(const gradient_two&, const gradient_two&) = default;
};
template <class L>
struct gradient_one {
  L radius;
  friend bool operator==(const gradient_one&, const gradient_one&) = default;
  friend auto operator<=>(const gradient_one&, const gradient_one&) = default;
};
template <class L>
using gradient_size_of = std::variant<gradient_closest_side, gradient_farthest_side, gradient_closest_corner,
                                      gradient_farthest_corner, gradient_two<L>, gradient_one<L>>;
using gradient_size = gradient_size_of<bg_length>;
using spec_gradient_size = gradient_size_of<spec_bg_length>;

// ---- Gradients ----

template <class A>
struct gradient_linear {
  A angle;
  friend bool operator==(const gradient_linear&, const gradient_linear&) = default;
  friend auto operator<=>(const gradient_linear&, const gradient_linear&) = default;
};
// The shape, the size and the centre (after "at").
template <class S, class P>
struct gradient_radial {
  gradient_shape shape = gradient_shape::ellipse;
  S size;
  P position;
  friend bool operator==(const gradient_radial&, const gradient_radial&) = default;
  friend auto operator<=>(const gradient_radial&, const gradient_radial&) = default;
};
using css_gradient_type = std::variant<gradient_linear<gradient_angle>, gradient_radial<gradient_size, background_position0>>;
using spec_css_gradient_type =
    std::variant<gradient_linear<spec_gradient_angle>, gradient_radial<spec_gradient_size, spec_background_position0>>;

// A stop's position (none when omitted, which orders first), then its colour.
template <class L, class C>
struct color_stop_of {
  std::optional<L> position;
  C color;
  friend bool operator==(const color_stop_of&, const color_stop_of&) = default;
  friend auto operator<=>(const color_stop_of&, const color_stop_of&) = default;
};
using color_stop = color_stop_of<bg_length, color::color>;
using color_stops = std::vector<color_stop>;
using spec_color_stop = color_stop_of<spec_bg_length, color::spec_color>;
using spec_color_stops = std::vector<spec_color_stop>;

template <class T, class Stop>
struct gradient_of {
  T type;
  std::vector<Stop> stops;
  bool repeating = false;
  friend bool operator==(const gradient_of&, const gradient_of&) = default;
  friend auto operator<=>(const gradient_of&, const gradient_of&) = default;
};

// ---- Image layers ----

struct image_url {
  resource::locator::locator url;
  friend bool operator==(const image_url&, const image_url&) = default;
  friend auto operator<=>(const image_url&, const image_url&) = default;
};
using image_none = keyword_alt<struct image_none_tag>;
// Every url image orders before every gradient, and none last.
using background_image0 = std::variant<image_url, gradient_of<css_gradient_type, color_stop>, image_none>;
using background_image = std::vector<background_image0>;

struct spec_background_image0 : one_of<computed_alt<background_image0>, gradient_of<spec_css_gradient_type, spec_color_stop>,
                                       expr_alt<spec_background_image0>> {
  using computed = computed_alt<background_image0>;
  using gradient = gradient_of<spec_css_gradient_type, spec_color_stop>;
  using expr = expr_alt<spec_background_image0>;
  using one_of::one_of;
};
using spec_background_image = std::vector<spec_background_image0>;

// ---- Parsers ----

std::optional<spec_background_image0> parse_bg_image_item(const value& v);
// One colour stop per argument; fewer than two stops is no gradient.
std::optional<spec_color_stops> parse_color_stops(const value_list& args);
// A radial size read from items[start...]: the size and how many items it
// used.
std::optional<std::pair<spec_gradient_size, std::size_t>> parse_gradient_size(const value_list& items,
                                                                               std::size_t start);
std::optional<spec_background_image> parse_background_image(const value& v);

}  // namespace zelvar::css::box
