#include "base/abort.h"
#include "base/array_util.h"
#include "base/as_ratio.h"
#include "base/assoc_util.h"
#include "base/binary_search.h"
#include "base/float_util.h"
#include "base/hash_int.h"
#include "base/int_util.h"
#include "base/misc_util.h"
#include "base/number.h"
#include "base/stream_util.h"
#include "base/strerror.h"
#include "base/util.h"
#include "support/raised.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cmath>
#include <limits>
#include <map>
#include <string>

using namespace zelvar;

using test_support::raised_by;

TEST(MiscUtil, DivisionGuards) {
  for (double zero : {0.0, -0.0, std::nan("")})
    EXPECT_EQ(raised_by([&] { misc_util::check_divisor("em size", zero); }), "division by zero: em size");
  for (double fine : {1e-300, -2.0, HUGE_VAL}) EXPECT_NO_THROW(misc_util::check_divisor("x", fine));
  EXPECT_EQ(misc_util::check_int_divisor(3, "cols"), 3);
  EXPECT_EQ(raised_by([] { (void)misc_util::check_int_divisor(0, "cols"); }), "division by zero: cols");
}

TEST(MiscUtil, CollapsingWhiteSpace) {
  EXPECT_EQ(misc_util::normalize_space(U"\ta  b\n"), U"a b");
  EXPECT_EQ(misc_util::normalize_space(U"a \u200B b"), U"a  b");  // U+200B clears the run
  EXPECT_EQ(misc_util::normalize_space(U" \v "), U"\v");         // form and line tabulation are not collapsed
  EXPECT_EQ(misc_util::normalize_space(U""), U"");

  auto [text, in_space] = misc_util::collapse_space(false, U"  x\r\n");
  EXPECT_EQ(text, U" x ");
  EXPECT_TRUE(in_space);
  EXPECT_EQ(misc_util::collapse_space(true, U" x\u200B").second, false);

  struct string_case {
    bool in_space;
    const char* input;
    const char* output;
    bool end;
  };
  const string_case cases[] = {
      {false, "  caf\xC3\xA9 \t ok", " caf\xC3\xA9 ok", false},
      {true, "  lead", "lead", false},
      {false, "a \xE2\x80\x8B b", "a  b", false},
      {false, "x\xE2\x80\x8B", "x", false},
      {false, "\xE2\x80\x8A\n", "\xE2\x80\x8A ", true},  // another space character is kept
      {true, "", "", true},
  };
  for (const auto& c : cases) {
    auto [out, end] = misc_util::collapse_space_string(c.in_space, c.input);
    EXPECT_EQ(out, c.output) << c.input;
    EXPECT_EQ(end, c.end) << c.input;
  }
  EXPECT_EQ(misc_util::collapse_space_in_string("\n\na b  "), " a b ");

  EXPECT_TRUE(misc_util::is_comma_or_space(U','));
  EXPECT_TRUE(misc_util::is_comma_or_space(0x0B));
  EXPECT_FALSE(misc_util::is_comma_or_space(0xA0));
  std::vector<std::pair<std::string, int>> assoc{{"a", 1}, {"b", 2}, {"a", 3}};
  EXPECT_EQ(misc_util::search_maybe(assoc, std::string("a")), 1);
  EXPECT_EQ(misc_util::search_maybe(assoc, std::string("c")), std::nullopt);
}

TEST(ArrayUtil, SearchesAndExtensions) {
  const std::vector<int> odd{1, 3, 5};
  auto key = [](int k) { return [k](int element) { return k - element; }; };
  EXPECT_EQ(array_util::floor_search(key(4), odd), 1u);
  EXPECT_EQ(array_util::floor_search(key(5), odd), 2u);
  EXPECT_EQ(array_util::floor_search(key(9), odd), 2u);
  EXPECT_EQ(array_util::floor_search(key(1), odd), 0u);
  EXPECT_EQ(array_util::floor_search(key(0), odd), std::nullopt);
  EXPECT_EQ(array_util::floor_search(key(0), std::vector<int>{}), std::nullopt);
  EXPECT_EQ(array_util::floor_search_in_range(key(9), odd, 0, 1), 1u);
  EXPECT_EQ(array_util::floor_search_in_range(key(2), odd, 1, 2), std::nullopt);
  EXPECT_THROW((void)array_util::floor_search_in_range(key(2), odd, 0, 3), abort::program_error);

  auto big = [](int x) { return x > 2; };
  EXPECT_EQ(array_util::find_index_from(big, odd, 0), 1u);
  EXPECT_EQ(array_util::find_index_from(big, odd, 2), 2u);
  EXPECT_EQ(array_util::find_index_from(big, odd, 3), std::nullopt);
  EXPECT_EQ(array_util::find_index_from(big, odd, -1), std::nullopt);

  EXPECT_EQ(array_util::prepend(0, odd), (std::vector<int>{0, 1, 3, 5}));
  EXPECT_EQ(array_util::append(odd, 7), (std::vector<int>{1, 3, 5, 7}));
}

