#pragma once
// A log that keeps its lines, and a loader over the build's installation
// prefix.
#include <string>
#include <vector>

#include "log/log.h"
#include "resource/loader.h"

namespace zelvar::test {

struct kept_log {
  log::log handle;
  std::vector<std::string> lines;
  kept_log();
  // Lines holding the text, among everything logged so far.
  int count(const std::string& text);
};

resource::loader::loader make_loader(const log::log& g);

}  // namespace zelvar::test
