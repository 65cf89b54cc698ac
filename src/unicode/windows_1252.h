#pragma once
// The Windows-1252 code page, which serves every single-byte encoding label
// (ISO 8859-1 and ASCII included, as browsers read them).
#include <optional>

#include "unicode/codepoint.h"

namespace zelvar::unicode::windows_1252 {

// 1-255 give a code point (the five undefined bytes their C1 control);
// 0 and anything above 255 give nothing.
std::optional<codepoint::unicode> byte_to_unicode(int byte);

}  // namespace zelvar::unicode::windows_1252
