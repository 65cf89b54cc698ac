#pragma once
// Grapheme classes and the boundary rule between two adjacent code points:
// after a control there is always a boundary (CR LF included); before an
// extending mark never; a run of regional indicators stays together.
#include <cstdint>

#include "unicode/codepoint.h"

namespace zelvar::grapheme_boundary {

enum class grapheme_class : uint8_t { control_cr_lf = 0, extend_spacingmark = 1, regional_indicator = 2, other = 3 };

grapheme_class char_grapheme_class(codepoint::unicode c);
bool is_boundary(grapheme_class earlier, grapheme_class later);

}  // namespace zelvar::grapheme_boundary
