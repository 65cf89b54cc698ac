#pragma once
// PostScript names of characters, for glyphs a font leaves unnamed, and the
// names of a font's glyphs from its post table with fallbacks.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

#include "fonts/glyphery/post.h"

namespace zelvar::glyphery::cmap {
struct cmap_subtable;
}

namespace zelvar::glyphery::glyph_names {

// The Adobe Glyph List For New Fonts name of the code point, or none.
std::optional<std::string_view> aglfn_name(uint32_t code_point);
// The fixed name, else "uniXXXX" (BMP) or "uXXXX[XX]"; none for surrogates
// and values beyond U+10FFFF.
std::optional<std::string> glyph_name_for_char(uint32_t c);

enum class cmap_encoding : uint8_t { unicode = 1, symbol = 2, apple_roman = 3, big5 = 4 };

struct glyph_names {
  std::optional<post::post_table> post;
  std::optional<cmap_encoding> encoding;
  std::unordered_map<uint16_t, uint32_t> codes;  // glyph id -> first code mapping to it
};

// A post table that fails to read, or a cmap whose reverse map fails, is
// left out: names then come from the remaining sources.
glyph_names new_glyph_names(std::optional<binary::read_scope> post_bytes,
                            const cmap::cmap_subtable* subtable,
                            std::optional<cmap_encoding> encoding);
// Never fails: post name, else the name of the glyph's character, else "g<id>".
std::string glyph_name(const glyph_names& names, uint16_t glyph);

}  // namespace zelvar::glyphery::glyph_names
