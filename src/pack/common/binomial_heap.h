#pragma once
// An immutable binomial heap: the part of the page-break queue that decides
// which element leaves next. Every operation returns a new heap that shares
// the untouched trees, and validates the whole structure before it returns,
// raising a short code on a broken invariant; the cost is linear per
// operation, which the search affords because it keeps its queue small.
//
// Which of several equally urgent elements leaves first is fixed by the
// algorithms here (link keeps its first argument on top on a tie, the split
// prefers the tree of lowest rank), and the choice among page-break paths of
// equal cost depends on it: keep those rules when touching this file.
//
// The element type supplies has_priority_over(a, b), found by argument-
// dependent lookup: a strict relation, true when a must leave before b.
#include <concepts>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "base/abort.h"

namespace zelvar::binomial_heap {

template <class T>
concept prioritized = requires(const T& a, const T& b) {
  { has_priority_over(a, b) } -> std::convertible_to<bool>;
};

template <class T>
struct tree_node;
template <class T>
using tree = std::shared_ptr<const tree_node<T>>;

// A tree of rank k holds 2^k elements; its children have the ranks k - 1
// down to 0, in this order.
template <class T>
struct tree_node {
  T root;
  std::vector<tree<T>> children;
};

template <class T>
std::size_t rank(const tree<T>& t) { return t->children.size(); }

// One tree per set bit of count, in increasing rank.
template <class T>
struct heap {
  std::int64_t count = 0;
  std::vector<tree<T>> trees;
};

template <prioritized T>
heap<T> init() { return {}; }

template <prioritized T>
void check_tree(const tree<T>& t) {
  for (const tree<T>& c : t->children)
    if (has_priority_over(c->root, t->root)) abort::abort("I8807");
  const std::size_t k = t->children.size();
  for (std::size_t i = 0; i < k; ++i)
    if (rank(t->children[k - 1 - i]) != i) abort::abort("I9289");
}

template <prioritized T>
void check_all_trees(const std::vector<tree<T>>& ts) {
  // An explicit stack: a corrupt heap must not be able to exhaust the
  // thread's stack while being checked.
  std::vector<const tree<T>*> todo;
  for (const tree<T>& t : ts) todo.push_back(&t);
  while (!todo.empty()) {
    const tree<T>& t = *todo.back();
    todo.pop_back();
    check_tree(t);
    for (const tree<T>& c : t->children) todo.push_back(&c);
  }
}

// Trees at ranks r0, r0 + 1, ... for the set bits of n, lowest first.
template <prioritized T>
void check_trees(std::int64_t r0, std::int64_t n, const std::vector<tree<T>>& ts) {
  if (n < 0) abort::abort("R4300");
  if (r0 < 0) abort::abort("R1337a");
  if (r0 > 63) abort::abort("R1337b");
  std::size_t next = 0;
  std::int64_t r = r0;
  for (std::uint64_t bits = static_cast<std::uint64_t>(n); bits != 0; bits >>= 1, ++r) {
    if (r > 63) abort::abort("R1337b");
    if ((bits & 1) == 0) continue;
    if (next >= ts.size()) abort::abort("too few trees for " + std::to_string(n));
    if (rank(ts[next]) != static_cast<std::size_t>(r)) abort::abort("I5530");
    ++next;
  }
  if (next != ts.size()) abort::abort("I5689");
}

template <prioritized T>
void validate(const heap<T>& h) {
  if (h.count < 0) abort::abort("R2745");
  check_trees<T>(0, h.count, h.trees);
  check_all_trees<T>(h.trees);
}

// Two trees of one rank into one of the next; on equal priority t1's root
// stays on top.
template <prioritized T>
tree<T> link(const tree<T>& t1, const tree<T>& t2) {
  if (t1->children.size() > t2->children.size()) abort::abort("R3274");
  check_tree<T>(t1);
  check_tree<T>(t2);
  const bool second_wins = has_priority_over(t2->root, t1->root);
  const tree<T>& top = second_wins ? t2 : t1;
  const tree<T>& under = second_wins ? t1 : t2;
  auto n = std::make_shared<tree_node<T>>();
  n->root = top->root;
  n->children.reserve(top->children.size() + 1);
  n->children.push_back(under);
  n->children.insert(n->children.end(), top->children.begin(), top->children.end());
  tree<T> result = std::move(n);
  check_tree<T>(result);
  return result;
}

template <prioritized T>
tree<T> leaf(T x) {
  auto n = std::make_shared<tree_node<T>>();
  n->root = std::move(x);
  return n;
}

// The tree that grows from the new element is always link's first argument,
// so a new element ends on top of equally urgent ones.
template <prioritized T>
heap<T> insert(T x, const heap<T>& h) {
  tree<T> t = leaf<T>(std::move(x));
  std::size_t used = 0;
  for (std::int64_t b = h.count; b % 2 != 0; b >>= 1) {
    if (used >= h.trees.size()) abort::abort("too few trees");
    t = link<T>(t, h.trees[used]);
    ++used;
  }
  heap<T> r;
  r.count = h.count + 1;
  r.trees.reserve(h.trees.size() - used + 1);
  r.trees.push_back(std::move(t));
  r.trees.insert(r.trees.end(), h.trees.begin() + static_cast<std::ptrdiff_t>(used), h.trees.end());
  validate(r);
  return r;
}

template <class T>
struct split {
  std::size_t index = 0;  // of the tree whose root leaves
  tree<T> least;
  std::vector<tree<T>> before;  // the trees before it, in increasing rank
  std::vector<tree<T>> after;   // the trees after it
};

// Among equally urgent roots the one in the tree of lowest rank is taken.
template <prioritized T>
std::optional<split<T>> split_least(const std::vector<tree<T>>& ts) {
  if (ts.empty()) return std::nullopt;
  std::size_t c = 0;
  for (std::size_t i = 1; i < ts.size(); ++i)
    if (has_priority_over(ts[i]->root, ts[c]->root)) c = i;
  split<T> s;
  s.index = c;
  s.least = ts[c];
  s.before.assign(ts.begin(), ts.begin() + static_cast<std::ptrdiff_t>(c));
  s.after.assign(ts.begin() + static_cast<std::ptrdiff_t>(c) + 1, ts.end());
  if (s.before.size() + 1 + s.after.size() != ts.size()) abort::abort("E2793");
  return s;
}

// The trees left when the root of a rank-k tree is gone, one per set bit of
// the new count, without a general merge: the children of the removed tree
// are relinked under the root of the lowest tree before it.
template <prioritized T>
std::vector<tree<T>> merge_after_removal(std::int64_t new_count, const std::vector<tree<T>>& cs,
                                         const std::vector<tree<T>>& before, const std::vector<tree<T>>& after) {
  const std::size_t k = cs.size();
  for (std::size_t i = 0; i < k; ++i)
    if (rank(cs[k - 1 - i]) != i) abort::abort("I9289");
  for (std::size_t i = 0; i < after.size(); ++i)
    if (rank(after[i]) <= (i == 0 ? k : rank(after[i - 1]))) abort::abort("I1057");
  for (std::size_t i = 1; i < before.size(); ++i)
    if (rank(before[i]) <= rank(before[i - 1])) abort::abort("I1057");
  const std::int64_t old_count = new_count + 1;
  if (k > 62 || ((old_count >> k) & 1) == 0) abort::abort("R1992");
  check_trees<T>(0, old_count & ((std::int64_t{1} << k) - 1), before);
  check_trees<T>(static_cast<std::int64_t>(k) + 1, old_count >> (k + 1), after);

  std::vector<tree<T>> out;
  if (before.empty()) {
    out.assign(cs.rbegin(), cs.rend());
  } else {
    const tree<T>& b0 = before.front();
    tree<T> e = leaf<T>(b0->root);
    for (std::size_t i = 0; i < k; ++i) e = link<T>(e, cs[k - 1 - i]);
    out.assign(b0->children.rbegin(), b0->children.rend());
    out.insert(out.end(), before.begin() + 1, before.end());
    out.push_back(std::move(e));
  }
  out.insert(out.end(), after.begin(), after.end());
  check_trees<T>(0, new_count, out);
  return out;
}

template <prioritized T>
std::optional<std::pair<T, heap<T>>> remove_least(const heap<T>& h) {
  std::optional<split<T>> s = split_least<T>(h.trees);
  if (!s) return std::nullopt;
  heap<T> r;
  r.count = h.count - 1;
  r.trees = merge_after_removal<T>(r.count, s->least->children, s->before, s->after);
  validate(r);
  return std::pair<T, heap<T>>{s->least->root, std::move(r)};
}

// As insert followed by remove_least, but x leaves at once unless a queued
// element is strictly more urgent.
template <prioritized T>
std::pair<T, heap<T>> insert_remove_least(T x, const heap<T>& h) {
  validate(h);
  std::optional<split<T>> s = split_least<T>(h.trees);
  if (!s || !has_priority_over(s->least->root, x)) return {std::move(x), h};
  heap<T> removed;
  removed.count = h.count - 1;
  removed.trees = merge_after_removal<T>(removed.count, s->least->children, s->before, s->after);
  return {s->least->root, insert<T>(std::move(x), removed)};
}

}  // namespace zelvar::binomial_heap
