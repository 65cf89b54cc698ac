/*
 * Turns a UTF-8 word into one byte per letter and back, and carries positions between the two
 * forms. encode_word runs encode_pass twice, first to count and then to fill one block with
 * letters and a map, whose entries are source offset minus encoded position. encoded_index,
 * source_offset and the slice functions need the map made from the same word. Letters outside the
 * alphabet make encode_word return nothing, while broken preconditions elsewhere go to fail.
 */
#include "hyph/hyphsearch_encode.h"

#include <algorithm>

#include "base/require_sorted.h"
#include "hyph/upcase_latin1.h"

namespace zelvar::hyphsearch_encode {

namespace {

using require_sorted::fail;

// Separates a small letter from its capital, in ASCII and above it alike: U is 0x55 and u 0x75, Ü
// is 0xDC and ü 0xFC.
constexpr uint8_t case_bit = 0x20;

bool is_ascii_letter(uint8_t b) { return (b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z'); }
bool is_continuation(uint8_t b) { return b >= 0x80 && b <= 0xBF; }

// The capital a combining mark makes of a capital ASCII letter, 0 when the
// pair is not in the alphabet. The dot above leaves I as it is.
uint8_t fold_mark(char32_t mark, uint8_t capital) {
  auto pick = [capital](std::initializer_list<std::pair<char, uint8_t>> folds) -> uint8_t {
    for (auto [base, folded] : folds)
      if (capital == static_cast<uint8_t>(base)) return folded;
    return 0;
  };
  switch (mark) {
    case 0x300: return pick({{'A', 0xC0}, {'E', 0xC8}, {'I', 0xCC}, {'U', 0xD9}});
    case 0x301: return pick({{'A', 0xC1}, {'E', 0xC9}, {'I', 0xCD}, {'O', 0xD3}, {'U', 0xDA}});
    case 0x302: return pick({{'A', 0xC2}, {'E', 0xCA}, {'I', 0xCE}, {'O', 0xD4}, {'U', 0xDB}});
    case 0x303: return pick({{'A', 0xC3}, {'N', 0xD1}, {'O', 0xD5}});
    case 0x304: return pick({{'E', 0x8D}, {'I', 0x91}, {'O', 0x97}, {'U', 0x9C}});
    case 0x306: return pick({{'A', 0x8B}});
    case 0x307: return pick({{'I', 'I'}});
    case 0x308: return pick({{'A', 0xC4}, {'E', 0xCB}, {'I', 0xCF}, {'O', 0xD6}, {'U', 0xDC}});
    case 0x30A: return pick({{'A', 0xC5}});
    case 0x30C: return pick({{'C', 0x8C}, {'S', 0x9A}, {'Z', 0x9F}});
    case 0x326: return pick({{'S', 0x99}});
    case 0x327: return pick({{'C', 0xC7}});
    case 0x328: return pick({{'E', 0x8E}});
    default: return 0;
  }
}

// One pass of the encoder. Without `out` it only counts; with it, it writes
// the letters to out[0..] and the map to map[0..]. Returns the number of
// letters, or nothing when the word cannot be encoded.
std::optional<size_t> encode_pass(std::string_view w, uint8_t* out, uint8_t* map) {
  size_t n = 0;
  size_t i = 0;
  // Reads past the end give 0, which stops the loop like a NUL and fails the tests on second and
  // third bytes, so a cut-off sequence is rejected.
  auto byte_at = [&w](size_t k) -> uint8_t { return k < w.size() ? static_cast<uint8_t>(w[k]) : 0; };
  auto put = [&](uint8_t letter, size_t source) {
    if (out) {
      // Counts the source bytes so far that gave no letter of their own: in "äb" the b is letter 1
      // at byte 2, so its entry is 1. Entries never fall along the word, which encoded_index
      // relies on.
      map[n] = static_cast<uint8_t>(source - n);
      out[n] = letter;
    }
    ++n;
  };
  for (;;) {
    uint8_t b = byte_at(i);
    if (b == 0) break;
    if (is_ascii_letter(b)) {
      put(b, i);
      i += 1;
    } else if (b == 0xC2) {
      if (byte_at(i + 1) != 0xAD) return std::nullopt;
      i += 2;
    } else if (b == 0xC3) {
      uint8_t c = byte_at(i + 1);
      if (c < 0x84 || c > 0xBC) return std::nullopt;
      uint8_t latin1 = static_cast<uint8_t>(0xC0 + (c - 0x80));
      if (latin1 == upcase_latin1::sharp_s) {
        // Both letters map to the sharp s: the second one's offset then
        // lands on its second byte.
        if (out) {
          map[n] = static_cast<uint8_t>(i - n);
          out[n] = 's';
          map[n + 1] = static_cast<uint8_t>(i - n);
          out[n + 1] = 's';
        }
        n += 2;
      } else if (upcase_latin1::enc_to_upt(latin1)) {
        put(latin1, i);
      } else {
        return std::nullopt;
      }
      i += 2;
    } else if (b >= 0xC4 && b <= 0xCA) {
      uint8_t c = byte_at(i + 1);
      if (!is_continuation(c)) return std::nullopt;
      char32_t cp = (static_cast<char32_t>(b & 0x1F) << 6) | (c & 0x3F);
      if (cp == 0x130) put('I', i);
      else if (cp == 0x131) put('i', i);
      else if (auto e = upcase_latin1::upt_to_enc(cp)) put(*e, i);
      else return std::nullopt;
      i += 2;
    } else if (b == 0xCC) {
      // The mark must directly follow an ASCII letter. A second mark, or one after a dropped
      // character, finds a continuation byte here and the word is rejected.
      if (i == 0 || !is_ascii_letter(static_cast<uint8_t>(w[i - 1]))) return std::nullopt;
      uint8_t c = byte_at(i + 1);
      if (!is_continuation(c)) return std::nullopt;
      char32_t mark = 0x300 | (c & 0x3F);
      // The previous byte is an ASCII letter, so the previous encoded letter
      // is that letter.
      uint8_t previous = static_cast<uint8_t>(w[i - 1]);
      uint8_t folded = fold_mark(mark, previous & static_cast<uint8_t>(~case_bit));
      if (folded == 0) return std::nullopt;
      // Replaces the letter already written, so n stays. For u with 0x308, 0x75 is looked up as U,
      // gives 0xDC, and the case bit makes it 0xFC.
      if (out) out[n - 1] = static_cast<uint8_t>(folded | (previous & case_bit));
      i += 2;
    } else if (b == 0xE2) {
      uint8_t c = byte_at(i + 1), d = byte_at(i + 2);
      // Zero-width space, non-joiner and joiner (U+200B to U+200D) are dropped without a letter.
      if (c != 0x80 || d < 0x8B || d > 0x8D) return std::nullopt;
      i += 3;
    } else {
      return std::nullopt;
    }
  }
  // The extra entry gives the source offset of the word's end, so the position after the last
  // letter can be mapped too.
  if (out) map[n] = static_cast<uint8_t>(i - n);
  return n;
}

}  // namespace

std::optional<encoded_word> encode_word(std::string_view utf8) {
  auto count = encode_pass(utf8, nullptr, nullptr);
  if (!count) return std::nullopt;
  // The map's bytes can only carry 255 bytes of dropped material.
  size_t source_length = std::min(utf8.find('\0'), utf8.size());
  // The last entry is the largest, so this one test covers the whole map.
  if (source_length - *count > 255) return std::nullopt;
  size_t n = *count;
  // Holds n letters, a NUL and n + 1 map bytes: three letters take 8 bytes, with the map from byte
  // 4.
  std::string block(2 * n + 2, '\0');
  auto* base = reinterpret_cast<uint8_t*>(block.data());
  auto written = encode_pass(utf8, base, base + n + 1);
  if (!written || *written != n) fail("R3995");
  return encoded_word(std::move(block), n);
}

std::string hyphsearch_decode(std::string_view encoded, std::vector<uint8_t>* map, bool upper) {
  size_t high = 0;
  if (map) map->assign(encoded.size() + 1, 0);
  for (size_t i = 0; i < encoded.size(); ++i) {
    // Each byte from 0x80 up becomes two bytes of UTF-8, so i plus the number of such bytes before
    // it is its offset in the output. The count stops at 255, the most an entry holds.
    if (map) (*map)[i] = static_cast<uint8_t>(std::min<size_t>(high, 255));
    uint8_t b = static_cast<uint8_t>(encoded[i]);
    if (b == 0) fail("hyphsearch_decode: NUL in the encoded word");
    if (b >= 0x80) ++high;
  }
  if (map) (*map)[encoded.size()] = static_cast<uint8_t>(std::min<size_t>(high, 255));
  std::string out;
  out.reserve(encoded.size() + high);
  for (char ch : encoded) {
    uint8_t b = static_cast<uint8_t>(ch);
    // Clearing the case bit leaves the top bit alone, so the output length and the map made above
    // still hold.
    if (upper && b != upcase_latin1::turned_comma && is_letter(b)) b &= static_cast<uint8_t>(~case_bit);
    if (b < 0x80) {
      out.push_back(static_cast<char>(b));
      continue;
    }
    auto cp = upcase_latin1::enc_to_upt(b);
    if (!cp) fail("hyphsearch_decode: not a letter of the alphabet");
    out.push_back(static_cast<char>(0xC0 | (*cp >> 6)));
    out.push_back(static_cast<char>(0x80 | (*cp & 0x3F)));
  }
  return out;
}

std::string decode(std::string_view encoded) { return hyphsearch_decode(encoded, nullptr, false); }

decoded_upper decode_upper(std::string_view encoded) {
  decoded_upper d;
  d.text = hyphsearch_decode(encoded, &d.map, true);
  return d;
}

std::string hyphsearch_decode_slice(std::string_view encoded, long start, long end) {
  if (!(0 <= start)) fail("0 <= StartIx");
  if (!(start <= end)) fail("StartIx <= EndIx");
  // Both bounds count encoded letters, not UTF-8 bytes; the tests above rule out a negative end
  // before this cast.
  if (static_cast<size_t>(end) > encoded.size()) fail("hyphsearch_decode_slice: end past the word");
  return decode(encoded.substr(static_cast<size_t>(start), static_cast<size_t>(end - start)));
}

bool is_letter(uint8_t b) { return is_ascii_letter(b) || (b >= 0x80 && upcase_latin1::enc_to_upt(b)); }

bool is_lower_letter(uint8_t b) {
  if (b >= 'a' && b <= 'z') return true;
  return b >= 0x80 && (b & case_bit) && upcase_latin1::enc_to_upt(b);
}

bool all_letters(std::string_view encoded) {
  return std::all_of(encoded.begin(), encoded.end(), [](char c) { return is_letter(static_cast<uint8_t>(c)); });
}

bool all_lower(std::string_view encoded) {
  return std::all_of(encoded.begin(), encoded.end(),
                     [](char c) { return is_lower_letter(static_cast<uint8_t>(c)); });
}

void check_letters(std::string_view code, std::string_view encoded) {
  if (!all_letters(encoded)) fail(code);
}

void check_lower_letters(std::string_view code, std::string_view encoded) {
  if (!all_lower(encoded)) fail(code);
}

namespace {
// The turned comma has no case, so it does not end a run of leading capitals.
bool is_small(uint8_t b) { return (b & case_bit) && b != upcase_latin1::turned_comma; }
}  // namespace

// Counts the capitals in front and lowers the whole word. ABc gives 2, and a word without small
// letters gives its length. Capitals after the first small letter are lowered but not counted: AbC
// gives abc and 1. A word in which camel_humps finds a position is refused.
lowered lower_and_count(std::string_view encoded) {
  check_letters("R2559", encoded);
  if (!camel_humps(encoded).empty()) fail("R2833");
  lowered r{std::string(encoded), encoded.size()};
  for (size_t i = 0; i < encoded.size(); ++i) {
    if (is_small(static_cast<uint8_t>(encoded[i]))) {
      r.capitals = i;
      break;
    }
  }
  for (char& c : r.word)
    if (static_cast<uint8_t>(c) != upcase_latin1::turned_comma) c = static_cast<char>(c | case_bit);
  check_lower_letters("E8383", r.word);
  return r;
}

// Returns the positions of capitals that follow at least two small letters. AbcDef gives 3;
// McDonald gives none, since a single small letter only reaches lower1.
std::vector<size_t> camel_humps(std::string_view encoded) {
  std::vector<size_t> humps;
  case_state state = case_state::upper;
  for (size_t p = 0; p < encoded.size(); ++p) {
    uint8_t b = static_cast<uint8_t>(encoded[p]);
    if (state == case_state::upper) {
      if (is_small(b)) state = b == 's' ? case_state::s1 : case_state::lower1;
    } else if (b & case_bit) {
      // A double s straight after a capital counts as one small letter, because a sharp s is
      // encoded that way: STRAßE, held as STRAssE, has no hump.
      state = (b == 's' && state == case_state::s1) ? case_state::lower1 : case_state::lower2;
    } else {
      if (state == case_state::lower2) humps.push_back(p);
      state = case_state::upper;
    }
  }
  return humps;
}

// Finds the position whose source offset is the one given. i + map[i] rises strictly, so each
// probe narrows the range, and guess affects only the speed. An offset inside a letter, such as
// the second byte of ä, ends in R2933.
size_t encoded_index(std::span<const uint8_t> map, long lo, long hi, long offset, long guess) {
  long last = static_cast<long>(map.size()) - 1;
  lo = std::max(lo, 0L);
  hi = std::min(hi, last);
  while (lo <= hi) {
    long i = std::clamp(guess, lo, hi);
    long s = i + map[static_cast<size_t>(i)];
    if (s == offset) return static_cast<size_t>(i);
    if (s < offset) lo = i + 1;
    else hi = i - 1;
    // Hits the target if as many bytes were dropped there as here. With map 0, 1, 1, offset 2 and
    // guess 0, the probes are 0, 2 and 1.
    guess = offset - map[static_cast<size_t>(i)];
  }
  fail("R2933");
}

size_t source_offset(std::span<const uint8_t> map, size_t position) {
  if (position >= map.size()) fail("source_offset: position past the word");
  return position + map[position];
}

namespace {
// Map entries point at the first byte of a letter, except for the second s of a sharp s, so
// finding this byte identifies that s. At the word's end the offset may equal the size, hence the
// bound.
bool inside_sharp_s(std::string_view utf8, size_t offset) {
  return offset < utf8.size() && static_cast<uint8_t>(utf8[offset]) == upcase_latin1::sharp_s_second_byte;
}
}  // namespace

// A position between the two s of a sharp s moves back to its first byte here, and past it in
// source_end. In "aß" position 2 maps to byte 2, giving start 1 and end 3.
size_t source_start(std::span<const uint8_t> map, std::string_view utf8, size_t position) {
  size_t o = source_offset(map, position);
  return inside_sharp_s(utf8, o) ? o - 1 : o;
}

size_t source_end(std::span<const uint8_t> map, std::string_view utf8, size_t position) {
  size_t o = source_offset(map, position);
  return inside_sharp_s(utf8, o) ? o + 1 : o;
}

std::vector<char32_t> prepend_slice_code_points(std::string_view encoded, std::span<const uint8_t> map,
                                                std::string_view utf8, long last, long start,
                                                std::vector<char32_t> tail) {
  std::vector<char32_t> reversed;
  for (long p = last; p >= start;) {
    uint8_t b = static_cast<uint8_t>(encoded[static_cast<size_t>(p)]);
    // One sharp s comes out only when both its letters lie in the slice; if start or last cuts it
    // apart, the half inside gives a plain s.
    if (b == 's' && p > start && inside_sharp_s(utf8, source_offset(map, static_cast<size_t>(p)))) {
      reversed.push_back(0xDF);
      p -= 2;
      continue;
    }
    if (b < 0x80) {
      reversed.push_back(b);
    } else {
      auto cp = upcase_latin1::enc_to_upt(b);
      if (!cp) fail("R8930");
      reversed.push_back(*cp);
    }
    --p;
  }
  std::vector<char32_t> out(reversed.rbegin(), reversed.rend());
  out.insert(out.end(), tail.begin(), tail.end());
  return out;
}

std::vector<char32_t> slice_code_points(std::string_view encoded, std::span<const uint8_t> map,
                                        std::string_view utf8, size_t start, size_t end) {
  check_letters("R1437", encoded);
  if (start > end || end > encoded.size()) fail("slice_code_points: slice outside the word");
  // The callee's last is inclusive, so an empty slice passes last below start and its loop does
  // not run.
  return prepend_slice_code_points(encoded, map, utf8, static_cast<long>(end) - 1, static_cast<long>(start), {});
}

}  // namespace zelvar::hyphsearch_encode
