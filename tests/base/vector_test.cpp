#include "base/io_array.h"
#include "base/io_vector.h"
#include "base/vector.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <random>
#include <string>
#include <utility>

using namespace zelvar;

TEST(Vector, CapacityGrowth) {
  EXPECT_EQ(vector::capacity(vector::new_<int>(3)), 4);
  EXPECT_EQ(vector::capacity(vector::new_<int>(4)), 4);
  EXPECT_EQ(vector::capacity(vector::singleton(1)), 2);
  EXPECT_EQ(vector::capacity(vector::from_list(std::vector<int>{1, 2, 3})), 4);
  EXPECT_EQ(vector::capacity(vector::init(5, 0)), 6);

  auto v = vector::new_<int>(4);
  for (int i = 0; i < 5; ++i) vector::push(v, i);
  EXPECT_EQ(vector::capacity(v), 10);
  vector::reserve(v, 20);  // 2 x 10 + 2 is less than the 25 needed
  EXPECT_EQ(vector::capacity(v), 25);
  vector::reserve(v, 1);
  EXPECT_EQ(vector::capacity(v), 25);

  auto h = io_vector::new_<int>(4);
  for (int i = 0; i < 5; ++i) io_vector::push(h, i);
  EXPECT_EQ(io_vector::capacity(h), 8);
  EXPECT_EQ(io_vector::count(h), 5);

  // Inserting a list grows in the same steps as pushes.
  auto w = vector::new_<int>(2);
  vector::insert_list(w, 0, {1, 2, 3, 4, 5, 6, 7});
  EXPECT_EQ(vector::capacity(w), 14);  // 2 -> 6 -> 14
  EXPECT_EQ(vector::to_list(w), (std::vector<int>{1, 2, 3, 4, 5, 6, 7}));
}

TEST(Vector, InsertDeleteAndBounds) {
  auto v = vector::from_list(std::vector<std::string>{"a", "c"});
  vector::insert(v, 1, "b");
  vector::insert(v, 3, "d");  // at count: appends
  EXPECT_EQ(v, (std::vector<std::string>{"a", "b", "c", "d"}));
  EXPECT_THROW(vector::insert(v, 5, "x"), vector::vector_exception);
  EXPECT_THROW(vector::insert(v, -1, "x"), vector::vector_exception);
  vector::insert_list(v, 1, {"x", "y"});
  EXPECT_EQ(v, (std::vector<std::string>{"a", "x", "y", "b", "c", "d"}));

  vector::delete_range(v, 6, 0);  // nothing at the end: allowed
  vector::delete_range(v, 1, 2);
  EXPECT_EQ(v, (std::vector<std::string>{"a", "b", "c", "d"}));
  EXPECT_THROW(vector::delete_range(v, 3, 2), vector::vector_exception);
  EXPECT_THROW(vector::delete_range(v, 1, -1), vector::vector_exception);
  EXPECT_EQ(vector::count(v), 4);  // a failed check changes nothing

  EXPECT_EQ(vector::slice_to_list(v, 1, 2), (std::vector<std::string>{"b", "c"}));
  EXPECT_TRUE(vector::slice_to_list(v, 4, 0).empty());
  EXPECT_TRUE(vector::slice_to_list(v, 2, -3).empty());
  EXPECT_THROW((void)vector::slice_to_list(v, 3, 2), vector::vector_exception);

  vector::set(v, 0, "z");
  EXPECT_EQ(vector::lookup(v, 0), "z");
  EXPECT_EQ(vector::last(v), "d");
  EXPECT_THROW(vector::set(v, 4, "x"), vector::vector_exception);
  EXPECT_THROW((void)vector::lookup(v, -1), vector::vector_exception);
  EXPECT_THROW((void)vector::last(vector::new_<int>(0)), vector::vector_exception);
  EXPECT_THROW((void)vector::new_<int>(-1), vector::vector_exception);
  try {
    vector::insert(v, 9, "x");
  } catch (const abort::program_error& e) {
    EXPECT_STREQ(e.what(), "vector.insert: index out of range");
  }
}

