#pragma once
// What the conformance harnesses that ask installed programs share: running a
// program without a shell with its outputs captured, finding it, reading a
// file whole, and the passed/failed/skipped tally behind the one summary line.
#include <string>
#include <vector>

namespace zelvar::test {

// Named apart from the command-line tests' runner result: two classes of one
// name in one test program are one class to the linker.
struct tool_run {
  int status = -1;
  std::string out, err;
};

std::string slurp(const std::string& path);
// The outputs go through the files scratch + ".out" and ".err".
tool_run run(const std::vector<std::string>& args, const std::string& scratch);
bool have(const std::string& tool);
// Debian's mupdf prints this notice for every file.
std::string without_mupdf_notice(std::string err);

struct tally {
  int passed = 0, failed = 0, skipped = 0;
  void check(bool ok, const std::string& what, const std::string& detail);
  void skip(const std::string& what, const std::string& why);
  // "<suite>: N passed, M failed, K skipped"; the process status to return.
  int finish(const std::string& suite) const;
};

}  // namespace zelvar::test
