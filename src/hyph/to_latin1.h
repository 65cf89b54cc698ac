#pragma once
// Words for spell dictionaries kept in ISO 8859-1: a UTF-8 word in Latin-1
// bytes, with the common combining accents after an ASCII letter folded into
// the precomposed letter and soft hyphens and zero-width characters dropped.
// Anything Latin-1 cannot hold fails, and so does a result of 128 characters
// or more. Each call builds its own result, so any thread may call.
#include <string>
#include <string_view>

namespace zelvar::to_latin1 {

inline constexpr size_t max_latin1_chars = 127;

// The Latin-1 bytes, or the empty string when the word cannot be converted.
std::string to_latin1(std::string_view utf8);

}  // namespace zelvar::to_latin1
