#pragma once
// The geometry every annotation shares: the clockwise quarter turns of a
// page body, and a quadrilateral whose corners run counter-clockwise.
#include <array>
#include <compare>
#include <cstdint>

namespace zelvar::annot_common {

enum class annot_rotation : std::uint8_t { annot_rotate_0, annot_rotate_90_cw, annot_rotate_180, annot_rotate_270_cw };

// 0 to 3, the enumeration's own value.
inline int annot_rotation_quarter_turns(annot_rotation r) { return static_cast<int>(r); }

struct annot_point {
  double x = 0, y = 0;
  friend auto operator<=>(const annot_point&, const annot_point&) = default;
};
using annot_quad = std::array<annot_point, 4>;

}  // namespace zelvar::annot_common
