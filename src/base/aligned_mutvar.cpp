/*
 * Throws a program error prefixed with the caller's name when an address is off an 8-byte
 * boundary: 0x1004 fails, 0x1008 passes.
 */
#include "base/aligned_mutvar.h"

#include <string>

#include "base/abort.h"

namespace zelvar::aligned_mutvar {

void check_aligned(const void* address, const char* who) {
  if (reinterpret_cast<std::uintptr_t>(address) % 8 != 0)
    abort::abort(std::string(who) + ": cell address is not a multiple of 8");
}

}  // namespace zelvar::aligned_mutvar
