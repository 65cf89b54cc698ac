#pragma once
// What the files of the property union's table share: the operations each
// alternative brings (its comparisons, its keyword states, its state holding
// var() and its state holding a parsed value: with_vars and with_value) and
// the way in to a property's private constructor. The table of operations
// lives in files of its own, apart from the dispatcher and the shorthands, so
// that they compile apart and each value type's records are built in the
// table alone, but for the custom properties and the decoration colour's four
// longhands, which the dispatcher builds itself (property.cpp).
#include <array>
#include <compare>
#include <memory>
#include <utility>

#include "css/props/property.h"

namespace zelvar::css::property {

struct property_access {
  // The property of alternative `a` over a new record R built from `args`.
  template <class R, class... Args>
  static property make(alternative a, Args&&... args) {
    return property(a, std::make_shared<const R>(std::forward<Args>(args)...));
  }
};

struct alternative_ops {
  bool (*equal)(const void*, const void*);
  std::weak_ordering (*compare)(const void*, const void*);
  property (*with_keyword)(alternative, keyword_spec);
  // A longhand's state holding its value as written, with var().
  property (*with_vars)(alternative, const value&);
  // A longhand's state holding a parsed value, moved from `*typed`: an object
  // of the alternative's value type. The dispatcher builds its longhands
  // through these, so that the records and their shared control blocks are
  // instantiated for each value type in this table's file alone.
  property (*with_value)(alternative, void* typed);
};

// The table by position, in two halves built apart (property_ops.h): the
// alternatives before ops_split in the first, the others in the second;
// both constant-initialised.
inline constexpr int ops_split = alternative_count / 2;
extern const std::array<alternative_ops, alternative_count> alternative_table_first;
extern const std::array<alternative_ops, alternative_count> alternative_table_second;
inline const alternative_ops& ops_of(alternative a) {
  return a < ops_split ? alternative_table_first[a] : alternative_table_second[a];
}

}  // namespace zelvar::css::property
