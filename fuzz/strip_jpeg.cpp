// fuzz-libs: zelvar_image
// Stripping any bytes: the announced length always equals what is written.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "image/strip_jpeg.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  auto jpeg = zelvar::bytes::from_string(std::string_view(reinterpret_cast<const char*>(data), size));
  auto length = zelvar::strip_jpeg::stripped_jpeg_length(jpeg);
  auto out = zelvar::bulkio::buffer::new_memory_buffer(64);
  auto written = zelvar::strip_jpeg::write_stripped_jpeg(jpeg, *out);
  if (length.ok() != written.ok()) std::abort();
  if (length && *length != static_cast<int64_t>(out->view().size())) std::abort();
  return 0;
}
