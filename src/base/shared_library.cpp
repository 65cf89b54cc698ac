#include "base/shared_library.h"

#include <dlfcn.h>

namespace zelvar::shared_library {

void* library::handle() const {
  std::call_once(opened_, [this] { handle_ = dlopen(soname_, RTLD_LAZY | RTLD_LOCAL); });
  return handle_;
}

void* library::symbol(const char* name) const {
  void* h = handle();
  return h ? dlsym(h, name) : nullptr;
}

}  // namespace zelvar::shared_library
