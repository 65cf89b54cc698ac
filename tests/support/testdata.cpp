/*
 * Finds test data under a folder taken from the environment or the build, and reads whole files as
 * bytes.
 */
#include "testdata.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace zelvar::test {

std::string shared_dir() {
  // A variable set to the empty string counts as unset.
  if (const char* env = std::getenv("ZELVAR_SHARED_DIR"); env && *env) return env;
  return ZELVAR_SHARED_DIR_DEFAULT;
}

std::optional<std::string> testdata_dir(const std::string& sub) {
  std::string dir = shared_dir() + "/testdata/" + sub;
  // With the error code, a path that cannot be examined gives nothing instead of throwing.
  std::error_code ec;
  if (std::filesystem::is_directory(dir, ec)) return dir;
  return std::nullopt;
}

std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

}  // namespace zelvar::test
