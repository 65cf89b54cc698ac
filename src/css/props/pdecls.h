#pragma once
// Typed declarations with their cascade weight: the larger weight wins.
#include <compare>
#include <vector>

#include "css/props/property.h"
#include "base/float_util.h"

namespace zelvar::css::pdecls {

template <class T = property::property>
struct pdeclaration {
  T decl;
  double weight = 0;
  friend bool operator==(const pdeclaration& a, const pdeclaration& b) {
    return a.decl == b.decl && float_util::equal(a.weight, b.weight);
  }
  // The declaration first, then the weight.
  friend std::weak_ordering operator<=>(const pdeclaration& a, const pdeclaration& b) {
    if (auto c = a.decl <=> b.decl; c != 0) return c;
    return float_util::compare(a.weight, b.weight);
  }
};

template <class T = property::property>
using pdeclarations = std::vector<pdeclaration<T>>;

// The typed declarations of an element, in ascending weight.
struct pdeclaration_list {
  pdeclarations<> list;
  friend bool operator==(const pdeclaration_list&, const pdeclaration_list&) = default;
  friend auto operator<=>(const pdeclaration_list&, const pdeclaration_list&) = default;
};

// The weights alone, ignoring the declarations.
template <class T>
std::weak_ordering compare_pdeclaration_weights(const pdeclaration<T>& a, const pdeclaration<T>& b) {
  return float_util::compare(a.weight, b.weight);
}

}  // namespace zelvar::css::pdecls
