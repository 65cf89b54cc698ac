#pragma once
// Bounds-checked, zero-copy, big-endian reading of font data. Every reader of
// the font library goes through these types and indexes no raw bytes itself.
//
// A read_scope is a borrowed window on bytes owned by the caller, which must
// outlive every scope, cursor and array made from them; base() tells where the
// window lies within the outermost data. Readers report the first read_error
// they meet. Inside the library, record readers use the throwing forms of the
// cursor (read_failure) and each public operation turns that back into a
// read_result with catch_read, so no exception ever leaves the library.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "base/abort.h"
#include "base/cache_map.h"

namespace zelvar::glyphery::binary {

enum class read_error : uint8_t {
  bad_eof = 0,
  bad_value = 1,
  bad_version = 2,
  bad_offset = 3,
  bad_index = 4,
  limit_exceeded = 5,
  missing_value = 6,
  compression_error = 7,
  not_implemented = 8,
};

// The fixed display text ("end of data reached unexpectedly", ...).
std::string_view display(read_error e);
// The kind's name ("BadEof", ...).
std::string_view debug_name(read_error e);

struct read_failure {
  read_error kind;
};
[[noreturn]] inline void fail(read_error e) { throw read_failure{e}; }

// A value or an error of kind E (read_error, write_error, read_write_error).
template <class T, class E>
class [[nodiscard]] basic_result {
 public:
  basic_result(T v) : v_(std::in_place_index<0>, std::move(v)) {}
  basic_result(E e) : v_(std::in_place_index<1>, e) {}
  bool ok() const { return v_.index() == 0; }
  explicit operator bool() const { return ok(); }
  E error() const { return std::get<1>(v_); }
  T& value() & { check(); return std::get<0>(v_); }
  const T& value() const& { check(); return std::get<0>(v_); }
  T&& value() && { check(); return std::get<0>(std::move(v_)); }
  T& operator*() & { return value(); }
  const T& operator*() const& { return value(); }
  T* operator->() { return &value(); }
  const T* operator->() const { return &value(); }
  // The value, or the error thrown on as a read_failure (inside readers).
  T take() && {
    if constexpr (std::is_same_v<E, read_error>) {
      if (!ok()) fail(error());
    }
    return std::move(*this).value();
  }

 private:
  void check() const {
    if (!ok()) abort::abort("result: value taken from an error");
  }
  std::variant<T, E> v_;
};

template <class E>
class [[nodiscard]] basic_result<void, E> {
 public:
  basic_result() = default;
  basic_result(E e) : e_(e) {}
  bool ok() const { return !e_; }
  explicit operator bool() const { return ok(); }
  E error() const { return *e_; }
  void take() && {
    if constexpr (std::is_same_v<E, read_error>) {
      if (e_) fail(*e_);
    }
  }

 private:
  std::optional<E> e_;
};

template <class T>
using read_result = basic_result<T, read_error>;

// Runs a throwing reader and answers its value or its first error.
template <class F>
auto catch_read(F&& f) -> read_result<decltype(f())> {
  try {
    if constexpr (std::is_void_v<decltype(f())>) {
      f();
      return {};
    } else {
      return f();
    }
  } catch (const read_failure& e) {
    return e.kind;
  }
}

inline uint16_t be16(const uint8_t* p) { return static_cast<uint16_t>(p[0] << 8 | p[1]); }
inline uint32_t be24(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) << 16 | static_cast<uint32_t>(p[1]) << 8 | p[2];
}
inline uint32_t be32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) << 24 | static_cast<uint32_t>(p[1]) << 16 |
         static_cast<uint32_t>(p[2]) << 8 | p[3];
}

