#include "fonts/font_data_impl.h"

#include "fonts/fontcode/bridge.h"
#include "fonts/fontcode/embed.h"

namespace zelvar::font_data_impl {

result<font_data_impl> open_font(std::unique_ptr<fontcode::font_source> source) {
  auto f = fontcode::font_new(std::move(source));
  if (!f) return make_error("could not load font data: " + f.message());
  return font_data_impl(std::move(f).value());
}

std::optional<font_head_info> read_head_info(const log::log& g, const fontcode::font_object& font) {
  auto h = fontcode::head_values(font);
  if (!h) {
    log::warning(g, log::internal{}, h.message());
    return std::nullopt;
  }
  return font_head_info{{h->x_min, h->y_min, h->x_max, h->y_max}, h->units_per_em, h->bold != 0, h->italic != 0};
}

font_info::font_metrics read_hhea_metrics(const log::log& g, const fontcode::font_object& font) {
  int16_t a = 0, d = 0, gap = 0;
  fontcode::hhea_metrics(font, a, d, gap);
  int descender = d;
  if (descender >= 1) {
    log::debug(g, "font metrics: hhea descent is positive");
    descender = -descender;
  }
  return {a, descender, a + gap - descender, gap};
}

std::optional<font_os2_info> read_os2_info(const log::log& g, const fontcode::font_object& font) {
  fontcode::os2_record r;
  std::string_view error;
  int status = fontcode::os2_values(font, r, error);
  if (status == 1) return std::nullopt;
  if (status != 0) {
    log::warning(g, log::internal{}, error);
    return std::nullopt;
  }
  font_os2_info o;
  o.version = r.version;
  o.us_weight_class = r.us_weight_class;
  o.us_width_class = r.us_width_class;
  o.fs_type = r.fs_type;
  o.panose0 = r.panose0;
  o.panose3 = r.panose3;
  o.ul_unicode_range1 = r.ul_unicode_range1;
  o.ul_unicode_range2 = r.ul_unicode_range2;
  o.ul_unicode_range3 = r.ul_unicode_range3;
  o.ul_unicode_range4 = r.ul_unicode_range4;
  o.fs_selection = r.fs_selection;
  o.us_first_char_index = r.us_first_char_index;
  if (r.typo_present) {
    o.s_typo_ascender = r.s_typo_ascender;
    o.s_typo_descender = r.s_typo_descender;
    o.s_typo_line_gap = r.s_typo_line_gap;
  }
  if (r.cap_present) o.s_cap_height = r.s_cap_height;
  return o;
}

std::vector<std::string> glyph_names(const fontcode::font_object& font, std::span<const uint16_t> ids) {
  return fontcode::glyph_names(font, ids);
}

result<std::optional<glyph_image>> get_glyph_image(const log::log&, fontcode::font_object& font,
                                                   const font_info::font_info&, uint16_t glyph) {
  auto record = fontcode::get_bitmap_glyph(font, glyph);
  if (!record) return std::optional<glyph_image>();
  // The advances come through their low 16 bits: negative there is the record's "none".
  auto advance = [](int32_t a) -> std::optional<int> {
    auto low = static_cast<int16_t>(static_cast<uint16_t>(a & 0xFFFF));
    if (low < 0) return std::nullopt;
    return low;
  };
  glyph_image out;
  out.ppem_x = record->ppem_x;
  out.ppem_y = record->ppem_y;
  out.image_hori_advance = advance(record->hori_advance);
  out.image_vert_advance = advance(record->vert_advance);
  out.hori_ascender = record->hori_ascender;
  out.vert_ascender = record->vert_ascender;
  out.hori_descender = record->hori_descender;
  out.vert_descender = record->vert_descender;
  out.hori_offset_x = record->hori_offset_x;
  out.hori_offset_y = record->hori_offset_y;
  out.vert_offset_x = record->vert_offset_x;
  out.vert_offset_y = record->vert_offset_y;
  out.width = record->width;
  out.height = record->height;
  out.format = record->data_format;
  out.data = fontcode::collector_bytes(record->data);
  return std::optional<glyph_image>(std::move(out));
}

}  // namespace zelvar::font_data_impl
