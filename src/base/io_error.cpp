#include "base/io_error.h"

#include "base/strerror.h"

namespace zelvar::io_error {

std::string describe(std::string_view prefix, int error_number) {
  return std::string(prefix) + strerror::strerror(error_number);
}

void raise(std::string_view prefix, int error_number) {
  throw io_error(describe(prefix, error_number), error_number);
}

}  // namespace zelvar::io_error
