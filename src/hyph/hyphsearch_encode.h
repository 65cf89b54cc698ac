#pragma once
// Words in the dictionary search's 8-bit alphabet (see upcase_latin1.h) and
// the way back to the UTF-8 word they came from.
//
// An encoded word holds only letters; its positions 0 .. length are the gaps
// before, between and after them. Its offset map has length + 1 byte entries:
// entry i is the UTF-8 byte offset of the character that produced letter i,
// minus i (the last entry: UTF-8 length minus length). Entries never decrease.
// A sharp s becomes "ss" with two equal entries, so the position between
// those two letters falls on the sharp s's second byte and is no character
// start. Combining accents after an ASCII letter fold into the precomposed
// letter; soft hyphens and zero-width spaces and joiners are dropped. A word
// holding anything else cannot be encoded and goes to the patterns alone.
//
// Everything here is pure and may run on any thread. Broken preconditions
// raise program errors with short codes.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace zelvar::hyphsearch_encode {

// The encoded letters, a NUL, then the offset map, in one block.
class encoded_word {
 public:
  encoded_word(std::string block, size_t length) : block_(std::move(block)), length_(length) {}
  std::string_view word() const { return {block_.data(), length_}; }
  std::span<const uint8_t> map() const {
    return {reinterpret_cast<const uint8_t*>(block_.data()) + length_ + 1, length_ + 1};
  }
  size_t length() const { return length_; }

 private:
  std::string block_;
  size_t length_;
};

// The UTF-8 word (a NUL byte ends it) in the search alphabet, or nothing when
// it holds a character outside it or more than 255 bytes of dropped material.
std::optional<encoded_word> encode_word(std::string_view utf8);

// The letters as UTF-8; with `upper` every letter but 0xB4 as its capital.
// With `map` given, entry i is filled with the number of high letters among
// the first i, so decoded letter i starts at byte i + entry i.
std::string hyphsearch_decode(std::string_view encoded, std::vector<uint8_t>* map, bool upper);
std::string decode(std::string_view encoded);
struct decoded_upper {
  std::string text;
  std::vector<uint8_t> map;
};
decoded_upper decode_upper(std::string_view encoded);
// Letters start .. end-1.
std::string hyphsearch_decode_slice(std::string_view encoded, long start, long end);

bool is_letter(uint8_t b);
bool is_lower_letter(uint8_t b);
bool all_letters(std::string_view encoded);
bool all_lower(std::string_view encoded);
void check_letters(std::string_view code, std::string_view encoded);
void check_lower_letters(std::string_view code, std::string_view encoded);

// The lower-case copy of a word without humps, and the number of capitals
// before its first small letter.
struct lowered {
  std::string word;
  size_t capitals;
};
lowered lower_and_count(std::string_view encoded);

enum class case_state : uint8_t { upper = 0, s1 = 1, lower1 = 2, lower2 = 3 };
// The positions where a capital follows at least two small letters.
std::vector<size_t> camel_humps(std::string_view encoded);

// The position in lo .. hi whose letter starts at the byte offset.
size_t encoded_index(std::span<const uint8_t> map, long lo, long hi, long offset, long guess);
size_t source_offset(std::span<const uint8_t> map, size_t position);
// The offset moved to the start (or past the end) of a sharp s when the
// position falls inside one.
size_t source_start(std::span<const uint8_t> map, std::string_view utf8, size_t position);
size_t source_end(std::span<const uint8_t> map, std::string_view utf8, size_t position);

// The code points of letters start .. end-1, a sharp s given back as U+00DF.
std::vector<char32_t> slice_code_points(std::string_view encoded, std::span<const uint8_t> map,
                                        std::string_view utf8, size_t start, size_t end);
std::vector<char32_t> prepend_slice_code_points(std::string_view encoded, std::span<const uint8_t> map,
                                                std::string_view utf8, long last, long start,
                                                std::vector<char32_t> tail);

}  // namespace zelvar::hyphsearch_encode
