#pragma once
// The geometry of multi-column content: equal columns cut from an area, the
// rules in the middle of the gaps, and the limits a balancing retry moves
// through. Balancing shortens the columns step by step while the content
// still fits. The steps are at least half a point, and the loop that packs
// the attempts is to stop after max_balance_retries per fragment, so that a
// tiny line height cannot make the retries run into the hundreds of
// thousands, nor nested columns multiply them past reason.
#include <cstdint>
#include <optional>
#include <vector>

#include "css/props/box.h"
#include "pack/paginator/pack.h"

namespace zelvar::pack::columns {

struct columns_info {
  double column_width = 0;
  double gap_width = 0;
  std::int64_t column_total = 1;
  friend bool operator==(const columns_info&, const columns_info&) = default;
  friend auto operator<=>(const columns_info&, const columns_info&) = default;
};

inline constexpr int max_balance_retries = 100;

// n columns (0 counts as 1) of equal width with gaps g across the width.
columns_info make_columns_info(double width, std::int64_t count, double gap);

// The column areas, each spanning the area's height, the first at the left
// edge for ltr and at the right edge for rtl.
std::vector<areas::area> column_areas(css::box::direction direction, const columns_info& info,
                                      const areas::area& a);

// The horizontal middle of the gap after column k (1 to n - 1).
double rule_x(const columns_info& info, double left, std::int64_t k);

// The height a balancing retry advances by at least: the line height, or
// half a point for a smaller one.
double retry_unit(double line_height);

// The next limit after an attempt whose columns end at b2, from the limit y
// of that attempt, under the container top; none when no shorter attempt
// could fit a line.
std::optional<double> next_retry_limit(double top, double unit, double y, double b2);

}  // namespace zelvar::pack::columns