TEST(BinarySearch, FindFromAndPartitionPoint) {
  const std::vector<int> v{1, 3, 5, 7};
  auto big = [](int x) { return x > 4; };
  EXPECT_EQ(binary_search::find_from(big, v, 0), 2u);
  EXPECT_EQ(binary_search::find_from(big, v, 3), 3u);
  EXPECT_EQ(binary_search::find_from(big, v, 4), 4u);
  EXPECT_EQ(raised_by([&] { (void)binary_search::find_from(big, v, -1); }), "R6024");
  EXPECT_EQ(raised_by([&] { (void)binary_search::find_from(big, v, 5); }), "R0036");

  EXPECT_EQ(binary_search::partition_point(big, v), 2u);
  EXPECT_EQ(binary_search::partition_point([](int) { return false; }, v), 4u);
  EXPECT_EQ(binary_search::partition_point(big, std::vector<int>{}), 0u);
  EXPECT_EQ(binary_search::partition_point_in_range(big, v, 0, 2), 2u);
  EXPECT_EQ(binary_search::partition_point_in_range(big, v, 3, 4), 3u);
  EXPECT_EQ(binary_search::partition_point_in_range(big, v, 3, 1), 3u);
}

TEST(FloatUtil, Arithmetic) {
  EXPECT_EQ(float_util::divide_or_zero(1, 0), 0);
  EXPECT_EQ(float_util::divide_or_zero(1, 4), 0.25);
  EXPECT_TRUE(std::isnan(float_util::divide_or_zero(1, NAN)));
  EXPECT_EQ(float_util::lerp(10, 20, 0.25), 12.5);
  EXPECT_EQ(float_util::clamp(5, 0, 10), 5);
  EXPECT_EQ(float_util::clamp(15, 0, 10), 10);
  EXPECT_EQ(float_util::clamp(5, 10, 0), 10);
  EXPECT_TRUE(float_util::near(1.0, 1.05, 0.1));
  EXPECT_FALSE(float_util::near(NAN, NAN, 1));
  EXPECT_EQ(float_util::fmod(-7, 3), -1);
  EXPECT_EQ(float_util::sum({1, 2, 3.5}), 6.5);
  EXPECT_EQ(float_util::sum({}), 0);
  EXPECT_EQ(float_util::min_list({3, -1, 2}), -1);
  EXPECT_EQ(float_util::max_list({3, -1, 2}), 3);
  EXPECT_EQ(float_util::max_list({}), std::nullopt);

  EXPECT_EQ(as_ratio::divide_by(0, 5), 0);
  EXPECT_EQ(as_ratio::divide_by(2, 5), 2.5);
  EXPECT_EQ(as_ratio::divide_by_optional(std::nullopt, 5), std::nullopt);
  EXPECT_EQ(as_ratio::divide_by_optional(0.0, 5), 0);
  EXPECT_EQ(as_ratio::multiply_by_optional(1.5, 4), 6);
  EXPECT_EQ(as_ratio::multiply_by_optional(std::nullopt, 4), std::nullopt);

  using float_util::boxed_float;
  EXPECT_EQ(boxed_float{NAN}, boxed_float{NAN});
  EXPECT_EQ(boxed_float{0.0}, boxed_float{-0.0});
  EXPECT_NE(boxed_float{1.0}, boxed_float{2.0});
  EXPECT_LT(boxed_float{1.0}, boxed_float{2.0});
  EXPECT_TRUE(std::is_gt(boxed_float{NAN} <=> boxed_float{2.0}));
}

