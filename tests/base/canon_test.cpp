#include "base/cache_map.h"
#include "base/canon.h"

#include <gtest/gtest.h>

#include <cmath>
#include <compare>
#include <functional>
#include <memory>
#include <string>
#include <thread>

using namespace zelvar;

namespace {

struct style {
  std::string font;
  double size = 0;
  friend bool operator==(const style&, const style&) = default;
  friend auto operator<=>(const style&, const style&) = default;
};

// Same fields as style, another type.
struct other_style {
  std::string font;
  double size = 0;
  friend bool operator==(const other_style&, const other_style&) = default;
  friend auto operator<=>(const other_style&, const other_style&) = default;
};

// A value kept in a hash table: its hash reads only the size, so values
// that differ in the font alone collide and equality must tell them apart.
struct hashed_style {
  std::string font;
  double size = 0;
  friend bool operator==(const hashed_style&, const hashed_style&) = default;
  friend auto operator<=>(const hashed_style&, const hashed_style&) = default;
};
std::size_t canon_hash(const hashed_style& s) { return s.size == 0 ? 0 : std::hash<double>()(s.size); }

std::shared_ptr<const hashed_style> make_hashed(std::string font, double size) {
  return std::make_shared<const hashed_style>(hashed_style{std::move(font), size});
}

std::shared_ptr<const style> make(std::string font, double size) {
  return std::make_shared<const style>(style{std::move(font), size});
}

class Canon : public ::testing::Test {
 protected:
  void SetUp() override { canon::init(); }
  void TearDown() override { canon::reset(); }
};

}  // namespace

TEST_F(Canon, EqualValuesShareTheFirstRecord) {
  auto first = make("serif", 12);
  auto second = make("serif", 12);
  auto other = make("serif", 10);
  EXPECT_EQ(canon::canonicalize(first), first);
  EXPECT_EQ(canon::canonicalize(second), first);
  EXPECT_EQ(canon::canonicalize(second), first);
  EXPECT_EQ(canon::canonicalize(other), other);

  // Equal-looking values of another type are tabled apart.
  auto look_alike = std::make_shared<const other_style>(other_style{"serif", 12});
  EXPECT_EQ(canon::canonicalize(look_alike), look_alike);

  canon::reset();
  EXPECT_EQ(canon::canonicalize(second), second);
  EXPECT_EQ(canon::canonicalize(first), second);
  EXPECT_EQ(canon::canonicalize(std::shared_ptr<const style>{}), nullptr);
}

// A NaN field makes the order no strict weak order; a record that merely ties
// with a stored one must not be handed out in its place.
TEST_F(Canon, NeverReturnsAnUnequalRecord) {
  auto stored = make("serif", 12);
  auto with_nan = make("serif", std::nan(""));
  EXPECT_EQ(canon::canonicalize(stored), stored);
  EXPECT_EQ(canon::canonicalize(with_nan), with_nan);
}

TEST_F(Canon, HashedValuesShareTheFirstRecord) {
  auto first = make_hashed("serif", 0.0);
  EXPECT_EQ(canon::canonicalize(first), first);
  EXPECT_EQ(canon::canonicalize(make_hashed("serif", -0.0)), first);  // equal numbers, one hash
  auto colliding = make_hashed("sans", 0.0);
  EXPECT_EQ(canon::canonicalize(colliding), colliding);
  EXPECT_EQ(canon::canonicalize(make_hashed("sans", 0.0)), colliding);
  auto with_nan = make_hashed("serif", std::nan(""));
  EXPECT_EQ(canon::canonicalize(with_nan), with_nan);
  EXPECT_EQ(canon::canonicalize(with_nan), with_nan);

  // The tables empty on reset; a cached address of the old table is not used.
  canon::reset();
  auto again = make_hashed("serif", 0.0);
  EXPECT_EQ(canon::canonicalize(again), again);
}

TEST_F(Canon, TablesBelongToOneThread) {
  auto mine = make("sans", 9);
  canon::canonicalize(mine);
  canon::canon_map handed_over = canon::current_table();

  std::shared_ptr<const style> fresh_thread, inheriting_thread;
  std::thread a([&] { fresh_thread = canon::canonicalize(make("sans", 9)); });
  std::thread b([&, table = handed_over] {
    canon::set_table(table);
    inheriting_thread = canon::canonicalize(make("sans", 9));
    canon::canonicalize(make("mono", 8));  // stays in this thread's table
  });
  a.join();
  b.join();
  EXPECT_NE(fresh_thread, mine);
  EXPECT_EQ(*fresh_thread, *mine);
  EXPECT_EQ(inheriting_thread, mine);

  auto mono = make("mono", 8);
  EXPECT_EQ(canon::canonicalize(mono), mono);
}

// Many threads canonicalising at once, each in its own table.
TEST_F(Canon, ConcurrentThreads) {
  std::vector<std::thread> threads;
  std::vector<int> shared_ok(8, 0);
  for (int t = 0; t < 8; ++t) {
    threads.emplace_back([t, &shared_ok] {
      std::vector<std::shared_ptr<const style>> firsts;
      for (int i = 0; i < 200; ++i) firsts.push_back(canon::canonicalize(make("f", i)));
      int ok = 0;
      for (int i = 0; i < 200; ++i) ok += canon::canonicalize(make("f", i)) == firsts[i];
      shared_ok[t] = ok;
    });
  }
  for (auto& th : threads) th.join();
  for (int ok : shared_ok) EXPECT_EQ(ok, 200);
}

TEST(CacheMap, SetInsertSearchValues) {
  cache_map::cache_map<int, std::string> m;
  m.insert(2, "two");
  m.set(1, "one");
  EXPECT_EQ(m.search(2), "two");
  EXPECT_EQ(m.search(3), std::nullopt);
  try {
    m.insert(2, "again");
    ADD_FAILURE() << "insert under a present key";
  } catch (const abort::program_error& e) {
    EXPECT_STREQ(e.what(), "value is already cached");
  }
  EXPECT_EQ(m.search(2), "two");
  m.set(2, "deux");
  EXPECT_EQ(m.values(), (std::vector<std::string>{"one", "deux"}));
}