TEST(IoVector, SharedHandleAndSearch) {
  auto h = io_vector::from_list(std::vector<int>{5, 7, 5});
  auto same = h;
  io_vector::append_list(h, {9, 7});
  io_vector::set(h, 0, 4);
  EXPECT_EQ(io_vector::to_list(same), (std::vector<int>{4, 7, 5, 9, 7}));
  EXPECT_EQ(io_vector::index_of(h, 7), 1);
  EXPECT_EQ(io_vector::index_of_from(h, 7, 2), 4);
  EXPECT_EQ(io_vector::index_of_from(h, 7, 5), -1);
  EXPECT_EQ(io_vector::index_of(h, 8), -1);
  EXPECT_THROW((void)io_vector::index_of_from(h, 7, -1), io_vector::io_vector_exception);
  EXPECT_THROW((void)io_vector::lookup(h, 5), io_vector::io_vector_exception);
  EXPECT_THROW((void)io_vector::count(io_vector::io_vector<int>{}), io_vector::io_vector_exception);
  io_vector::delete_range(h, 0, 2);
  io_vector::insert(same, 0, 1);
  EXPECT_EQ(io_vector::to_list(h), (std::vector<int>{1, 5, 9, 7}));
  EXPECT_EQ(io_vector::last(h), 7);
  EXPECT_EQ(io_vector::count(io_vector::new_empty<int>()), 0);
}

// The sort must be ascending, handle equal keys, and take O(n log n)
// comparisons (an exchange sort needs n (n - 1) / 2).
TEST(Vector, SortIsAscendingAndFast) {
  std::mt19937 random(7);
  const int n = 20000;
  std::vector<std::pair<int, int>> v;
  for (int i = 0; i < n; ++i) v.emplace_back(static_cast<int>(random() % 100), i);
  long comparisons = 0;
  auto by_key = [&](const auto& a, const auto& b) {
    ++comparisons;
    return a.first < b.first;
  };
  vector::sort(v, by_key);
  EXPECT_LT(comparisons, 40L * n);  // n log2 n is about 286000; n^2 / 2 is 200 million
  for (int i = 1; i < n; ++i) ASSERT_LE(v[i - 1].first, v[i].first);
  std::vector<bool> seen(n);
  for (const auto& [key, id] : v) seen[id] = true;
  EXPECT_EQ(std::count(seen.begin(), seen.end(), true), n);

  auto sorted = vector::from_list(std::vector<int>{1, 2, 2, 3});
  vector::sort(sorted);
  EXPECT_EQ(sorted, (std::vector<int>{1, 2, 2, 3}));

  auto h = io_vector::from_list(std::vector<int>{3, 1, 2});
  io_vector::sort(h, std::greater<>{});
  EXPECT_EQ(*h, (std::vector<int>{3, 2, 1}));

  // A comparison that is no strict weak order (NaN) must not crash the sort.
  std::vector<double> floats;
  for (int i = 0; i < 1000; ++i) floats.push_back(i % 7 == 0 ? std::nan("") : double(random() % 50));
  vector::sort(floats);
  EXPECT_EQ(floats.size(), 1000u);
}

TEST(IoArray, BoundsAndRanges) {
  auto a = io_array::init(5, 0);
  io_array::set(a, 4, 9);
  io_array::set_range(a, 1, 2, 7);
  EXPECT_EQ(io_array::to_list(a), (std::vector<int>{0, 7, 7, 0, 9}));
  EXPECT_EQ(io_array::prepend_prefix(a, 1, {3}), (std::vector<int>{0, 7, 3}));
  EXPECT_EQ(io_array::prepend_prefix(a, -1, {3}), (std::vector<int>{3}));
  EXPECT_TRUE(io_array::in_bounds(a, 4));
  EXPECT_FALSE(io_array::in_bounds(a, 5));
  EXPECT_FALSE(io_array::in_bounds(a, -1));
  EXPECT_EQ(io_array::size(a), 5);

  struct bad_case {
    std::function<void()> run;
    const char* message;
  };
  const bad_case cases[] = {
      {[&] { (void)io_array::lookup(a, 5); }, "io_array.lookup: index 5 not in range [0, 4]"},
      {[&] { io_array::set(a, 7, 1); }, "io_array.set: index 7 not in range [0, 4]"},
      {[&] { io_array::set(a, -1, 1); }, "io_array.set: index -1 not in range [0, 4]"},
      {[&] { io_array::set_range(a, 2, 5, 1); }, "io_array.set_range: index 5 not in range [0, 4]"},
      {[&] { (void)io_array::prepend_prefix(a, 5, {}); },
       "io_array.prepend_prefix: index 5 not in range [0, 4]"},
      {[] { (void)io_array::init(-1, 0); }, "predicate `io_array.init'/3: Unexpected: negative size"},
  };
  for (const auto& c : cases) {
    try {
      c.run();
      ADD_FAILURE() << "no exception for " << c.message;
    } catch (const abort::program_error& e) {
      EXPECT_EQ(std::string(e.what()), c.message);
    }
  }
  EXPECT_THROW(io_array::set(a, 9, 1), io_array::index_out_of_bounds);
  EXPECT_EQ(io_array::to_list(a), (std::vector<int>{0, 7, 7, 0, 9}));  // failed calls changed nothing
}
