/*
 * Starts the program under test as a child process, waits for it within a time limit and hands
 * back its output and how it ended. The output goes through files in a fresh temporary directory,
 * not pipes, so the child cannot block on a full pipe while the parent merely polls. The file
 * helpers also serve the tests directly, and folder ties a directory's life to an object.
 */
#include "run.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

extern char** environ;

namespace zelvar::test {

std::string make_temp_dir() {
  const char* base = std::getenv("TMPDIR");
  std::string pattern = std::string(base && *base ? base : "/tmp") + "/zelvar-cli-XXXXXX";
  // mkdtemp replaces the X's in place, so pattern holds the real name afterwards. An empty result
  // means that no directory was made.
  if (!::mkdtemp(pattern.data())) return "";
  return pattern;
}

std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  // A file that cannot be opened reads as an empty string.
  s << in.rdbuf();
  return s.str();
}

void write_file(const std::string& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary);
  out << text;
}

folder::~folder() {
  std::error_code ignored;
  // The overload with an error code does not throw for a failed removal, which matters in a
  // destructor.
  std::filesystem::remove_all(path, ignored);
}

std::string folder::write(const std::string& name, const std::string& text) const {
  write_file(at(name), text);
  return at(name);
}

bool folder::exists(const std::string& name) const { return ::access(at(name).c_str(), F_OK) == 0; }

zelvar_run run_zelvar(const std::vector<std::string>& args, const std::string& directory) {
  run_setup setup;
  setup.directory = directory;
  return run_zelvar_with(args, setup);
}

zelvar_run run_zelvar_with(const std::vector<std::string>& args, const run_setup& setup) {
  const std::string dir = make_temp_dir();
  const std::string out_path = dir + "/stdout";
  const std::string err_path = dir + "/stderr";
  const std::string in_path = setup.stdin_path.empty() ? "/dev/null" : setup.stdin_path;
  // Everything the child needs is made before the fork.
  std::vector<std::string> env_copy;
  for (char** e = environ; *e; ++e) {
    const std::string entry = *e;
    const std::string name = entry.substr(0, entry.find('='));
    bool replaced = false;
    // A setting replaces the inherited variable of the same name. Comparing with the equals sign
    // included keeps TMP when only TMPDIR is given.
    for (const auto& extra : setup.env) replaced = replaced || extra.rfind(name + "=", 0) == 0;
    if (!replaced) env_copy.push_back(entry);
  }
  for (const auto& extra : setup.env) env_copy.push_back(extra);
  std::vector<char*> envp;
  // These pointers lead into env_copy's strings, so env_copy must not change from here on.
  for (auto& e : env_copy) envp.push_back(e.data());
  envp.push_back(nullptr);
  std::string program = ZELVAR_BINARY;
  // execve wants pointers to non-const characters, which args cannot give.
  std::vector<std::string> copies = args;
  std::vector<char*> argv;
  argv.push_back(program.data());
  for (auto& a : copies) argv.push_back(a.data());
  argv.push_back(nullptr);

  zelvar_run r;
  const pid_t pid = ::fork();
  if (pid == 0) {
    const int out = ::open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const int err = ::open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    // Opened before the chdir below, so a relative stdin_path is resolved from the test's own
    // working directory.
    const int in = ::open(in_path.c_str(), O_RDONLY);
    // 126 means the child's set-up failed, 127 below that the program could not be started. _exit
    // leaves the exit handlers and stream buffers copied from the parent alone.
    if (out < 0 || err < 0 || in < 0) ::_exit(126);
    ::dup2(in, 0);
    ::dup2(out, 1);
    ::dup2(err, 2);
    if (!setup.directory.empty() && ::chdir(setup.directory.c_str()) != 0) ::_exit(126);
    if (setup.address_space_mb > 0) {
      // Megabytes to bytes: 512 becomes 536870912. The limit survives execve and so holds for the
      // program.
      const rlim_t bytes = static_cast<rlim_t>(setup.address_space_mb) << 20;
      const rlimit limit{bytes, bytes};
      if (::setrlimit(RLIMIT_AS, &limit) != 0) ::_exit(126);
    }
    ::execve(program.c_str(), argv.data(), envp.data());
    ::_exit(127);
  }
  int status = 0;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(setup.timeout_seconds);
  for (;;) {
    // Returns 0 while the child still runs, and the loop then sleeps briefly and asks again.
    const pid_t done = ::waitpid(pid, &status, WNOHANG);
    if (done == pid) break;
    if (done < 0) return r;
    if (std::chrono::steady_clock::now() > deadline) {
      ::kill(pid, SIGKILL);
      ::waitpid(pid, &status, 0);
      r.timed_out = true;
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  // A child ended by a signal leaves exit_status at -1.
  if (WIFEXITED(status)) r.exit_status = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) r.signal = WTERMSIG(status);
  // Read only once the child has ended; the files go next, since rmdir needs an empty directory.
  r.out = read_file(out_path);
  r.err = read_file(err_path);
  ::unlink(out_path.c_str());
  ::unlink(err_path.c_str());
  ::rmdir(dir.c_str());
  return r;
}

}  // namespace zelvar::test
