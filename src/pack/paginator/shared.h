#pragma once
// How the paginator's records hold what they share. Every record is
// immutable and compares by its generated equality and order (the defaulted
// operators over its declaration, the one field list of the type), floats in
// the total order of geom::real.
//
// shared<T>, list_of<T>, style_ref: those of the layout input
//   (prepack/shared.h): values behind shared pointers, compared identity
//   first, freed without nesting.
// held<T>: a record of a stage whose own order is not at hand here (used
//   styles, font metrics, prepared SVG and form-control data) or a handle of
//   the job's environment (log, loader, documents). The paginator stores and
//   hands them on whole; they compare by identity, which agrees with
//   equality for values that are made once and then shared. Box
//   preparation's blocks, spans and origins are never held this way: their
//   identity changes from run to run, and the search's closed set and the
//   order of pending lists must not.
#include <compare>
#include <memory>
#include <utility>
#include <vector>

#include "css/style/style.h"
#include "prepack/shared.h"

// The generated equality and order of a record: its fields in declaration
// order, alternatives of a variant by their index first.
#define ZELVAR_PACK_ORDER(T) ZELVAR_PREPACK_ORDER(T)

// The same order for a record whose fields hold a variant over a type that is
// not complete yet where the record is: declared in the record, defaulted
// in a .cpp file by ZELVAR_PACK_ORDER_DEFAULTED. Clang completes the variant
// (to look up its operators) when it checks a defaulted comparison at the end
// of the class, and a variant over an incomplete type cannot be completed.
// The order is named, not deduced, so that records holding this one can be
// compared before it is defaulted; it is the weak order that the shared
// values give. A comparison defaulted after its first declaration is defined
// where it is defaulted, so in a header every includer would instantiate the
// member-wise comparisons of everything the record holds.
#define ZELVAR_PACK_ORDER_DECLARED(T)          \
  friend bool operator==(const T&, const T&); \
  friend std::weak_ordering operator<=>(const T&, const T&);
#define ZELVAR_PACK_ORDER_DEFAULTED(T)            \
  bool operator==(const T&, const T&) = default; \
  std::weak_ordering operator<=>(const T&, const T&) = default;

namespace zelvar::pack {

// The layout input's sharing and its style order, so that boxes and blocks
// agree on both.
using prepack::list_of;
using prepack::shared;
using prepack::style_ref;

template <class T>
class held {
 public:
  held() = default;
  explicit held(std::shared_ptr<const T> p) : p_(std::move(p)) {}
  const std::shared_ptr<const T>& ptr() const { return p_; }

 private:
  std::shared_ptr<const T> p_;
};

template <class T>
bool operator==(const held<T>& a, const held<T>& b) {
  return a.ptr() == b.ptr();
}
template <class T>
std::strong_ordering operator<=>(const held<T>& a, const held<T>& b) {
  return std::compare_three_way{}(a.ptr().get(), b.ptr().get());
}

}  // namespace zelvar::pack
