#include "pdf/common.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace zelvar::pdf::common {

number number_from_float(double x) { return pdf::number_from_float(x); }

rect make_rect(double left, double bottom, double right, double top) {
  return {number_from_float(left), number_from_float(bottom), number_from_float(right), number_from_float(top)};
}

// Both lists are made in place in room reserved once: every link's
// annotation has a rectangle, and a list of four written out first was
// copied into the array element by element.
array rect_elements(const rect& r) {
  array a;
  a.reserve(4);
  for (const number& n : {r.left, r.bottom, r.right, r.top}) a.emplace_back(n);
  return a;
}

object rect_object(const rect& r) { return rect_elements(r); }

array quad_elements(const quad& q) {
  array a;
  a.reserve(2 * q.size());
  for (const quad_point& p : q) {
    a.push_back(number_from_float(p.x));
    a.push_back(number_from_float(p.y));
  }
  return a;
}

namespace {
// A PDF date has exactly four year digits and two for every other field; a
// value outside the field's range (a year past 9999 from a far-off clock, a
// negative one) is held to the nearest it can write instead of making a
// malformed date that readers reject whole.
std::string padded(int v, int width, int lo, int hi) {
  v = std::clamp(v, lo, hi);
  char tmp[32];
  std::snprintf(tmp, sizeof tmp, "%0*d", width, v);
  return tmp;
}
}  // namespace

object pdf_date(const isodate::date& d) {
  std::string s = "D:" + padded(d.year, 4, 0, 9999) + padded(d.month, 2, 1, 12) + padded(d.day, 2, 1, 31);
  if (d.time) {
    const isodate::time& t = *d.time;
    s += padded(t.hour, 2, 0, 23) + padded(t.min, 2, 0, 59) + padded(t.sec, 2, 0, 59);
    if (t.timezone) {
      if (std::holds_alternative<isodate::utc>(*t.timezone)) {
        s += "Z";
      } else {
        const auto& z = std::get<isodate::timezone_offset>(*t.timezone);
        const int minutes = std::min(std::abs(std::max(z.offset_minutes, -24 * 60 + 1)), 24 * 60 - 1);
        s += z.offset_minutes < 0 ? '-' : '+';
        s += padded(minutes / 60, 2, 0, 23) + "'" + padded(minutes % 60, 2, 0, 59);
      }
    }
  }
  return ascii_string{s};
}

}  // namespace zelvar::pdf::common
