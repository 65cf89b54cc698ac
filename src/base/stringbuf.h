#pragma once
// A growable UTF-8 string builder owned by one user at a time (the URL
// parser and the CSS tokeniser build their texts in one). The storage always
// holds 8 bytes beyond the capacity, so a whole character fits whenever the
// length is below the capacity; growth doubles.
#include <compare>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "unicode/codepoint.h"

namespace zelvar::stringbuf {

class stringbuf {
 public:
  // Capacity 8 * max(size_hint, 4) - 24 bytes.
  explicit stringbuf(int64_t size_hint = 0);
  stringbuf(const stringbuf&) = delete;
  stringbuf& operator=(const stringbuf&) = delete;
  stringbuf(stringbuf&&) = default;
  stringbuf& operator=(stringbuf&&) = default;

  int64_t capacity() const { return capacity_; }
  int64_t length() const { return length_; }
  std::string_view view() const { return {storage_.get(), static_cast<size_t>(length_)}; }

  // Builders are the same only when they are one object.
  friend bool operator==(const stringbuf& a, const stringbuf& b) { return &a == &b; }
  friend std::strong_ordering operator<=>(const stringbuf& a, const stringbuf& b) {
    return std::compare_three_way()(&a, &b);
  }

 private:
  friend stringbuf& append_char(codepoint::unicode c, stringbuf& sb);
  friend std::string take_string(stringbuf& sb);
  friend void clear(stringbuf& sb);
  friend void to_lower_ascii(stringbuf& sb);
  friend uint8_t get_byte(const stringbuf& sb, int64_t index);

  void reserve_for_char();

  int64_t capacity_ = 0;
  int64_t length_ = 0;
  std::unique_ptr<char[]> storage_;
};

stringbuf new_stringbuf(int64_t size_hint);

// Appends the character's UTF-8 bytes: 0 as U+FFFD, nothing for a surrogate
// or a value above U+10FFFF. Returns the builder to go on with.
stringbuf& append_char(codepoint::unicode c, stringbuf& sb);
// Appends text from a byte index to its end: each well-formed sequence as
// its code point, every other byte as one U+FFFD.
stringbuf& append_utf8(std::string_view text, int64_t start, stringbuf& sb);
stringbuf& append_string(std::string_view text, stringbuf& sb);

// The content; the builder is left empty and keeps its storage.
std::string take_string(stringbuf& sb);
void clear(stringbuf& sb);
inline int64_t length(const stringbuf& sb) { return sb.length(); }
// The index must be below the length.
uint8_t get_byte(const stringbuf& sb, int64_t index);
// A to Z become a to z in place; every other byte stays.
void to_lower_ascii(stringbuf& sb);

template <class F, class T>
T foldl(F&& f, const stringbuf& sb, T acc) {
  for (char b : sb.view()) acc = f(std::move(acc), static_cast<uint8_t>(b));
  return acc;
}

// The bytes from first up to but not including end, which the caller keeps
// within the length.
template <class F, class T>
T foldl_range(F&& f, const stringbuf& sb, int64_t first, int64_t end, T acc) {
  for (int64_t i = first; i < end; ++i) acc = f(std::move(acc), get_byte(sb, i));
  return acc;
}

inline codepoint::unicode replacement_char() { return 0xFFFD; }

}  // namespace zelvar::stringbuf
