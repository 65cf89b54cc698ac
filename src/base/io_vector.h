#pragma once
// A growable vector changed in place behind a shared handle: every holder of
// the handle sees every change (the script engine keeps the slots of its Map
// and Set stores in one). Handles compare by identity.
#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "base/vector.h"

namespace zelvar::io_vector {

template <class T>
using io_vector = std::shared_ptr<std::vector<T>>;

// A bad index or range, or a null handle. The text names the operation.
class io_vector_exception : public abort::program_error {
 public:
  explicit io_vector_exception(const std::string& operation)
      : program_error(operation + ": index out of range") {}
};

struct policy {
  // When count + k elements do not fit: the larger of 2 x capacity and count + k.
  static std::size_t grow(std::size_t capacity, std::size_t needed) { return std::max(2 * capacity, needed); }
  [[noreturn]] static void raise(const char* operation) { throw io_vector_exception(operation); }
};

namespace detail {
template <class T>
std::vector<T>& body(const io_vector<T>& h, const char* operation) {
  if (!h) policy::raise(operation);
  return *h;
}
template <class T>
io_vector<T> wrap(std::vector<T> v) {
  return std::make_shared<std::vector<T>>(std::move(v));
}
}  // namespace detail

// Empty, with room for n elements (n rounded up to an even number). The name
// `new` is taken by the language.
template <class T>
io_vector<T> new_(std::ptrdiff_t n) {
  return detail::wrap(vector::detail::make<policy, T>(n, "io_vector.new"));
}

template <class T>
io_vector<T> new_empty() {
  return new_<T>(0);
}

template <class T>
io_vector<T> singleton(T x) {
  io_vector<T> h = new_<T>(1);
  h->push_back(std::move(x));
  return h;
}

template <class T>
io_vector<T> init(std::ptrdiff_t n, const T& x) {
  return detail::wrap(vector::detail::init<policy>(n, x, "io_vector.init"));
}

template <class T>
io_vector<T> from_list(const std::vector<T>& list) {
  io_vector<T> h = new_<T>(static_cast<std::ptrdiff_t>(list.size()));
  h->assign(list.begin(), list.end());
  return h;
}

template <class T>
void push(const io_vector<T>& h, std::type_identity_t<T> x) {
  vector::detail::push<policy>(detail::body(h, "io_vector.push"), std::move(x));
}

template <class T>
void append_list(const io_vector<T>& h, const std::vector<T>& list) {
  std::vector<T>& v = detail::body(h, "io_vector.append_list");
  vector::detail::insert_list<policy>(v, static_cast<std::ptrdiff_t>(v.size()), list,
                                      "io_vector.append_list");
}

// Makes room for k more elements.
template <class T>
void reserve(const io_vector<T>& h, std::ptrdiff_t k) {
  vector::detail::make_room<policy>(detail::body(h, "io_vector.reserve"), k);
}

// i = count appends; 0 <= i < count shifts elements i.. up by one.
template <class T>
void insert(const io_vector<T>& h, std::ptrdiff_t i, std::type_identity_t<T> x) {
  vector::detail::insert<policy>(detail::body(h, "io_vector.insert"), i, std::move(x), "io_vector.insert");
}

template <class T>
void insert_list(const io_vector<T>& h, std::ptrdiff_t i, const std::vector<T>& list) {
  vector::detail::insert_list<policy>(detail::body(h, "io_vector.insert_list"), i, list,
                                      "io_vector.insert_list");
}

// Removes the k elements from i on; needs i >= 0 and i + k <= count.
template <class T>
void delete_range(const io_vector<T>& h, std::ptrdiff_t i, std::ptrdiff_t k) {
  vector::detail::delete_range<policy>(detail::body(h, "io_vector.delete_range"), i, k,
                                       "io_vector.delete_range");
}

template <class T>
void set(const io_vector<T>& h, std::ptrdiff_t i, std::type_identity_t<T> x) {
  std::vector<T>& v = detail::body(h, "io_vector.set");
  vector::detail::check_index<policy>(v, i, "io_vector.set");
  v[static_cast<std::size_t>(i)] = std::move(x);
}

template <class T>
const T& lookup(const io_vector<T>& h, std::ptrdiff_t i) {
  const std::vector<T>& v = detail::body(h, "io_vector.lookup");
  vector::detail::check_index<policy>(v, i, "io_vector.lookup");
  return v[static_cast<std::size_t>(i)];
}

template <class T>
const T& last(const io_vector<T>& h) {
  const std::vector<T>& v = detail::body(h, "io_vector.last");
  if (v.empty()) policy::raise("io_vector.last");
  return v.back();
}

template <class T>
void unsafe_set(const io_vector<T>& h, std::ptrdiff_t i, std::type_identity_t<T> x) {
  (*h)[static_cast<std::size_t>(i)] = std::move(x);
}

template <class T>
const T& unsafe_lookup(const io_vector<T>& h, std::ptrdiff_t i) {
  return (*h)[static_cast<std::size_t>(i)];
}

// The k elements from i on, with the bounds of delete_range; k <= 0 gives none.
template <class T>
std::vector<T> slice_to_list(const io_vector<T>& h, std::ptrdiff_t i, std::ptrdiff_t k) {
  return vector::detail::slice_to_list<policy>(detail::body(h, "io_vector.slice_to_list"), i, k,
                                               "io_vector.slice_to_list");
}

template <class T>
std::vector<T> unsafe_slice_to_list(const io_vector<T>& h, std::ptrdiff_t i, std::ptrdiff_t k) {
  return vector::detail::unsafe_slice_to_list(*h, i, k);
}

template <class T>
std::vector<T> to_list(const io_vector<T>& h) {
  return detail::body(h, "io_vector.to_list");
}

// Ascending by `less`, in O(n log n); see vector::sort.
template <class T, class Less = std::less<>>
void sort(const io_vector<T>& h, Less less = {}) {
  vector::sort(detail::body(h, "io_vector.sort"), less);
}

template <class T>
std::ptrdiff_t count(const io_vector<T>& h) {
  return static_cast<std::ptrdiff_t>(detail::body(h, "io_vector.count").size());
}

template <class T>
std::ptrdiff_t capacity(const io_vector<T>& h) {
  return static_cast<std::ptrdiff_t>(detail::body(h, "io_vector.capacity").capacity());
}

// The index of the first element at or after `from` that equals x, or -1.
template <class T>
std::ptrdiff_t index_of_from(const io_vector<T>& h, const std::type_identity_t<T>& x, std::ptrdiff_t from) {
  const std::vector<T>& v = detail::body(h, "io_vector.index_of_from");
  if (from < 0) policy::raise("io_vector.index_of_from");
  for (std::size_t i = static_cast<std::size_t>(from); i < v.size(); ++i)
    if (v[i] == x) return static_cast<std::ptrdiff_t>(i);
  return -1;
}

template <class T>
std::ptrdiff_t index_of(const io_vector<T>& h, const std::type_identity_t<T>& x) {
  return index_of_from(h, x, 0);
}

}  // namespace zelvar::io_vector
