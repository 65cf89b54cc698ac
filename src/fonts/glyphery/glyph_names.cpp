#include "fonts/glyphery/glyph_names.h"

#include <algorithm>
#include <cstdio>

#include "fonts/glyphery/cmap.h"
#include "fonts/glyphery/generated_tables.h"
#include "fonts/glyphery/macroman.h"

namespace zelvar::glyphery::glyph_names {

std::optional<std::string_view> aglfn_name(uint32_t code_point) {
  const auto* begin = generated::aglfn;
  const auto* end = begin + 586;
  const auto* it = std::lower_bound(begin, end, code_point,
                                    [](const generated::aglfn_entry& e, uint32_t c) { return e.code_point < c; });
  if (it == end || it->code_point != code_point) return std::nullopt;
  return std::string_view(it->name);
}

std::optional<std::string> glyph_name_for_char(uint32_t c) {
  if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return std::nullopt;
  if (auto n = aglfn_name(c)) return std::string(*n);
  char buf[16];
  std::snprintf(buf, sizeof buf, c <= 0xFFFF ? "uni%04X" : "u%04X", static_cast<unsigned>(c));
  return std::string(buf);
}

glyph_names new_glyph_names(std::optional<binary::read_scope> post_bytes,
                            const cmap::cmap_subtable* subtable,
                            std::optional<cmap_encoding> encoding) {
  glyph_names g;
  if (post_bytes) {
    auto p = post::read_post(*post_bytes);
    if (p) g.post = std::move(*p);
  }
  if (subtable) {
    auto m = subtable->glyph_to_code_map();
    if (m) {
      g.codes = std::move(*m);
      g.encoding = encoding;
    }
  }
  return g;
}

std::string glyph_name(const glyph_names& names, uint16_t glyph) {
  if (glyph == 0) return ".notdef";
  if (names.post) {
    auto n = post::glyph_name(*names.post, glyph);
    if (n && *n && **n != ".notdef") return std::string(**n);
  }
  if (names.encoding) {
    auto it = names.codes.find(glyph);
    if (it != names.codes.end()) {
      std::optional<uint32_t> c;
      if (*names.encoding == cmap_encoding::unicode) c = it->second;
      if (*names.encoding == cmap_encoding::apple_roman && it->second <= 0xFF)
        if (auto ch = macroman::macroman_to_char(static_cast<uint8_t>(it->second))) c = *ch;
      if (c)
        if (auto n = glyph_name_for_char(*c)) return *n;
    }
  }
  return "g" + std::to_string(glyph);
}

}  // namespace zelvar::glyphery::glyph_names
