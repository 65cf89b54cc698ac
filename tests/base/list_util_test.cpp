/*
 * Checks the list helpers, two persistent lists and the require_ checks on order, length and
 * value. An rlist grows at its end and an rqueue is also taken from at its front; their tests
 * compare elements with plain vectors and see that making one list from another leaves the first
 * unchanged. The rqueue tests use rlist as the reference for order and a counter to bound copying.
 * The require_ checks run from one table that says which should raise.
 */
#include "base/abort.h"
#include "base/list_util.h"
#include "base/require_sorted.h"
#include "base/rlist.h"
#include "base/rqueue.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>

using namespace zelvar;
using strings = std::vector<std::string>;
using ints = std::vector<int>;

TEST(ListUtil, Reshaping) {
  EXPECT_EQ(list_util::intersperse(0, ints{1, 2, 3}), (ints{1, 0, 2, 0, 3}));
  EXPECT_EQ(list_util::intersperse(0, ints{1}), (ints{1}));
  EXPECT_EQ(list_util::intersperse(0, ints{}), (ints{}));

  // The shortest row sets the number of columns: {4, 5} has two elements, so the 3 and the 8 are
  // left out.
  auto columns = list_util::transpose(std::vector<ints>{{1, 2, 3}, {4, 5}, {6, 7, 8}});
  EXPECT_EQ(columns, (std::vector<ints>{{1, 4, 6}, {2, 5, 7}}));
  EXPECT_TRUE(list_util::transpose(std::vector<ints>{}).empty());

  EXPECT_EQ(list_util::drop_or_empty(2, ints{1, 2, 3}), (ints{3}));
  // Dropping more than there is gives an empty list, and so does a negative count, which does not
  // mean "drop nothing".
  EXPECT_EQ(list_util::drop_or_empty(4, ints{1, 2, 3}), (ints{}));
  EXPECT_EQ(list_util::drop_or_empty(-1, ints{1, 2, 3}), (ints{}));

  EXPECT_EQ(list_util::adjacent_pairs(ints{1, 2, 3}), (std::vector<std::pair<int, int>>{{1, 2}, {2, 3}}));
  EXPECT_TRUE(list_util::adjacent_pairs(ints{1}).empty());
  EXPECT_EQ(list_util::array_append_list(std::vector<ints>{{1}, {}, {2, 3}}), (ints{1, 2, 3}));
  // The last element of the first list goes and the second list follows what is left, so a first
  // list of one adds nothing.
  EXPECT_EQ(list_util::all_but_last_onto(ints{1, 2, 3}, ints{9}), (ints{1, 2, 9}));
  EXPECT_EQ(list_util::all_but_last_onto(ints{1}, ints{9}), (ints{9}));
  EXPECT_EQ(list_util::append_nonempty(ints{1}, ints{2}), (ints{1, 2}));
  EXPECT_EQ(list_util::cons_if(true, 0, ints{1}), (ints{0, 1}));
  EXPECT_EQ(list_util::cons_if(false, 0, ints{1}), (ints{1}));
  EXPECT_EQ(list_util::cons_maybe(std::optional<int>(0), ints{1}), (ints{0, 1}));
  EXPECT_EQ(list_util::cons_maybe(std::optional<int>(), ints{1}), (ints{1}));
  // The element types may differ, since the lengths alone are compared; equal lengths do not count
  // as shorter.
  EXPECT_TRUE(list_util::shorter_than(ints{1}, strings{"a", "b"}));
  EXPECT_FALSE(list_util::shorter_than(ints{1, 2}, strings{"a", "b"}));
}

TEST(ListUtil, TestsAndSearches) {
  EXPECT_TRUE(list_util::has_duplicates(ints{3, 1, 3}));
  EXPECT_FALSE(list_util::has_duplicates(ints{3, 1, 2}));
  EXPECT_TRUE(list_util::all_distinct(ints{}));
  EXPECT_TRUE(list_util::has_adjacent_equal(ints{1, 2, 2}));
  // The 1 occurs twice but not side by side, which has_duplicates would report and this does not.
  EXPECT_FALSE(list_util::has_adjacent_equal(ints{1, 2, 1}));

  auto ht = list_util::head_tail(ints{1, 2, 3});
  ASSERT_TRUE(ht);
  EXPECT_EQ(ht->first, 1);
  EXPECT_EQ(ht->second, (ints{2, 3}));
  EXPECT_FALSE(list_util::head_tail(ints{}));

  auto even = [](int x) { return x % 2 == 0; };
  // The first match alone is taken out: 4 goes, while 6 is even too and stays, and the others keep
  // their order.
  auto removed = list_util::remove_first_match(even, ints{1, 4, 3, 6});
  ASSERT_TRUE(removed);
  EXPECT_EQ(removed->first, 4);
  EXPECT_EQ(removed->second, (ints{1, 3, 6}));
  EXPECT_FALSE(list_util::remove_first_match(even, ints{1, 3}));

  auto halve = [](int x) { return x % 2 == 0 ? std::optional<std::string>(std::to_string(x / 2)) : std::nullopt; };
  // Mapping stops at the first nullopt: 2 and 8 give "1" and "4", then 3 ends it. The 4 after it
  // could be halved but stays unmapped in the rest.
  auto [mapped, rest] = list_util::map_while(halve, ints{2, 8, 3, 4});
  EXPECT_EQ(mapped, (strings{"1", "4"}));
  EXPECT_EQ(rest, (ints{3, 4}));
}

