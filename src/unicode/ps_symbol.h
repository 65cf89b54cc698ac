#pragma once
// The Symbol font encoding: 162 bytes have a code point, one to one in both
// directions; every other byte and code point has none.
#include <cstdint>
#include <optional>

#include "unicode/codepoint.h"

namespace zelvar::unicode::ps_symbol {

std::optional<codepoint::unicode> symbol_to_unicode(uint8_t byte);
std::optional<uint8_t> unicode_to_symbol(codepoint::unicode c);
bool has_symbol_code(codepoint::unicode c);

}  // namespace zelvar::unicode::ps_symbol
