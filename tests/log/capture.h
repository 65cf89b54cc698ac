#pragma once
// A log stream that keeps what is written, for comparing with golden lines.
// With a chunk size it stores each write in small pieces and yields between
// them, as a slow terminal would, so that only the log's own lock keeps the
// lines of different threads apart.
#include <cstddef>
#include <mutex>
#include <sstream>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "log/stream.h"

namespace zelvar::test {

class capture_stream : public log::out_stream {
 public:
  explicit capture_stream(std::size_t chunk = 0) : chunk_(chunk) {}

  void write(std::string_view text) override {
    if (chunk_ == 0) {
      std::lock_guard lock(mutex_);
      text_ += text;
      return;
    }
    for (std::size_t i = 0; i < text.size(); i += chunk_) {
      {
        std::lock_guard lock(mutex_);
        text_ += text.substr(i, chunk_);
      }
      std::this_thread::yield();
    }
  }
  void flush() override {
    std::lock_guard lock(mutex_);
    ++flushes_;
  }

  std::string text() const {
    std::lock_guard lock(mutex_);
    return text_;
  }
  int flushes() const {
    std::lock_guard lock(mutex_);
    return flushes_;
  }
  // The lines written, without their line feeds.
  std::vector<std::string> lines() const {
    std::vector<std::string> out;
    std::istringstream in(text());
    for (std::string line; std::getline(in, line);) out.push_back(line);
    return out;
  }

 private:
  std::size_t chunk_;
  mutable std::mutex mutex_;
  std::string text_;
  int flushes_ = 0;
};

}  // namespace zelvar::test
