#pragma once
// Placing a shaped run without paragraph layout, for SVG text and form
// controls: where each grapheme is drawn, relative to the run's start (x to
// the right, y downward, in points), and the run's total advance. Marks
// travel with their grapheme.
#include <utility>
#include <vector>

#include "fonts/grapheme.h"

namespace zelvar::glyph_run_metrics {

struct position {
  double x = 0, y = 0;
  friend bool operator==(const position&, const position&) = default;
};

// The spacing follows every grapheme but the last.
std::pair<std::vector<std::pair<::zelvar::fonts::grapheme, position>>, double> grapheme_positions(
    bool vertical, const std::vector<::zelvar::fonts::grapheme>& run, double size, double spacing);

}  // namespace zelvar::glyph_run_metrics
