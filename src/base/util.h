#pragma once
// Point and size records of layout and drawing.
#include <compare>

namespace zelvar::util {

struct pos {
  double x = 0;
  double y = 0;
};

struct size {
  double w = 0;
  double h = 0;
};

// A pair of doubles.
struct ud {
  double first = 0;
  double second = 0;
};

// By the first field, then the second; a pair of floats that is neither less
// nor greater (with a NaN) ties and moves on to the next field.
std::weak_ordering compare_pos(const pos& a, const pos& b);
std::weak_ordering compare_size(const size& a, const size& b);
std::weak_ordering compare_ud(const ud& a, const ud& b);

// Both coordinates equal in the order of float_util::compare (-0 equals 0, a
// NaN equals a NaN).
bool pos_equal(const pos& a, const pos& b);
bool size_equal(const size& a, const size& b);

inline bool operator==(const pos& a, const pos& b) { return pos_equal(a, b); }
inline std::weak_ordering operator<=>(const pos& a, const pos& b) { return compare_pos(a, b); }
inline bool operator==(const size& a, const size& b) { return size_equal(a, b); }
inline std::weak_ordering operator<=>(const size& a, const size& b) { return compare_size(a, b); }
inline bool operator==(const ud& a, const ud& b) { return compare_ud(a, b) == 0; }
inline std::weak_ordering operator<=>(const ud& a, const ud& b) { return compare_ud(a, b); }

}  // namespace zelvar::util
