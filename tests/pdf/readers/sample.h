#pragma once
// A one-page document written through the PDF model: base-14 Helvetica
// text, a filled path under a fill alpha, and (with object streams) an
// outline long enough to fill two chained object streams.
#include <optional>
#include <string>

#include "pdf/bulkio.h"
#include "pdf/pdf.h"

namespace zelvar::pdf::test {

struct sample_options {
  pdf_version version = pdf_version::pdf_1_4;
  bool object_streams = false;
  bool compress = true;
  std::optional<encrypt> encryption;
};

inline constexpr const char* sample_text = "Zelvar reads back";

// Writes the whole file; throws on any failure.
void write_sample(bulkio::buffer::bulkio_buffer& out, const sample_options& o);

}  // namespace zelvar::pdf::test
