#pragma once
// A fixed-size array changed in place, for tables read and written by index
// many times (the glyph and character caches of the font services). Its size
// is set when it is made and never changes.
#include <cstddef>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "base/abort.h"

namespace zelvar::io_array {

template <class T>
using io_array = std::vector<T>;

// "io_array.set: index 7 not in range [0, 4]"
class index_out_of_bounds : public abort::program_error {
 public:
  using program_error::program_error;
};

namespace detail {
[[noreturn]] void raise_out_of_bounds(std::string_view operation, std::ptrdiff_t index, std::size_t size);
[[noreturn]] void raise_negative_size();

template <class T>
void check(const std::vector<T>& a, std::ptrdiff_t i, std::string_view operation) {
  if (i < 0 || i >= static_cast<std::ptrdiff_t>(a.size())) raise_out_of_bounds(operation, i, a.size());
}
}  // namespace detail

template <class T>
io_array<T> unsafe_init(std::ptrdiff_t n, const T& x) {
  return io_array<T>(static_cast<std::size_t>(n), x);
}

// n copies of x.
template <class T>
io_array<T> init(std::ptrdiff_t n, const T& x) {
  if (n < 0) detail::raise_negative_size();
  return unsafe_init(n, x);
}

template <class T>
void set(io_array<T>& a, std::ptrdiff_t i, std::type_identity_t<T> x) {
  detail::check(a, i, "io_array.set");
  a[static_cast<std::size_t>(i)] = std::move(x);
}

template <class T>
const T& lookup(const io_array<T>& a, std::ptrdiff_t i) {
  detail::check(a, i, "io_array.lookup");
  return a[static_cast<std::size_t>(i)];
}

// Stores x at every index from `from` to `to` inclusive; both ends must lie
// in the array.
template <class T>
void set_range(io_array<T>& a, std::ptrdiff_t from, std::ptrdiff_t to, const std::type_identity_t<T>& x) {
  detail::check(a, from, "io_array.set_range");
  detail::check(a, to, "io_array.set_range");
  for (std::ptrdiff_t i = from; i <= to; ++i) a[static_cast<std::size_t>(i)] = x;
}

template <class T>
void unsafe_set(io_array<T>& a, std::ptrdiff_t i, std::type_identity_t<T> x) {
  a[static_cast<std::size_t>(i)] = std::move(x);
}

template <class T>
const T& unsafe_lookup(const io_array<T>& a, std::ptrdiff_t i) {
  return a[static_cast<std::size_t>(i)];
}

template <class T>
bool in_bounds(const io_array<T>& a, std::ptrdiff_t i) {
  return i >= 0 && i < static_cast<std::ptrdiff_t>(a.size());
}

template <class T>
std::ptrdiff_t size(const io_array<T>& a) {
  return static_cast<std::ptrdiff_t>(a.size());
}

template <class T>
std::vector<T> to_list(const io_array<T>& a) {
  return a;
}

// Elements 0..i in order, in front of `list`; i = -1 prepends nothing.
template <class T>
std::vector<T> prepend_prefix(const io_array<T>& a, std::ptrdiff_t i, const std::vector<T>& list) {
  if (i != -1) detail::check(a, i, "io_array.prepend_prefix");
  std::vector<T> out(a.begin(), a.begin() + (i + 1));
  out.insert(out.end(), list.begin(), list.end());
  return out;
}

}  // namespace zelvar::io_array
