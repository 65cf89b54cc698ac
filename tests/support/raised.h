#pragma once
// The text of the program error an action raises, or "" when it raises none:
// tests of broken-invariant checks compare it with the expected code.
#include <functional>
#include <string>

#include "base/abort.h"

namespace zelvar::test_support {

inline std::string raised_by(const std::function<void()>& f) {
  try {
    f();
  } catch (const abort::program_error& e) {
    return e.what();
  }
  return "";
}

}  // namespace zelvar::test_support
