#pragma once
// Canonical values: equal values passed through canonicalize share one record,
// so that comparing two canonical values ends at the identity test and each
// distinct value (computed styles, used styles, layout records) is stored once.
//
// Every thread has its own table; no table is ever shared for writing, so no
// lock is taken. A value made canonical on one thread is not the canonical
// record of another thread, but equal values still compare equal by
// structure. A thread that should start from its creator's table is given a
// copy of it: the creator takes current_table() and the new thread passes it
// to set_table().
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <typeindex>
#include <unordered_set>
#include <utility>

namespace zelvar::canon {

namespace detail {

struct table_base {
  virtual ~table_base() = default;
  virtual std::unique_ptr<table_base> clone() const = 0;
};

// Same record first, then the value type's own order.
template <class T>
struct by_value {
  bool operator()(const std::shared_ptr<const T>& a, const std::shared_ptr<const T>& b) const {
    return a != b && *a < *b;
  }
};

template <class T>
struct typed_table final : table_base {
  std::set<std::shared_ptr<const T>, by_value<T>> values;
  std::unique_ptr<table_base> clone() const override { return std::make_unique<typed_table>(*this); }
};

// A type whose values hash (an ADL function canon_hash(const T&) that gives
// equal values equal hashes) is kept in a hash table: a lookup then costs one
// hash and, on a hit, one equality test, where the ordered set compares
// deeply at every level of the tree.
template <class T>
concept canon_hashable = std::equality_comparable<T> && requires(const T& v) {
  { canon_hash(v) } -> std::convertible_to<std::size_t>;
};

template <class T>
struct hash_by_value {
  std::size_t operator()(const std::shared_ptr<const T>& p) const { return canon_hash(*p); }
};
template <class T>
struct equal_by_value {
  bool operator()(const std::shared_ptr<const T>& a, const std::shared_ptr<const T>& b) const {
    return a == b || *a == *b;
  }
};

template <class T>
struct hashed_table final : table_base {
  std::unordered_set<std::shared_ptr<const T>, hash_by_value<T>, equal_by_value<T>> values;
  std::unique_ptr<table_base> clone() const override { return std::make_unique<hashed_table>(*this); }
};

// The calling thread's table for a type, made empty on first use.
table_base& table_for(std::type_index type, std::unique_ptr<table_base> (*make)());

// Bumped whenever the calling thread's tables are replaced, so that a
// per-type cache of the table's address knows when to look again.
std::uint64_t generation();

// The calling thread's table of type Table, found through the map once per
// generation. The table type, not only the value type, names the entry: a
// file that sees no hash for T keeps its values in a table of its own
// rather than misreading another file's.
template <class Table>
Table& cached_table() {
  thread_local Table* table = nullptr;
  thread_local std::uint64_t seen = 0;
  const std::uint64_t now = generation();
  if (table == nullptr || seen != now) {
    table = &static_cast<Table&>(table_for(std::type_index(typeid(Table)), []() -> std::unique_ptr<table_base> {
      return std::make_unique<Table>();
    }));
    seen = now;
  }
  return *table;
}

// Hash mixing for canon_hash functions.
inline std::size_t mix(std::size_t h, std::size_t v) {
  return (h ^ (v + 0x9e3779b97f4a7c15ull + (h << 6) + (h >> 2))) * 0xff51afd7ed558ccdull;
}

}  // namespace detail

// The tables of one thread, one per value type, so that values of different
// types never meet. Copying copies the tables, sharing the records.
class canon_map {
 public:
  canon_map() = default;
  canon_map(const canon_map& other);
  canon_map& operator=(const canon_map& other);
  canon_map(canon_map&&) noexcept = default;
  canon_map& operator=(canon_map&&) noexcept = default;
  ~canon_map();

 private:
  friend detail::table_base& detail::table_for(std::type_index,
                                               std::unique_ptr<detail::table_base> (*)());
  std::map<std::type_index, std::unique_ptr<detail::table_base>> tables_;
};

// The record first stored on this thread for a value equal to `value`, or
// `value` itself, which becomes that record. T needs an order (operator<);
// when it also has operator==, a stored record is returned only when it is
// equal, so an order that is not a strict weak order (a NaN field) never hands
// out a different value.
template <class T>
std::shared_ptr<const T> canonicalize(std::shared_ptr<const T> value) {
  if (!value) return value;
  if constexpr (detail::canon_hashable<T>) {
    auto& table = detail::cached_table<detail::hashed_table<T>>();
    return *table.values.insert(std::move(value)).first;
  } else {
    auto& table = detail::cached_table<detail::typed_table<T>>();
    auto [it, inserted] = table.values.insert(value);
    if (inserted) return value;
    if constexpr (std::equality_comparable<T>) {
      if (!(**it == *value)) return value;
    }
    return *it;
  }
}

// A structure of the caller's own kind (derived from table_base) kept with
// the calling thread's canonical tables and emptied with them: a memo whose
// results are canonical records must not outlive the table holding them.
using table_base = detail::table_base;
template <class Table>
Table& side_table() {
  return detail::cached_table<Table>();
}

// At program start: the calling thread's table becomes empty.
void init();

// The calling thread's table becomes empty (at the end of every job).
void reset();

// Replaces the calling thread's table.
void set_table(canon_map table);

// A copy of the calling thread's table, for a thread it starts.
canon_map current_table();

}  // namespace zelvar::canon
