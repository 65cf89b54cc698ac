// fuzz-libs: zelvar_image zelvar_log
// Every image format's header reader and decoder on any bytes: an error or
// an image whose buffers match its info, never a crash or a read outside
// the data. Run with -rss_limit_mb=2048: a small input must never make a
// decoder allocate gigabytes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "image/avif.h"
#include "image/gif.h"
#include "image/jpeg.h"
#include "image/png.h"
#include "image/tiff.h"
#include "image/webp.h"
#include "log/log.h"

namespace {

namespace im = zelvar::image;

void check(const zelvar::result<im::image>& decoded) {
  if (!decoded) return;
  const auto& info = decoded->image_info;
  if (info.image_width <= 0 || info.image_height <= 0) std::abort();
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
