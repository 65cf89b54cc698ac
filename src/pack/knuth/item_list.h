#pragma once
// A persistent list of paragraph items with shared tails. Taking the rest of
// a paragraph after a break, pushing an item onto a line being built and
// putting hyphenated pieces in front of the rest of a paragraph all cost one
// cell each and copy nothing: the line breakers never copy a paragraph per
// break. Cells are immutable; a long chain is released without one nested
// call per cell, so a paragraph of any length frees in constant stack.
// Cells come from a per-thread pool of freed cells (block_pool.h).
#include <atomic>
#include <cstddef>
#include <iterator>
#include <memory>
#include <utility>
#include <vector>

#include "pack/knuth/block_pool.h"

namespace zelvar::pack::knuth {

template <class T>
class plist {
  struct cell {
    template <class V>
    cell(V&& v, std::shared_ptr<const cell> n) : value(std::forward<V>(v)), next(std::move(n)) {}
    ~cell() {
      std::shared_ptr<const cell> n = std::move(next);
      while (n && n.use_count() == 1) {
        // The count is read relaxed: order this thread's writes after the
        // last reads of whoever dropped the other handles.
        std::atomic_thread_fence(std::memory_order_acquire);
        // Steal the next link of the only owner before it goes.
        std::shared_ptr<const cell> after = std::move(const_cast<cell&>(*n).next);
        n = std::move(after);
      }
    }
    T value;
    std::shared_ptr<const cell> next;
  };

 public:
  plist() = default;

  bool empty() const { return !c_; }
  // The first element; the list must not be empty.
  const T& head() const { return c_->value; }
  plist tail() const { return plist(c_->next); }
  // True when both lists are the very same cells.
  bool same(const plist& o) const { return c_ == o.c_; }

  // The cell itself is not const: its destructor unlinks the chain. The
  // element is copied or moved once, straight into its cell.
  friend plist cons(const T& v, const plist& l) {
    return plist(std::allocate_shared<cell>(block_pool_allocator<cell>{}, v, l.c_));
  }
  friend plist cons(T&& v, const plist& l) {
    return plist(std::allocate_shared<cell>(block_pool_allocator<cell>{}, std::move(v), l.c_));
  }
  // Taking the list: its handle becomes the new cell's link, counted
  // neither up nor down.
  friend plist cons(T&& v, plist&& l) {
    return plist(std::allocate_shared<cell>(block_pool_allocator<cell>{}, std::move(v), std::move(l.c_)));
  }
  // The same for an element copied in: a list built from its back hands
  // each handle on instead of counting it up for the new cell and down
  // again for the handle it replaces.
  friend plist cons_taking(const T& v, plist&& l) {
    return plist(std::allocate_shared<cell>(block_pool_allocator<cell>{}, v, std::move(l.c_)));
  }

  class iterator {
   public:
    using iterator_category = std::forward_iterator_tag;
    using value_type = T;
    using difference_type = std::ptrdiff_t;
    using pointer = const T*;
    using reference = const T&;
    iterator() = default;
    explicit iterator(const cell* c) : c_(c) {}
    const T& operator*() const { return c_->value; }
    const T* operator->() const { return &c_->value; }
    iterator& operator++() {
      c_ = c_->next.get();
      return *this;
    }
    iterator operator++(int) {
      iterator t = *this;
      ++*this;
      return t;
    }
    friend bool operator==(const iterator& a, const iterator& b) { return a.c_ == b.c_; }

   private:
    const cell* c_ = nullptr;
  };
  iterator begin() const { return iterator(c_.get()); }
  iterator end() const { return iterator(); }

  std::size_t size() const {
    std::size_t n = 0;
    for (const cell* c = c_.get(); c; c = c->next.get()) ++n;
    return n;
  }

  // Element by element, a proper prefix first; shared cells end the walk.
  friend bool operator==(const plist& a, const plist& b) {
    const cell* x = a.c_.get();
    const cell* y = b.c_.get();
    for (; x != y; x = x->next.get(), y = y->next.get())
      if (!x || !y || !(x->value == y->value)) return false;
    return true;
  }
  friend auto operator<=>(const plist& a, const plist& b) {
    using order = std::compare_three_way_result_t<T>;
    const cell* x = a.c_.get();
    const cell* y = b.c_.get();
    for (; x != y; x = x->next.get(), y = y->next.get()) {
      if (!x) return order(std::strong_ordering::less);
      if (!y) return order(std::strong_ordering::greater);
      if (auto c = x->value <=> y->value; c != 0) return order(c);
    }
    return order(std::strong_ordering::equal);
  }

  static plist reverse_taken(plist&& l, plist tail) {
    std::shared_ptr<const cell> c = std::move(l.c_);
    std::shared_ptr<const cell> done = std::move(tail.c_);
    // A count of one is this chain's own link: no other list can reach the
    // cell, so relinking it changes nothing anyone sees.
    while (c && c.use_count() == 1) {
      std::atomic_thread_fence(std::memory_order_acquire);  // as in ~cell
      cell& own = const_cast<cell&>(*c);
      std::shared_ptr<const cell> next = std::move(own.next);
      own.next = std::move(done);
      done = std::move(c);
      c = std::move(next);
    }
    plist out(std::move(done));
    for (const cell* x = c.get(); x; x = x->next.get()) out = cons_taking(x->value, std::move(out));
    return out;
  }

 private:
  explicit plist(std::shared_ptr<const cell> c) : c_(std::move(c)) {}
  std::shared_ptr<const cell> c_;
};

// The elements of v in order, in front of tail.
template <class T>
plist<T> from_vector(const std::vector<T>& v, plist<T> tail = {}) {
  for (auto it = v.rbegin(); it != v.rend(); ++it) tail = cons_taking(*it, std::move(tail));
  return tail;
}
// The same, moving the elements out of v.
template <class T>
plist<T> from_vector(std::vector<T>&& v, plist<T> tail = {}) {
  for (auto it = v.rbegin(); it != v.rend(); ++it) tail = cons(std::move(*it), std::move(tail));
  return tail;
}
template <class T>
std::vector<T> to_vector(const plist<T>& l) {
  std::vector<T> v;
  for (const T& x : l) v.push_back(x);
  return v;
}
// The elements of l in reverse order, in front of tail (one cell each).
template <class T>
plist<T> reverse_onto(const plist<T>& l, plist<T> tail = {}) {
  for (const T& x : l) tail = cons_taking(x, std::move(tail));
  return tail;
}
// The same, taking l: the cells only l holds are turned around in place
// instead of copied and freed, and copying starts at the first cell that
// another list shares. The result is the one reverse_onto gives.
template <class T>
plist<T> reverse_onto(plist<T>&& l, plist<T> tail = {}) {
  return plist<T>::reverse_taken(std::move(l), std::move(tail));
}
template <class T>
plist<T> reverse(const plist<T>& l) {
  return reverse_onto(l);
}

}  // namespace zelvar::pack::knuth
