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
  explicit constexpr library(const char* soname) : soname_(soname) {}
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
  // Not a bare string: clang 16 with libstdc++ 12 cannot constant-initialize
  // an empty one, and the libraries are constinit globals.
  std::optional<std::string> failure_;
  std::atomic<bool> complete_ = true;
  std::atomic<bool> reported_ = false;
};

// A library's functions, looked up together the first time they are asked
// for; Table is made by ZELVAR_LIBRARY_FUNCTIONS.
template <class Table>
class functions {
 public:
  explicit constexpr functions(const char* soname) : lib_(soname) {}

  // Null when the library cannot be opened or lacks one of them.
  const Table* get() {
    std::call_once(looked_up_, [this] { table_ = Table::look_up(lib_); });
    return lib_.complete() ? &table_ : nullptr;
  }
  library& lib() { return lib_; }

 private:
  library lib_;
  std::once_flag looked_up_;
  Table table_{};
};

}  // namespace zelvar::shared_library

// A table of a library's functions written once as a list, so that no field
// is left out of its look-up:
//   #define X_FUNCTIONS(F) F(field, c_name) F(...)
//   ZELVAR_LIBRARY_FUNCTIONS(x_functions, X_FUNCTIONS)
// declares struct x_functions, a field of each function's pointer type.
#define ZELVAR_LIBRARY_FIELD(field, name) decltype(&::name) field;
#define ZELVAR_LIBRARY_LOOK_UP(field, name) t.field = lib.function<decltype(::name)>(#name);
#define ZELVAR_LIBRARY_FUNCTIONS(table, list)                        \
  struct table {                                                     \
    list(ZELVAR_LIBRARY_FIELD)                                       \
    static table look_up(::zelvar::shared_library::library& lib) {   \
      table t{};                                                     \
      list(ZELVAR_LIBRARY_LOOK_UP)                                   \
      return t;                                                      \
    }                                                                \
  };
