// fuzz-libs: zelvar_base
// The repair of raw input and the decoders must accept any bytes, and the
// sanitiser's output must always be well-formed.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "base/stringbuf.h"
#include "base/utf8.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view input(reinterpret_cast<const char*>(data), size);
  auto repaired = zelvar::utf8::sanitize(input);
  std::string_view text = repaired ? std::string_view(*repaired) : input;
  if (!zelvar::utf8::is_valid(text)) std::abort();
  (void)zelvar::utf8::string_to_list(input);
  zelvar::stringbuf::stringbuf sb(0);
  zelvar::stringbuf::append_string(input, sb);
  if (!zelvar::utf8::is_valid(sb.view())) std::abort();
  return 0;
}
