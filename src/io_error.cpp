#include "io_error.h"

#include <cstring>

namespace zelvar::io_error {

namespace {

// strerror is not safe across threads; the GNU strerror_r may return a static
// text instead of filling the buffer, so use whichever it gives.
std::string system_text(int error_number) {
  char buffer[256];
  buffer[0] = '\0';
  const char* text = strerror_r(error_number, buffer, sizeof buffer);
  return text ? std::string(text) : std::string(buffer);
}

}  // namespace

std::string describe(std::string_view prefix, int error_number) {
  return std::string(prefix) + system_text(error_number);
}

void raise(std::string_view prefix, int error_number) {
  throw io_error(describe(prefix, error_number), error_number);
}

}  // namespace zelvar::io_error
