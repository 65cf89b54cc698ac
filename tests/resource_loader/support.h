#pragma once
// Shared set-up of the loader tests: a log whose lines are kept for
// inspection, loaders with chosen options, and scratch directories.
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>

#include "log/log.h"
#include "support/scratch.h"
#include "resource/loader.h"

namespace zelvar::test {

class captured_stream : public log::out_stream {
 public:
  void write(std::string_view text) override {
    std::lock_guard lock(mutex_);
    text_ += text;
  }
  void flush() override {}
  std::string text() const {
    std::lock_guard lock(mutex_);
    return text_;
  }

 private:
  mutable std::mutex mutex_;
  std::string text_;
};

struct captured_log {
  std::shared_ptr<captured_stream> stream = std::make_shared<captured_stream>();
  log::log g;
  explicit captured_log(bool fail_missing = false) {
    log::fail_opts opts;
    opts.fail_missing_resources = fail_missing;
    log::console_log::console_log console{"zelvar", log::lock::new_lock(), stream};
    g = log::new_log(opts, log::verbosity{log::verbosity_base::debug, {}}, nullptr, console);
  }
  std::string text() const { return stream->text(); }
};


resource::loader::loader make_loader(const log::log& g, resource::loader::loader_options options,
                                     const std::string& prefix = "/opt/zelvar");
resource::loader::loader_options options_with(resource::loader::use_network network,
                                              resource::loader::use_local_files files);

// The bytes of a load, or "error: " and the message.
std::string load_text(const log::log& g, const resource::loader::loader& l, const resource::locator::locator& target);

}  // namespace zelvar::test
