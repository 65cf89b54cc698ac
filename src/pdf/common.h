#pragma once
// Small values shared by the PDF writers: rectangles, quadrilaterals, the
// choice between an integer and a real for a coordinate, and PDF dates.
#include <array>
#include <compare>

#include "base/isodate.h"
#include "pdf/object.h"

namespace zelvar::pdf::common {

struct rect {
  number left, bottom, right, top;
  friend bool operator==(const rect&, const rect&) = default;
  friend std::partial_ordering operator<=>(const rect&, const rect&) = default;
};

struct quad_point {
  double x = 0, y = 0;
  friend auto operator<=>(const quad_point&, const quad_point&) = default;
};
using quad = std::array<quad_point, 4>;

// 72.0 becomes the integer 72; 72.5 and NaN stay reals.
number number_from_float(double x);
rect make_rect(double left, double bottom, double right, double top);
object rect_object(const rect& r);
array rect_elements(const rect& r);
// x1 y1 ... x4 y4 in the quad's own order.
array quad_elements(const quad& q);
// "D:YYYYMMDD", then HHMMSS and the zone ("Z" or +HH'MM) when present.
object pdf_date(const isodate::date& d);

}  // namespace zelvar::pdf::common
