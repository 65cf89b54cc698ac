/*
 * Names each folder by process id and a counter, so test processes running at once, and several
 * folders in one process, stay apart.
 */
#include "support/scratch.h"

#include <atomic>
#include <fstream>

#include <unistd.h>

namespace zelvar::test {

scratch_dir::scratch_dir() {
  static std::atomic<int> counter{0};
  path = std::filesystem::temp_directory_path() /
         ("zelvar-test-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
  std::filesystem::create_directories(path);
}

scratch_dir::~scratch_dir() {
  // A failed removal is ignored, since an exception leaving the destructor would end the program.
  std::error_code ec;
  std::filesystem::remove_all(path, ec);
}

std::string scratch_dir::write(const std::string& name, const std::string& content) const {
  const auto p = path / name;
  std::filesystem::create_directories(p.parent_path());
  std::ofstream(p, std::ios::binary) << content;
  return p.string();
}

}  // namespace zelvar::test
