/*
 * Exercises a priority queue that pairs a heap with an ordered member set, and then the binomial
 * heap by itself. Queue operations return a new queue beside their result, so tests thread that
 * queue through further calls or reuse the earlier one to show it has not changed. The helpers
 * build a queue by successive inserts and empty it into a list of names, which turns removal order
 * into something comparable. The heap tests look at tree ranks and damage copies by hand to see
 * which check objects.
 */
#include "pack/common/checked_heap.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace zelvar {
namespace {

// A waiting path: its cost decides, its name tells equal costs apart.
struct path {
  int cost = 0;
  std::string name;
  friend bool operator==(const path&, const path&) = default;
  friend auto operator<=>(const path&, const path&) = default;
};
// Must rank paths as get_key does: the heap and the member set are compared on removal, and both
// functions read cost alone.
bool has_priority_over(const path& a, const path& b) { return a.cost < b.cost; }
int get_key(const path& p) { return p.cost; }

using bheap = binomial_heap::heap<path>;
using queue = checked_heap::checked_heap<path>;

// Tree ranks in stored order, a tree of rank k holding 2^k elements: {0, 1} means 1 + 2 = 3
// elements.
std::vector<std::size_t> ranks(const bheap& h) {
  std::vector<std::size_t> r;
  for (const auto& t : h.trees) r.push_back(binomial_heap::rank(t));
  return r;
}

std::vector<std::string> drain(queue q) {
  std::vector<std::string> out;
  while (auto next = checked_heap::remove_least(q)) {
    out.push_back(next->first.name);
    // Removal leaves q itself alone, so without taking over the returned queue the loop would
    // never end.
    q = next->second;
  }
  return out;
}

queue make_queue(const std::vector<path>& ps) {
  queue q = checked_heap::init<path>();
  for (const path& p : ps) q = checked_heap::insert(p, q);
  return q;
}

TEST(CheckedHeap, EqualCostsLeaveLastInFirst) {
  EXPECT_EQ(drain(make_queue({{0, "a"}, {0, "b"}, {0, "c"}})), (std::vector<std::string>{"c", "b", "a"}));
}

TEST(CheckedHeap, LeavesByCostThenByTieRule) {
  // Among equal costs the later insert leaves first: s before q at cost 1, u before r at cost 3.
  EXPECT_EQ(drain(make_queue({{5, "p"}, {1, "q"}, {3, "r"}, {1, "s"}, {9, "t"}, {3, "u"}, {0, "v"}})),
            (std::vector<std::string>{"v", "s", "q", "u", "r", "p", "t"}));
}

TEST(CheckedHeap, EmptyQueue) {
  queue q = checked_heap::init<path>();
  EXPECT_FALSE(checked_heap::remove_least(q).has_value());
  auto [x, after] = checked_heap::insert_remove_least(path{4, "x"}, q);
  EXPECT_EQ(x.name, "x");
  EXPECT_TRUE(after.empty());
  EXPECT_TRUE(after.members->empty());
  EXPECT_EQ(after.counter, -1);
}

TEST(CheckedHeap, InsertRemoveLeastKeepsTheNewElementUnlessAQueuedOneIsStrictlyBetter) {
  queue q = make_queue({{2, "old"}});
  // Both calls start from the same q. A tie at cost 2 hands the new element straight back, while
  // cost 3 loses to the queued 2 and stays behind in its place.
  auto [tie, q1] = checked_heap::insert_remove_least(path{2, "new"}, q);
  EXPECT_EQ(tie.name, "new");
  EXPECT_EQ(drain(q1), (std::vector<std::string>{"old"}));
  auto [better, q2] = checked_heap::insert_remove_least(path{3, "worse"}, q);
  EXPECT_EQ(better.name, "old");
  EXPECT_EQ(drain(q2), (std::vector<std::string>{"worse"}));
}

TEST(CheckedHeap, OperationsLeaveEarlierVersionsIntact) {
  queue q = make_queue({{1, "a"}, {2, "b"}});
  auto popped = checked_heap::remove_least(q);
  ASSERT_TRUE(popped);
  EXPECT_EQ(drain(q), (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(drain(popped->second), (std::vector<std::string>{"b"}));
}

TEST(CheckedHeap, KeyDisagreementIsABrokenInvariant) {
  // A key that does not follow the priority makes the set and the heap
  // disagree about the least element.
  queue q = make_queue({{1, "a"}});
  q = checked_heap::insert(path{2, "b"}, q);
  // The set is reached through a pointer, so the change is made on a copy. Elements of an ordered
  // set are const in place, hence the extract, edit and reinsert.
  auto members = std::make_shared<queue::member_set>(*q.members);
  auto first = members->extract(members->begin());
  first.value().key = 7;
  members->insert(std::move(first));
  q.members = members;
  EXPECT_THROW(checked_heap::remove_least(q), abort::program_error);
}

TEST(BinomialHeap, InsertIntoThreeLinksTwice) {
  bheap h;
  for (int i : {4, 3, 2}) h = binomial_heap::insert(path{i, ""}, h);
  EXPECT_EQ(ranks(h), (std::vector<std::size_t>{0, 1}));
  h = binomial_heap::insert(path{1, ""}, h);
  EXPECT_EQ(ranks(h), (std::vector<std::size_t>{2}));
  EXPECT_EQ(h.trees[0]->root.cost, 1);
}

TEST(BinomialHeap, RemovalFromSixRebuildsFromTheRankOneRoot) {
  // Six elements: a rank-1 tree and a rank-2 tree holding the least root.
  bheap h;
  // 7, 6, 5, 0 link into the rank-2 tree and 9, 8 into the rank-1 tree. Removing 0 frees subtrees
  // of ranks 0 and 1; the latter links with the tree of 9 and 8, leaving 1 + 4 = 5 elements.
  for (int i : {7, 6, 5, 0, 9, 8}) h = binomial_heap::insert(path{i, ""}, h);
  ASSERT_EQ(ranks(h), (std::vector<std::size_t>{1, 2}));
  ASSERT_EQ(h.trees[1]->root.cost, 0);
  auto r = binomial_heap::remove_least(h);
  ASSERT_TRUE(r);
  EXPECT_EQ(r->first.cost, 0);
  EXPECT_EQ(r->second.count, 5);
  EXPECT_EQ(ranks(r->second), (std::vector<std::size_t>{0, 2}));
}

TEST(BinomialHeap, BrokenStructuresRaiseTheirCodes) {
  bheap h;
  // Three elements make trees of ranks 0 and 1. Count 2 calls for a lone rank-1 tree, count 1 is
  // used up by the first tree, and count 7 needs three trees.
  for (int i : {1, 2, 3}) h = binomial_heap::insert(path{i, ""}, h);
  struct broken {
    const char* code;
    bheap heap;
  };
  bheap negative = h;
  negative.count = -1;
  bheap miscount = h;
  miscount.count = 2;
  bheap extra = h;
  extra.count = 1;
  bheap missing = h;
  missing.count = 7;
  auto bad_order = std::make_shared<binomial_heap::tree_node<path>>(*h.trees[1]);
  bad_order->root.cost = 99;  // its child now has priority over it
  bheap inverted = h;
  inverted.trees[1] = bad_order;
  const broken cases[] = {{"R2745", negative},
                          {"I5530", miscount},
                          {"I5689", extra},
                          {"too few trees for 7", missing},
                          {"I8807", inverted}};
  for (const auto& c : cases) {
    try {
      binomial_heap::validate(c.heap);
      ADD_FAILURE() << c.code << " not raised";
    } catch (const abort::program_error& e) {
      EXPECT_STREQ(e.what(), c.code);
    }
  }
}

}  // namespace
}  // namespace zelvar
