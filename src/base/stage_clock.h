#pragma once
// Where a conversion spends its time: process-wide totals of wall time
// (and, for the stages the engine times itself, CPU time of the timing
// thread) per stage of the job, so that a slow run names the stage that
// overran. The engine starts recording for a job run with debug messages
// and logs the totals when the job ends; otherwise a scope costs one
// relaxed atomic load and records nothing.
//
// Scopes nest: a stage counts only its outermost scope on a thread, so a
// stage that calls itself is not counted twice. Stages that run inside
// others (shaping and hyphenation within preparation and layout, font
// subsetting within writing) are included in the time of the enclosing
// stage as well as in their own. The totals are atomics and may be added to
// from any thread; one recording serves one job at a time.
#include <atomic>
#include <cstdint>
#include <string_view>

namespace zelvar::stage_clock {

enum class stage : int {
  parsing = 0,
  styling,
  preparation,
  shaping,
  hyphenation,
  layout,
  writing,
  subsetting,
};
inline constexpr int stage_count = 8;

// The stage as a user reads it ("font mapping and shaping").
std::string_view stage_name(stage s);

// Zeroes the totals and records from now on; `stop_recording` ends it.
void start_recording();
void stop_recording();
bool recording();

struct totals {
  std::int64_t wall_ns = 0;
  std::int64_t cpu_ns = 0;  // zero unless the stage's scopes take CPU time
  std::int64_t calls = 0;   // outermost scopes counted
};
totals read(stage s);

// Wall time since the process started (to the kernel's clock tick, else
// since its static data were initialised): what start-up took before a job
// began.
std::int64_t wall_since_start_ns();

// Whether a recording runs; read through `recording` or a scope.
inline std::atomic<bool> recording_on{false};

// Times the stage from construction to destruction while recording.
// With CPU time the scope also reads the thread's CPU clock, which costs a
// system call: for the engine's few coarse stages, not for per-word probes.
// The test for a recording is made in place: shaping and hyphenation open
// a scope for every word they are asked about, nearly always with nothing
// to record, and a call each way cost more than the word's memo hit.
class scope {
 public:
  explicit scope(stage s, bool with_cpu = false) noexcept : stage_(s) {
    if (recording_on.load(std::memory_order_relaxed)) [[unlikely]]
      begin(with_cpu);
  }
  ~scope() {
    if (active_) [[unlikely]]
      end();
  }
  scope(const scope&) = delete;
  scope& operator=(const scope&) = delete;

 private:
  void begin(bool with_cpu) noexcept;
  void end() noexcept;

  stage stage_;
  bool active_ = false;
  bool with_cpu_ = false;
  std::int64_t wall_start_ = 0;
  std::int64_t cpu_start_ = 0;
};

}  // namespace zelvar::stage_clock
