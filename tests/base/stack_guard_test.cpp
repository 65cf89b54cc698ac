#include "base/stack_guard.h"

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <thread>

#include "base/canon.h"
#include "base/carried.h"

using namespace zelvar;

namespace {

struct walk_state {
  int depth = 0;
};

struct record {
  int value = 0;
  friend auto operator<=>(const record&, const record&) = default;
};

}  // namespace

// Work moved to a fresh stack is the same walk: it sees the waiting
// thread's memo state and canonical records and leaves its changes there.
// Another thread started by hand keeps its own.
TEST(StackGuard, FreshStackCarriesTheWalksState) {
  canon::init();
  stack_guard::carried<walk_state>().depth = 7;
  const auto mine = canon::canonicalize(std::make_shared<const record>(record{1}));
  std::shared_ptr<const record> on_fresh, made_there;
  int seen = 0;
  stack_guard::run_on_fresh_stack([&] {
    seen = stack_guard::carried<walk_state>().depth++;
    on_fresh = canon::canonicalize(std::make_shared<const record>(record{1}));
    made_there = canon::canonicalize(std::make_shared<const record>(record{2}));
  });
  EXPECT_EQ(seen, 7);
  EXPECT_EQ(stack_guard::carried<walk_state>().depth, 8);
  EXPECT_EQ(on_fresh, mine);
  EXPECT_EQ(canon::canonicalize(std::make_shared<const record>(record{2})), made_there);

  int other = -1;
  std::thread([&] { other = stack_guard::carried<walk_state>().depth; }).join();
  EXPECT_EQ(other, 0);

  // Errors still travel back to the caller.
  EXPECT_THROW(stack_guard::run_on_fresh_stack([] { throw std::runtime_error("x"); }), std::runtime_error);
  canon::reset();
}
