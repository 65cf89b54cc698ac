#pragma once
// The system's text for an error number.
#include <string>

namespace zelvar::strerror {

// The system's message, or "Error " and the number when it has none.
std::string strerror(int errnum);

}  // namespace zelvar::strerror
