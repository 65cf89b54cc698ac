#pragma once
// A fresh folder per test, removed with everything in it at the end.
#include <filesystem>
#include <string>

namespace zelvar::test {

struct scratch_dir {
  std::filesystem::path path;
  scratch_dir();
  ~scratch_dir();
  scratch_dir(const scratch_dir&) = delete;
  scratch_dir& operator=(const scratch_dir&) = delete;
  // Writes the file (creating its folders) and returns its path.
  std::string write(const std::string& name, const std::string& content) const;
  std::string file(const std::string& name, const std::string& content) const { return write(name, content); }
};

}  // namespace zelvar::test
