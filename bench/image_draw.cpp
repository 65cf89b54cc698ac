// bench-libs: zelvar_image zelvar_log
// Image decoding and drawing speed in megapixels a second: a 24-megapixel
// RGBA PNG and a CMYK JPEG of the same size, decoded through our readers
// and drawn into memory surfaces, next to the libraries decoding the same
// files on their own. Our own loops (splitting alpha, copying, drawing)
// should add at most 25% to the libraries' decoding time.
#include <benchmark/benchmark.h>
#include <jpeglib.h>
#include <png.h>

#include <string>
#include <vector>

#include "image/icc_cache.h"
#include "image/image_surface.h"
#include "image/jpeg.h"
#include "image/png.h"
#include "log/log.h"

namespace {

using namespace zelvar;

// At 6000 by 4000 an image has 24,000,000 pixels, so each four-channel buffer below takes
// 96,000,000 bytes.
constexpr int width = 6000, height = 4000;

const log::log& quiet() {
  static const log::log g = log::new_log({}, {}, nullptr, log::no_stderr_log{});
  return g;
}

std::vector<uint8_t> pattern(int channels) {
  std::vector<uint8_t> px(size_t(width) * height * size_t(channels));
  // The bytes step by 31 modulo 256, and i / 4096 shifts the sequence by one every 4096 bytes, so
  // it does not simply repeat: byte 1 is 31, byte 4096 is 1. As RGBA, the alpha bytes vary too
  // (byte 3 is 93), so drawing meets partly transparent pixels.
  for (size_t i = 0; i < px.size(); ++i) px[i] = static_cast<uint8_t>((i * 31 + i / 4096) & 0xFF);
  return px;
}

const bytes::bytes& png_file() {
  // Encoded once, on the first call, and kept: the framework may enter a benchmark function
  // several times while it settles the iteration count. Callers fetch the file before their timed
  // loop, so encoding is not measured.
  static const bytes::bytes file = [] {
    const auto px = pattern(4);
    png_image img{};
    img.version = PNG_IMAGE_VERSION;
    img.width = width;
    img.height = height;
    img.format = PNG_FORMAT_RGBA;
    png_alloc_size_t size = 0;
    // With a null buffer libpng only reports the size needed. The second call writes the file and
    // sets size to the bytes used, to which the string is then cut.
    png_image_write_to_memory(&img, nullptr, &size, 0, px.data(), 0, nullptr);
    std::string out(size, '\0');
    png_image_write_to_memory(&img, out.data(), &size, 0, px.data(), 0, nullptr);
    out.resize(size);
    return bytes::from_string(out);
  }();
  return file;
}

const bytes::bytes& cmyk_jpeg_file() {
  static const bytes::bytes file = [] {
    const auto px = pattern(4);
    auto raw = bytes::from_string(std::string_view(reinterpret_cast<const char*>(px.data()), px.size()));
    return *image::jpeg::compress_pixels_to_jpeg(width, height, 4, 8, std::nullopt, 85, raw);
  }();
  return file;
}

// Call after the timed loop, when the iteration count is final. Ten iterations in two seconds give
// 240 / 2 = 120 Mpx/s.
void report(benchmark::State& state) {
  state.counters["Mpx/s"] =
      benchmark::Counter(double(width) * height * double(state.iterations()) / 1e6, benchmark::Counter::kIsRate);
}

void BM_png_library_only(benchmark::State& state) {
  const auto& file = png_file();
  for (auto _ : state) {
    // A fresh buffer each time, as every decoder must give one.
    std::vector<uint8_t> out(size_t(width) * height * 4);
    png_image img{};
    img.version = PNG_IMAGE_VERSION;
    png_image_begin_read_from_memory(&img, file.data(), size_t(file.length()));
    // Set after the header is read, because begin_read stores the file's own format here.
    // finish_read then converts to four bytes a pixel, which is what out was sized for.
    img.format = PNG_FORMAT_RGBA;
    if (!png_image_finish_read(&img, nullptr, out.data(), 0, nullptr)) state.SkipWithError(img.message);
    benchmark::DoNotOptimize(out.data());
  }
  report(state);
}

void BM_png_decode(benchmark::State& state) {
  const auto& file = png_file();
  for (auto _ : state) {
    // Reads the same bytes as BM_png_library_only, so the gap between the two rates is the
    // reader's own cost.
    auto im = image::png::load_png(quiet(), image::png::png_source_font{"bench"}, file,
                                   image::get_icc_profile::ignore_icc_profile);
    benchmark::DoNotOptimize(im);
  }
  report(state);
}

void BM_jpeg_library_only(benchmark::State& state) {
  const auto& file = cmyk_jpeg_file();
  for (auto _ : state) {
    std::vector<uint8_t> out(size_t(width) * height * 4);
    jpeg_decompress_struct cinfo;
    jpeg_error_mgr err;
    // The error manager has to be in place before the decompressor is created, since creation can
    // already report errors.
    cinfo.err = jpeg_std_error(&err);
    jpeg_create_decompress(&cinfo);
    jpeg_mem_src(&cinfo, file.data(), static_cast<unsigned long>(file.length()));
    jpeg_read_header(&cinfo, TRUE);
    jpeg_start_decompress(&cinfo);
    while (cinfo.output_scanline < cinfo.output_height) {
      // jpeg_read_scanlines advances output_scanline, which both places the row and ends the loop:
      // scanline 2 starts at byte 48,000. A CMYK file decodes to four components by default, hence
      // the 4.
      JSAMPROW row = out.data() + size_t(cinfo.output_scanline) * width * 4;
      jpeg_read_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_decompress(&cinfo);
    jpeg_destroy_decompress(&cinfo);
    benchmark::DoNotOptimize(out.data());
  }
  report(state);
}

void BM_jpeg_decode(benchmark::State& state) {
  const auto& file = cmyk_jpeg_file();
  // The header is parsed once, before timing, and every iteration reuses desc; the library-only
  // run reads its header inside the loop.
  auto desc = image::jpeg::read_jpeg_header(quiet(), {}, file, image::get_icc_profile::ignore_icc_profile);
  for (auto _ : state) {
    auto im = image::jpeg::load_jpeg_pixels(file, *desc);
    benchmark::DoNotOptimize(im);
  }
  report(state);
}

// Drawing alone (the decoded image kept), RGBA with premultiplication.
void BM_png_draw(benchmark::State& state) {
  auto im = image::png::load_png(quiet(), image::png::png_source_font{"bench"}, png_file(),
                                 image::get_icc_profile::ignore_icc_profile);
  auto options = resource::loader::default_loader_options("bench", resource::loader::use_network::dont_use_network,
                                                          resource::loader::local_files::use_local_files{});
  auto loader = *resource::loader::new_loader(quiet(), options, {"/"}, {"/"}, {});
  // The loader and cache are set up before timing, and one cache serves every iteration.
  auto cache = icc_cache::init_icc_cache(std::nullopt, std::nullopt, resource::loader::prefix_locator(loader, "none"));
  for (auto _ : state) {
    auto s = image_surface::draw_image_surface(image_surface::argb_kind{}, quiet(), loader, cache, *im);
    benchmark::DoNotOptimize(s);
  }
  report(state);
}

}  // namespace

// Each library-only run is registered ahead of the reader it is compared with, so their rows sit
// close together in the report.
BENCHMARK(BM_png_library_only)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_png_decode)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_png_draw)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_jpeg_library_only)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_jpeg_decode)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