TEST(ListUtil, Folds) {
  // Running positions of words, summed into their total length.
  auto position = [](const std::string& w, int at) { return std::pair<int, int>(at, at + int(w.size())); };
  auto add = [](int at, int total) { return total + at; };
  // The state runs 0, 2, 3, 6 and the words map to their starts 0, 2 and 3, which add up to 5. The
  // final state of 6 is not part of the result.
  EXPECT_EQ(list_util::map_foldl(position, add, strings{"ab", "c", "def"}, 0, 0), 0 + 2 + 3);

  auto step = [](int x, int sum, std::string trace) {
    return std::tuple<int, std::string>(sum + x, trace + std::to_string(x));
  };
  EXPECT_EQ(list_util::foldl_n(step, ints{1, 2, 3}, 0, std::string()),
            (std::tuple<int, std::string>(6, "123")));
  // The right fold meets the last element first, which the trace shows as "321"; the sum alone
  // could not tell the two folds apart.
  EXPECT_EQ(list_util::foldr_n(step, ints{1, 2, 3}, 0, std::string()),
            (std::tuple<int, std::string>(6, "321")));
}

TEST(Rlist, GrowsAtTheEndAndSharesCells) {
  // snoc returns a new list with one more element at the end and leaves its argument as it was, so
  // abc can be extended in several ways below.
  auto abc = rlist::snoc(rlist::snoc(rlist::singleton(std::string("a")), std::string("b")), std::string("c"));
  EXPECT_EQ(rlist::to_list(abc), (strings{"a", "b", "c"}));
  EXPECT_EQ(rlist::to_list_onto(abc, {"d"}), (strings{"a", "b", "c", "d"}));
  EXPECT_EQ(rlist::first(abc), "a");
  EXPECT_EQ(rlist::first(rlist::init<std::string>()), std::nullopt);
  EXPECT_TRUE(rlist::is_empty(rlist::init<int>()));
  EXPECT_FALSE(rlist::is_empty(abc));

  auto built = rlist::snoc_list(rlist::init<std::string>(), {"a", "b", "c"});
  EXPECT_EQ(built, abc);
  auto branch = rlist::snoc(abc, std::string("x"));  // abc itself is unchanged
  EXPECT_EQ(rlist::to_list(abc).size(), 3u);
  EXPECT_EQ(rlist::to_list(rlist::append(abc, rlist::snoc_all(rlist::init<std::string>(), {"d", "e"}))),
            (strings{"a", "b", "c", "d", "e"}));

  // Ordered from the last element; a list that runs out first is the lesser.
  auto ab = rlist::snoc_list(rlist::init<std::string>(), {"a", "b"});
  auto zb = rlist::snoc_list(rlist::init<std::string>(), {"z", "b"});
  auto ba = rlist::snoc_list(rlist::init<std::string>(), {"b", "a"});
  // The last elements decide here, a before b, where a comparison from the front would say the
  // opposite. ab and zb tie on b and are told apart by a and z.
  EXPECT_LT(ba, ab);
  EXPECT_LT(ab, zb);
  EXPECT_LT(rlist::singleton(std::string("b")), ab);
  EXPECT_NE(ab, abc);
  EXPECT_GT(branch, abc);

  // A long list is released without deep recursion.
  auto longer = rlist::init<int>();
  // Releasing a million linked cells by nested destructor calls could exhaust the stack; that
  // release happens when longer goes out of scope at the end of the test.
  for (int i = 0; i < 1'000'000; ++i) longer = rlist::snoc(longer, i);
  EXPECT_EQ(rlist::first(longer), 0);
}

