/*
 * Lays five parallel upright paths, centred on the rule and without corner arcs, and has
 * paint_side draw the band between them.
 */
#include "paint/column_rule.h"

#include "paint/border.h"

namespace zelvar::writepdf::column_rule {

gir::graphics_object paint_column_rule(metadata::color_options opts, gir::conversion conv,
                                       css::box::line_style style, double f, const css::color::color& color,
                                       matrix::point top, double L) {
  // The negated test stops a NaN width too.
  if (!(f > 0)) return gir::empty();
  const double x = top.x, y = top.y;
  auto vertical = [&](double at) { return border::border_path{std::nullopt, {at, y - L}, {at, y}, std::nullopt}; };
  // For f = 3 the paths lie at x - 1.5, x - 0.5, x, x + 0.5 and x + 1.5.
  return border::paint_side(opts, conv, border::which_border::left_border, {x, y - L}, {x, y}, color, f, style,
                            vertical(x - f / 2), vertical(x - f / 2 + f / 3), vertical(x), vertical(x + f / 2 - f / 3),
                            vertical(x + f / 2));
}

}  // namespace zelvar::writepdf::column_rule