// How a fixed-size record is decoded from its slot: T::size and T::decode for
// record structs, specialised for the plain numbers.
template <class T>
struct record {
  static constexpr size_t size = T::size;
  static T decode(const uint8_t* p) { return T::decode(p); }
};
template <> struct record<uint8_t> {
  static constexpr size_t size = 1;
  static uint8_t decode(const uint8_t* p) { return p[0]; }
};
template <> struct record<int8_t> {
  static constexpr size_t size = 1;
  static int8_t decode(const uint8_t* p) { return static_cast<int8_t>(p[0]); }
};
template <> struct record<uint16_t> {
  static constexpr size_t size = 2;
  static uint16_t decode(const uint8_t* p) { return be16(p); }
};
template <> struct record<int16_t> {
  static constexpr size_t size = 2;
  static int16_t decode(const uint8_t* p) { return static_cast<int16_t>(be16(p)); }
};
template <> struct record<uint32_t> {
  static constexpr size_t size = 4;
  static uint32_t decode(const uint8_t* p) { return be32(p); }
};
template <> struct record<int32_t> {
  static constexpr size_t size = 4;
  static int32_t decode(const uint8_t* p) { return static_cast<int32_t>(be32(p)); }
};

class read_cursor;

class read_scope {
 public:
  read_scope() = default;
  explicit read_scope(std::span<const uint8_t> data, size_t base = 0) : data_(data), base_(base) {}

  size_t base() const { return base_; }
  std::span<const uint8_t> data() const { return data_; }
  size_t size() const { return data_.size(); }

  // The window from o to the end; empty (still with base + o) at or past the end.
  read_scope offset(size_t o) const;
  // The n bytes at o: bad_offset when o lies past the end (or at it with n > 0),
  // bad_eof when fewer than n bytes remain.
  read_result<read_scope> offset_length(size_t o, size_t n) const;
  // The throwing form of offset_length, for readers.
  read_scope window(size_t o, size_t n) const;
  read_cursor cursor() const;

 private:
  std::span<const uint8_t> data_;
  size_t base_ = 0;
};

template <class T>
class read_array {
 public:
  read_array() = default;
  read_array(read_scope scope, size_t count) : scope_(scope), count_(count) {}

  size_t len() const { return count_; }
  bool empty() const { return count_ == 0; }
  const read_scope& scope() const { return scope_; }
  // Item i; callers compare i with len() first: a larger index is a broken invariant.
  T get_item(size_t i) const {
    if (i >= count_) abort::abort("ReadArray::get_item: index out of bounds");
    return record<T>::decode(scope_.data().data() + i * record<T>::size);
  }
  T operator[](size_t i) const { return get_item(i); }

  class iterator {
   public:
    iterator(const read_array* a, size_t i) : a_(a), i_(i) {}
    T operator*() const { return a_->get_item(i_); }
    iterator& operator++() { ++i_; return *this; }
    bool operator==(const iterator& o) const { return i_ == o.i_; }
   private:
    const read_array* a_;
    size_t i_;
  };
  iterator begin() const { return iterator(this, 0); }
  iterator end() const { return iterator(this, count_); }

  std::vector<T> to_vector() const {
    std::vector<T> v;
    v.reserve(count_);
    for (size_t i = 0; i < count_; ++i) v.push_back(get_item(i));
    return v;
  }

 private:
  read_scope scope_;
  size_t count_ = 0;
};

// A borrowed array as read, or an owned vector built in memory.
template <class T>
class read_array_or_vec {
 public:
  read_array_or_vec() = default;
  read_array_or_vec(read_array<T> a) : v_(std::move(a)) {}
  read_array_or_vec(std::vector<T> v) : v_(std::move(v)) {}
  size_t len() const {
    return v_.index() == 0 ? std::get<0>(v_).len() : std::get<1>(v_).size();
  }
  T get_item(size_t i) const {
    if (v_.index() == 0) return std::get<0>(v_).get_item(i);
    const auto& v = std::get<1>(v_);
    if (i >= v.size()) abort::abort("ReadArrayOrVec::get_item: index out of bounds");
    return v[i];
  }
  T operator[](size_t i) const { return get_item(i); }
  std::vector<T> to_vector() const {
    return v_.index() == 0 ? std::get<0>(v_).to_vector() : std::get<1>(v_);
  }

 private:
  std::variant<read_array<T>, std::vector<T>> v_;
};

