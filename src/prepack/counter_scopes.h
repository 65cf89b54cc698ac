#pragma once
// The CSS counters in effect at a point of a document: scopes, innermost
// first, each a list of (name, value) pairs in which every name appears once
// and the pair set last stands first.
//
// Both are persistent values: a changed scope or scope list is a new value
// that shares all it did not change with the old one. A scope is a
// recent_map (setting one counter in a scope of n costs O(log n)); the scope
// list is a linked list sharing its tail. So storing the counters on
// every element costs a few words per element, however many counters and
// scopes there are, and reading a value costs O(scopes * log n).
//
// Values are 64-bit and counter arithmetic saturates at the ends of that
// range. Equality and order are those of the plain lists: scope by scope,
// pair by pair in list order, names by character, values as integers.
#include <compare>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "prepack/recent_map.h"

namespace zelvar::prepack {

using counter_pair = std::pair<std::string, std::int64_t>;

class counter_scope {
 public:
  counter_scope() = default;
  // Pairs in list order; a later duplicate of a name is ignored.
  static counter_scope from_list(const std::vector<counter_pair>& pairs);

  bool empty() const { return map_.empty(); }
  std::size_t size() const { return map_.size(); }
  std::optional<std::int64_t> find(std::string_view name) const;
  // The pair in front of the scope, any old pair of the name taken out.
  counter_scope set_front(std::string name, std::int64_t value) const;
  // Whether set_front(name, value) would give an equal scope.
  bool front_is(std::string_view name, std::int64_t value) const { return map_.front_is(name, value); }
  // The pairs in list order (the pair set last first).
  std::vector<counter_pair> to_list() const;

  friend bool operator==(const counter_scope& a, const counter_scope& b) = default;
  friend std::strong_ordering operator<=>(const counter_scope& a, const counter_scope& b) = default;

 private:
  explicit counter_scope(recent_map<std::int64_t> m) : map_(std::move(m)) {}
  recent_map<std::int64_t> map_;
};

// One link of a scope list; the document tree stores it as an opaque cell.
struct counter_scopes_cell;

class counter_scopes {
 public:
  using node = counter_scopes_cell;

  counter_scopes() = default;
  static counter_scopes from_list(const std::vector<counter_scope>& scopes);

  bool empty() const { return !head_; }
  // The innermost scope; an empty scope when there is none.
  const counter_scope& front() const;
  // The scopes without the innermost one.
  counter_scopes pop_front() const;
  counter_scopes push_front(counter_scope s) const;
  std::vector<counter_scope> to_list() const;
  // Visits the scopes innermost first until f returns true.
  void for_each_until(const std::function<bool(const counter_scope&)>& f) const;

  // The shared cell that the document tree's counter slot holds; the
  // conversions either way keep the list as it is.
  const std::shared_ptr<const node>& cell() const { return head_; }
  static counter_scopes from_cell(std::shared_ptr<const node> cell);

  friend bool operator==(const counter_scopes& a, const counter_scopes& b);
  friend std::strong_ordering operator<=>(const counter_scopes& a, const counter_scopes& b);

 private:
  std::shared_ptr<const node> head_;
};

// old + amount, held at the ends of the 64-bit range.
std::int64_t saturating_add(std::int64_t a, std::int64_t b);

}  // namespace zelvar::prepack
