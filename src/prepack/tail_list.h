#pragma once
// A list that may share its tail with a longer list: the elements of a small
// front of its own, then those of a shared list from a position on. Layout
// hands on what remains of a list after each page, column or table fragment
// in this form, so passing on the rest costs the size of the front, never a
// copy of the elements still to come. Every whole list is one, with an empty
// front. The value is immutable; copies share both parts.
//
// Equality and order are those of the sequence of elements, whatever its
// shape, a shorter prefix first. Two lists that end in the very same stretch
// of one shared list are compared only up to where they meet, so comparing
// two rests of a long list costs their fronts, not their length.
//
// T may be incomplete where the type is named (records hold lists of their
// own kind); the members that walk or copy elements are compiled once, for
// the element types layout uses, in tail_list.cpp.
#include <compare>
#include <cstddef>
#include <iterator>
#include <vector>

#include "prepack/shared.h"

namespace zelvar::prepack {

template <class T>
class tail_list {
 public:
  using value_type = T;
  class iterator;
  using const_iterator = iterator;
  using reverse_iterator = std::reverse_iterator<iterator>;

  tail_list() = default;
  tail_list(list_of<T> whole) : list_(std::move(whole)) {}
  // `from` past the end of `list` reads as its end.
  tail_list(list_of<T> front, list_of<T> list, std::size_t from);

  std::size_t size() const {
    const std::size_t n = list_->size();
    return front_->size() + (from_ < n ? n - from_ : 0);
  }
  bool empty() const { return size() == 0; }
  const T& operator[](std::size_t i) const {
    const std::vector<T>& f = *front_;
    return i < f.size() ? f[i] : (*list_)[from_ + (i - f.size())];
  }
  const T& front() const { return (*this)[0]; }
  const T& back() const { return (*this)[size() - 1]; }
  iterator begin() const { return iterator(front_->data(), front_->size(), list_->data() + from_, 0); }
  iterator end() const { return iterator(front_->data(), front_->size(), list_->data() + from_, size()); }
  reverse_iterator rbegin() const { return reverse_iterator(end()); }
  reverse_iterator rend() const { return reverse_iterator(begin()); }

  // Without its first `n` elements (all of them when `n` is past the end):
  // the front shrinks, or the place in the shared list moves on.
  tail_list drop(std::size_t n) const;
  // With `xs` in front of it.
  tail_list with_front(std::vector<T> xs) const;
  // The elements as one list: the shared list itself when this is all of it,
  // else a new one. Only for those who need a whole list; it costs a copy.
  list_of<T> whole() const;
  std::vector<T> to_vector() const;

  // The shape, for those who keep it in a form of their own.
  const list_of<T>& front_part() const { return front_; }
  const list_of<T>& shared_list() const { return list_; }
  std::size_t from() const { return from_; }
  // The very same parts: equal without a look at any element.
  bool same(const tail_list& o) const { return front_.same(o.front_) && list_.same(o.list_) && from_ == o.from_; }
  // The storage of the list when this is all of it, for caches keyed by
  // address; null for a tail, which has no storage of its own.
  const void* whole_address() const {
    return front_->empty() && from_ == 0 ? static_cast<const void*>(&*list_) : nullptr;
  }

  friend bool operator==(const tail_list& a, const tail_list& b) { return a.equals(b); }
  friend std::weak_ordering operator<=>(const tail_list& a, const tail_list& b) { return a.compare(b); }

 private:
  bool equals(const tail_list& o) const;
  std::weak_ordering compare(const tail_list& o) const;

  list_of<T> front_, list_;
  std::size_t from_ = 0;
};

// Walks the two parts of a list. It holds the parts' storage, not the list,
// so it stays good while the list's elements live.
template <class T>
class tail_list<T>::iterator {
 public:
  using iterator_category = std::random_access_iterator_tag;
  using value_type = T;
  using difference_type = std::ptrdiff_t;
  using pointer = const T*;
  using reference = const T&;

  iterator() = default;
  iterator(const T* front, std::size_t front_size, const T* rest, std::size_t i)
      : front_(front), rest_(rest), front_size_(front_size), i_(i) {}

  reference operator*() const { return i_ < front_size_ ? front_[i_] : rest_[i_ - front_size_]; }
  pointer operator->() const { return &**this; }
  reference operator[](difference_type n) const { return *(*this + n); }
  iterator& operator++() { ++i_; return *this; }
  iterator operator++(int) { iterator t = *this; ++i_; return t; }
  iterator& operator--() { --i_; return *this; }
  iterator operator--(int) { iterator t = *this; --i_; return t; }
  iterator& operator+=(difference_type n) { i_ = static_cast<std::size_t>(static_cast<difference_type>(i_) + n); return *this; }
  iterator& operator-=(difference_type n) { return *this += -n; }
  friend iterator operator+(iterator a, difference_type n) { return a += n; }
  friend iterator operator+(difference_type n, iterator a) { return a += n; }
  friend iterator operator-(iterator a, difference_type n) { return a -= n; }
  friend difference_type operator-(const iterator& a, const iterator& b) {
    return static_cast<difference_type>(a.i_) - static_cast<difference_type>(b.i_);
  }
  friend bool operator==(const iterator& a, const iterator& b) { return a.i_ == b.i_; }
  friend auto operator<=>(const iterator& a, const iterator& b) { return a.i_ <=> b.i_; }

 private:
  const T* front_ = nullptr;
  const T* rest_ = nullptr;  // the shared list from its starting place
  std::size_t front_size_ = 0, i_ = 0;
};

}  // namespace zelvar::prepack
