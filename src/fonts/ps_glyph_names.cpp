/*
 * Converts between characters, MacRoman codes and PostScript glyph names, with nullopt for
 * whatever has no counterpart. Characters go through the glyphery MacRoman functions, with 0..126
 * and code 127 settled here. Names come from one table indexed by code - 0x20, and the lookup by
 * name is built from that same table, so the two directions cannot disagree.
 */
#include "fonts/ps_glyph_names.h"

#include <string_view>
#include <unordered_map>

#include "fonts/glyphery/macroman.h"

namespace zelvar::unicode::ps_glyph_names {

namespace {

// Names of 0x20..0xFF; empty where a code has no name.
constexpr std::string_view names[224] = {
    "space", "exclam", "quotedbl", "numbersign", "dollar", "percent", "ampersand", "quotesingle",
    "parenleft", "parenright", "asterisk", "plus", "comma", "hyphen", "period", "slash", "zero",
    "one", "two", "three", "four", "five", "six", "seven", "eight", "nine", "colon", "semicolon",
    "less", "equal", "greater", "question", "at", "A", "B", "C", "D", "E", "F", "G", "H", "I",
    "J", "K", "L", "M", "N", "O", "P", "Q", "R", "S", "T", "U", "V", "W", "X", "Y", "Z",
    "bracketleft", "backslash", "bracketright", "asciicircum", "underscore", "grave", "a", "b",
    "c", "d", "e", "f", "g", "h", "i", "j", "k", "l", "m", "n", "o", "p", "q", "r", "s", "t", "u",
    "v", "w", "x", "y", "z", "braceleft", "bar", "braceright", "asciitilde", "",
    // 0x80
    "Adieresis", "Aring", "Ccedilla", "Eacute", "Ntilde", "Odieresis", "Udieresis", "aacute",
    "agrave", "acircumflex", "adieresis", "atilde", "aring", "ccedilla", "eacute", "egrave",
    // 0x90
    "ecircumflex", "edieresis", "iacute", "igrave", "icircumflex", "idieresis", "ntilde", "oacute",
    "ograve", "ocircumflex", "odieresis", "otilde", "uacute", "ugrave", "ucircumflex", "udieresis",
    // 0xA0
    "dagger", "degree", "cent", "sterling", "section", "bullet", "paragraph", "germandbls",
    "registered", "copyright", "trademark", "acute", "dieresis", "", "AE", "Oslash",
    // 0xB0
    "", "plusminus", "", "", "yen", "mu", "", "", "", "", "", "ordfeminine", "ordmasculine", "",
    "ae", "oslash",
    // 0xC0
    "questiondown", "exclamdown", "logicalnot", "", "florin", "", "", "guillemotleft",
    "guillemotright", "ellipsis", "", "Agrave", "Atilde", "Otilde", "OE", "oe",
    // 0xD0
    "endash", "emdash", "quotedblleft", "quotedblright", "quoteleft", "quoteright", "divide", "",
    "ydieresis", "Ydieresis", "fraction", "currency", "guilsinglleft", "guilsinglright", "fi", "fl",
    // 0xE0
    "daggerdbl", "periodcentered", "quotesinglbase", "quotedblbase", "perthousand", "Acircumflex",
    "Ecircumflex", "Aacute", "Edieresis", "Egrave", "Iacute", "Icircumflex", "Idieresis", "Igrave",
    "Oacute", "Ocircumflex",
    // 0xF0
    "", "Ograve", "Uacute", "Ucircumflex", "Ugrave", "dotlessi", "circumflex", "tilde", "macron",
    "breve", "dotaccent", "ring", "cedilla", "hungarumlaut", "ogonek", "caron"};

}  // namespace

std::optional<uint8_t> unicode_to_macroman(char32_t c) {
  if (c <= 126) return static_cast<uint8_t>(c);
  auto b = glyphery::macroman::char_to_macroman(c);
  // A result below 0x80 is refused, because those codes belong to the characters returned
  // unchanged above. No character past 126 can thus share a code with one of them, and code 127 is
  // never produced.
  if (!b || *b < 0x80) return std::nullopt;
  return b;
}

std::optional<char32_t> macroman_to_unicode(int code) {
  // The range test has to precede the cast to uint8_t, which would turn 256 into 0. Code 127 is
  // refused to match unicode_to_macroman.
  if (code < 0 || code > 255 || code == 127) return std::nullopt;
  return glyphery::macroman::macroman_to_char(static_cast<uint8_t>(code));
}

std::optional<std::string_view> macroman_glyph_name(int code) {
  // The bounds are tested before the table is indexed. The view returned points at a string
  // literal, so it stays valid for the whole run of the program.
  if (code < 0x20 || code > 0xFF || names[code - 0x20].empty()) return std::nullopt;
  return names[code - 0x20];
}

std::optional<uint8_t> macroman_code_of_glyph_name(std::string_view name) {
  // The index is built once, at the first call, and C++ makes that initialisation safe between
  // threads. Its keys are views of the literals in names, so no text is copied. The position gives
  // the code back: "A" is entry 33, hence 0x20 + 33 = 0x41.
  static const auto index = [] {
    std::unordered_map<std::string_view, uint8_t> m;
    for (int c = 0x20; c <= 0xFF; ++c)
      if (!names[c - 0x20].empty()) m.emplace(names[c - 0x20], static_cast<uint8_t>(c));
    return m;
  }();
  auto it = index.find(name);
  if (it == index.end()) return std::nullopt;
  return it->second;
}

}  // namespace zelvar::unicode::ps_glyph_names
