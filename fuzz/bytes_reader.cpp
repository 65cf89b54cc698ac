// fuzz-libs: zelvar_base
// A reader driven by the input's own bytes: windows, seeks and field sizes
// taken from the data must never lead a read past the end.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "base/bytes_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  namespace br = zelvar::bytes_reader;
  if (size < 16) return 0;
  int64_t start = 0, end = 0;
  std::memcpy(&start, data, 8);
  std::memcpy(&end, data + 8, 8);
  auto b = zelvar::bytes::from_string(std::string_view(reinterpret_cast<const char*>(data), size));
  br::bytes_reader r = br::sub_reader(b, start % 64, end % 64 + static_cast<int64_t>(size));
  for (size_t i = 16; i + 2 < size; i += 3) {
    int64_t arg = static_cast<int8_t>(data[i + 1]) * (data[i + 2] + 1);
    switch (data[i] % 3) {
      case 0: (void)br::get_byte(r); break;
      case 1: (void)br::seek(r, static_cast<br::seek_origin>(data[i] % 4), arg); break;
      default: (void)br::read_span(r, arg); break;
    }
  }
  return 0;
}