class read_cursor {
 public:
  read_cursor() = default;
  explicit read_cursor(read_scope scope) : scope_(scope) {}

  size_t position() const { return pos_; }
  size_t remaining() const { return scope_.size() - pos_; }
  const read_scope& scope() const { return scope_; }
  // The window from the position to the end, with base + position.
  read_scope rest() const { return scope_.offset(pos_); }

  // Throwing primitive reads: bad_eof past the end, position unchanged then.
  uint8_t u8() { return record<uint8_t>::decode(take(1)); }
  int8_t i8() { return record<int8_t>::decode(take(1)); }
  uint16_t u16() { return be16(take(2)); }
  int16_t i16() { return static_cast<int16_t>(be16(take(2))); }
  uint32_t u24() { return be24(take(3)); }
  uint32_t u32() { return be32(take(4)); }
  int32_t i32() { return static_cast<int32_t>(be32(take(4))); }
  int64_t i64() {
    const uint8_t* p = take(8);
    return static_cast<int64_t>(static_cast<uint64_t>(be32(p)) << 32 | be32(p + 4));
  }
  int32_t fixed() { return i32(); }
  int16_t f2dot14() { return i16(); }
  uint32_t tag() { return u32(); }
  std::span<const uint8_t> bytes(size_t n) { return {take(n), n}; }
  void skip(size_t n) { take(n); }
  // n fixed-size records at the position; the whole extent is checked once.
  template <class T>
  read_array<T> array(size_t n) {
    size_t s = record<T>::size;
    if (n != 0 && (remaining() == 0 || n > remaining() / s)) fail(read_error::bad_eof);
    read_array<T> a(scope_.offset(pos_).window(0, n * s), n);
    pos_ += n * s;
    return a;
  }

  void check(bool c) const {
    if (!c) fail(read_error::bad_value);
  }
  void check_version(bool c) const {
    if (!c) fail(read_error::bad_version);
  }
  void check_index(size_t i, size_t len) const {
    if (i >= len) fail(read_error::bad_index);
  }

 private:
  const uint8_t* take(size_t n) {
    if (n > remaining()) fail(read_error::bad_eof);
    const uint8_t* p = scope_.data().data() + pos_;
    pos_ += n;
    return p;
  }
  read_scope scope_;
  size_t pos_ = 0;
};

inline read_cursor read_scope::cursor() const { return read_cursor(*this); }

// 16.16 fixed and 2.14 numbers as reals.
float fixed_to_float(int32_t v);
float f2dot14_to_float(int16_t v);

// Table bytes handed out by a table source: borrowed from the font file, or
// owned (inflated or rebuilt) and shared with whoever keeps a copy.
// Records of one type read once per window start: a subtable that several
// lookups reach is parsed the first time only, and later askers share it.
// Windows are told apart by base(), so every window given to one cache must
// be cut from the same outermost data. A failed read is answered and not
// kept. One thread at a time, like the font data object that owns it.
template <class T>
class read_cache {
 public:
  using reader = std::function<read_result<T>(read_cursor&)>;
  explicit read_cache(reader read) : read_(std::move(read)) {}

  // The record read from the window's start, read now if not yet kept.
  read_result<std::shared_ptr<const T>> get(const read_scope& window) {
    if (auto kept = records_.search(window.base())) return *kept;
    read_cursor c = window.cursor();
    auto r = catch_read([&] { return read_(c).take(); });
    if (!r) return r.error();
    auto record = std::make_shared<const T>(std::move(r).value());
    records_.insert(window.base(), record);
    return record;
  }

 private:
  reader read_;
  cache_map::cache_map<size_t, std::shared_ptr<const T>> records_;
};

struct table_data {
  std::span<const uint8_t> bytes;
  std::shared_ptr<const std::vector<uint8_t>> owner;
  read_scope scope() const { return read_scope(bytes); }
  static table_data owned(std::vector<uint8_t> v) {
    auto p = std::make_shared<const std::vector<uint8_t>>(std::move(v));
    return table_data{std::span<const uint8_t>(*p), p};
  }
};

}  // namespace zelvar::glyphery::binary
