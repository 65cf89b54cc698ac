#pragma once
// OpenType tags on the formatter's side: four characters in an unsigned
// 32-bit value, the first in the high byte, so tags order as their bytes
// do; shorter tags are padded with spaces. One named constant per tag the
// front end uses: scripts in lower case (lao is "lao "), language systems in
// capitals (ENG is "ENG "), DFLT, and the table tags post, name and CFF.
#include <cstdint>
#include <string_view>

#include "fonts/glyphery/tag.h"

namespace zelvar::shaping::tags {

using tag = uint32_t;
using glyphery::tag::make;

#include "fonts/shaping/tag_constants.inc"

// Up to four printable ASCII characters padded with spaces; 0 otherwise.
tag tag_from_string(std::u32string_view s);

}  // namespace zelvar::shaping::tags
