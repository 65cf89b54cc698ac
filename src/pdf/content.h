#pragma once
// The settings content-stream operators carry. Enumerations list the PDF
// default first. The stroke cap and join live with the geometry, which
// measures strokes with them.
#include <compare>
#include <cstdint>
#include <string>
#include <vector>

#include "geom/path.h"
#include "geom/real.h"
#include "pdf/pdf.h"

namespace zelvar::pdf::content {

enum class blend_mode : std::uint8_t { bm_normal, bm_multiply };
enum class precision : std::uint8_t { default_precision, higher_precision };
// Written as 0, 1, 2, 3 and 7.
enum class text_render_mode : std::uint8_t { fill, stroke, fill_and_stroke, invisible, clip };

// The operands of "d".
struct stroke_dash {
  std::vector<geom::real> array;
  pdf::number phase;
  friend bool operator==(const stroke_dash&, const stroke_dash&) = default;
  friend auto operator<=>(const stroke_dash&, const stroke_dash&) = default;
};

// The operands of "Tm".
struct tm {
  pdf::number a, b, c, d, e, f;
  friend bool operator==(const tm&, const tm&) = default;
  friend auto operator<=>(const tm&, const tm&) = default;
};

// The resource name of the soft mask made for a gradient's opacity.
struct soft_mask_for_gradient_pattern {
  std::string name;
  friend bool operator==(const soft_mask_for_gradient_pattern&, const soft_mask_for_gradient_pattern&) = default;
  friend auto operator<=>(const soft_mask_for_gradient_pattern&, const soft_mask_for_gradient_pattern&) = default;
};

}  // namespace zelvar::pdf::content
