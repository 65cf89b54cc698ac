/*
 * Provides the in-memory targets of the writer tests: memory_pdf opens a bare writer and looks up
 * what was written by object number, while test_writer joins the test doubles to a context and
 * runs whole writes.
 */
#include "fixture.h"

#include <stdexcept>


namespace zelvar::test {

memory_pdf::memory_pdf(std::optional<pdf::profile::pdf_profile> profile, pdf::pdf_version version)
    : buffer(std::make_unique<pdf::buffer_t>(nullptr, 4096)) {
  // The buffer sits on the heap, so the address given to the writer stays good when the struct is
  // moved.
  auto opened = pdf::begin_pdf(*buffer, version, profile, "id", std::nullopt, false, nullptr);
  if (!opened) throw std::runtime_error(opened.message());
  writer = std::move(*opened);
}

std::string memory_pdf::object(std::int64_t n) const {
  const std::string all = text();
  const std::string head = "\n" + std::to_string(n) + " 0 obj\n";
  const auto at = all.find(head);
  if (at == std::string::npos) return {};
  const auto start = at + head.size();
  return all.substr(start, all.find("\nendobj", start) - start);
}

isodate::date fixed_time() { return {2026, 12, 17, isodate::time{8, 0, 0, isodate::utc{}}}; }

// The loader is built from the log, which must therefore stay declared before it. The context
// points at this object's own members, so a test can change painter after construction and the
// next write sees it.
test_writer::test_writer() : loader(make_loader(log.handle)) {
  ctx.log = &log.handle;
  ctx.loader = &loader;
  ctx.painter = &painter;
  ctx.rasteriser = &rasteriser;
  ctx.clock = fixed_time;
  ctx.raster = raster_options::default_raster_options();
}

std::optional<std::string> test_writer::write(const writepdf::pdf_document& doc,
                                              metadata::identify_pdf_profile flag) {
  pdf::buffer_t out(nullptr, 65536);
  if (!writepdf::write_output_with_threads(ctx, &out, doc, flag)) return std::nullopt;
  return std::string(out.view());
}

}  // namespace zelvar::test
