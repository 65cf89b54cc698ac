#pragma once
// A system library the program opens itself the first time it calls into
// it, by the file name (SONAME) the build found it under. Linked, it would be
// mapped and relocated with everything it depends on at every start; the
// AV1 decoders behind libavif alone are some twenty libraries, and most
// conversions never read an AVIF image.
#include <mutex>

namespace zelvar::shared_library {

class library {
 public:
  explicit constexpr library(const char* soname) : soname_(soname) {}
  library(const library&) = delete;
  library& operator=(const library&) = delete;

  // The named function, or null when the library cannot be opened or does
  // not have it. The library stays open until the process ends.
  template <class F>
  F* function(const char* name) const {
    return reinterpret_cast<F*>(symbol(name));
  }
  void* symbol(const char* name) const;

 private:
  void* handle() const;
  const char* soname_;
  mutable std::once_flag opened_;
  mutable void* handle_ = nullptr;
};

}  // namespace zelvar::shared_library
