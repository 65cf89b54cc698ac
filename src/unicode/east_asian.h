#pragma once
// East Asian character tests: which characters are ideographs, kana or
// Hangul syllables, and which stay upright in vertical writing.
#include "unicode/codepoint.h"

namespace zelvar::unicode::east_asian {

bool is_cjk(codepoint::unicode c);
// Set upright in vertical text (the font then uses a vertical advance);
// brackets and wave dashes turn with the line.
bool is_vertical_upright(codepoint::unicode c);

}  // namespace zelvar::unicode::east_asian
