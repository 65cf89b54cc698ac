/*
 * Builds the failures for the array templates' index and size checks.
 */
#include "base/io_array.h"

namespace zelvar::io_array::detail {

void raise_out_of_bounds(std::string_view operation, std::ptrdiff_t index, std::size_t size) {
  // The signed cast makes an empty array print [0, -1] rather than a huge upper bound.
  throw index_out_of_bounds(std::string(operation) + ": index " + std::to_string(index) +
                            " not in range [0, " +
                            std::to_string(static_cast<std::ptrdiff_t>(size) - 1) + "]");
}

void raise_negative_size() {
  abort::abort("predicate `io_array.init'/3: Unexpected: negative size");
}

}  // namespace zelvar::io_array::detail
