#pragma once
// A system library the program opens itself the first time it calls into
// it, by the file name (SONAME) the build found it under. Linked, it would be
// mapped and relocated with everything it depends on at every start; the
// AV1 decoders behind libavif alone are some twenty libraries, and most
// conversions never read an AVIF image.
#include <atomic>
#include <mutex>
#include <optional>
#include <string>

namespace zelvar::shared_library {

// An opened library or a function in one, or the loader's own words on why
// there is none (empty when it gave none).
struct found {
  void* address = nullptr;
  std::string error;
};

// Binds every symbol at once (RTLD_NOW), so that a library whose own
// dependencies do not match fails here, not with a lookup error in the
// middle of a job; local unless its symbols serve libraries opened later.
found open_file(const char* file, bool global);
found find(void* handle, const char* name);

class library {
 public:
  explicit library(const char* soname) : soname_(soname) {}
  library(const library&) = delete;
  library& operator=(const library&) = delete;

  // The named function, or null when the library cannot be opened or does
  // not have it; either is recorded for complete() and take_failure(). The
  // library stays open until the process ends.
  template <class F>
  F* function(const char* name) {
    return reinterpret_cast<F*>(symbol(name));
  }
  void* symbol(const char* name);

  // Opened, and every function asked for so far found.
  bool complete() const { return complete_; }
  // Why it is not, for the first caller only, so that a library missing on
  // every image or request is reported once.
  std::optional<std::string> take_failure();
  const char* soname() const { return soname_; }

 private:
  void* handle();
  void fail(std::string message);
  const char* soname_;
  std::once_flag opened_;
  void* handle_ = nullptr;
  std::mutex failure_mutex_;
  std::string failure_;
  std::atomic<bool> complete_ = true;
  std::atomic<bool> reported_ = false;
};

}  // namespace zelvar::shared_library
