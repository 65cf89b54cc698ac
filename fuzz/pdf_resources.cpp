// fuzz-libs: zelvar_writepdf zelvar_image zelvar_log
// Image bytes through the whole image XObject pipeline (header, decoding or
// JPEG pass-through, soft masks, 16-bit reduction, the dictionary and
// stream) into a PDF in memory, under the profiles whose rules differ; and
// the same bytes read as glyph codes and code points through the ToUnicode
// writer. Nothing may crash or read outside the data. The font half of the
// resources (subsetting and the font writers) joins when the font
// resources are built.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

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

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static services s;
  if (size < 1) return 0;
  const std::string_view rest(reinterpret_cast<const char*>(data + 1), size - 1);
  image_pipeline(s, data[0], rest);
  tounicode(rest);
  return 0;
}