// The queue's parts (a shared array read from a start, an rlist added
// after it) are seen only through its elements: however a list was made,
// its elements, size, first, equality and order are those of the plain
// list. The histories share cells and arrays, where a comparison may stop
// early.
TEST(Rqueue, StandsForItsElementsHoweverMade) {
  using q = rlist::rqueue<int>;
  // Takes the queue by value and rebinds its own copy, so the list passed in can be used again for
  // another branch.
  const auto grow = [](q x, const ints& xs) {
    for (int v : xs) x = rlist::snoc(x, v);
    return x;
  };
  const q grown = grow({}, {1, 2, 3, 4});
  // Dropping from a queue that has been grown alone moves what is left into an array; later drops
  // from that array just advance the start.
  const q set_out = rlist::drop_first(grown);  // {2, 3, 4} set out as an array
  const q set_out_grown = rlist::snoc(set_out, 5);
  // Drops 2 and 3, leaving 4, read from a later start in the array that set_out still uses.
  const q one_left = rlist::drop_first(rlist::drop_first(set_out));
  struct made {
    // One way of making a queue, with the elements it must then stand for; how names the case in
    // failure messages.
    const char* how;
    q list;
    ints elements;
  };
  // Several cases reach the same elements by different routes, such as {2, 3, 4} by dropping, from
  // an array, and part array and part grown. These must compare equal although their parts differ.
  const made cases[] = {
      {"empty", {}, {}},
      {"grown", grown, {1, 2, 3, 4}},
      {"first dropped from the grown part", set_out, {2, 3, 4}},
      {"dropped from the array", rlist::drop_first(set_out), {3, 4}},
      {"grown after the array", set_out_grown, {2, 3, 4, 5}},
      {"the array used up, the grown part next", rlist::drop_first(rlist::drop_first(rlist::drop_first(set_out_grown))),
       {5}},
      {"emptied", rlist::drop_first(one_left), {}},
      {"dropping from empty", rlist::drop_first(q{}), {}},
      {"an array of the same elements", q::of({2, 3, 4}), {2, 3, 4}},
      {"the same array, a later start", one_left, {4}},
      {"grown anew to the same elements", grow({}, {2, 3, 4, 5}), {2, 3, 4, 5}},
      {"part array, part grown", grow(q::of({2}), {3, 4}), {2, 3, 4}},
      {"put in front", rlist::push_front(1, set_out_grown), {1, 2, 3, 4, 5}},
      {"put in front of nothing", rlist::push_front(9, q{}), {9}},
      {"a branch off the shared array", rlist::snoc(set_out, 6), {2, 3, 4, 6}},
      {"a lesser first element", grow({}, {0, 3, 4}), {0, 3, 4}},
  };
  // Builds the reference for order: an rlist compares from the last element, and the queue must
  // give the same answer even when it holds an array.
  const auto plain = [](const ints& xs) { return rlist::snoc_list(rlist::init<int>(), xs); };
  for (const made& a : cases) {
    EXPECT_EQ(rlist::to_list(a.list), a.elements) << a.how;
    EXPECT_EQ(a.list.size(), a.elements.size()) << a.how;
    EXPECT_EQ(a.list.is_empty(), a.elements.empty()) << a.how;
    EXPECT_EQ(rlist::first(a.list), a.elements.empty() ? std::nullopt : std::optional<int>(a.elements.front()))
        << a.how;
    // Each case meets each other one in both directions and itself too, so comparisons between
    // queues sharing an array or cells are covered along with unrelated ones.
    for (const made& b : cases) {
      EXPECT_EQ(a.list == b.list, a.elements == b.elements) << a.how << " / " << b.how;
      EXPECT_EQ(a.list <=> b.list, plain(a.elements) <=> plain(b.elements)) << a.how << " / " << b.how;
    }
  }
  // Nothing made from a list changes it.
  EXPECT_EQ(rlist::to_list(grown), (ints{1, 2, 3, 4}));
  EXPECT_EQ(rlist::to_list(set_out), (ints{2, 3, 4}));
}

// Growing and dropping from the array copy nothing; the grown part is set
// out once, when its first element goes, and not again as the rest go.
TEST(Rqueue, CopiesEachElementOnceAsItEmptiesFromTheFront) {
  using q = rlist::rqueue<int>;
  q list;
  // The counter belongs to the type and keeps running across tests, so just the difference from
  // this reading means anything.
  const std::int64_t before = q::elements_copied();
  for (int i = 0; i < 1000; ++i) list = rlist::snoc(list, i);
  EXPECT_EQ(q::elements_copied() - before, 0);
  // A second handle on the grown list: emptying the other must not touch its elements, which the
  // last two checks confirm.
  const q kept = list;
  int taken = 0;
  for (; !list.is_empty(); list = rlist::drop_first(list)) {
    EXPECT_EQ(rlist::first(list), taken);
    ++taken;
    // The new values 1000 and 1001 continue the sequence, so first(list) == taken holds to the
    // end. They wait in the grown part until the array is used up.
    if (taken == 500) list = rlist::snoc(rlist::snoc(list, 1000), 1001);  // join the end while the front goes
  }
  EXPECT_EQ(taken, 1002);
  // The first drop sets out the 1000 elements present then, and the two added later are set out
  // when their turn comes: 1000 + 2. Copying on each drop would give a far larger count.
  EXPECT_EQ(q::elements_copied() - before, 1002);
  EXPECT_EQ(kept.size(), 1000u);
  EXPECT_EQ(rlist::first(kept), 0);
}

