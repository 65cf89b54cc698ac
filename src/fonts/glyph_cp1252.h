#pragma once
// Look-alike characters for characters no font of a request can show: the
// Windows-1252 meaning of the C1 controls a mislabelled text carries, plain
// forms of dashes, letter-like symbols and a few shapes. One step only:
// whether a substitute is substituted again is the caller's choice.
#include <optional>

#include "unicode/codepoint.h"

namespace zelvar::glyph_cp1252 {

std::optional<codepoint::unicode> substitute_char(codepoint::unicode c);

}  // namespace zelvar::glyph_cp1252
