#pragma once
// Runs the built program with arguments and collects what it printed and how
// it ended.
#include <string>
#include <vector>

namespace zelvar::test {

struct run_result {
  int exit_status = -1;  // -1 when ended by a signal
  int signal = 0;
  std::string out;
  std::string err;
};

// `directory` is the working directory of the run (the test's own when empty).
run_result run_zelvar(const std::vector<std::string>& args, const std::string& directory = "");

// A fresh empty directory under the system's temporary directory.
std::string make_temp_dir();

std::string read_file(const std::string& path);
void write_file(const std::string& path, const std::string& text);

}  // namespace zelvar::test
