#include "base/stage_clock.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace zelvar::stage_clock {
namespace {

void busy_for(std::chrono::milliseconds d) {
  const auto end = std::chrono::steady_clock::now() + d;
  while (std::chrono::steady_clock::now() < end) {
  }
}

void nested_shaping(int levels) {
  const scope timed(stage::shaping);
  if (levels > 0) nested_shaping(levels - 1);
}

// Only the outermost scope of a stage counts, so a stage that calls itself
// is timed once; another stage inside it keeps its own total, and nothing
// is recorded while recording is off.
TEST(StageClock, OutermostScopesCountAndNothingWithoutRecording) {
  {
    const scope ignored(stage::layout, true);
    busy_for(std::chrono::milliseconds(2));
  }
  start_recording();
  EXPECT_EQ(read(stage::layout).calls, 0);
  {
    const scope outer(stage::layout, true);
    nested_shaping(50);
    {
      const scope inner(stage::layout, true);
      busy_for(std::chrono::milliseconds(20));
    }
    const scope other(stage::hyphenation);
    busy_for(std::chrono::milliseconds(5));
  }
  stop_recording();
  {
    const scope after(stage::layout);
    busy_for(std::chrono::milliseconds(2));
  }
  const totals layout = read(stage::layout);
  EXPECT_EQ(layout.calls, 1);
  EXPECT_GE(layout.wall_ns, 25'000'000);
  EXPECT_GT(layout.cpu_ns, 0);
  EXPECT_EQ(read(stage::shaping).calls, 1);
  const totals hyphenation = read(stage::hyphenation);
  EXPECT_EQ(hyphenation.calls, 1);
  EXPECT_GE(hyphenation.wall_ns, 5'000'000);
  EXPECT_LT(hyphenation.wall_ns, layout.wall_ns);
  EXPECT_EQ(hyphenation.cpu_ns, 0);  // per-call probes take no CPU time
}

// Threads keep their own nesting: the same stage on two threads is two
// outermost scopes.
TEST(StageClock, EachThreadNestsOnItsOwn) {
  start_recording();
  {
    const scope here(stage::writing);
    std::thread([] { const scope there(stage::writing); }).join();
  }
  stop_recording();
  EXPECT_EQ(read(stage::writing).calls, 2);
}

}  // namespace
}  // namespace zelvar::stage_clock
