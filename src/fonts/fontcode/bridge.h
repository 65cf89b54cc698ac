#pragma once
// What holds for every entry of the font bridge: a broken contract (a code
// point that is not a Unicode scalar value, a selector kind outside the six,
// an index past a list) throws abort::program_error with the bridge's text,
// so the job fails and other jobs go on; expected failures are results.
// Bridge objects are RAII values owned by their caller; what crosses into
// the rest of the program (font files, subsets, names) is copied once into
// bytes::bytes or std::string, so nothing outside points into a bridge object.
// The bridge keeps no global state and takes no lock: one object is used by
// one thread at a time.
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "base/bytes.h"
#include "fonts/glyphery/read.h"
#include "fonts/glyphery/write.h"

namespace zelvar::fontcode {

// Throws abort::program_error with the text.
[[noreturn]] void contract_failure(std::string_view text);

// A Unicode scalar value: at most U+10FFFF and no surrogate.
inline bool is_scalar_value(uint32_t c) { return c <= 0x10FFFF && (c < 0xD800 || c > 0xDFFF); }
// The contract of every entry that takes a code point: "invalid code point".
void require_scalar_value(uint32_t c);
// Lone surrogates and values past U+10FFFF become U+FFFD, so only scalar
// values reach the bridge from text.
inline char32_t scalar_or_replacement(uint32_t c) { return is_scalar_value(c) ? c : U'\uFFFD'; }

// The bytes up to the first NUL among them, as an owned text.
std::string copy_c_string(std::span<const uint8_t> bytes);
// An owned copy of bridge bytes for the rest of the program.
bytes::bytes collector_bytes(std::span<const uint8_t> data);

// The texts of the error families the bridge reports.
std::string_view read_error_text(glyphery::binary::read_error e);
std::string_view write_error_text(glyphery::binary::write_error e);
std::string_view read_write_error_text(const glyphery::binary::read_write_error& e);

}  // namespace zelvar::fontcode
