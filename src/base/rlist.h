#pragma once
// A list that grows at its end in constant time and shares its cells: adding
// an element makes one new cell in front of the cells already there, so many
// lists that extend one common beginning (the partial paths of a search) cost
// one cell per element each adds.
#include <compare>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace zelvar::rlist {

template <class T>
class rlist {
 public:
  rlist() = default;  // nil

  bool is_empty() const { return !cell_; }

  // Structural, starting from the last element; a list that runs out first is
  // the lesser. Shared cells end the walk at once.
  friend bool operator==(const rlist& a, const rlist& b) {
    const cell* x = a.cell_.get();
    const cell* y = b.cell_.get();
    for (; x != y; x = x->before.get(), y = y->before.get())
      if (!x || !y || !(x->last == y->last)) return false;
    return true;
  }
  friend auto operator<=>(const rlist& a, const rlist& b) {
    using order = std::compare_three_way_result_t<T>;
    const cell* x = a.cell_.get();
    const cell* y = b.cell_.get();
    for (; x != y; x = x->before.get(), y = y->before.get()) {
      if (!x) return order(std::strong_ordering::less);
      if (!y) return order(std::strong_ordering::greater);
      if (auto c = x->last <=> y->last; c != 0) return order(c);
    }
    return order(std::strong_ordering::equal);
  }

 private:
  struct cell {
    cell(T x, std::shared_ptr<cell> b) : last(std::move(x)), before(std::move(b)) {}
    // Releases a long chain of cells without one nested call per cell.
    ~cell() {
      std::shared_ptr<cell> next = std::move(before);
      while (next && next.use_count() == 1) next = std::move(next->before);
    }
    T last;
    std::shared_ptr<cell> before;
  };

  explicit rlist(std::shared_ptr<cell> c) : cell_(std::move(c)) {}

 public:
  // Steps over the elements from the last added back. Two walkers at one
  // cell have the same elements before them, so a comparison may stop there.
  class walker {
   public:
    walker() = default;  // at the end
    explicit walker(const rlist& r) : c_(r.cell_.get()) {}
    bool done() const { return !c_; }
    const T& operator*() const { return c_->last; }
    void step() { c_ = c_->before.get(); }
    bool same_place(const walker& o) const { return c_ == o.c_; }

   private:
    const cell* c_ = nullptr;
  };

 private:

  template <class U>
  friend rlist<U> snoc(const rlist<U>& r, U x);
  template <class U>
  friend std::vector<U> to_list_onto(const rlist<U>& r, const std::vector<U>& tail);
  template <class U>
  friend std::optional<U> first(const rlist<U>& r);
  template <class U>
  friend rlist<U> drop_last(const rlist<U>& r);
  template <class U>
  friend const U* last(const rlist<U>& r);

  std::shared_ptr<cell> cell_;
};

template <class T>
rlist<T> init() { return {}; }

template <class T>
rlist<T> snoc(const rlist<T>& r, T x) {
  return rlist<T>(std::make_shared<typename rlist<T>::cell>(std::move(x), r.cell_));
}

template <class T>
rlist<T> singleton(T x) { return snoc(rlist<T>(), std::move(x)); }

// The elements of `list` added at the end, in order.
template <class T>
rlist<T> snoc_list(rlist<T> r, const std::vector<T>& list) {
  for (const T& x : list) r = snoc(r, x);
  return r;
}

template <class T>
rlist<T> snoc_all(const rlist<T>& r, const std::vector<T>& list) { return snoc_list(r, list); }

// The elements, first added first, followed by `tail`.
template <class T>
std::vector<T> to_list_onto(const rlist<T>& r, const std::vector<T>& tail) {
  std::vector<const T*> backwards;
  for (auto* c = r.cell_.get(); c; c = c->before.get()) backwards.push_back(&c->last);
  std::vector<T> out;
  out.reserve(backwards.size() + tail.size());
  for (auto it = backwards.rbegin(); it != backwards.rend(); ++it) out.push_back(**it);
  out.insert(out.end(), tail.begin(), tail.end());
  return out;
}

template <class T>
std::vector<T> to_list(const rlist<T>& r) { return to_list_onto(r, {}); }

// The elements of b after those of a.
template <class T>
rlist<T> append(const rlist<T>& a, const rlist<T>& b) { return snoc_list(a, to_list(b)); }

// The first element added; none for nil.
template <class T>
std::optional<T> first(const rlist<T>& r) {
  auto* c = r.cell_.get();
  if (!c) return std::nullopt;
  while (c->before) c = c->before.get();
  return c->last;
}

template <class T>
bool is_empty(const rlist<T>& r) { return r.is_empty(); }

// The last element added; null for nil.
template <class T>
const T* last(const rlist<T>& r) {
  return r.cell_ ? &r.cell_->last : nullptr;
}

// The list without its last element, sharing the rest; nil stays nil.
template <class T>
rlist<T> drop_last(const rlist<T>& r) {
  if (!r.cell_) return r;
  return rlist<T>(r.cell_->before);
}

}  // namespace zelvar::rlist
