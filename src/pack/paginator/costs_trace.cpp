#include "pack/paginator/costs_trace.h"

#include <cstdlib>

namespace zelvar::pack {

bool costs_traced() {
  // Read at the first call, so that a global made from it in any file
  // finds it read.
  static const bool on = std::getenv("ZELVAR_SHOW_COSTS") != nullptr;
  return on;
}

}  // namespace zelvar::pack
