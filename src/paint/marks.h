#pragma once
// Printer marks outside a page's trim box: crop marks at the corners and
// cross (registration) marks at the middle of each side, black in
// DeviceGray, each kind one stroked path with its own colour and width.
// Pure functions.
#include "css/props/page.h"
#include "gir/gir.h"

namespace zelvar::writepdf::marks {

struct offsets {
  double top = 0, right = 0, bottom = 0, left = 0;
};
struct trim_box {
  double top = 0, bottom = 0, left = 0, right = 0;
};

gir::graphics_object crop_marks(const offsets& o, const trim_box& t, gir::conversion conv, double length,
                                double width);
gir::graphics_object cross_marks(const offsets& o, const trim_box& t, gir::conversion conv, double length,
                                 double width);
// Crop marks, cross marks, both (crop first) or nothing.
gir::graphics_object page_marks(css::page::marks kind, const offsets& o, const trim_box& t, gir::conversion conv,
                                double length, double width);

}  // namespace zelvar::writepdf::marks
