#pragma once
// A one-word mutable cell of its own on the heap, at an address that is a
// multiple of 8. Cells are compared by identity and ordered by address, so a
// cell can key a map; the PDF layer's content items are built on it. Like the
// plain mutable cell it has no synchronisation: one thread uses it at a time.
#include <compare>
#include <cstdint>
#include <functional>
#include <memory>
#include <utility>

#include "base/sync.h"

namespace zelvar::aligned_mutvar {

// Stops with a program error naming `who` when `address` is not a multiple of 8.
void check_aligned(const void* address, const char* who);

template <class T>
class aligned_mutvar {
 public:
  explicit aligned_mutvar(std::shared_ptr<sync::mutvar<T>> cell) : cell_(std::move(cell)) {}

  sync::mutvar<T>& cell() const { return *cell_; }

  friend bool operator==(const aligned_mutvar& a, const aligned_mutvar& b) {
    return a.cell_.get() == b.cell_.get();
  }
  friend std::strong_ordering operator<=>(const aligned_mutvar& a, const aligned_mutvar& b) {
    // std::less gives a total order over unrelated pointers.
    if (a.cell_.get() == b.cell_.get()) return std::strong_ordering::equal;
    return std::less<const void*>()(a.cell_.get(), b.cell_.get()) ? std::strong_ordering::less
                                                                   : std::strong_ordering::greater;
  }

 private:
  std::shared_ptr<sync::mutvar<T>> cell_;
};

template <class T>
aligned_mutvar<T> new_mutvar(T initial) {
  auto cell = std::make_shared<sync::mutvar<T>>(std::move(initial));
  check_aligned(cell.get(), "new_mutvar");
  return aligned_mutvar<T>(std::move(cell));
}

template <class T>
const T& get_mutvar(const aligned_mutvar<T>& v) {
  return v.cell().get();
}

template <class T>
void set_mutvar(const aligned_mutvar<T>& v, T value) {
  v.cell().set(std::move(value));
}

// Views an ordinary cell as aligned without taking ownership: the cell must
// outlive the view.
template <class T>
aligned_mutvar<T> cast_from_mutvar(sync::mutvar<T>& cell) {
  check_aligned(&cell, "cast_from_mutvar");
  return aligned_mutvar<T>(std::shared_ptr<sync::mutvar<T>>(std::shared_ptr<void>(), &cell));
}

template <class T>
sync::mutvar<T>& cast_to_mutvar(const aligned_mutvar<T>& v) {
  return v.cell();
}

}  // namespace zelvar::aligned_mutvar
