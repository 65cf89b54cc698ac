#pragma once
// What the PDF writer tests share: a log that keeps its lines, a loader, a
// writer over a memory buffer with the text of one written object, and a
// write context over the test doubles with a fixed clock.
#include <memory>
#include <string>
#include <vector>

#include "doubles.h"
#include "log/log.h"
#include "pdf/writer.h"
#include "resource/loader.h"
#include "support/kept_log.h"
#include "writepdf/writepdf.h"

namespace zelvar::test {

struct memory_pdf {
  explicit memory_pdf(std::optional<pdf::profile::pdf_profile> profile = std::nullopt,
                      pdf::pdf_version version = pdf::pdf_version::pdf_1_7);
  std::unique_ptr<pdf::buffer_t> buffer;
  std::unique_ptr<pdf::pdf_writer> writer;
  pdf::pdf_writer& w() { return *writer; }
  std::string text() const { return std::string(buffer->view()); }
  // The body of "n 0 obj\n<body>\nendobj" as written directly; empty when absent.
  std::string object(std::int64_t n) const;
};

isodate::date fixed_time();

// A write of the test documents: painter, rasteriser, loader, clock.
struct test_writer {
  test_writer();
  kept_log log;
  resource::loader::loader loader;
  text_painter painter;
  sleepy_rasteriser rasteriser;
  writepdf::write_context ctx;
  // The whole file, or nothing when the write answered no.
  std::optional<std::string> write(const writepdf::pdf_document& doc,
                                   metadata::identify_pdf_profile flag =
                                       metadata::identify_pdf_profile::may_identify_pdf_profile);
};

}  // namespace zelvar::test
