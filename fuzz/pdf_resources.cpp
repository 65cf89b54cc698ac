// fuzz-libs: zelvar_writepdf zelvar_fonts zelvar_image zelvar_log
// Image bytes through the whole image XObject pipeline (header, decoding or
// JPEG pass-through, soft masks, 16-bit reduction, the dictionary and
// stream) into a PDF in memory, under the profiles whose rules differ; and
// the same bytes read as glyph codes and code points through the ToUnicode
// writer; and the same bytes as a font file whose glyphs (numbers taken
// from the input, valid or not) go through subsetting and the font
// writers of every encoding. Nothing may crash or read outside the data.
#include <cstddef>
#include <cstdlib>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/abort.h"
#include "fonts/font_context.h"
#include "fonts/font_data.h"
#include "fonts/fontcode/font_source.h"
#include "image/icc_files.h"
#include "image/image.h"
#include "log/log.h"
#include "pdf/writer.h"
#include "resource/loader.h"
#include "writepdf/device_colors.h"
#include "writepdf/font.h"
#include "writepdf/image.h"

#include "offline_services.h"

namespace {

using namespace zelvar;

// Normal verbosity, so the image writers' warning paths run too.
struct services : fuzzing::offline_services {
  services() : offline_services(log::verbosity{log::verbosity_base::normal, {}}) {}
};

void image_pipeline(services& s, std::uint8_t mode, std::string_view data) {
  const auto bytes = bytes::from_string(data);
  const auto loc = resource::locator::parse_command_line("fuzz-image");
  auto header = image::read_image_header(s.g, loc, image::input{bytes}, image::get_icc_profile::get_icc_profile, false,
                                         image::all_image_formats());
  if (!header) return;
  header->external.image_bytes = bytes;
  images::image_transform t;
  t.image_strip_jpeg = mode & 1;
  if (mode & 2) t.image_resample = images::resample_compress_jpeg{50};
  const images::image_id id{images::image_num{1}, header->info, images::image_source_external{header->external, t}};

  std::optional<pdf::profile::pdf_profile> profile;
  if (mode & 4) profile = pdf::profile::make(pdf::profile::profile_kind::pdfa_1b);
  if (mode & 8) profile = pdf::profile::make(pdf::profile::profile_kind::pdfa_2b);
  pdf::buffer_t out(nullptr, 65536);
  auto w = pdf::begin_pdf(out, pdf::pdf_version::pdf_1_7, profile, "0123456789abcdef", std::nullopt, false, &s.g);
  if (!w) return;
  auto table = writepdf::image::new_image_xobjects("I");
  const auto name = writepdf::image::add_image_xobject(id, std::nullopt,
                                                       color_conversion::color_conversion_bool::color_conversion_off,
                                                       table);
  pdf::get_named_ref(**w, name);
  auto map = writepdf::colorspace::new_colorspace_map();
  const auto dc = writepdf::device_colors::choose_device_colors(s.loader, metadata::default_pdf_options(), profile,
                                                                std::nullopt);
  const auto cache = icc_cache::init_icc_cache(std::nullopt, std::nullopt, icc_files::fallback_cmyk_profile_file(s.loader));
  const std::optional<colorconv::colorconv> none;
  auto errors = writepdf::image::colorconv_errors::no_colorconv_errors;
  writepdf::image::write_image_xobjects({s.g, s.loader, dc, cache, none, (mode & 16) != 0}, table, map, errors, **w);
}

void tounicode(std::string_view data) {
  std::vector<writepdf::font::tounicode_glyph> glyphs;
  for (std::size_t i = 0; i + 4 <= data.size(); i += 4) {
    const int code = (std::uint8_t(data[i]) << 8) | std::uint8_t(data[i + 1]);
    const char32_t cp = (char32_t(std::uint8_t(data[i + 2])) << 9) | std::uint8_t(data[i + 3]);
    glyphs.push_back({fonts::cff_cid{code}, 0, {cp}});
  }
  pdf::buffer_t out(nullptr, 65536);
  writepdf::font::write_tounicode_cmap(writepdf::font::tounicode_type::tounicode_ucs2, glyphs, out);
}

// The font's glyphs as text drew them: one per two input bytes, at most 64.
void font_writers(services& s, std::uint8_t mode, std::string_view data) {
  const std::vector<std::uint8_t> file(data.begin(), data.end());
  auto source = fontcode::font_tables_new(file, 0);
  if (!source) return;
  auto loaded = font_data::load_font_data(s.g, std::move(source));
  if (!loaded) return;
  auto context = fonts::new_fonts(s.g, s.loader, fonts::dont_use_system_fonts{});
  if (!context) return;
  const fonts::font_ref r = fonts::add_used_font(*context, fonts::next_font_id(*context), *loaded);
  for (std::size_t i = 0; i + 1 < data.size() && i < 128; i += 2) {
    const auto index = static_cast<std::uint16_t>((std::uint8_t(data[i]) << 8) | std::uint8_t(data[i + 1]));
    // The cache holds one record per glyph, as shaping fills it.
    if (r.font->glyphs.lookup(index)) continue;
    auto glyph = std::make_shared<fonts::shaped_glyph>();
    glyph->glyph.index = index;
    glyph->origin = U'A' + static_cast<char32_t>(i / 2 % 26);
    glyph->unicodes = std::u32string(1, glyph->origin);
    glyph->advance = static_cast<int>(std::uint8_t(data[i])) * 8;
    r.font->glyphs.insert(glyph->glyph.index, fonts::grapheme{glyph, fonts::adjust_none{}, 0, {}});
  }
  auto records = fonts::used_font_records(*context);
  fonts::font_id_counter ids{fonts::next_font_id(*context) + 1};
  fonts::subset_options o;
  o.force_identity_encoding = mode & 1;
  o.subset_fonts = !(mode & 2);
  o.embed_fonts = !(mode & 4);
  fonts::subsetting::subset_used_fonts(s.g, ids, o, records);
  fonts::store_subfonts(*context, records);

  pdf::buffer_t out(nullptr, 65536);
  auto w = pdf::begin_pdf(out, pdf::pdf_version::pdf_1_7, std::nullopt, "0123456789abcdef", std::nullopt, false, &s.g);
  if (!w) return;
  for (const auto& sub : r.font->subfonts) pdf::get_named_ref(**w, "F" + std::to_string(sub.id));
  const font_info::font_info info = fonts::used_font_info(r);
  auto map = writepdf::colorspace::new_colorspace_map();
  const auto dc = writepdf::device_colors::choose_device_colors(s.loader, metadata::default_pdf_options(),
                                                                std::nullopt, std::nullopt);
  const auto cache = icc_cache::init_icc_cache(std::nullopt, std::nullopt, icc_files::fallback_cmyk_profile_file(s.loader));
  const std::optional<colorconv::colorconv> none;
  auto errors = writepdf::image::colorconv_errors::no_colorconv_errors;
  const writepdf::image::image_context images{s.g, s.loader, dc, cache, none, (mode & 8) != 0};
  const writepdf::font::type3_services type3{images, map, errors};
  try {
    writepdf::font::write_fonts(s.g, o.embed_fonts, (mode & 8) != 0, {{r, &records[0], &info}}, &type3, **w);
  } catch (const abort::program_error& e) {
    // A face that loads but whose outlines cannot be read back stops the
    // document with this message, as it must; any other stop is a finding.
    const std::string_view m = e.what();
    if (m != "could not get font bytes" && !m.ends_with(" is not built yet")) std::abort();
  }
  fonts::free_fonts(*context);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static services s;
  if (size < 1) return 0;
  const std::string_view rest(reinterpret_cast<const char*>(data + 1), size - 1);
  image_pipeline(s, data[0], rest);
  tounicode(rest);
  font_writers(s, data[0], rest);
  // The warnings of every run would otherwise pile up in the buffer.
  (void)log::take_buffered_lines(s.g);
  return 0;
}
