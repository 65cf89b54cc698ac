/*
 * Turns what the bridge reports about a font object into the program's own records and images,
 * keeping no state between calls. The table readers translate the bridge's status into a value or
 * an absence, so their callers choose the defaults. For a glyph image, the record fetched from the
 * bridge is first checked for empty bitmaps, then decoded according to its data format, and
 * finally joined with its metrics. Raw pixel formats also have their row padding cut off on the
 * way.
 */
#include "fonts/font_data_impl.h"

#include "fonts/fontcode/bridge.h"
#include "fonts/fontcode/embed.h"
#include "docload/gimmexml.h"
#include "image/png.h"

namespace zelvar::font_data_impl {

// The source is taken by value, so the caller has given it up even when opening fails.
result<font_data_impl> open_font(std::unique_ptr<fontcode::font_source> source) {
  auto f = fontcode::font_new(std::move(source));
  if (!f) return make_error("could not load font data: " + f.message());
  return font_data_impl(std::move(f).value());
}

std::optional<font_head_info> read_head_info(const log::log& g, const fontcode::font_object& font) {
  auto h = fontcode::head_values(font);
  // Absence here is only a warning, but read_font_info cannot go on without these values and turns
  // it into an error for the face.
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
  // Later arithmetic counts on a descender that is zero or negative, so a depth stored as 200
  // becomes -200.
  if (descender >= 1) {
    log::debug(g, "font metrics: hhea descent is positive");
    descender = -descender;
  }
  // The third value is the line height. Subtracting the negative descender adds the depth:
  // ascender 800, gap 90 and descender -200 give 1090.
  return {a, descender, a + gap - descender, gap};
}

std::optional<font_os2_info> read_os2_info(const log::log& g, const fontcode::font_object& font) {
  fontcode::os2_record r;
  std::string_view error;
  int status = fontcode::os2_values(font, r, error);
  // Status 1 yields an absent record without a log entry, while any other non-zero status is
  // logged. The caller sees the same empty result in both cases.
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
  // These stay unset rather than zero when the table lacks them, so apply_typo_metrics can tell a
  // missing value from a real 0. The three are set together or not at all.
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

namespace {

// Bitmap rows as the image wants them: `row` bytes each. The bridge pads
// rows (2- and 4-bit grey expands with its padding pixels), so the stride
// comes from the data and every row is cut to its visible part.
result<bytes::bytes> tight_rows(const std::vector<uint8_t>& data, int height, size_t row) {
  size_t h = static_cast<size_t>(height);
  // The division needs a non-zero height, which decode_glyph_image ensures for the raw pixel
  // formats. It rounds down, so 13 bytes over 3 rows give a stride of 4 and the last byte is
  // ignored.
  size_t stride = data.size() / h;
  // A stride below the visible width would make the copy below read into the next row, and past
  // the end of the data on the last one.
  if (stride < row) return make_error("image data too short");
  // Without padding the rows already lie end to end; the span still stops at row * h to leave out
  // surplus bytes.
  if (stride == row) return fontcode::collector_bytes(std::span<const uint8_t>(data.data(), row * h));
  std::vector<uint8_t> out;
  out.reserve(row * h);
  // With a stride of 8 and a row of 5, two rows copy bytes 0 to 4 and then 8 to 12.
  for (size_t y = 0; y < h; ++y) out.insert(out.end(), data.begin() + y * stride, data.begin() + y * stride + row);
  return fontcode::collector_bytes(out);
}

// The depth and the buffer describe the same samples and have to agree: depth_1bit goes with
// image_buffer_1_bit, depth_8bit with image_buffer_8_bit.
image::image grey_image(int width, int height, image::image_depth depth, image::image_buffer buffer) {
  image::image_info info;
  info.image_width = width;
  info.image_height = height;
  info.image_color_components = image::image_color_components::image_color_components_gray;
  info.image_depth = depth;
  image::image_data_normal data;
  data.image_data_buffer = std::move(buffer);
  return image::image{info, std::move(data)};
}

// PNG and SVG glyphs are handed to their decoders as whole files, without using the record's width
// and height. The other formats are bare pixels and depend on both.
result<fonts::glyph_image_data> decode_data(const log::log& g, const std::string& family, uint16_t glyph,
                                            const fontcode::glyph_image_record& r) {
  using fontcode::glyph_data_format;
  const std::string index = std::to_string(glyph);
  const int w = r.width, h = r.height;
  switch (r.data_format) {
    case glyph_data_format::png: {
      auto img = image::png::load_png(g, image::png::png_source_font{family}, fontcode::collector_bytes(r.data),
                                      image::get_icc_profile::get_icc_profile);
      if (!img) return make_error("unable to load PNG glyph [" + index + "]: " + img.message());
      return fonts::glyph_image_data(fonts::bitmap_image{std::move(*img)});
    }
    case glyph_data_format::svg: {
      // The document comes from inside the font and has no address of its own, so the same blank
      // locator fills both parameters.
      auto blank = resource::locator::parse_absolute("about:blank");
      auto doc = gimmexml::parse_xml_bytes_without_loader(g, blank, blank, fontcode::collector_bytes(r.data));
      if (!doc) return make_error("could not load SVG image");
      return fonts::glyph_image_data(fonts::unparsed_svg{std::make_shared<const xml::document>(std::move(*doc))});
    }
    case glyph_data_format::rgba: {
      // Four bytes per pixel; the width is widened to size_t before multiplying so that the
      // product is not computed in int.
      auto rows = tight_rows(r.data, h, size_t(w) * 4);
      if (!rows) return make_error("unable to convert bitmap [" + index + "] to rgb: " + rows.message());
      image::image_info info;
      info.image_width = w;
      info.image_height = h;
      // Alpha is judged on the cut rows, so padding bytes have no say in it. The flag must be set
      // before info is passed to the conversion below.
      info.image_has_alpha = image::rgba_has_alpha(w, h, *rows);
      auto img = image::image_from_rgba_bytes(info, *rows);
      if (!img) return make_error("unable to convert bitmap [" + index + "] to rgb: " + img.message());
      return fonts::glyph_image_data(fonts::bitmap_image{std::move(*img)});
    }
    case glyph_data_format::one_bit_grey: {
      // Eight pixels share a byte and a partly filled last byte counts in full: a width of 10
      // takes 2 bytes, a width of 8 takes 1.
      auto rows = tight_rows(r.data, h, (size_t(w) + 7) / 8);
      if (!rows) return make_error("unable to read bitmap [" + index + "]: " + rows.message());
      return fonts::glyph_image_data(
          fonts::bitmap_image{grey_image(w, h, image::image_depth::depth_1bit, image::image_buffer_1_bit{*rows})});
    }
    // Eight-bit grey leaves the switch and is handled after it, at one byte per pixel.
    case glyph_data_format::eight_bit_grey: break;
  }
  auto rows = tight_rows(r.data, h, size_t(w));
  if (!rows) return make_error("unable to read bitmap [" + index + "]: " + rows.message());
  return fonts::glyph_image_data(
      fonts::bitmap_image{grey_image(w, h, image::image_depth::depth_8bit, image::image_buffer_8_bit{*rows})});
}

}  // namespace

result<fonts::glyph_image> decode_glyph_image(const log::log& g, const std::string& family, uint16_t glyph,
                                              const fontcode::glyph_image_record& r) {
  const bool bitmap = r.data_format != fontcode::glyph_data_format::png && r.data_format != fontcode::glyph_data_format::svg;
  // This must precede decode_data, whose row cutting divides by the height. PNG and SVG records
  // are exempt and may carry zero sizes.
  if (bitmap && (r.width == 0 || r.height == 0)) return make_error("unable to read bitmap [" + std::to_string(glyph) + "]: empty bitmap");
  auto data = decode_data(g, family, glyph, r);
  if (!data) return data.err();
  // The advances come through their low 16 bits: negative there is the record's "none".
  auto advance = [](int32_t a) -> std::optional<int> {
    // 600 stays 600, while 0xFFFF becomes -1 and so none. The largest advance that comes through
    // is 32767; 40000 would read as -25536 and also count as none.
    auto low = static_cast<int16_t>(static_cast<uint16_t>(a & 0xFFFF));
    if (low < 0) return std::nullopt;
    return low;
  };
  fonts::glyph_image out;
  out.ppem_x = r.ppem_x;
  out.ppem_y = r.ppem_y;
  out.image_hori_advance = advance(r.hori_advance);
  out.image_vert_advance = advance(r.vert_advance);
  out.hori_ascender = r.hori_ascender;
  out.vert_ascender = r.vert_ascender;
  out.hori_descender = r.hori_descender;
  out.vert_descender = r.vert_descender;
  out.hori_offset_x = r.hori_offset_x;
  out.hori_offset_y = r.hori_offset_y;
  out.vert_offset_x = r.vert_offset_x;
  out.vert_offset_y = r.vert_offset_y;
  out.data = std::move(*data);
  return out;
}

result<std::optional<fonts::glyph_image>> get_glyph_image(const log::log& g, fontcode::font_object& font,
                                                          const font_info::font_info& info, uint16_t glyph) {
  auto record = fontcode::get_bitmap_glyph(font, glyph);
  // No image is a success holding an empty optional, distinct from the error returned when an
  // image exists but cannot be decoded.
  if (!record) return std::optional<fonts::glyph_image>();
  auto image = decode_glyph_image(g, info.family_name, glyph, *record);
  if (!image) return image.err();
  return std::optional<fonts::glyph_image>(std::move(*image));
}

}  // namespace zelvar::font_data_impl
