#pragma once
// Zero-terminated byte strings addressed by byte (code unit), and text built
// from byte code units.
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "base/result.h"

namespace zelvar::byte_str {

using byte_str = std::string;

// The byte at the index; the index just past the end reads the terminator.
// A negative index or one further out is a broken invariant.
uint8_t unsafe_index_code_unit(std::string_view s, int64_t index);

// A text of those bytes; fails for a value of 0, below 0 or of 256 and more,
// since the text could not hold it.
result<byte_str> from_code_units(std::span<const int> units);

}  // namespace zelvar::byte_str
