#include "resource/dynlib.h"

#include <dlfcn.h>

#include "base/shared_library.h"
#include "log/library_log.h"
#include "resource/path.h"

namespace zelvar::dynlib {

namespace loc = zelvar::resource::locator;

std::string relative_path(std::string_view name, std::string_view version) {
  return "lib/" + std::string(name) + ".so." + std::string(version);
}

void log_message(const log::log& g, log::level level, std::string_view name, std::string_view message) {
  log::library_message(g, level, name, message);
}

std::optional<dynlib> load_library(const log::log& g, const resource::loader::loader& l, std::string_view name,
                                   std::string_view version, dynlib_flag flag) {
  auto target = resource::loader::prefix_locator(l, relative_path(name, version));
  auto file = loc::file_path(target);
  if (!file) {
    log_message(g, log::level::warning, name, "locator is not a file");
    return std::nullopt;
  }
  std::string p = path::absolute_path(file->text).value_or(file->text);
  const shared_library::found opened = shared_library::open_file(p.c_str(), flag == dynlib_flag::dynlib_global);
  if (opened.address) {
    log_message(g, log::level::debug, name, "loaded successfully");
    return dynlib{std::string(name), std::string(version), opened.address};
  }
  if (!opened.error.empty()) {
    log_message(g, log::level::warning, name, opened.error);
    log_message(g, log::level::debug, name, "failed to load '" + p + "'");
  } else {
    log_message(g, log::level::warning, name, "failed to load '" + p + "'");
  }
  return std::nullopt;
}

std::optional<sym_ptr> resolve_symbol(const log::log& g, const dynlib& library, std::string_view symbol) {
  std::string s(symbol);
  const shared_library::found f = shared_library::find(library.handle, s.c_str());
  if (f.address) {
    log_message(g, log::level::debug, library.dynlib_name, "resolved symbol '" + s + "'");
    return f.address;
  }
  log_message(g, log::level::warning, library.dynlib_name, f.error.empty() ? "failed to resolve '" + s + "'" : f.error);
  return std::nullopt;
}

void close_library(dynlib_handle h) {
  if (h) dlclose(h);
}

void close_library(const dynlib& library) { close_library(library.handle); }

}  // namespace zelvar::dynlib
