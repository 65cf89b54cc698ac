#pragma once
// The canonical path of an existing file, as the operating system resolves it
// (symbolic links followed, "." and ".." removed).
#include <string>

#include "base/result.h"

namespace zelvar::realpath {

// Fails with the system's error text; a failure that sets no error number
// fails with the empty text.
result<std::string> realpath(const std::string& path);

}  // namespace zelvar::realpath
