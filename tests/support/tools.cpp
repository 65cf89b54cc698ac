/*
 * Starts programs from an argument vector, reads their outputs back from files once they have
 * ended, and keeps the tally that becomes a harness's exit status.
 */
#include "support/tools.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <iostream>
#include <sstream>

extern char** environ;

namespace zelvar::test {

// An unreadable file gives an empty string here, where read_file throws.
std::string slurp(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

tool_run run(const std::vector<std::string>& args, const std::string& scratch) {
  tool_run r;
  std::string out = scratch + ".out", err = scratch + ".err";
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  // Because the outputs go to files and not pipes, a child can write any amount to both without
  // blocking while the parent only waits.
  posix_spawn_file_actions_addopen(&fa, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_addopen(&fa, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  std::vector<char*> argv;
  // The pointers borrow the strings of `args`, which outlive the call. The first one names the
  // program, so `args` must not be empty.
  for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  pid_t pid;
  if (posix_spawnp(&pid, argv[0], &fa, nullptr, argv.data(), environ) == 0) {
    int st = 0;
    waitpid(pid, &st, 0);
    // An exit code of 3 gives 3; death by a signal gives -1, the same as a failed start.
    r.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
  }
  posix_spawn_file_actions_destroy(&fa);
  r.out = slurp(out);
  r.err = slurp(err);
  return r;
}

// Looks in three fixed folders and not in PATH, which run does search when the program's name has
// no slash.
bool have(const std::string& tool) {
  for (const char* dir : {"/usr/bin/", "/usr/local/bin/", "/bin/"})
    if (access((std::string(dir) + tool).c_str(), X_OK) == 0) return true;
  return false;
}

std::string without_mupdf_notice(std::string err) {
  const std::string notice = "warning: ICC support is not available\n";
  for (auto at = err.find(notice); at != std::string::npos; at = err.find(notice)) err.erase(at, notice.size());
  return err;
}

void tally::check(bool ok, const std::string& what, const std::string& detail) {
  if (ok) {
    ++passed;
  } else {
    ++failed;
    std::cout << "FAIL " << what << ": " << detail << "\n";
  }
}

void tally::skip(const std::string& what, const std::string& why) {
  ++skipped;
  std::cout << "SKIP " << what << ": " << why << "\n";
}

int tally::finish(const std::string& suite) const {
  std::cout << suite << ": " << passed << " passed, " << failed << " failed, " << skipped << " skipped" << std::endl;
  // Skips do not fail a run: 0 passed, 0 failed and 5 skipped returns 0.
  return failed == 0 ? 0 : 1;
}

}  // namespace zelvar::test
