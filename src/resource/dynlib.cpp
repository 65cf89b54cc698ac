#include "resource/dynlib.h"

#include <dlfcn.h>

#include "resource/path.h"

namespace zelvar::dynlib {

namespace loc = zelvar::resource::locator;

std::string relative_path(std::string_view name, std::string_view version) {
  return "lib/" + std::string(name) + ".so." + std::string(version);
}

void log_message(const log::log& g, log::level level, std::string_view name, std::string_view message) {
  log::log_message(g, level, log::internal{},
                   "dynamic library loader (" + std::string(name) + "): " + std::string(message));
}

namespace {

// The loader's last error, read right after the failing call.
std::optional<std::string> last_error() {
  const char* text = dlerror();
  if (!text || !*text) return std::nullopt;
  return std::string(text);
}

}  // namespace

std::optional<dynlib> load_library(const log::log& g, const resource::loader::loader& l, std::string_view name,
                                   std::string_view version, dynlib_flag flag) {
  auto target = resource::loader::prefix_locator(l, relative_path(name, version));
  auto file = loc::file_path(target);
  if (!file) {
    log_message(g, log::level::warning, name, "locator is not a file");
    return std::nullopt;
  }
  std::string p = path::absolute_path(file->text).value_or(file->text);
  dlerror();
  void* h = dlopen(p.c_str(), RTLD_NOW | (flag == dynlib_flag::dynlib_global ? RTLD_GLOBAL : RTLD_LOCAL));
  if (h) {
    log_message(g, log::level::debug, name, "loaded successfully");
    return dynlib{std::string(name), std::string(version), h};
  }
  if (auto err = last_error()) {
    log_message(g, log::level::warning, name, *err);
    log_message(g, log::level::debug, name, "failed to load '" + p + "'");
  } else {
    log_message(g, log::level::warning, name, "failed to load '" + p + "'");
  }
  return std::nullopt;
}

std::optional<sym_ptr> resolve_symbol(const log::log& g, const dynlib& library, std::string_view symbol) {
  std::string s(symbol);
  dlerror();
  void* address = dlsym(library.handle, s.c_str());
  auto err = last_error();
  if (address && !err) {
    log_message(g, log::level::debug, library.dynlib_name, "resolved symbol '" + s + "'");
    return address;
  }
  log_message(g, log::level::warning, library.dynlib_name, err ? *err : "failed to resolve '" + s + "'");
  return std::nullopt;
}

void close_library(dynlib_handle h) {
  if (h) dlclose(h);
}

void close_library(const dynlib& library) { close_library(library.handle); }

}  // namespace zelvar::dynlib
