/*
 * Converts single characters between two-byte Big5 codes and Unicode over one generated table
 * indexed by pointer, a number made from the lead and trail byte. Decoding runs the code's two
 * bytes through a small state machine; encoding looks the character up in a reverse map built from
 * the same table on first use and kept for later calls.
 */
#include "fonts/glyphery/big5.h"

#include <unordered_map>
#include <vector>

#include "fonts/glyphery/generated_tables.h"

namespace zelvar::glyphery::big5 {

namespace {
// One step of the WHATWG Big5 decoder over a complete input; false on error.
bool decode(const uint8_t* in, size_t n, std::vector<char32_t>& out) {
  uint8_t lead = 0;
  for (size_t i = 0; i < n; ++i) {
    uint8_t b = in[i];
    if (lead != 0) {
      uint8_t l = lead;
      lead = 0;
      // Trail bytes come in two blocks that this offset joins: 0x7E gives 62 and 0xA1 gives 63.
      // Bytes 0xA4 0x40 make pointer 35 * 157 + 0 = 5495.
      int offset = b < 0x7F ? 0x40 : 0x62;
      if ((b >= 0x40 && b <= 0x7E) || (b >= 0xA1 && b <= 0xFE)) {
        size_t pointer = static_cast<size_t>(l - 0x81) * 157 + (b - offset);
        // These pointers stand for a letter plus a combining mark, which one table entry cannot
        // hold.
        switch (pointer) {
          case 1133: out.push_back(0x00CA); out.push_back(0x0304); continue;
          case 1135: out.push_back(0x00CA); out.push_back(0x030C); continue;
          case 1164: out.push_back(0x00EA); out.push_back(0x0304); continue;
          case 1166: out.push_back(0x00EA); out.push_back(0x030C); continue;
          default: break;
        }
        if (pointer < 19782 && generated::big5_index[pointer] != 0) {
          out.push_back(generated::big5_index[pointer]);
          continue;
        }
      }
      return false;
    }
    if (b < 0x80) {
      out.push_back(b);
    } else if (b >= 0x81 && b <= 0xFE) {
      lead = b;
    } else {
      return false;
    }
  }
  // A lead byte still waiting for its trail is an error. Codes 0x80 to 0xFF therefore give none:
  // their high byte decodes as character 0, but the low byte is a lone lead or invalid.
  return lead == 0;
}
}  // namespace

std::optional<char32_t> big5_to_unicode(uint16_t code) {
  if (code < 0x80) return code;
  uint8_t bytes[2] = {static_cast<uint8_t>(code >> 8), static_cast<uint8_t>(code & 0xFF)};
  std::vector<char32_t> out;
  if (!decode(bytes, 2, out) || out.empty()) return std::nullopt;
  return out.front();
}

std::optional<uint16_t> unicode_to_big5(char32_t c) {
  if (c < 0x80) return static_cast<uint16_t>(c);
  // The encoder's index leaves out the pointers below (0xA1 - 0x81) * 157,
  // and takes the last pointer for six characters, the first for the rest.
  static const std::unordered_map<char32_t, uint16_t> reverse = [] {
    std::unordered_map<char32_t, uint16_t> m;
    constexpr size_t first = (0xA1 - 0x81) * 157;
    for (size_t pointer = first; pointer < 19782; ++pointer) {
      char32_t u = generated::big5_index[pointer];
      if (u == 0) continue;
      bool last = u == 0x2550 || u == 0x255E || u == 0x2561 || u == 0x256A || u == 0x5341 || u == 0x5345;
      if (m.count(u) && !last) continue;
      size_t trail = pointer % 157;
      // Undoes the decoder's arithmetic: pointer 5495 is row 35, trail 0, hence 0xA440.
      m[u] = static_cast<uint16_t>((pointer / 157 + 0x81) << 8 | (trail + (trail < 0x3F ? 0x40 : 0x62)));
    }
    return m;
  }();
  auto it = reverse.find(c);
  if (it == reverse.end()) return std::nullopt;
  return it->second;
}

}  // namespace zelvar::glyphery::big5
