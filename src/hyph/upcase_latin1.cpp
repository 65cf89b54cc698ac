#include "hyph/upcase_latin1.h"

#include <array>

namespace zelvar::upcase_latin1 {

namespace {

// Byte -> code point, 0 for bytes that are no high letter.
constexpr std::array<char32_t, 256> make_table() {
  std::array<char32_t, 256> t{};
  // Capitals of Latin Extended-A and B; each small letter is the next code
  // point at the byte with bit 0x20 set.
  constexpr std::pair<uint8_t, char32_t> extended[] = {
      {0x8B, 0x102}, {0x8C, 0x10C}, {0x8D, 0x112}, {0x8E, 0x118}, {0x91, 0x12A}, {0x95, 0x141},
      {0x97, 0x14C}, {0x98, 0x152}, {0x99, 0x218}, {0x9A, 0x160}, {0x9C, 0x16A}, {0x9F, 0x17D}};
  for (auto [b, c] : extended) {
    t[b] = c;
    t[b | 0x20] = c + 1;
  }
  t[turned_comma] = 0x2BB;
  // Latin-1 letters stand for themselves; Ð Ò × Ý Þ ß and their small
  // partners (and ÷ ÿ) are left out.
  for (unsigned b = 0xC0; b <= 0xFC; ++b) {
    unsigned capital = b & ~0x20u;
    bool left_out = capital == 0xD0 || capital == 0xD2 || capital == 0xD7 || capital >= 0xDD;
    if (!left_out) t[b] = b;
  }
  return t;
}

constexpr std::array<char32_t, 256> enc2upt = make_table();

}  // namespace

std::optional<char32_t> enc_to_upt(uint8_t b) {
  if (enc2upt[b] == 0) return std::nullopt;
  return enc2upt[b];
}

std::optional<uint8_t> upt_to_enc(char32_t c) {
  if (c < 0x80 || c > 0x2BB) return std::nullopt;
  if (c < 0x100) {
    if (enc2upt[c] == c) return static_cast<uint8_t>(c);
    return std::nullopt;
  }
  for (unsigned b = 0x80; b < 0xC0; ++b)
    if (enc2upt[b] == c) return static_cast<uint8_t>(b);
  return std::nullopt;
}

}  // namespace zelvar::upcase_latin1
