#pragma once
// A growable vector with a single user, for values built up step by step or
// read and written by index many times. It is a std::vector; these operations
// add the bound checks and the capacity growth that the rest of the system
// relies on. Every checked operation raises before it changes anything.
#include <algorithm>
#include <cstddef>
#include <functional>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "base/abort.h"

namespace zelvar::vector {

template <class T>
using vector = std::vector<T>;

// A bad index or range. The text names the operation.
class vector_exception : public abort::program_error {
 public:
  explicit vector_exception(const std::string& operation)
      : program_error(operation + ": index out of range") {}
};

namespace detail {

// Room for n elements when a vector is made: n rounded up to an even number.
inline std::size_t initial_capacity(std::size_t n) { return (n + 1) & ~std::size_t{1}; }

// The operations shared with io_vector, which differs only in how it grows and
// in what it raises. Policy has `static std::size_t grow(std::size_t capacity,
// std::size_t needed)` and `[[noreturn]] static void raise(const char* operation)`.
template <class Policy, class T>
void make_room(std::vector<T>& v, std::ptrdiff_t k) {
  if (k <= 0) return;
  std::size_t needed = v.size() + static_cast<std::size_t>(k);
  if (needed > v.capacity()) v.reserve(Policy::grow(v.capacity(), needed));
}

template <class Policy, class T>
std::vector<T> make(std::ptrdiff_t n, const char* operation) {
  if (n < 0) Policy::raise(operation);
  std::vector<T> v;
  v.reserve(initial_capacity(static_cast<std::size_t>(n)));
  return v;
}

template <class Policy, class T>
std::vector<T> init(std::ptrdiff_t n, const T& x, const char* operation) {
  std::vector<T> v = make<Policy, T>(n, operation);
  v.assign(static_cast<std::size_t>(n), x);
  return v;
}

template <class Policy, class T>
void push(std::vector<T>& v, T x) {
  make_room<Policy>(v, 1);
  v.push_back(std::move(x));
}

template <class Policy, class T>
void insert(std::vector<T>& v, std::ptrdiff_t i, T x, const char* operation) {
  if (i < 0 || i > static_cast<std::ptrdiff_t>(v.size())) Policy::raise(operation);
  make_room<Policy>(v, 1);
  v.insert(v.begin() + i, std::move(x));
}

// Inserting the elements one by one at i, i + 1, ... grows the capacity in
// steps; the steps are taken first so that the elements move only once.
template <class Policy, class T>
void insert_list(std::vector<T>& v, std::ptrdiff_t i, const std::vector<T>& list, const char* operation) {
  if (i < 0 || i > static_cast<std::ptrdiff_t>(v.size())) Policy::raise(operation);
  std::size_t capacity = v.capacity();
  for (std::size_t count = v.size(), end = v.size() + list.size(); count < end; ++count)
    if (count + 1 > capacity) capacity = Policy::grow(capacity, count + 1);
  v.reserve(capacity);
  v.insert(v.begin() + i, list.begin(), list.end());
}

template <class Policy, class T>
void check_range(const std::vector<T>& v, std::ptrdiff_t i, std::ptrdiff_t k, const char* operation) {
  if (i < 0 || k < 0 || i > static_cast<std::ptrdiff_t>(v.size()) - k) Policy::raise(operation);
}

template <class Policy, class T>
void delete_range(std::vector<T>& v, std::ptrdiff_t i, std::ptrdiff_t k, const char* operation) {
  check_range<Policy>(v, i, k, operation);
  v.erase(v.begin() + i, v.begin() + i + k);
}

template <class Policy, class T>
void check_index(const std::vector<T>& v, std::ptrdiff_t i, const char* operation) {
  if (i < 0 || i >= static_cast<std::ptrdiff_t>(v.size())) Policy::raise(operation);
}

template <class T>
std::vector<T> unsafe_slice_to_list(const std::vector<T>& v, std::ptrdiff_t i, std::ptrdiff_t k) {
  if (k <= 0) return {};
  return std::vector<T>(v.begin() + i, v.begin() + i + k);
}

template <class Policy, class T>
std::vector<T> slice_to_list(const std::vector<T>& v, std::ptrdiff_t i, std::ptrdiff_t k,
                             const char* operation) {
  check_range<Policy>(v, i, std::max<std::ptrdiff_t>(k, 0), operation);
  return unsafe_slice_to_list(v, i, k);
}

}  // namespace detail

struct policy {
  // When count + k elements do not fit: the larger of 2 x capacity + 2 and count + k.
  static std::size_t grow(std::size_t capacity, std::size_t needed) {
    return std::max(2 * capacity + 2, needed);
  }
  [[noreturn]] static void raise(const char* operation) { throw vector_exception(operation); }
};

// Empty, with room for n elements (n rounded up to an even number). The name
// `new` is taken by the language.
template <class T>
std::vector<T> new_(std::ptrdiff_t n) {
  return detail::make<policy, T>(n, "vector.new");
}

template <class T>
std::vector<T> singleton(T x) {
  std::vector<T> v = new_<T>(1);
  v.push_back(std::move(x));
  return v;
}

template <class T>
std::vector<T> init(std::ptrdiff_t n, const T& x) {
  return detail::init<policy>(n, x, "vector.init");
}

template <class T>
std::vector<T> from_list(const std::vector<T>& list) {
  std::vector<T> v = new_<T>(static_cast<std::ptrdiff_t>(list.size()));
  v.assign(list.begin(), list.end());
  return v;
}

template <class T>
void push(std::vector<T>& v, std::type_identity_t<T> x) {
  detail::push<policy>(v, std::move(x));
}

// Makes room for k more elements.
template <class T>
void reserve(std::vector<T>& v, std::ptrdiff_t k) {
  detail::make_room<policy>(v, k);
}

// i = count appends; 0 <= i < count shifts elements i.. up by one.
template <class T>
void insert(std::vector<T>& v, std::ptrdiff_t i, std::type_identity_t<T> x) {
  detail::insert<policy>(v, i, std::move(x), "vector.insert");
}

template <class T>
void insert_list(std::vector<T>& v, std::ptrdiff_t i, const std::vector<T>& list) {
  detail::insert_list<policy>(v, i, list, "vector.insert_list");
}

// Removes the k elements from i on; needs i >= 0 and i + k <= count.
template <class T>
void delete_range(std::vector<T>& v, std::ptrdiff_t i, std::ptrdiff_t k) {
  detail::delete_range<policy>(v, i, k, "vector.delete_range");
}

template <class T>
void set(std::vector<T>& v, std::ptrdiff_t i, std::type_identity_t<T> x) {
  detail::check_index<policy>(v, i, "vector.set");
  v[static_cast<std::size_t>(i)] = std::move(x);
}

template <class T>
const T& lookup(const std::vector<T>& v, std::ptrdiff_t i) {
  detail::check_index<policy>(v, i, "vector.lookup");
  return v[static_cast<std::size_t>(i)];
}

template <class T>
const T& last(const std::vector<T>& v) {
  if (v.empty()) policy::raise("vector.last");
  return v.back();
}

template <class T>
void unsafe_set(std::vector<T>& v, std::ptrdiff_t i, std::type_identity_t<T> x) {
  v[static_cast<std::size_t>(i)] = std::move(x);
}

template <class T>
const T& unsafe_lookup(const std::vector<T>& v, std::ptrdiff_t i) {
  return v[static_cast<std::size_t>(i)];
}

// The k elements from i on, with the bounds of delete_range; k <= 0 gives none.
template <class T>
std::vector<T> slice_to_list(const std::vector<T>& v, std::ptrdiff_t i, std::ptrdiff_t k) {
  return detail::slice_to_list<policy>(v, i, k, "vector.slice_to_list");
}

template <class T>
std::vector<T> unsafe_slice_to_list(const std::vector<T>& v, std::ptrdiff_t i, std::ptrdiff_t k) {
  return detail::unsafe_slice_to_list(v, i, k);
}

template <class T>
std::vector<T> to_list(const std::vector<T>& v) {
  return std::vector<T>(v.begin(), v.end());
}

// Ascending by `less`. A merge sort: O(n log n), and unlike an introsort it
// cannot run past the ends when `less` is not a strict weak order (floats with
// NaN). The order of equal elements is not promised to callers.
template <class T, class Less = std::less<>>
void sort(std::vector<T>& v, Less less = {}) {
  std::stable_sort(v.begin(), v.end(), less);
}

template <class T>
std::ptrdiff_t count(const std::vector<T>& v) {
  return static_cast<std::ptrdiff_t>(v.size());
}

template <class T>
std::ptrdiff_t capacity(const std::vector<T>& v) {
  return static_cast<std::ptrdiff_t>(v.capacity());
}

}  // namespace zelvar::vector
