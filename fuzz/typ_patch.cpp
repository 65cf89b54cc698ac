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
  if (size < 8) return 0;
  // The first eight bytes are the length claimed (a file's size, which may
  // pass 4 GiB), the rest the file.
  std::uint64_t claimed = 0;
  for (int i = 0; i < 8; ++i) claimed = claimed << 8 | data[i];
  auto file = bytes::from_string(std::string_view(reinterpret_cast<const char*>(data + 8), size - 8));
  const auto before = para_costs::snapshot();
  int status;
  {
    std::lock_guard hold(foreign_lock::foreign_calls());
    status = typ_patch::parse_patch(claimed, file);
  }
  if (status != 0 && para_costs::snapshot() != before) std::abort();
  if (claimed > static_cast<std::uint64_t>(file.length()) && status == 0) std::abort();
  return 0;
}