TEST(IntUtil, ListsClampsAndHash) {
  const auto max = std::numeric_limits<std::int64_t>::max();
  EXPECT_EQ(int_util::sum({1, 2, 3}), 6);
  EXPECT_EQ(int_util::sum({max, 1}), std::numeric_limits<std::int64_t>::min());
  EXPECT_EQ(int_util::min_list({4, -2, 9}), -2);
  EXPECT_EQ(int_util::max_list({4, -2, 9}), 9);
  EXPECT_EQ(int_util::min_list({}), std::nullopt);
  EXPECT_EQ(int_util::clamp(5, 10, 0), 10);
  EXPECT_EQ(int_util::clamp(5, 0, 3), 3);
  EXPECT_EQ(int_util::clamp(-5, 0, 3), 0);

  // Worked out apart from this code, step by step with big integers.
  EXPECT_EQ(hash_int::hash(0), 0x77cfa1eef01bca90ull);
  EXPECT_EQ(hash_int::hash(1), 0x5bca7c69b794f8ceull);
  EXPECT_EQ(hash_int::hash(12345), 0x6a484838548f8a63ull);
  EXPECT_NE(hash_int::hash(2), hash_int::hash(3));
  EXPECT_EQ(hash_int::identity(42), 42u);

  std::vector<std::pair<std::string, int>> assoc{{"a", 1}, {"b", 2}, {"a", 3}};
  auto updated = assoc_util::update(std::string("a"), 9, assoc);
  ASSERT_TRUE(updated);
  EXPECT_EQ(*updated, (std::vector<std::pair<std::string, int>>{{"a", 9}, {"b", 2}, {"a", 3}}));
  EXPECT_EQ(assoc_util::update(std::string("c"), 9, assoc), std::nullopt);
  EXPECT_EQ(assoc_util::search_last(assoc, std::string("a")), 3);
  EXPECT_EQ(assoc_util::search_last(assoc, std::string("c")), std::nullopt);
  EXPECT_EQ(assoc_util::lookup_last_or_default(assoc, std::string("c"), 7), 7);
}

TEST(Number, OrderAndEquality) {
  using num = number::number;
  EXPECT_FALSE(number::equal(num(std::int64_t{2}), num(2.0)));
  EXPECT_TRUE(number::equal(num(2.0), num(2.0)));
  EXPECT_EQ(number::to_float(num(std::int64_t{3})), 3.0);
  EXPECT_EQ(number::compare(num(std::int64_t{100}), num(-1.0)), std::weak_ordering::less);
  EXPECT_EQ(number::compare(num(std::int64_t{-1}), num(std::int64_t{2})), std::weak_ordering::less);
  EXPECT_EQ(number::compare(num(2.5), num(1.0)), std::weak_ordering::greater);
  EXPECT_EQ(number::compare(num(NAN), num(1.0)), std::weak_ordering::greater);
  EXPECT_TRUE(number::equal(num(NAN), num(NAN)));
  std::map<num, int> by_number{{num(1.0), 1}, {num(std::int64_t{5}), 2}};
  EXPECT_EQ(by_number.begin()->second, 2);  // ints come first
}

TEST(Util, PosAndSize) {
  using util::pos;
  using util::size;
  EXPECT_TRUE(util::pos_equal(pos{0.0, 1}, pos{-0.0, 1}));
  EXPECT_TRUE(util::pos_equal(pos{NAN, 1}, pos{NAN, 1}));
  EXPECT_EQ(util::compare_pos(pos{1, 9}, pos{2, 0}), std::weak_ordering::less);
  EXPECT_EQ(util::compare_pos(pos{1, 9}, pos{1, 0}), std::weak_ordering::greater);
  // A NaN comes after every number, whatever the next coordinate.
  EXPECT_EQ(util::compare_pos(pos{NAN, 1}, pos{0, 2}), std::weak_ordering::greater);
  EXPECT_EQ(util::compare_pos(pos{NAN, 1}, pos{NAN, 2}), std::weak_ordering::less);
  EXPECT_EQ(util::compare_size(size{3, 4}, size{3, 4}), std::weak_ordering::equivalent);
  EXPECT_TRUE(util::size_equal(size{3, 4}, size{3, 4}));
  EXPECT_LT((size{3, 4}), (size{3, 5}));
  EXPECT_LT((util::ud{1, NAN}), (util::ud{2, 0}));
}

TEST(StreamUtil, WaitReadable) {
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(stream_util::wait_readable(fds[0], 0), stream_util::select_result::timed_out);
  EXPECT_EQ(stream_util::wait_readable(fds[0], -5), stream_util::select_result::timed_out);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(500));
  ASSERT_EQ(write(fds[1], "x", 1), 1);
  EXPECT_EQ(stream_util::wait_readable(fds[0], 5), stream_util::select_result::read_ready);

  // A descriptor numbered beyond select's fixed set size is watched as well.
  rlimit limit{};
  getrlimit(RLIMIT_NOFILE, &limit);
  if (limit.rlim_cur > 2000) {
    int high = dup2(fds[0], 1500);
    ASSERT_EQ(high, 1500);
    EXPECT_EQ(stream_util::wait_readable(high, 5), stream_util::select_result::read_ready);
    close(high);
  }
  close(fds[1]);
  close(fds[0]);
  // A closed descriptor: the wait fails, and the caller's read meets the failure.
  EXPECT_EQ(stream_util::wait_readable(fds[0], 1), stream_util::select_result::read_ready);
}

TEST(Strerror, SystemTexts) {
  EXPECT_EQ(strerror::strerror(ENOENT), "No such file or directory");
  EXPECT_EQ(strerror::strerror(99999), "Error 99999");
}
