#pragma once
// Helpers of the PDF tests: serialise into a memory buffer and read back.
#include <string>

#include "pdf/object.h"

namespace zelvar::pdf::test {

inline std::string ser(const object& o, implementation_limits& lim) {
  bulkio::buffer::bulkio_buffer b(nullptr, 16);
  write_direct_object(b, o, lim);
  return std::string(b.view());
}

inline std::string ser(const object& o) {
  implementation_limits lim = implementation_limits::unchecked;
  return ser(o, lim);
}

template <class F>
std::string capture(F&& f) {
  bulkio::buffer::bulkio_buffer b(nullptr, 16);
  f(b);
  return std::string(b.view());
}

}  // namespace zelvar::pdf::test
