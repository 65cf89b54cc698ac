/*
 * Wraps the dynamic loader: a library is opened at its first symbol lookup, and later lookups
 * reuse the handle. Failures gather in one text under a mutex, and take_failure hands it out once.
 */
#include "base/shared_library.h"

#include <dlfcn.h>

namespace zelvar::shared_library {

namespace {

// The loader's last error, read right after the failing call.
std::string last_error() {
  const char* text = dlerror();
  return text ? text : "";
}

}  // namespace

found open_file(const char* file, bool global) {
  dlerror();
  void* h = dlopen(file, RTLD_NOW | (global ? RTLD_GLOBAL : RTLD_LOCAL));
  return h ? found{h, ""} : found{nullptr, last_error()};
}

found find(void* handle, const char* name) {
  // Drops any older error, so that the text read after dlsym belongs to this lookup.
  dlerror();
  void* address = dlsym(handle, name);
  std::string error = last_error();
  return address && error.empty() ? found{address, ""} : found{nullptr, std::move(error)};
}

void library::fail(std::string message) {
  std::lock_guard lock(failure_mutex_);
  std::string& failure = failure_ ? *failure_ : failure_.emplace();
  if (!failure.empty()) failure += "; ";
  failure += message;
  // Only once the reason is written: whoever sees the library incomplete
  // then reads why.
  complete_ = false;
}

void* library::handle() {
  // Runs once even when the open fails, so a missing library is not tried again at each lookup.
  std::call_once(opened_, [this] {
    found f = open_file(soname_, false);
    handle_ = f.address;
    if (!handle_) fail("cannot open " + std::string(soname_) + (f.error.empty() ? "" : ": " + f.error));
  });
  return handle_;
}

void* library::symbol(const char* name) {
  void* h = handle();
  if (!h) return nullptr;
  found f = find(h, name);
  if (!f.address) fail(std::string(soname_) + " has no " + name + (f.error.empty() ? "" : ": " + f.error));
  return f.address;
}

std::optional<std::string> library::take_failure() {
  // complete_ is tested first, so a call before any failure does not use up the single report.
  if (complete_ || reported_.exchange(true)) return std::nullopt;
  std::lock_guard lock(failure_mutex_);
  return failure_.value_or(std::string());
}

}  // namespace zelvar::shared_library
