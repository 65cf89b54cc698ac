#pragma once
// A list that grows at its end and gives up its first element, both without
// copying the rest, with the value semantics of an rlist: copies share their
// elements, nothing seen through a copy ever changes, and equality and order
// are an rlist's (from the last element back, a list that runs out first the
// lesser).
//
// The elements lie in two parts: a shared array of the older ones, read from
// a start index, and an rlist of those added since. Giving up the first
// element moves the start on; when the array part is used up, the first
// element given up from the rlist part sets that part out as a new array,
// once for the elements it holds, and the ones after it are then given up
// from the array. A list that only grows and empties from its front thus
// copies each element once.
#include <compare>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "base/rlist.h"

namespace zelvar::rlist {

namespace detail {
inline thread_local std::int64_t rqueue_elements_copied = 0;
}

template <class T>
class rqueue {
 public:
  rqueue() = default;

  bool is_empty() const { return size() == 0; }
  std::size_t size() const { return end_ - start_ + added_; }

  // Elements copied out or set out anew since the thread began, for tests.
  static std::int64_t elements_copied() { return detail::rqueue_elements_copied; }

  // The elements, first first, in the array part alone.
  static rqueue of(std::vector<T> elements) {
    rqueue out;
    out.end_ = elements.size();
    if (out.end_) out.front_ = std::make_shared<const std::vector<T>>(std::move(elements));
    return out;
  }

  friend bool operator==(const rqueue& a, const rqueue& b) {
    if (a.size() != b.size()) return false;
    return walk(a, b, [](const T& x, const T& y) {
             return x == y ? std::strong_ordering::equal : std::strong_ordering::less;
           }) == 0;
  }
  friend auto operator<=>(const rqueue& a, const rqueue& b) {
    using order = std::compare_three_way_result_t<T>;
    return order(walk(a, b, [](const T& x, const T& y) { return x <=> y; }));
  }

  template <class U>
  friend rqueue<U> snoc(const rqueue<U>& q, U x);
  template <class U>
  friend std::optional<U> first(const rqueue<U>& q);
  template <class U>
  friend rqueue<U> drop_first(const rqueue<U>& q);
  template <class U>
  friend std::vector<U> to_list(const rqueue<U>& q);

 private:
  void copy_onto(std::vector<T>& out) const {
    detail::rqueue_elements_copied += static_cast<std::int64_t>(size());
    if (start_ < end_) out.insert(out.end(), front_->begin() + start_, front_->begin() + end_);
    if (added_) {
      const std::vector<T> added = to_list(added_back_);
      out.insert(out.end(), added.begin(), added.end());
    }
  }

  // Reads a list from its last element back: the added part, then the
  // array part down to its start.
  struct cursor {
    explicit cursor(const rqueue& q) : added(q.added_back_), front(q.front_.get()), at(q.end_), start(q.start_) {}
    bool done() const { return added.done() && at == start; }
    const T& operator*() const { return added.done() ? (*front)[at - 1] : *added; }
    void step() {
      if (added.done()) --at;
      else added.step();
    }
    typename rlist<T>::walker added;
    const std::vector<T>* front;
    std::size_t at, start;
  };

  // The comparison of the elements in turn from the last back; shared
  // cells and shared stretches of one array end it without reading them.
  template <class Compare>
  static std::strong_ordering walk(const rqueue& a, const rqueue& b, Compare cmp) {
    cursor x(a), y(b);
    for (;;) {
      if (!x.added.done() && x.added.same_place(y.added)) x.added = y.added = {};
      if (x.added.done() && y.added.done() && x.front == y.front && x.at == y.at) {
        // The same elements lie before both; the one that starts later runs
        // out first.
        if (x.start == y.start) return std::strong_ordering::equal;
        return x.start > y.start ? std::strong_ordering::less : std::strong_ordering::greater;
      }
      if (x.done()) return y.done() ? std::strong_ordering::equal : std::strong_ordering::less;
      if (y.done()) return std::strong_ordering::greater;
      if (const auto c = cmp(*x, *y); c != 0) return c < 0 ? std::strong_ordering::less : std::strong_ordering::greater;
      x.step(), y.step();
    }
  }

  std::shared_ptr<const std::vector<T>> front_;
  std::size_t start_ = 0, end_ = 0;  // the array part is front_'s [start_, end_)
  rlist<T> added_back_;              // the elements added after the array part
  const T* oldest_added_ = nullptr;  // the first of them, kept alive by added_back_
  std::size_t added_ = 0;            // how many there are
};

template <class T>
rqueue<T> snoc(const rqueue<T>& q, T x) {
  rqueue<T> out = q;
  out.added_back_ = snoc(q.added_back_, std::move(x));
  if (!out.added_) out.oldest_added_ = last(out.added_back_);
  ++out.added_;
  return out;
}

template <class T>
std::optional<T> first(const rqueue<T>& q) {
  if (q.start_ < q.end_) return (*q.front_)[q.start_];
  if (q.added_) return *q.oldest_added_;
  return std::nullopt;
}

// The list without its first element; empty stays empty.
template <class T>
rqueue<T> drop_first(const rqueue<T>& q) {
  rqueue<T> out = q;
  if (q.start_ < q.end_) {
    if (++out.start_ == out.end_) out.front_.reset(), out.start_ = out.end_ = 0;  // used up: let go
    return out;
  }
  if (q.added_ <= 1) return {};  // nothing left to set out
  std::vector<T> set_out = to_list(q.added_back_);
  detail::rqueue_elements_copied += static_cast<std::int64_t>(set_out.size());
  out.front_ = std::make_shared<const std::vector<T>>(std::move(set_out));
  out.start_ = 1, out.end_ = q.added_;
  out.added_back_ = {}, out.oldest_added_ = nullptr, out.added_ = 0;
  return out;
}

// The elements, first first.
template <class T>
std::vector<T> to_list(const rqueue<T>& q) {
  std::vector<T> out;
  out.reserve(q.size());
  q.copy_onto(out);
  return out;
}

// `x` ahead of the elements of `q`, which are copied: rare, unlike the
// changes at the other ends.
template <class T>
rqueue<T> push_front(T x, const rqueue<T>& q) {
  std::vector<T> all = to_list(q);
  all.insert(all.begin(), std::move(x));
  return rqueue<T>::of(std::move(all));
}

template <class T>
bool is_empty(const rqueue<T>& q) { return q.is_empty(); }

}  // namespace zelvar::rlist
