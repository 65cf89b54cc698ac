#include "pack/furniture/aside_notes.h"

#include <variant>

#include "css/style/style.h"

namespace zelvar::pack::aside_notes {

int auto_vertical_margins(const css::style::style& s) {
  const auto is_auto = [](const css::box::margin& m) { return std::holds_alternative<css::box::margin_auto>(m) ? 1 : 0; };
  return is_auto(s.margin_top) + is_auto(s.margin_bottom);
}

float_offsets auto_margin_share(double available, const stuff_heights& h) {
  const int n = h.top_auto_margins + h.bottom_auto_margins;
  const double free = available - h.tops - h.bottoms - h.footnote_area;
  const double share = n >= 1 ? free / n : 0;
  return {share, h.tops + h.top_auto_margins * share, h.bottoms + h.bottom_auto_margins * share};
}

double footnote_separator_left(double area_left, double area_width, double length, css::box::direction direction) {
  return direction == css::box::direction::rtl ? area_left + area_width - length : area_left;
}

}  // namespace zelvar::pack::aside_notes
