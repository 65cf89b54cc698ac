#include "base/made_by.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

namespace zelvar::made {
namespace {

// Neither copied nor moved: only a value built in its place can be one.
struct pinned {
  explicit pinned(int v) : value(v) {}
  pinned(const pinned&) = delete;
  pinned(pinned&&) = delete;
  int value;
};

TEST(MadeBy, EmplaceBuildsTheResultInPlaceAndCallsTheFunctionOnce) {
  int calls = 0;
  std::optional<pinned> o;
  o.emplace(made_by{[&] {
    ++calls;
    return pinned{7};
  }});
  EXPECT_EQ(o->value, 7);
  EXPECT_EQ(calls, 1);
}

}  // namespace
}  // namespace zelvar::made
