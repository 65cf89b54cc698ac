#pragma once
// Messages about the libraries the program opens itself, whether from the
// installation's lib/ folder (resource/dynlib.h) or by SONAME on first use
// (base/shared_library.h): one form for both.
#include <string_view>

#include "base/shared_library.h"
#include "log/log.h"

namespace zelvar::log {

// "dynamic library loader (" + name + "): " + message, without context.
void library_message(const log& g, level l, std::string_view name, std::string_view message);

// Why the library could not be opened or lacks a function, as a warning,
// the first time only; nothing when it is complete.
void report_library(const log& g, shared_library::library& lib);

}  // namespace zelvar::log
