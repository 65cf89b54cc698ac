// fuzz-libs: zelvar_image zelvar_log
// Every image format's header reader and decoder on any bytes: an error or
// an image whose buffers match its info, never a crash or a read outside
// the data. Run with -rss_limit_mb=2048: a small input must never make a
// decoder allocate gigabytes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <variant>

#include "image/avif.h"
#include "image/gif.h"
#include "image/jpeg.h"
#include "image/png.h"
#include "image/tiff.h"
#include "image/webp.h"
#include "log/log.h"

namespace {

namespace im = zelvar::image;

int64_t buffer_length(const im::image_buffer& b) {
  return std::visit([](const auto& x) -> int64_t { return x.data.length(); }, b);
}

// The bytes a buffer of this depth must hold for `samples` samples a pixel;
// -1 for a JPEG passed through, whose length says nothing.
int64_t expected_length(const im::image_info& info, const im::image_buffer& b, int samples) {
  const int64_t w = info.image_width, h = info.image_height;
  if (std::holds_alternative<im::image_buffer_jpeg>(b)) return -1;
  if (std::holds_alternative<im::image_buffer_1_bit>(b)) return (w * samples + 7) / 8 * h;
  if (std::holds_alternative<im::image_buffer_16_bit_be>(b)) return w * h * samples * 2;
  return w * h * samples;
}

// A decoded image's buffers hold exactly what its info announces: a
// decoder that disagrees with itself would hand garbage to the writer.
void check(const zelvar::result<im::image>& decoded) {
  if (!decoded) return;
  const auto& info = decoded->image_info;
  if (info.image_width <= 0 || info.image_height <= 0) std::abort();
  if (const auto* n = std::get_if<im::image_data_normal>(&decoded->image_data)) {
    const int samples = info.image_color_components == im::image_color_components::image_color_components_rgb    ? 3
                        : info.image_color_components == im::image_color_components::image_color_components_cmyk ? 4
                                                                                                                   : 1;
    const int64_t colour = expected_length(info, n->image_data_buffer, samples);
    if (colour >= 0 && buffer_length(n->image_data_buffer) != colour) std::abort();
    if (n->image_data_alpha.has_value() != info.image_has_alpha) std::abort();
    if (n->image_data_alpha && buffer_length(*n->image_data_alpha) != expected_length(info, *n->image_data_alpha, 1))
      std::abort();
  } else {
    const auto& x = std::get<im::image_data_indexed>(decoded->image_data);
    if (buffer_length(x.indices) != expected_length(info, x.indices, 1)) std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const zelvar::log::log quiet = zelvar::log::new_log({}, {}, nullptr, zelvar::log::no_stderr_log{});
  const im::input in = zelvar::bytes::from_string(std::string_view(reinterpret_cast<const char*>(data), size));
  const zelvar::resource::locator::locator loc{};
  const auto icc = im::get_icc_profile::get_icc_profile;
  (void)im::png::read_png_header(in);
  check(im::png::load_png(quiet, im::png::png_source_font{"fuzz"}, in, icc));
  if (auto desc = im::jpeg::read_jpeg_header(quiet, loc, in, icc)) check(im::jpeg::load_jpeg_pixels(in, *desc));
  (void)im::gif::read_gif_header(in);
  check(im::gif::load_gif(in));
  (void)im::tiff::read_tiff_header(in);
  check(im::tiff::load_tiff(quiet, loc, in, icc));
  (void)im::webp::read_webp_header(in);
  check(im::webp::load_webp(quiet, loc, in, icc));
  (void)im::avif::read_avif_header(in);
  check(im::avif::load_avif(quiet, loc, in, icc));
  return 0;
}
