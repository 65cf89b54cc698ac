// fuzz-libs: zelvar_fonts zelvar_fontcode
// Font-file bytes through the bridge: every face opened into a font object,
// every value entry read, code points looked up with each selector kind,
// glyph images fetched and decoded, names listed, a short run shaped, the whole file
// rebuilt and the face loaded as font data. Every path must end in a result
// or an error, inside the data.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>

#include "fonts/font_data.h"
#include "fonts/font_data_impl.h"
#include "fonts/font_tables.h"
#include "fonts/fontcode/bitmap.h"
#include "fonts/fontcode/embed.h"
#include "fonts/fontcode/font_object.h"
#include "fonts/fontcode/shape.h"
#include "fonts/glyphery/tag.h"

namespace {

using namespace zelvar;
using glyphery::tag::make;

const log::log& quiet() {
  static const log::log g = log::new_log({}, {}, nullptr, log::no_stderr_log{});
  return g;
}

void exercise(fontcode::font_object& f) {
  int16_t a = 0, d = 0, g = 0;
  fontcode::hhea_metrics(f, a, d, g);
  (void)fontcode::head_values(f);
  fontcode::os2_record os2;
  std::string_view error;
  (void)fontcode::os2_values(f, os2, error);
  (void)fontcode::get_outline_kind(f);
  if (auto post = font_tables::get_table(f, make("post"))) (void)fontcode::post_values(post->span());
  if (auto name = font_tables::get_table(f, make("name")))
    for (uint16_t id : {1, 2, 4, 6, 16, 17}) (void)fontcode::get_name(name->span(), id);

  uint16_t n = f.num_glyphs();
  for (uint32_t glyph : {0u, 1u, 2u, n / 2u, n - 1u, uint32_t{n}, 0xFFFFu}) {
    auto id = static_cast<uint16_t>(glyph);
    (void)fontcode::glyph_hori_advance(f, id);
    (void)fontcode::glyph_vert_advance(f, id);
    (void)fontcode::glyph_index_valid(f, id);
  }
  // The images decode too: PNG strikes and SVG documents are font bytes.
  for (uint16_t glyph = 0; glyph < std::min<uint16_t>(n, 48); ++glyph)
    if (auto image = fontcode::get_bitmap_glyph(f, glyph))
      (void)font_data_impl::decode_glyph_image(quiet(), "fuzz", glyph, *image);

  int used = 0;
  for (char32_t c : {U'A', U'\u00E9', U'\u25CC', U'\u25CC', U'\uF041', U'\u4E00', U'\U0001F600', U'\U0010FFFF'})
    for (int selector : {0, 1, 2, 3, 15, 16})
      for (bool presentation : {false, true}) (void)fontcode::lookup_glyph(f, c, selector, presentation, used);

  const uint16_t ids[] = {0, 1, 2, 3, 3};
  (void)fontcode::glyph_names(f, ids);
  bytes::bytes file;
  (void)fontcode::font_file_bytes(f, file);

  fontcode::raw_glyph_list raw;
  for (char32_t c : {U'f', U'i', U'\u0301', U'x'}) {
    raw.glyphs.emplace_back();
    raw.glyphs.back().glyph_index = fontcode::lookup_glyph(f, c, 0, false, used);
    raw.glyphs.back().unicodes = std::u32string(1, c);
  }
  std::optional<std::string> shape_error;
  fontcode::shaping_switches on{};
  on.fill(true);
  auto shaped = fontcode::shape_with_switches(f, make("latn"), make("DFLT"), true, on, raw, shape_error);
  for (size_t i = 0; i < fontcode::list_len(shaped); ++i) (void)fontcode::glyph_position_get(shaped, i);
  (void)fontcode::font_has_all_small_caps(f, make("deva"), make("TRK "));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::span<const uint8_t> bytes(data, size);
  uint32_t faces = std::min<uint32_t>(fontcode::font_count(bytes), 3);
  for (uint32_t i = 0; i < std::max<uint32_t>(faces, 1); ++i) {
    auto f = fontcode::font_new(fontcode::font_tables_new(bytes, i));
    if (f) exercise(**f);
  }
  const log::log& g = quiet();
  if (auto d = font_data::load_font_data(g, fontcode::font_tables_new(bytes, 0))) {
    (void)font_data::lookup_glyph(**d, 'A', false);
    (void)font_data::get_metrics_scaled(**d, 12);
    (void)font_data::get_cff_font(g, **d);
  }
  return 0;
}
