/*
 * Defines the tail_list members that copy or compare elements, and compiles them for blocks and
 * rows. Changes return a new value: drop and with_front rebuild at most the front and keep the
 * shared list. Comparison asks common_tail where both lists enter the same shared stretch, and
 * walks no further.
 */
#include "prepack/tail_list.h"

#include <algorithm>
#include <optional>

#include "prepack/prepack.h"  // blocks, and rows, which compare through their cells' blocks

namespace zelvar::prepack {

template <class T>
tail_list<T>::tail_list(list_of<T> front, list_of<T> list, std::size_t from)
    : front_(std::move(front)), list_(std::move(list)), from_(std::min(from, list_->size())) {}

template <class T>
tail_list<T> tail_list<T>::drop(std::size_t n) const {
  const std::vector<T>& f = *front_;
  tail_list out = *this;
  // With a front of 2 and from_ at 5, dropping 1 leaves a front of 1; dropping 4 empties the front
  // and moves from_ to 7.
  if (n < f.size()) {
    out.front_ = std::vector<T>(f.begin() + static_cast<std::ptrdiff_t>(n), f.end());
    return out;
  }
  out.front_ = {};
  out.from_ = std::min(from_ + (n - f.size()), list_->size());
  return out;
}

template <class T>
tail_list<T> tail_list<T>::with_front(std::vector<T> xs) const {
  if (xs.empty()) return *this;
  xs.insert(xs.end(), front_->begin(), front_->end());
  tail_list out = *this;
  out.front_ = std::move(xs);
  return out;
}

template <class T>
list_of<T> tail_list<T>::whole() const {
  if (front_->empty() && from_ == 0) return list_;
  return to_vector();
}

template <class T>
std::vector<T> tail_list<T>::to_vector() const {
  return std::vector<T>(begin(), end());
}

namespace {

// Where two lists begin to hold the very same elements of one shared list to
// their ends, if they do: a walk over both can stop there.
template <class T>
std::optional<std::size_t> common_tail(const tail_list<T>& a, const tail_list<T>& b) {
  const std::size_t fa = a.front_part()->size(), fb = b.front_part()->size();
  // Equal positions must fall on the same shared element. Front 2 from 5 and front 0 from 3 do, as
  // 5 + 0 equals 3 + 2, and they meet at position 2.
  if (!a.shared_list().same(b.shared_list()) || a.from() + fb != b.from() + fa) return std::nullopt;
  return std::max(fa, fb);
}

}  // namespace

template <class T>
bool tail_list<T>::equals(const tail_list& o) const {
  if (same(o)) return true;
  if (size() != o.size()) return false;
  const auto n = static_cast<std::ptrdiff_t>(common_tail(*this, o).value_or(size()));
  return std::equal(begin(), begin() + n, o.begin());
}

template <class T>
std::weak_ordering tail_list<T>::compare(const tail_list& o) const {
  if (same(o)) return std::weak_ordering::equivalent;
  auto by_element = [](const T& x, const T& y) { return std::weak_ordering(std::compare_weak_order_fallback(x, y)); };
  // A common tail also means equal length, so only the positions before it can decide the order.
  if (const auto n = common_tail(*this, o)) {
    const auto at = static_cast<std::ptrdiff_t>(*n);
    return std::lexicographical_compare_three_way(begin(), begin() + at, o.begin(), o.begin() + at, by_element);
  }
  return std::lexicographical_compare_three_way(begin(), end(), o.begin(), o.end(), by_element);
}

template class tail_list<block>;
template class tail_list<row>;

}  // namespace zelvar::prepack
