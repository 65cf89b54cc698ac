// bench-libs: zelvar_writepdf zelvar_test_log
// bench-sources: tests/writepdf/doubles.cpp
// Document assembly speed: 10,000 pages painted by the test painter (a frame
// and a line of text each), 50,000 named destinations, 10,000 outline items,
// page labels and object streams, written through the driver into a sink
// that keeps nothing. Reports pages per second and the peak resident memory;
// the aim is 20,000 pages/s on one core, with memory growing only with the
// cross-reference data.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include "doubles.h"
#include "support/kept_log.h"

namespace {

using namespace zelvar;

struct null_sink final : bulkio::sink {
  bulkio::bulkio_result write(const char*, std::size_t) override { return bulkio::bulkio_result::ok; }
};

writepdf::pdf_document big_document(int pages, int dests, int outline) {
  auto doc = test::simple_document(pages);
  doc.pdf_options.pdf_id = "00112233445566778899aabbccddeeff";
  for (int i = 0; i < pages; i += 100)
    doc.page_labels[static_cast<std::size_t>(i)].second =
        pack::page_label{"S" + std::to_string(i / 100) + "-", pack::page_label_numbering{
                                                                  pack::page_label_counter_style::decimal, -i}};
  doc.destinations.reserve(static_cast<std::size_t>(dests));
  for (int i = 0; i < dests; ++i) doc.destinations.push_back({"dest" + std::to_string(i), {i % pages + 1, 400}});
  for (int i = 0; i < outline / 10; ++i) {
    links::bookmark chapter{"Chapter " + std::to_string(i), links::pdf_bookmark_state::closed,
                            links::internal{i % pages + 1, 800}, {}, {}};
    for (int j = 0; j < 9; ++j)
      chapter.bookmark_children.push_back({"Section " + std::to_string(j), links::pdf_bookmark_state::open,
                                           links::internal{(i + j) % pages + 1, 500}, {}, {}});
    doc.bookmarks.push_back(std::move(chapter));
  }
  return doc;
}

long peak_kib() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return u.ru_maxrss;
}

void BM_assemble(benchmark::State& state) {
  const int pages = static_cast<int>(state.range(0));
  const auto doc = big_document(pages, 50000, 10000);
  test::kept_log log;
  auto loader = test::make_loader(log.handle);
  std::uint64_t bytes = 0;
  for (auto _ : state) {
    test::text_painter painter;
    writepdf::unbuilt_page_rasteriser rasteriser;
    writepdf::write_context ctx;
    ctx.log = &log.handle;
    ctx.loader = &loader;
    ctx.painter = &painter;
    ctx.rasteriser = &rasteriser;
    ctx.clock = [] { return isodate::date{2026, 12, 17, std::nullopt}; };
    ctx.raster = raster_options::default_raster_options();
    null_sink sink;
    pdf::buffer_t out(&sink, 65536);
    if (!writepdf::write_output_with_threads(ctx, &out, doc, metadata::identify_pdf_profile::may_identify_pdf_profile))
      state.SkipWithError("the write answered no");
    bytes = out.position();
  }
  state.counters["pages/s"] = benchmark::Counter(pages, benchmark::Counter::kIsIterationInvariantRate);
  state.counters["MB"] = static_cast<double>(bytes) / 1e6;
  state.counters["peak_MiB"] = static_cast<double>(peak_kib()) / 1024.0;
}
BENCHMARK(BM_assemble)->Arg(10000)->Unit(benchmark::kMillisecond);

}  // namespace
