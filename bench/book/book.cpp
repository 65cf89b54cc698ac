// Converts a generated book, and the same book four times over, with the
// zelvar program pinned to one core, and reports wall time and peak memory
// of each run. Not a Google Benchmark: the figures are those of a whole
// process, as a user meets them. With --split the 1x book is converted once
// more with debug messages, and the time of each stage is printed.
//
//   bench_book [--zelvar PATH] [--dir DIR] [--runs N] [--seed N] [--keep] [--split]
#include <sched.h>
#include <sys/resource.h>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "book_gen.h"

namespace {

namespace fs = std::filesystem;

struct run_figures {
  int status = -1;
  double seconds = 0;
  double peak_mib = 0;
};

// The first core this process may run on: the child is pinned there.
int first_allowed_core() {
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof set, &set) != 0) return 0;
  for (int c = 0; c < CPU_SETSIZE; ++c)
    if (CPU_ISSET(c, &set)) return c;
  return 0;
}

// With a log path the run has debug messages, written to that file.
run_figures run_once(const std::string& zelvar, const std::string& in, const std::string& out, int core,
                     const std::string& debug_log = "") {
  run_figures f;
  const auto start = std::chrono::steady_clock::now();
  const pid_t pid = fork();
  if (pid < 0) {
    std::perror("fork");
    return f;
  }
  if (pid == 0) {
    cpu_set_t set;
    CPU_ZERO(&set);
    CPU_SET(core, &set);
    sched_setaffinity(0, sizeof set, &set);
    std::vector<char*> argv{const_cast<char*>(zelvar.c_str())};
    if (!debug_log.empty()) {
      const int fd = open(debug_log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      if (fd < 0 || dup2(fd, 2) < 0) _exit(126);
      argv.push_back(const_cast<char*>("--debug"));
    }
    argv.insert(argv.end(), {const_cast<char*>(in.c_str()), const_cast<char*>("-o"), const_cast<char*>(out.c_str()),
                             nullptr});
    execv(zelvar.c_str(), argv.data());
    std::perror(zelvar.c_str());
    _exit(127);
  }
  int status = 0;
  rusage usage{};
  if (wait4(pid, &status, 0, &usage) < 0) {
    std::perror("wait4");
    return f;
  }
  f.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  f.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  f.peak_mib = static_cast<double>(usage.ru_maxrss) / 1024.0;  // kilobytes on Linux
  return f;
}

[[noreturn]] void usage_error(const char* what) {
  std::fprintf(stderr,
               "bench_book: %s\n"
               "usage: bench_book [--zelvar PATH] [--dir DIR] [--runs N] [--seed N] [--keep] [--split]\n",
               what);
  std::exit(2);
}

}  // namespace

int main(int argc, char** argv) {
  std::string zelvar = std::string(ZELVAR_BUILD_PREFIX) + "/bin/zelvar";
  std::string dir;
  int runs = 3;
  std::uint32_t seed = 1;
  bool keep = false;
  bool split = false;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    auto value = [&]() -> std::string {
      if (i + 1 >= argc) usage_error(("missing value after " + a).c_str());
      return argv[++i];
    };
    if (a == "--zelvar")
      zelvar = value();
    else if (a == "--dir")
      dir = value();
    else if (a == "--runs")
      runs = std::max(1, std::atoi(value().c_str()));
    else if (a == "--seed")
      seed = static_cast<std::uint32_t>(std::strtoul(value().c_str(), nullptr, 10));
    else if (a == "--keep")
      keep = true;
    else if (a == "--split")
      split = true;
    else
      usage_error(("unknown option " + a).c_str());
  }
  if (dir.empty()) {
    char tmpl[] = "/tmp/zelvar-book-XXXXXX";
    if (!mkdtemp(tmpl)) usage_error("cannot make a temporary folder");
    dir = tmpl;
  }
  fs::create_directories(dir);
  const int core = first_allowed_core();
  std::printf("zelvar: %s\npinned to core %d of %ld online\n", zelvar.c_str(), core, sysconf(_SC_NPROCESSORS_ONLN));

  int worst = 0;
  double one_x = 0;
  for (int scale : {1, 4}) {
    zelvar::bench::book::book_counts counts;
    const std::string html = zelvar::bench::book::make_book(seed, scale, &counts);
    const std::string in = dir + "/book" + std::to_string(scale) + ".html";
    const std::string out = dir + "/book" + std::to_string(scale) + ".pdf";
    std::ofstream(in, std::ios::binary) << html;
    std::vector<run_figures> all;
    for (int r = 0; r < runs; ++r) all.push_back(run_once(zelvar, in, out, core));
    // The fastest run is the least disturbed by the rest of the machine.
    const run_figures best =
        *std::min_element(all.begin(), all.end(), [](const auto& a, const auto& b) { return a.seconds < b.seconds; });
    double peak = 0;
    for (const auto& f : all) peak = std::max(peak, f.peak_mib);
    std::error_code ec;
    const auto pdf_size = fs::file_size(out, ec);
    std::printf("book %dx: %zu bytes, %lld elements, %lld words: exit %d, best %.3f s of %d, peak %.1f MiB, pdf %lld bytes\n",
                scale, html.size(), static_cast<long long>(counts.elements), static_cast<long long>(counts.words),
                best.status, best.seconds, runs, peak, ec ? -1LL : static_cast<long long>(pdf_size));
    if (scale == 1) one_x = best.seconds;
    if (scale == 1 && split) {
      // The stage timing comes from a run of its own: debug messages cost
      // a little, and the figures above stay those of a plain run.
      const std::string log = dir + "/book1-debug.log";
      const run_figures f = run_once(zelvar, in, out, core, log);
      std::printf("book 1x with --debug: exit %d, %.3f s\n", f.status, f.seconds);
      std::ifstream lines(log);
      for (std::string line; std::getline(lines, line);)
        if (const auto at = line.find("time: "); at != std::string::npos) std::printf("  %s\n", line.c_str() + at + 6);
    }
    if (scale == 4 && one_x > 0) std::printf("4x / 1x time: %.2f\n", best.seconds / one_x);
    std::fflush(stdout);  // a long run shows each book's figures as they come
    worst = std::max(worst, best.status);
  }
  if (!keep) fs::remove_all(dir);
  return worst == 0 ? 0 : 1;
}
