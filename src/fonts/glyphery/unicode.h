#pragma once
// Variation selectors and default emoji presentation, which decide the glyph
// a character maps to when no selector follows it.
#include <cstdint>
#include <optional>

namespace zelvar::glyphery::unicode {

enum class variation_selector : uint8_t { vs01 = 1, vs02 = 2, vs03 = 3, vs15 = 15, vs16 = 16 };

std::optional<variation_selector> variation_selector_of(char32_t c);
// Emoji_Presentation as the Unicode 13.0 emoji data give it.
bool emoji_presentation(char32_t c);

}  // namespace zelvar::glyphery::unicode
