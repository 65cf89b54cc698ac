/*
 * Keeps one table of stage entry points for the process, created empty on first use; set_stages
 * swaps it whole, and stages() lends it read-only.
 */
#include "pack/block/stages.h"

#include <string>

#include "base/abort.h"

namespace zelvar::pack::stages {
namespace {

registry& table() {
  static registry r;
  return r;
}

}  // namespace

const registry& stages() { return table(); }

registry set_stages(registry r) {
  registry previous = std::move(table());
  table() = std::move(r);
  return previous;
}

void not_built(std::string_view what) { abort::abort(std::string(what) + " is not built yet"); }

}  // namespace zelvar::pack::stages
