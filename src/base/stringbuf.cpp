/*
 * Builds UTF-8 text in one growing byte array. The append functions all go through append_char,
 * which makes room first and then encodes, so ill-formed input never reaches the storage as it
 * stands. Emptying a builder only resets its length, and its storage serves the next text.
 */
#include "base/stringbuf.h"

#include <algorithm>
#include <cstring>

#include "base/abort.h"
#include "base/utf8.h"

namespace zelvar::stringbuf {

namespace {
// Room past the capacity for one whole character and then some.
constexpr int64_t spare = 8;
// Size hints beyond this are clamped: a builder never holds more than a
// byte string can.
constexpr int64_t largest_hint = int64_t{1} << 28;
}  // namespace

stringbuf::stringbuf(int64_t size_hint) {
  // A hint of 0 counts as 4 and gives capacity 8, with 16 bytes allocated.
  capacity_ = 8 * std::clamp<int64_t>(size_hint, 4, largest_hint) - 24;
  storage_ = std::make_unique<char[]>(static_cast<size_t>(capacity_ + spare));
}

stringbuf new_stringbuf(int64_t size_hint) { return stringbuf(size_hint); }

void stringbuf::reserve_for_char() {
  // The length may pass the capacity: at capacity 8 and length 7, a four-byte character ends at
  // 11, within the 16 bytes allocated. The next append then grows to 16 / 16 * 16 + 24 = 40.
  if (length_ < capacity_) return;
  int64_t grown = (2 * capacity_) / 16 * 16 + 24;
  auto fresh = std::make_unique<char[]>(static_cast<size_t>(grown + spare));
  std::memcpy(fresh.get(), storage_.get(), static_cast<size_t>(length_));
  storage_ = std::move(fresh);
  capacity_ = grown;
}

stringbuf& append_char(codepoint::unicode c, stringbuf& sb) {
  if (codepoint::is_surrogate(c) || c > 0x10FFFF) return sb;
  if (c == 0) c = utf8::replacement_character;
  sb.reserve_for_char();
  std::string encoded;
  utf8::append_encoded(encoded, c);
  std::memcpy(sb.storage_.get() + sb.length_, encoded.data(), encoded.size());
  sb.length_ += static_cast<int64_t>(encoded.size());
  return sb;
}

stringbuf& append_utf8(std::string_view text, int64_t start, stringbuf& sb) {
  size_t i = start < 0 ? 0 : static_cast<size_t>(start);
  while (i < text.size()) {
    auto d = utf8::decode_one(text.substr(i));
    if (d) {
      append_char(d->c, sb);
      i += d->length;
    } else {
      append_char(utf8::replacement_character, sb);
      // Steps one byte only, so a well-formed sequence right after a bad byte is still decoded.
      ++i;
    }
  }
  return sb;
}

stringbuf& append_string(std::string_view text, stringbuf& sb) { return append_utf8(text, 0, sb); }

std::string take_string(stringbuf& sb) {
  std::string out(sb.view());
  sb.length_ = 0;
  return out;
}

void clear(stringbuf& sb) { sb.length_ = 0; }

uint8_t get_byte(const stringbuf& sb, int64_t index) {
  if (index < 0 || index >= sb.length_) abort::abort("stringbuf.get_byte: index out of bounds");
  return static_cast<uint8_t>(sb.storage_[static_cast<size_t>(index)]);
}

void to_lower_ascii(stringbuf& sb) {
  for (int64_t i = 0; i < sb.length_; ++i) {
    char& b = sb.storage_[static_cast<size_t>(i)];
    // Bytes of multi-byte characters lie outside A to Z, so their sequences stay intact.
    if (b >= 'A' && b <= 'Z') b = static_cast<char>(b - 'A' + 'a');
  }
}

}  // namespace zelvar::stringbuf
