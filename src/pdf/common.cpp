#include "pdf/common.h"

#include <cstdio>
#include <cstdlib>

namespace zelvar::pdf::common {

number number_from_float(double x) { return pdf::number_from_float(x); }

rect make_rect(double left, double bottom, double right, double top) {
  return {number_from_float(left), number_from_float(bottom), number_from_float(right), number_from_float(top)};
}

array rect_elements(const rect& r) { return {r.left, r.bottom, r.right, r.top}; }

object rect_object(const rect& r) { return rect_elements(r); }

array quad_elements(const quad& q) {
  array a;
  for (const quad_point& p : q) {
    a.push_back(number_from_float(p.x));
    a.push_back(number_from_float(p.y));
  }
  return a;
}

namespace {
std::string padded(int v, int width) {
  char tmp[32];
  std::snprintf(tmp, sizeof tmp, "%0*d", width, v);
  return tmp;
}
}  // namespace

object pdf_date(const isodate::date& d) {
  std::string s = "D:" + padded(d.year, 4) + padded(d.month, 2) + padded(d.day, 2);
  if (d.time) {
    const isodate::time& t = *d.time;
    s += padded(t.hour, 2) + padded(t.min, 2) + padded(t.sec, 2);
    if (t.timezone) {
      if (std::holds_alternative<isodate::utc>(*t.timezone)) {
        s += "Z";
      } else {
        const auto& z = std::get<isodate::timezone_offset>(*t.timezone);
        const int minutes = std::abs(z.offset_minutes);
        s += z.offset_minutes < 0 ? '-' : '+';
        s += padded(minutes / 60, 2) + "'" + padded(minutes % 60, 2);
      }
    }
  }
  return ascii_string{s};
}

}  // namespace zelvar::pdf::common
