#include "resource/realpath.h"

#include <cerrno>
#include <cstdlib>
#include <memory>
#include <system_error>

namespace zelvar::realpath {

result<std::string> realpath(const std::string& path) {
  errno = 0;
  // With a null buffer the C library allocates one of the right size, so no
  // fixed PATH_MAX limit applies.
  std::unique_ptr<char, decltype(&std::free)> resolved(::realpath(path.c_str(), nullptr), &std::free);
  if (!resolved) {
    int e = errno;
    return make_error(e == 0 ? std::string() : std::generic_category().message(e));
  }
  return std::string(resolved.get());
}

}  // namespace zelvar::realpath
