#pragma once
// Pattern requests as the painting and pattern-writing tests make them: a
// two-stop gradient from opaque red to blue, named with every transform the
// identity.
#include <optional>
#include <string>
#include <utility>

#include "writepdf/pattern.h"

namespace zelvar::test {

inline writepdf::pattern::gradient::gradient_description gradient_of(
    writepdf::pattern::gradient::gradient_type type, double second_alpha = 1,
    writepdf::pattern::gradient::spread_method spread = writepdf::pattern::gradient::spread_method::spreadmethod_pad) {
  namespace cc = css::color::computed;
  return {type,
          {{0, css::color::color{cc::rgb{1, 0, 0}}, 1}, {1, css::color::color{cc::rgba{0, 0, 1, second_alpha}}, 1}},
          spread,
          matrix::identity()};
}

inline std::pair<std::string, std::optional<pdf::content::soft_mask_for_gradient_pattern>> name_gradient(
    const writepdf::pattern::gradient::gradient_description& g, writepdf::pattern::pattern_map& m) {
  return writepdf::pattern::get_gradient_pattern_id(
      g, writepdf::pattern::gradient::color_interpolation::normal_color_interpolation,
      color_conversion::color_conversion_bool::color_conversion_off, matrix::identity(), {matrix::identity()},
      matrix::identity(), m);
}

}  // namespace zelvar::test
