#pragma once
// The page regions: the sixteen page-margin boxes, the page-float areas, the
// footnote and side-note areas and the overlay, in a fixed order.
#include <cstdint>

namespace zelvar::css::page {

enum class region : std::uint8_t {
  left_top,
  left_middle,
  left_bottom,
  right_top,
  right_middle,
  right_bottom,
  top_left_corner,
  top_left,
  top_center,
  top_right,
  top_right_corner,
  bottom_left_corner,
  bottom_left,
  bottom_center,
  bottom_right,
  bottom_right_corner,
  page_float_top,
  page_float_bottom,
  footnotes,
  leftnotes,
  rightnotes,
  zelvar_overlay,
};

}  // namespace zelvar::css::page
