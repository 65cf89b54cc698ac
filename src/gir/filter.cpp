/*
 * Gives a filter its pixel-to-user matrix, and its region by asking the element's hooks.
 */
#include "gir/filter.h"

#include <cmath>

#include "base/abort.h"
#include "css/syntax/units.h"

namespace zelvar::filter {

std::optional<matrix::matrix> default_pixel_matrix(const filter_params& params) {
  if (const auto* svg = std::get_if<is_svg>(&params)) return svg->user_space;
  const double dpi = css::units::get_px_resolution();
  // A NaN fails here too, as does a dpi so small that 72 / dpi overflows.
  if (!(dpi != 0 && std::isfinite(72 / dpi))) return std::nullopt;
  // At 96 dpi one pixel spans 0.75 units, and y flips.
  return matrix::matrix{72 / dpi, 0, 0, -72 / dpi, 0, 0};
}

coords_rect filter_region_userspace(const user_coords& coords, const element::filter_element& e) {
  if (!e.hooks) abort::abort("filter_region_userspace: filter element without owner");
  return e.hooks->region_userspace(coords);
}

}  // namespace zelvar::filter
