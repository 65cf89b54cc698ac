/*
 * Rewrites an Indic run in a fixed sequence of passes, each feeding the next: dotted circles go
 * in, two-part vowel signs are taken apart, marks are sorted, and the Kannada and Bengali steps
 * work on the sorted text. The first three passes go by code point alone, so the script tag
 * matters only at the end. The caller's string is read in the first pass and replaced in the last
 * statement.
 */
#include "fonts/shaping/indic_preprocess.h"

#include "fonts/shaping/char_class.h"

namespace zelvar::glyphery::indic {

namespace {

bool in(char32_t c, std::initializer_list<char32_t> set) {
  for (char32_t s : set)
    if (c == s) return true;
  return false;
}
bool between(char32_t c, char32_t a, char32_t b) { return c >= a && c <= b; }

// Vowel signs a reader never writes after the independent vowel: the pair
// is shown apart, with a dotted circle carrying the sign.
bool forbidden(char32_t a, char32_t b) {
  // The key is the first character, so one that has no case here lets any second character follow
  // it.
  switch (a) {
    case 0x0905:
      return in(b, {0x093A, 0x093B, 0x093E, 0x0945, 0x0946, 0x0949, 0x094A, 0x094B, 0x094C, 0x094F, 0x0956,
                    0x0957});
    case 0x0906: return b == 0x093A || between(b, 0x0945, 0x0948);
    case 0x0909: return b == 0x0941;
    case 0x090F: return between(b, 0x0945, 0x0947);
    case 0x0985: return b == 0x09BE;
    case 0x098B: return b == 0x09C3;
    case 0x098C: return b == 0x09E2;
    case 0x0A05: return in(b, {0x0A3E, 0x0A48, 0x0A4C});
    case 0x0A72: return in(b, {0x0A3F, 0x0A40, 0x0A47});
    case 0x0A73: return in(b, {0x0A41, 0x0A42, 0x0A4B});
    case 0x0A85: return in(b, {0x0ABE, 0x0AC5, 0x0AC7, 0x0AC8, 0x0AC9, 0x0ACB, 0x0ACC});
    case 0x0AC5: return b == 0x0ABE;
    case 0x0B05: return b == 0x0B3E;
    case 0x0B0F: case 0x0B13: return b == 0x0B57;
    case 0x0C12: return b == 0x0C4C || b == 0x0C55;
    case 0x0C3F: case 0x0C46: case 0x0C4A: return b == 0x0C55;
    case 0x0C89: case 0x0C8B: return b == 0x0CBE;
    case 0x0C92: return b == 0x0CCC;
    case 0x0D07: case 0x0D09: return b == 0x0D57;
    case 0x0D0E: return b == 0x0D46;
    case 0x0D12: return b == 0x0D3E || b == 0x0D57;
    case 0x0D85: return between(b, 0x0DCF, 0x0DD1);
    case 0x0D8B: case 0x0D8F: case 0x0D94: return b == 0x0DDF;
    case 0x0D8D: return b == 0x0DD8;
    case 0x0D91: return in(b, {0x0DCA, 0x0DD9, 0x0DDA, 0x0DDC, 0x0DDD});
    default: return false;
  }
}

// The parts of a two-part vowel sign, or an empty view.
std::u32string_view parts(char32_t c) {
  switch (c) {
    case 0x09CB: return U"\u09C7\u09BE";
    case 0x09CC: return U"\u09C7\u09D7";
    case 0x0B48: return U"\u0B47\u0B56";
    case 0x0B4B: return U"\u0B47\u0B3E";
    case 0x0B4C: return U"\u0B47\u0B57";
    case 0x0BCA: return U"\u0BC6\u0BBE";
    case 0x0BCB: return U"\u0BC7\u0BBE";
    case 0x0BCC: return U"\u0BC6\u0BD7";
    case 0x0C48: return U"\u0C46\u0C56";
    case 0x0CC0: return U"\u0CBF\u0CD5";
    case 0x0CC7: return U"\u0CC6\u0CD5";
    case 0x0CC8: return U"\u0CC6\u0CD6";
    case 0x0CCA: return U"\u0CC6\u0CC2";
    case 0x0CCB: return U"\u0CC6\u0CC2\u0CD5";
    case 0x0D4A: return U"\u0D46\u0D3E";
    case 0x0D4B: return U"\u0D47\u0D3E";
    case 0x0D4C: return U"\u0D46\u0D57";
    case 0x0DDA: return U"\u0DD9\u0DCA";
    case 0x0DDC: return U"\u0DD9\u0DCF";
    case 0x0DDD: return U"\u0DD9\u0DCF\u0DCA";
    case 0x0DDE: return U"\u0DD9\u0DDF";
    default: return {};
  }
}

}  // namespace

void preprocess_indic(std::u32string& cps, tag::tag script) {
  std::u32string out;
  // The first pass adds at most one character for every two read, so this room holds its whole
  // result without growing again.
  out.reserve(cps.size() + cps.size() / 2 + 4);
  for (size_t i = 0; i < cps.size(); ++i) {
    char32_t c = cps[i];
    // Both characters are consumed here, so the sign is not tested again as the start of a pair:
    // 0905 093E gives 0905 25CC 093E.
    if (i + 1 < cps.size() && forbidden(c, cps[i + 1])) {
      out.push_back(c);
      out.push_back(0x25CC);
      out.push_back(cps[i + 1]);
      ++i;
      continue;
    }
    // The letter 0907 after 0930 094D also gets a circle, placed before the letter: 0930 094D 0907
    // gives 0930 094D 25CC 0907. The test on i keeps the two look-backs inside the string.
    if (c == 0x0907 && i >= 2 && cps[i - 2] == 0x0930 && cps[i - 1] == 0x094D) out.push_back(0x25CC);
    out.push_back(c);
  }
  std::u32string split;
  split.reserve(out.size() + 8);
  for (char32_t c : out) {
    auto p = parts(c);
    if (p.empty()) split.push_back(c);
    else split.append(p);
  }
  // Sorting has to follow the split, because the new parts are marks too and take their places in
  // the order.
  char_class::sort_mark_runs(split);
  // Only the first three characters are looked at: 0CB0 0CCD 200D at the start becomes 0CB0 200D
  // 0CCD, and the same three further on stay as they are.
  if (script == tag::make("knda") && split.size() >= 3 && split[0] == 0x0CB0 && split[1] == 0x0CCD &&
      split[2] == 0x200D)
    std::swap(split[1], split[2]);
  if (script == tag::make("beng")) {
    std::u32string merged;
    merged.reserve(split.size());
    for (size_t i = 0; i < split.size(); ++i) {
      // The pair 09AF 09BC becomes the single 09DF. Running after the sort, this sees the two side
      // by side as the sort left them.
      if (split[i] == 0x09AF && i + 1 < split.size() && split[i + 1] == 0x09BC) {
        merged.push_back(0x09DF);
        ++i;
      } else {
        merged.push_back(split[i]);
      }
    }
    split = std::move(merged);
  }
  cps = std::move(split);
}

}  // namespace zelvar::glyphery::indic
