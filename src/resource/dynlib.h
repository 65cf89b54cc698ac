#pragma once
// Libraries opened at run time from the installation's "lib/" folder (the
// Thai word-break library and the trie library beneath it), and the
// functions looked up in them. Nothing here raises: a library or symbol that
// cannot be found gives no value and warnings that name the cause.
#include <compare>
#include <optional>
#include <string>
#include <string_view>

#include "log/log.h"
#include "resource/loader.h"

namespace zelvar::dynlib {

using dynlib_handle = void*;
using sym_ptr = void*;

struct dynlib {
  std::string dynlib_name;  // the base name, "libthai"
  std::string dynlib_version;
  dynlib_handle handle = nullptr;
  friend auto operator<=>(const dynlib&, const dynlib&) = default;
};

enum class dynlib_flag {
  dynlib_global,     // its symbols serve libraries opened later
  dynlib_nonglobal,
};

// "lib/" + name + ".so." + version: the library's file name on this platform.
std::string relative_path(std::string_view name, std::string_view version);

std::optional<dynlib> load_library(const log::log& g, const resource::loader::loader& l, std::string_view name,
                                   std::string_view version, dynlib_flag flag);
std::optional<sym_ptr> resolve_symbol(const log::log& g, const dynlib& library, std::string_view symbol);

// "dynamic library loader (" + name + "): " + message, without context.
void log_message(const log::log& g, log::level level, std::string_view name, std::string_view message);

inline dynlib_handle handle(const dynlib& library) { return library.handle; }
void close_library(dynlib_handle h);
void close_library(const dynlib& library);

}  // namespace zelvar::dynlib
