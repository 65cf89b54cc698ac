#include "fonts/glyphery/post.h"

#include <algorithm>

#include "base/utf8.h"

namespace zelvar::glyphery::post {

using binary::catch_read;
using binary::read_cursor;
using binary::read_error;
using binary::read_result;
using binary::read_scope;

namespace {
constexpr std::string_view mac_names[258] = {
    ".notdef", ".null", "nonmarkingreturn", "space", "exclam", "quotedbl", "numbersign",
    "dollar", "percent", "ampersand", "quotesingle", "parenleft", "parenright", "asterisk",
    "plus", "comma", "hyphen", "period", "slash", "zero", "one", "two", "three", "four", "five",
    "six", "seven", "eight", "nine", "colon", "semicolon", "less", "equal", "greater",
    "question", "at", "A", "B", "C", "D", "E", "F", "G", "H", "I", "J", "K", "L", "M", "N", "O",
    "P", "Q", "R", "S", "T", "U", "V", "W", "X", "Y", "Z", "bracketleft", "backslash",
    "bracketright", "asciicircum", "underscore", "grave", "a", "b", "c", "d", "e", "f", "g", "h",
    "i", "j", "k", "l", "m", "n", "o", "p", "q", "r", "s", "t", "u", "v", "w", "x", "y", "z",
    "braceleft", "bar", "braceright", "asciitilde", "Adieresis", "Aring", "Ccedilla", "Eacute",
    "Ntilde", "Odieresis", "Udieresis", "aacute", "agrave", "acircumflex", "adieresis", "atilde",
    "aring", "ccedilla", "eacute", "egrave", "ecircumflex", "edieresis", "iacute", "igrave",
    "icircumflex", "idieresis", "ntilde", "oacute", "ograve", "ocircumflex", "odieresis",
    "otilde", "uacute", "ugrave", "ucircumflex", "udieresis", "dagger", "degree", "cent",
    "sterling", "section", "bullet", "paragraph", "germandbls", "registered", "copyright",
    "trademark", "acute", "dieresis", "notequal", "AE", "Oslash", "infinity", "plusminus",
    "lessequal", "greaterequal", "yen", "mu", "partialdiff", "summation", "product", "pi",
    "integral", "ordfeminine", "ordmasculine", "Omega", "ae", "oslash", "questiondown",
    "exclamdown", "logicalnot", "radical", "florin", "approxequal", "Delta", "guillemotleft",
    "guillemotright", "ellipsis", "nonbreakingspace", "Agrave", "Atilde", "Otilde", "OE", "oe",
    "endash", "emdash", "quotedblleft", "quotedblright", "quoteleft", "quoteright", "divide",
    "lozenge", "ydieresis", "Ydieresis", "fraction", "currency", "guilsinglleft",
    "guilsinglright", "fi", "fl", "daggerdbl", "periodcentered", "quotesinglbase",
    "quotedblbase", "perthousand", "Acircumflex", "Ecircumflex", "Aacute", "Edieresis", "Egrave",
    "Iacute", "Icircumflex", "Idieresis", "Igrave", "Oacute", "Ocircumflex", "apple", "Ograve",
    "Uacute", "Ucircumflex", "Ugrave", "dotlessi", "circumflex", "tilde", "macron", "breve",
    "dotaccent", "ring", "cedilla", "hungarumlaut", "ogonek", "caron", "Lslash", "lslash",
    "Scaron", "scaron", "Zcaron", "zcaron", "brokenbar", "Eth", "eth", "Yacute", "yacute",
    "Thorn", "thorn", "minus", "multiply", "onesuperior", "twosuperior", "threesuperior",
    "onehalf", "onequarter", "threequarters", "franc", "Gbreve", "gbreve", "Idotaccent",
    "Scedilla", "scedilla", "Cacute", "cacute", "Ccaron", "ccaron", "dcroat"};

post_header parse_header(read_cursor& c) {
  post_header h;
  h.version = c.u32();
  h.italic_angle = c.fixed();
  h.underline_position = c.i16();
  h.underline_thickness = c.i16();
  h.is_fixed_pitch = c.u32();
  h.min_mem_type42 = c.u32();
  h.max_mem_type42 = c.u32();
  h.min_mem_type1 = c.u32();
  h.max_mem_type1 = c.u32();
  return h;
}
}  // namespace

std::string_view standard_name(size_t index) { return index < 258 ? mac_names[index] : ""; }

read_result<post_header> read_header(read_scope table) {
  return catch_read([&] {
    read_cursor c = table.cursor();
    return parse_header(c);
  });
}

read_result<post_table> read_post(read_scope table) {
  return catch_read([&] {
    read_cursor c = table.cursor();
    post_table t;
    t.header = parse_header(c);
    switch (t.header.version) {
      case 0x00010000: case 0x00025000: case 0x00030000:
        return t;
      case 0x00020000:
        break;
      default:
        binary::fail(read_error::bad_version);
    }
    t.glyph_name_index = c.array<uint16_t>(c.u16());
    uint16_t m = 0;
    for (uint16_t i : t.glyph_name_index) m = std::max(m, i);
    if (m > 257) {
      // Each name takes at least its length byte, so the count is bounded by the data.
      if (m - 257u > c.remaining()) binary::fail(read_error::bad_eof);
      t.names.reserve(m - 257u);
      for (int k = 0; k < m - 257; ++k) t.names.push_back(c.bytes(c.u8()));
    }
    return t;
  });
}

read_result<std::optional<std::string_view>> glyph_name(const post_table& t, uint16_t glyph) {
  using name = std::optional<std::string_view>;
  switch (t.header.version) {
    case 0x00010000:
      if (glyph <= 257) return name(mac_names[glyph]);
      return name();
    case 0x00020000: {
      if (glyph >= t.glyph_name_index.len()) return name();
      uint16_t i = t.glyph_name_index.get_item(glyph);
      if (i <= 257) return name(mac_names[i]);
      if (static_cast<size_t>(i - 258) >= t.names.size()) return read_error::bad_index;
      auto b = t.names[i - 258];
      std::string_view s(reinterpret_cast<const char*>(b.data()), b.size());
      if (!utf8::is_valid(s)) return read_error::bad_value;
      return name(s);
    }
    default:
      return name();
  }
}

}  // namespace zelvar::glyphery::post
