#pragma once
// Where the public conformance data lives, for the tests that read it.
#include <optional>
#include <string>

namespace zelvar::test {

// The shared folder: the environment variable ZELVAR_SHARED_DIR when set, else
// the folder the build was configured with.
std::string shared_dir();

// "<shared>/testdata/<sub>" when that folder exists, nothing otherwise.
std::optional<std::string> testdata_dir(const std::string& sub);

// Whole file contents; throws std::runtime_error when it cannot be read.
std::string read_file(const std::string& path);

}  // namespace zelvar::test

// Skips the current test with a clear message when the data folder is absent.
#define ZELVAR_REQUIRE_TESTDATA(var, sub)                                          \
  auto var##_opt = ::zelvar::test::testdata_dir(sub);                              \
  if (!var##_opt) {                                                                \
    GTEST_SKIP() << "conformance data not found: " << ::zelvar::test::shared_dir() \
                 << "/testdata/" << (sub) << " (set ZELVAR_SHARED_DIR)";           \
  }                                                                                \
  const std::string var = *var##_opt
