#include "pack/para/thread_lease.h"

#include <gtest/gtest.h>

#include <vector>

namespace zelvar::pack::para_main {
namespace {

struct lists {
  std::vector<int> v;
  void clear() { v.clear(); }
  bool keepable() const { return v.capacity() <= 64; }
};

// The thread's lists come back empty with their room, a call nested in
// another gets lists of its own, and lists grown too large are not kept.
TEST(ThreadLease, ListsAreKeptEmptiedAndNeverShared) {
  const int* kept_room = nullptr;
  {
    thread_lease<lists> outer;
    outer.get().v.assign(10, 1);
    kept_room = outer.get().v.data();
    {
      thread_lease<lists> nested;
      EXPECT_NE(&nested.get(), &outer.get());
      EXPECT_TRUE(nested.get().v.empty());
      nested.get().v.assign(3, 2);
    }
    EXPECT_EQ(outer.get().v, std::vector<int>(10, 1));
  }
  {
    thread_lease<lists> again;
    EXPECT_TRUE(again.get().v.empty());
    EXPECT_EQ(again.get().v.data(), kept_room);
    again.get().v.assign(1000, 3);
  }
  thread_lease<lists> after_large;
  EXPECT_TRUE(after_large.get().v.empty());
  EXPECT_LE(after_large.get().v.capacity(), 64u);
}

}  // namespace
}  // namespace zelvar::pack::para_main
