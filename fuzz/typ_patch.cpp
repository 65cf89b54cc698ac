// fuzz-libs: zelvar_pack_costs
// Any bytes as a typesetting style patch: accepted or rejected, never a read
// past the bytes; a rejected file leaves the cost block unchanged, and the
// length claimed may exceed the bytes given.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <mutex>
#include <string_view>

#include "base/foreign_lock.h"
#include "pack/costs/para_costs.h"
#include "pack/costs/typ_patch.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace zelvar;
  if (size < 4) return 0;
  // The first four bytes are the length claimed, the rest the file.
  const std::uint32_t claimed = static_cast<std::uint32_t>(data[0]) << 24 | data[1] << 16 | data[2] << 8 | data[3];
  auto file = bytes::from_string(std::string_view(reinterpret_cast<const char*>(data + 4), size - 4));
  const auto before = para_costs::snapshot();
  int status;
  {
    std::lock_guard hold(foreign_lock::foreign_calls());
    status = typ_patch::parse_patch(claimed, file);
  }
  if (status != 0 && para_costs::snapshot() != before) std::abort();
  if (static_cast<std::int64_t>(claimed) > file.length() && status == 0) std::abort();
  return 0;
}
