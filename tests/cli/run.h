#pragma once
// Runs the built program with arguments and collects what it printed and how
// it ended; a run that outlives its time limit is killed and marked, so a
// hang fails the test instead of stalling the suite.
#include <string>
#include <vector>

namespace zelvar::test {

struct zelvar_run {
  int exit_status = -1;  // -1 when ended by a signal
  int signal = 0;
  bool timed_out = false;
  std::string out;
  std::string err;
};

struct run_setup {
  std::string directory;           // the working directory (the test's own when empty)
  std::string stdin_path;          // standard input (/dev/null when empty)
  int timeout_seconds = 300;
  std::vector<std::string> env;    // extra NAME=value settings
  long address_space_mb = 0;       // the child's address-space limit, as `ulimit -v` sets it (none when 0)
};

zelvar_run run_zelvar(const std::vector<std::string>& args, const std::string& directory = "");
zelvar_run run_zelvar_with(const std::vector<std::string>& args, const run_setup& setup);

// A fresh empty directory under the system's temporary directory.
std::string make_temp_dir();

std::string read_file(const std::string& path);
void write_file(const std::string& path, const std::string& text);

// A fresh folder for one test's files, removed with its contents at the end.
struct folder {
  std::string path = make_temp_dir();
  folder() = default;
  folder(const folder&) = delete;
  folder& operator=(const folder&) = delete;
  ~folder();
  std::string at(const std::string& name) const { return path + "/" + name; }
  // Writes the file and returns its path.
  std::string write(const std::string& name, const std::string& text) const;
  bool exists(const std::string& name) const;
};

}  // namespace zelvar::test
