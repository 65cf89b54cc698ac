/*
 * Settles the platform at compile time; a target neither Apple nor Windows counts as unix-like.
 */
#include "base/platform.h"

namespace zelvar::platform {

platform this_platform() {
#if defined(__APPLE__)
  return platform::platform_macos;
#elif defined(_WIN32)
  return platform::platform_windows;
#else
  return platform::platform_unix_like;
#endif
}

}  // namespace zelvar::platform
