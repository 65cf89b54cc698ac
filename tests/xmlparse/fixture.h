#pragma once
// What the XML parsing tests share: a log that keeps its lines, a stand-in
// loader that serves local files only and remembers what it was asked for,
// and scratch files.
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "log/log.h"
#include "resource/locator.h"
#include "support/scratch.h"
#include "xmlbind/io_callbacks.h"

namespace zelvar::test {

// A debug-level structured log whose lines ("msg|wrn|file:3|text") are kept
// for the test, with missing resources enabled for the fail-safe.
struct kept_log {
  log::log handle;
  kept_log();
  std::vector<std::string> lines();
  bool failed() const;
};

// Serves file locators from disk (as paths, like the loader does) and refuses
// every other kind, remembering each request.
class file_source : public libxml::io_callbacks::document_source {
 public:
  libxml::io_callbacks::load_outcome load_document(const log::log& g,
                                                   const resource::locator::locator& loc) const override;
  std::vector<std::string> requested() const;

 private:
  mutable std::mutex mutex_;
  mutable std::vector<std::string> requested_;
};


resource::locator::locator file_locator(const std::string& path);

// The installation prefix the build lays out.
std::string build_prefix();

// True when some line contains the text.
bool has_line(const std::vector<std::string>& lines, const std::string& text);

}  // namespace zelvar::test