TEST(RequireSorted, ChecksRaiseTheirText) {
  // holds tells whether the check should return quietly or raise; the check gets the text it must
  // raise with as its argument.
  struct check_case {
    const char* name;
    std::function<void(const char*)> check;
    bool holds;
  };
  // Strict checks refuse equal neighbours, and their bounds are exclusive: {1, 2} is above 0 but
  // not above 1, and {3} is below 4 but not below 3. Float equality is the built-in one, so NaN
  // does not equal NaN while 0.0 equals -0.0.
  const check_case cases[] = {
      {"ascending empty", [](auto t) { require_sorted::require_strictly_ascending(t, ints{}); }, true},
      {"ascending one", [](auto t) { require_sorted::require_strictly_ascending(t, ints{4}); }, true},
      {"ascending", [](auto t) { require_sorted::require_strictly_ascending(t, ints{1, 2, 5}); }, true},
      {"ascending repeat", [](auto t) { require_sorted::require_strictly_ascending(t, ints{1, 2, 2}); }, false},
      {"above", [](auto t) { require_sorted::require_strictly_ascending_above(t, 0, ints{1, 2}); }, true},
      {"above start", [](auto t) { require_sorted::require_strictly_ascending_above(t, 1, ints{1, 2}); }, false},
      {"descending", [](auto t) { require_sorted::require_strictly_descending(t, ints{3, 1}); }, true},
      {"descending flat", [](auto t) { require_sorted::require_strictly_descending(t, ints{3, 3}); }, false},
      {"below", [](auto t) { require_sorted::require_strictly_descending_below(t, 4, ints{3, 1}); }, true},
      {"below start", [](auto t) { require_sorted::require_strictly_descending_below(t, 3, ints{3}); }, false},
      {"length 2 3", [](auto t) { require_sorted::require_same_length(t, ints{1, 2}, ints{1, 2, 3}); }, false},
      {"length 3 2", [](auto t) { require_sorted::require_same_length(t, ints{1, 2, 3}, ints{1, 2}); }, false},
      {"length same", [](auto t) { require_sorted::require_same_length(t, ints{1}, strings{"a"}); }, true},
      {"not longer", [](auto t) { require_sorted::require_not_longer(t, ints{1}, ints{1, 2}); }, true},
      {"longer", [](auto t) { require_sorted::require_not_longer(t, ints{1, 2}, ints{1}); }, false},
      {"equal", [](auto t) { require_sorted::require_equal(t, std::string("a"), std::string("a")); }, true},
      {"unequal", [](auto t) { require_sorted::require_equal(t, 1, 2); }, false},
      {"int less", [](auto t) { require_sorted::require_int_less(t, 2, 2); }, false},
      {"int at most", [](auto t) { require_sorted::require_int_at_most(t, 2, 2); }, true},
      {"float nan", [](auto t) { require_sorted::require_float_equal(t, NAN, NAN); }, false},
      {"float equal", [](auto t) { require_sorted::require_float_equal(t, 0.0, -0.0); }, true},
      {"float less", [](auto t) { require_sorted::require_float_less(t, 1, 1); }, false},
      {"float at most", [](auto t) { require_sorted::require_float_at_most(t, 1, 1); }, true},
      {"true", [](auto t) { require_sorted::require_true(t, false); }, false},
      {"false", [](auto t) { require_sorted::require_false(t, false); }, true},
      {"all", [](auto t) { require_sorted::require_all(t, [](int x) { return x > 0; }, ints{1, 0}); }, false},
      {"each",
       [](auto t) {
         // The text is handed on to the check of each row, so a failing row raises it unchanged.
         // {1, 2} passes and {2, 1} raises.
         require_sorted::require_each(
             t, [](std::string_view text, const ints& row) { require_sorted::require_strictly_ascending(text, row); },
             std::vector<ints>{{1, 2}, {2, 1}});
       },
       false},
  };
  for (const auto& c : cases) {
    try {
      c.check("R4003");
      // Reached when the check returned without raising, which is right just for cases that hold.
      EXPECT_TRUE(c.holds) << c.name << " did not raise";
    } catch (const abort::program_error& e) {
      EXPECT_FALSE(c.holds) << c.name << " raised";
      // The text passed in must come out exactly, with nothing added about the values or the kind
      // of check.
      EXPECT_STREQ(e.what(), "R4003") << c.name;
    }
  }
}
