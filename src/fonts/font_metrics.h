#pragma once
// A face's vertical metrics, underline and bounding box at a font size, in
// points. Line boxes, SVG text and decorations compare whole records, so
// equality is field by field (a NaN field makes records unequal) and the
// order compares fields in declaration order, unordered pairs passing on.
#include <compare>

namespace zelvar::font_metrics {

struct font_metrics_scaled {
  float up = 0;    // ascent above the baseline
  float down = 0;  // descent below it, positive
  float gap = 0;
  float underline_thick = 0;
  float underline_pos = 0;  // negative below the baseline
  friend bool operator==(const font_metrics_scaled&, const font_metrics_scaled&) = default;
  friend std::weak_ordering operator<=>(const font_metrics_scaled& a, const font_metrics_scaled& b);
};

struct font_bbox_scaled {
  float x_min = 0, y_min = 0, x_max = 0, y_max = 0;
  friend bool operator==(const font_bbox_scaled&, const font_bbox_scaled&) = default;
  friend std::weak_ordering operator<=>(const font_bbox_scaled& a, const font_bbox_scaled& b);
};

inline font_metrics_scaled metrics(float up, float down, float gap, float underline_thick, float underline_pos) {
  return {up, down, gap, underline_thick, underline_pos};
}

}  // namespace zelvar::font_metrics
