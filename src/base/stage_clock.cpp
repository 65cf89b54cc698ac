#include "base/stage_clock.h"

#include <time.h>
#include <unistd.h>

#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#include <x86intrin.h>
#endif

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

// Per-call probes (shaping and hyphenation run hundreds of thousands of
// times a job) read the processor's time-stamp counter where it ticks at a
// constant rate: a third of the cost of the system clock, which on a virtual
// machine dominated the probes' own work. Their ticks become nanoseconds
// when read, at the rate the two clocks kept since recording began.
bool invariant_tsc() {
#if defined(__x86_64__) || defined(__i386__)
  unsigned a = 0, b = 0, c = 0, d = 0;
  if (__get_cpuid(0x80000000, &a, &b, &c, &d) == 0 || a < 0x80000007) return false;
  if (__get_cpuid(0x80000007, &a, &b, &c, &d) == 0) return false;
  return (d & (1u << 8)) != 0;
#else
  return false;
#endif
}

const bool use_tsc = invariant_tsc();

std::int64_t ticks_now() {
#if defined(__x86_64__) || defined(__i386__)
  if (use_tsc) return static_cast<std::int64_t>(__rdtsc());
#endif
  return wall_now();
}

struct counters {
  std::atomic<std::int64_t> wall_ns{0};
  std::atomic<std::int64_t> ticks{0};  // of the per-call probes
  std::atomic<std::int64_t> cpu_ns{0};
  std::atomic<std::int64_t> calls{0};
};

const std::int64_t loaded_at = wall_now();
// Both clocks when recording began, for the rate of the ticks.
std::atomic<std::int64_t> began_wall{0};
std::atomic<std::int64_t> began_ticks{0};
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
    c.ticks.store(0, std::memory_order_relaxed);
    c.cpu_ns.store(0, std::memory_order_relaxed);
    c.calls.store(0, std::memory_order_relaxed);
  }
  began_wall.store(wall_now(), std::memory_order_relaxed);
  began_ticks.store(ticks_now(), std::memory_order_relaxed);
  recording_on.store(true, std::memory_order_release);
}

void stop_recording() { recording_on.store(false, std::memory_order_release); }

bool recording() { return recording_on.load(std::memory_order_acquire); }

totals read(stage s) {
  const counters& c = all[static_cast<std::size_t>(index(s))];
  std::int64_t wall = c.wall_ns.load(std::memory_order_relaxed);
  const std::int64_t ticks = c.ticks.load(std::memory_order_relaxed);
  if (ticks != 0) {
    if (!use_tsc) {
      wall += ticks;
    } else {
      const std::int64_t wall_span = wall_now() - began_wall.load(std::memory_order_relaxed);
      const std::int64_t tick_span = ticks_now() - began_ticks.load(std::memory_order_relaxed);
      if (tick_span > 0)
        wall += static_cast<std::int64_t>(static_cast<double>(ticks) * static_cast<double>(wall_span) /
                                          static_cast<double>(tick_span));
    }
  }
  return {wall, c.cpu_ns.load(std::memory_order_relaxed), c.calls.load(std::memory_order_relaxed)};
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

void scope::begin(bool with_cpu) noexcept {
  const stage s = stage_;
  // Only the outermost scope of a stage on this thread counts.
  if (depth[static_cast<std::size_t>(index(s))]++ != 0) {
    active_ = true;
    return;
  }
  active_ = true;
  with_cpu_ = with_cpu;
  if (with_cpu) {
    wall_start_ = wall_now();
    cpu_start_ = cpu_now();
  } else {
    wall_start_ = ticks_now();
  }
}

void scope::end() noexcept {
  const auto i = static_cast<std::size_t>(index(stage_));
  if (--depth[i] != 0) return;
  counters& c = all[i];
  if (with_cpu_) {
    c.wall_ns.fetch_add(wall_now() - wall_start_, std::memory_order_relaxed);
    c.cpu_ns.fetch_add(cpu_now() - cpu_start_, std::memory_order_relaxed);
  } else {
    c.ticks.fetch_add(ticks_now() - wall_start_, std::memory_order_relaxed);
  }
  c.calls.fetch_add(1, std::memory_order_relaxed);
}

}  // namespace zelvar::stage_clock
