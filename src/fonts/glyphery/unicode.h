#pragma once
// Variation selectors and default emoji presentation, which decide the glyph
// a character maps to when no selector follows it.
#include <cstdint>
#include <optional>

#include "unicode/codepoint.h"

namespace zelvar::glyphery::unicode {

using codepoint::variation_selector;

// VS1 to VS3, VS15 and VS16; none for every other code point (never
// variation_selector::none).
std::optional<variation_selector> variation_selector_of(char32_t c);
// Emoji_Presentation as the Unicode 13.0 emoji data give it.
bool emoji_presentation(char32_t c);

}  // namespace zelvar::glyphery::unicode
