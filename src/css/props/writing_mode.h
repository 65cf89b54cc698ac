#pragma once
// The writing mode as text shows carry it: glyphs advance along the text
// matrix's x axis (horizontal) or its y axis (vertical).
#include <cstdint>

namespace zelvar::css::box {

enum class writing_mode : std::uint8_t { horizontal, vertical };

}  // namespace zelvar::css::box
