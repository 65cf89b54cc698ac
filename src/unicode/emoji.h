#pragma once
// Whether a code point shows as an emoji by default.
#include "unicode/codepoint.h"

namespace zelvar::unicode::emoji {

bool is_emoji_presentation(codepoint::unicode c);

}  // namespace zelvar::unicode::emoji
