#pragma once
// The filter values a drawing carries. They hold a matrix, so they sit with
// the drawing tree, below the filter and SVG code that computes filters; the
// SVG filter element is that code's object, seen here through two hooks:
// its region in user space and its order among elements.
#include <compare>
#include <memory>
#include <optional>
#include <variant>
#include <vector>

#include "css/props/filter_props.h"
#include "geom/matrix.h"

namespace zelvar::filter {

using geom::real;

struct coords_rect {
  real coords_minx, coords_miny, coords_w, coords_h;
  friend bool operator==(const coords_rect&, const coords_rect&) = default;
  friend auto operator<=>(const coords_rect&, const coords_rect&) = default;
};

// The viewport and the element's bounding box, for user-space and
// object-bounding-box units.
struct user_coords {
  coords_rect viewport, obb;
  friend bool operator==(const user_coords&, const user_coords&) = default;
  friend auto operator<=>(const user_coords&, const user_coords&) = default;
};

// Filtered content from a CSS box, or from SVG with its user-space matrix.
struct not_svg {
  friend bool operator==(const not_svg&, const not_svg&) = default;
  friend auto operator<=>(const not_svg&, const not_svg&) = default;
};
struct is_svg {
  matrix::matrix user_space;
  friend bool operator==(const is_svg&, const is_svg&) = default;
  friend auto operator<=>(const is_svg&, const is_svg&) = default;
};
using filter_params = std::variant<not_svg, is_svg>;

// Functions that move no pixel, applied to an image's own pixels.
struct direct_image_filter {
  std::vector<css::filter_props::filter_func> funcs;
  friend bool operator==(const direct_image_filter&, const direct_image_filter&) = default;
  friend auto operator<=>(const direct_image_filter&, const direct_image_filter&) = default;
};

namespace element {

// What the owner of an SVG filter element tells the drawing analyses.
class filter_element_hooks {
 public:
  virtual ~filter_element_hooks() = default;
  // The filter region (x, y, width, height) in the filter's user space.
  virtual coords_rect region_userspace(const user_coords& coords) const = 0;
  // The order of two elements; equal only for equal elements.
  virtual std::weak_ordering compare(const filter_element_hooks& other) const = 0;
};

struct filter_element {
  std::shared_ptr<const filter_element_hooks> hooks;
  friend bool operator==(const filter_element& a, const filter_element& b) { return (a <=> b) == 0; }
  friend std::weak_ordering operator<=>(const filter_element& a, const filter_element& b) {
    if (a.hooks == b.hooks) return std::weak_ordering::equivalent;
    if (!a.hooks || !b.hooks) return a.hooks ? std::weak_ordering::greater : std::weak_ordering::less;
    return a.hooks->compare(*b.hooks);
  }
};

}  // namespace element

// An SVG paint of the filter's element; the SVG code's object, by identity.
struct paint;
struct paint_ref {
  std::shared_ptr<const paint> p;
  friend bool operator==(const paint_ref& a, const paint_ref& b) { return a.p == b.p; }
  friend std::strong_ordering operator<=>(const paint_ref& a, const paint_ref& b) {
    return std::compare_three_way{}(a.p.get(), b.p.get());
  }
};

struct filter_funcs {
  std::vector<css::filter_props::filter_func> funcs;
  friend bool operator==(const filter_funcs&, const filter_funcs&) = default;
  friend auto operator<=>(const filter_funcs&, const filter_funcs&) = default;
};
struct filter_element_ref {
  filter::user_coords user_coords;
  element::filter_element element;
  std::optional<paint_ref> fill_paint, stroke_paint;
  friend bool operator==(const filter_element_ref&, const filter_element_ref&) = default;
  friend auto operator<=>(const filter_element_ref&, const filter_element_ref&) = default;
};
// A filter ready to be computed.
using resolved_filter = std::variant<filter_funcs, filter_element_ref>;

// From filter pixel space to user space: the SVG user-space matrix, or
// (72/dpi, 0, 0, -72/dpi, 0, 0) at the current CSS pixel resolution. Absent
// when that resolution is 0 or not finite: nothing can be computed then.
std::optional<matrix::matrix> default_pixel_matrix(const filter_params& params);

// The filter region in user space, from the element's owner.
coords_rect filter_region_userspace(const user_coords& coords, const element::filter_element& e);

}  // namespace zelvar::filter
