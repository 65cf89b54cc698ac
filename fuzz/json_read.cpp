// fuzz-libs: zelvar_base
// Feeds arbitrary bytes to the JSON reader; whatever it accepts must write
// back (compact and indented) to text that reads as the same value.
#include "base/json.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  namespace zj = zelvar::json;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  auto first = zj::parse_string(text);
  if (!first.ok()) {
    if (first.err().line < 1 || first.err().column < 1) std::abort();
    return 0;
  }
  auto again = zj::parse_string(zj::to_string(*first));
  if (!again.ok() || !(*again == *first)) std::abort();
  auto pretty = zj::parse_string(zj::to_pretty_string("  ", *first));
  if (!pretty.ok() || !(*pretty == *first)) std::abort();
  // Decoding any accepted string, and escaping the result, must not fail.
  if (const auto* s = first->get_string()) (void)zj::escape_string(zj::unescape_string(*s));
  return 0;
}
