/*
 * Passes requests for sources, face counts, tables and outline kinds on to fontcode, and turns its
 * null pointers, zero counts and nonzero status codes into an error result or an empty optional.
 * Callers thus meet no status numbers. Nothing is kept between calls.
 */
#include "fonts/font_tables.h"

namespace zelvar::font_tables {

result<font_tables> font_tables_from_bytes(const bytes::bytes& file, uint32_t face_index) {
  auto source = fontcode::font_tables_new(file.span(), face_index);
  if (!source) return make_error("could not load font");
  return source;
}

std::optional<uint32_t> count_fonts(const bytes::bytes& file) {
  uint32_t n = fontcode::font_count(file.span());
  if (n < 1) return std::nullopt;
  return n;
}

std::optional<bytes::bytes> get_table(const fontcode::font_object& font, uint32_t tag) {
  size_t length = 0;
  // The null destination asks for the length alone; the second call fills a buffer of that size.
  if (fontcode::table_bytes(font, tag, nullptr, length) != 0) return std::nullopt;
  if (length > static_cast<size_t>(bytes::max_length)) return std::nullopt;
  bytes::bytes out = bytes::allocate(static_cast<int64_t>(length));
  // A table that is present but empty gives empty bytes, not none.
  if (length == 0) return out;
  size_t got = length;
  if (fontcode::table_bytes(font, tag, out.fill_data(), got) != 0 || got != length) return std::nullopt;
  return out;
}

std::optional<bytes::bytes> get_font_file(const fontcode::font_object& font) {
  bytes::bytes out;
  if (fontcode::font_file_bytes(font, out) != 0) return std::nullopt;
  return out;
}

std::optional<fonts::glyph_format> outline_format(const fontcode::font_object& font) {
  auto kind = fontcode::get_outline_kind(font);
  if (kind == fontcode::outline_kind::none) return std::nullopt;
  // The cast carries the number over, so both enums must give a format the same value.
  return static_cast<fonts::glyph_format>(kind);
}

bool has_glyf_table(const fontcode::font_object& font) { return fontcode::tables_have_glyf(font); }
bool has_cff_table(const fontcode::font_object& font) { return fontcode::tables_have_cff(font); }
bool has_svg_table(const fontcode::font_object& font) { return fontcode::tables_have_svg(font); }

}  // namespace zelvar::font_tables
