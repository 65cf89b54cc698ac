// fuzz-libs: zelvar_resource zelvar_curl zelvar_log zelvar_base
// Feeds arbitrary bytes to the reader of capture-store info files; whatever
// it accepts must write back to an info file that reads again.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "base/json.h"
#include "resource/replay.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  namespace rp = zelvar::resource::replay;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  auto info = rp::parse_info("info", text);
  if (!info.ok()) return 0;
  auto again = rp::parse_info("info", zelvar::json::to_string(rp::info_to_json(*info)));
  if (!again.ok()) std::abort();
  return 0;
}
