#pragma once
// Used values that line layout reads. Only the paragraph indent is here so
// far: the rest of a box's used values (margins, borders, paddings, sizes)
// comes with block layout.
#include <compare>

#include "geom/real.h"

namespace zelvar::used_style {

enum class indent_type { indent, hanging };

// A paragraph's text indent: on its first line (indent) or on every line
// but the first (hanging), amount in points.
struct used_indent {
  used_style::indent_type indent_type = used_style::indent_type::indent;
  geom::real indent_amount = 0;
  friend bool operator==(const used_indent&, const used_indent&) = default;
  friend auto operator<=>(const used_indent&, const used_indent&) = default;
};

enum class start_or_end { start, end };

}  // namespace zelvar::used_style
