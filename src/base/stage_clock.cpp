#include "base/stage_clock.h"

#include <time.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>

namespace zelvar::stage_clock {

namespace {

std::int64_t wall_now() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

struct counters {
  std::atomic<std::int64_t> wall_ns{0};
  std::atomic<std::int64_t> cpu_ns{0};
  std::atomic<std::int64_t> calls{0};
};

const std::int64_t loaded_at = wall_now();
std::atomic<bool> on{false};
std::array<counters, stage_count> all;
// How deep the current thread is inside each stage.
thread_local std::array<int, stage_count> depth{};

int index(stage s) { return static_cast<int>(s); }

std::int64_t cpu_now() {
  timespec t{};
  if (clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t) != 0) return 0;
  return static_cast<std::int64_t>(t.tv_sec) * 1000000000 + t.tv_nsec;
}

}  // namespace

std::string_view stage_name(stage s) {
  switch (s) {
    case stage::parsing: return "parsing";
    case stage::styling: return "styling";
    case stage::preparation: return "box preparation";
    case stage::shaping: return "font mapping and shaping";
    case stage::hyphenation: return "hyphenation";
    case stage::layout: return "line breaking, layout and pagination";
    case stage::writing: return "painting and writing";
    case stage::subsetting: return "font subsetting";
  }
  return "unknown stage";
}

void start_recording() {
  for (auto& c : all) {
    c.wall_ns.store(0, std::memory_order_relaxed);
    c.cpu_ns.store(0, std::memory_order_relaxed);
    c.calls.store(0, std::memory_order_relaxed);
  }
  on.store(true, std::memory_order_release);
}

void stop_recording() { on.store(false, std::memory_order_release); }

bool recording() { return on.load(std::memory_order_acquire); }

totals read(stage s) {
  const counters& c = all[static_cast<std::size_t>(index(s))];
  return {c.wall_ns.load(std::memory_order_relaxed), c.cpu_ns.load(std::memory_order_relaxed),
          c.calls.load(std::memory_order_relaxed)};
}

std::int64_t wall_since_start_ns() {
  // The kernel's start time of the process (in clock ticks since boot)
  // includes the dynamic loader's work; static data come later.
  if (std::FILE* f = std::fopen("/proc/self/stat", "r")) {
    char text[1024] = {};
    const std::size_t n = std::fread(text, 1, sizeof text - 1, f);
    std::fclose(f);
    text[n] = '\0';
    // Field 22, counted after the command name in parentheses (field 2).
    const char* p = std::strrchr(text, ')');
    unsigned long long start_ticks = 0;
    int field = 2;
    while (p && *p && field < 22) {
      p = std::strchr(p + 1, ' ');
      if (p) ++field;
    }
    const long ticks_per_second = sysconf(_SC_CLK_TCK);
    timespec now{};
    if (p && field == 22 && std::sscanf(p + 1, "%llu", &start_ticks) == 1 && ticks_per_second > 0 &&
        clock_gettime(CLOCK_BOOTTIME, &now) == 0) {
      const auto since_boot = static_cast<std::int64_t>(now.tv_sec) * 1000000000 + now.tv_nsec;
      const auto started = static_cast<std::int64_t>(start_ticks) * (1000000000 / ticks_per_second);
      if (since_boot >= started) return since_boot - started;
    }
  }
  return wall_now() - loaded_at;
}

scope::scope(stage s, bool with_cpu) noexcept : stage_(s) {
  if (!on.load(std::memory_order_relaxed)) return;
  // Only the outermost scope of a stage on this thread counts.
  if (depth[static_cast<std::size_t>(index(s))]++ != 0) {
    active_ = true;
    return;
  }
  active_ = true;
  with_cpu_ = with_cpu;
  wall_start_ = wall_now();
  if (with_cpu) cpu_start_ = cpu_now();
}

scope::~scope() {
  if (!active_) return;
  const auto i = static_cast<std::size_t>(index(stage_));
  if (--depth[i] != 0) return;
  counters& c = all[i];
  c.wall_ns.fetch_add(wall_now() - wall_start_, std::memory_order_relaxed);
  if (with_cpu_) c.cpu_ns.fetch_add(cpu_now() - cpu_start_, std::memory_order_relaxed);
  c.calls.fetch_add(1, std::memory_order_relaxed);
}

}  // namespace zelvar::stage_clock
