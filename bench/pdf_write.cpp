// bench-libs: zelvar_pdf ZLIB::ZLIB
// Content-stream writing speed: a generated 50 MB page content (paths, text,
// colour changes) through the content-stream layer, uncompressed and through
// the Flate filter, next to zlib compressing the same bytes on its own. The
// Flate case should stay within 15% of zlib; the uncompressed one at
// 200 MB/s or more.
#include <benchmark/benchmark.h>
#include <zlib.h>

#include <string>
#include <vector>

#include "pdf/content.h"
#include "pdf/deflate.h"

namespace {

using namespace zelvar;
using namespace zelvar::pdf;

constexpr std::size_t target_size = 50u * 1024 * 1024;

struct null_sink final : bulkio::sink {
  bulkio::bulkio_result write(const char*, std::size_t) override { return bulkio::bulkio_result::ok; }
};

// One block of typical page content; returns the bytes written.
void write_block(buffer_t& b, content::gs& g, implementation_limits& lim, int i) {
  double x = 36 + (i % 500) * 1.125, y = 800 - (i % 700) * 1.0625;
  content::save_gs(b, g);
  content::set_color_fill(b, color::rgb{(i % 7) / 7.0, 0.25, (i % 3) / 3.0}, g, lim);
  content::set_line_width(b, 0.5 + (i % 4) * 0.25, g, lim);
  content::move_to(b, x, y, lim);
  content::line_to(b, x + 120.5, y, lim);
  content::curve_to(b, x + 130, y + 5.25, x + 130, y + 14.75, x + 120.5, y + 20, lim);
  content::line_to(b, x, y + 20, lim);
  content::close_path(b);
  content::fill_nonzero_then_stroke(b);
  content::begin_text(b);
  content::set_font_and_size(b, 1 + i % 3, 10 + i % 5, g, lim);
  content::set_text_matrix(b, {number::of_int(1), number::of_int(0), number::of_int(0), number::of_int(1),
                               number::of_float(x + 4), number::of_float(y + 6)},
                           lim);
  content::show_text_adjusted(b, content::bytes_list{"Lorem ipsum dolor"},
                              {{-0.012, content::bytes_list{"sit amet, (consectetur)"}},
                               {0.0, content::bytes_list{" adipiscing"}}},
                              lim);
  content::end_text(b);
  content::restore_gs(b, g);
}

// Writes about 50 MB of content into `b`; returns the byte count.
std::uint64_t write_content(buffer_t& b) {
  content::gs g = content::new_gs(false);
  implementation_limits lim = implementation_limits::unchecked;
  int i = 0;
  while (b.position() < target_size) write_block(b, g, lim, i++);
  return b.position();
}

void content_uncompressed(benchmark::State& state) {
  null_sink sink;
  std::uint64_t bytes = 0;
  for (auto _ : state) {
    bulkio::buffer::bulkio_buffer b(&sink, 65536);
    bytes += write_content(b);
    b.close();
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(bytes));
}
BENCHMARK(content_uncompressed)->Unit(benchmark::kMillisecond);

void content_flate(benchmark::State& state) {
  null_sink sink;
  std::uint64_t bytes = 0;
  for (auto _ : state) {
    auto d = bulkio::deflate::bulkio_deflate::make(&sink, 4096);
    bulkio::buffer::bulkio_buffer b(d.get(), 65536);
    bytes += write_content(b);
    b.close();
    if (d->finish() != bulkio::bulkio_result::ok) state.SkipWithError("deflate failed");
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(bytes));
}
BENCHMARK(content_flate)->Unit(benchmark::kMillisecond);

// zlib alone on the same bytes, in the same 64 KiB pieces.
void zlib_alone(benchmark::State& state) {
  static const std::string data = [] {
    bulkio::buffer::bulkio_buffer b(nullptr, 1 << 20);
    write_content(b);
    return std::string(b.view());
  }();
  std::vector<unsigned char> out(4096);
  for (auto _ : state) {
    z_stream z{};
    deflateInit(&z, Z_DEFAULT_COMPRESSION);
    for (std::size_t at = 0; at < data.size(); at += 65536) {
      z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data() + at));
      z.avail_in = static_cast<uInt>(std::min<std::size_t>(65536, data.size() - at));
      int flush = at + 65536 >= data.size() ? Z_FINISH : Z_NO_FLUSH;
      do {
        z.next_out = out.data();
        z.avail_out = static_cast<uInt>(out.size());
        deflate(&z, flush);
        benchmark::DoNotOptimize(out.data());
      } while (z.avail_out == 0);
    }
    deflateEnd(&z);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(data.size()));
}
BENCHMARK(zlib_alone)->Unit(benchmark::kMillisecond);

}  // namespace
