#pragma once
// What several image tests share: a log that keeps its lines and a loader
// over the build's installation prefix.
#include <string>
#include <vector>

#include "support/kept_log.h"

namespace zelvar::test {

// A 1 x 1 gray PNG.
std::string tiny_png();

}  // namespace zelvar::test
