#include "base/strerror.h"

#include <string.h>

namespace zelvar::strerror {

namespace {

std::string unknown(int errnum) { return "Error " + std::to_string(errnum); }

// strerror_r comes in two shapes, told apart by its result type.
[[maybe_unused]] std::string message_of(int rc, const char* buffer, int errnum) {
  return rc == 0 ? std::string(buffer) : unknown(errnum);
}

[[maybe_unused]] std::string message_of(const char* text, const char*, int errnum) {
#ifdef __GLIBC__
  // This form always writes a text, inventing one for numbers it does not know.
  if (!::strerrordesc_np(errnum)) return unknown(errnum);
#endif
  return text ? std::string(text) : unknown(errnum);
}

}  // namespace

std::string strerror(int errnum) {
  char buffer[256] = {};
  return message_of(::strerror_r(errnum, buffer, sizeof buffer), buffer, errnum);
}

}  // namespace zelvar::strerror
