#pragma once
// Typed declarations with their cascade weight, and how they reach an
// element's declared style. The weight folds origin and importance,
// specificity and source index into one exact integer in a double, so
// sorting compares numbers only: the larger weight wins, and between equal
// weights the later declaration.
//
// The operations are shared by element styles (typed by the dispatcher into
// properties) and page rules (typed into page properties): the caller passes
// the selector's specificity, computed once, and the parser of its kind.
#include <algorithm>
#include <compare>
#include <optional>
#include <utility>
#include <vector>

#include "base/float_util.h"
#include "base/result.h"
#include "css/props/property.h"
#include "css/props/spec_style.h"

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

// The declarations that apply to one chain of pseudo-elements (the empty
// chain is the element itself); the selectors define the pseudo-elements.
template <class Pseudo, class T = property::property>
struct decl {
  std::vector<Pseudo> pseudo_elements;
  pdeclarations<T> list;
  friend bool operator==(const decl&, const decl&) = default;
  friend auto operator<=>(const decl&, const decl&) = default;
};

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

// Types one declaration of a kind whose parser is `parse`.
template <class T>
using declaration_parser = result<T> (*)(const propnames::prop_name&, const value&);

double weight_of(const specific& s, const declaration& d);

// One declaration typed and weighted with a given specificity; nothing when
// it does not parse.
template <class T>
std::optional<pdeclaration<T>> make_pdeclaration(declaration_parser<T> parse, const specific& s, const declaration& d) {
  auto typed = parse(d.prop_name, d.value);
  if (!typed) return std::nullopt;
  return pdeclaration<T>{std::move(*typed), weight_of(s, d)};
}

// A rule's declarations typed and weighted, in ascending weight; equal
// weights keep their order. Declarations that do not parse are left out
// without a message (the sheet reader has reported what it must).
template <class T>
pdeclarations<T> select_and_sort(declaration_parser<T> parse, const specific& s, const declarations& decls) {
  pdeclarations<T> out;
  out.reserve(decls.size());
  for (const declaration& d : decls)
    if (auto p = make_pdeclaration(parse, s, d)) out.push_back(std::move(*p));
  std::stable_sort(out.begin(), out.end(),
                   [](const pdeclaration<T>& a, const pdeclaration<T>& b) { return a.weight < b.weight; });
  return out;
}

// Two lists in ascending weight merged into one. Where two declarations
// have exactly the same weight the one from `kept` (the list already held)
// stays and the other is dropped, so filing one rule twice under a selector
// changes nothing.
template <class T>
pdeclarations<T> merge_by_weight(const pdeclarations<T>& kept, const pdeclarations<T>& added) {
  pdeclarations<T> out;
  out.reserve(kept.size() + added.size());
  std::size_t i = 0, j = 0;
  while (i < kept.size() && j < added.size()) {
    const auto c = float_util::compare(kept[i].weight, added[j].weight);
    if (c < 0) {
      out.push_back(kept[i++]);
    } else if (c > 0) {
      out.push_back(added[j++]);
    } else {
      const double w = kept[i].weight;
      // Every declaration of this weight already held stays; the newcomers
      // of the same weight go.
      while (i < kept.size() && float_util::equal(kept[i].weight, w)) out.push_back(kept[i++]);
      while (j < added.size() && float_util::equal(added[j].weight, w)) ++j;
    }
  }
  out.insert(out.end(), kept.begin() + static_cast<std::ptrdiff_t>(i), kept.end());
  out.insert(out.end(), added.begin() + static_cast<std::ptrdiff_t>(j), added.end());
  return out;
}

// Weighted lists filed one after another under one key and merged lazily:
// a list is merged into the previous run while that run is not much longer,
// so run lengths fall geometrically and filing n lists costs O(n log n).
// The merge keeps the older of two equal weights whatever the grouping,
// because runs are only ever merged with their older neighbour on the left.
template <class T>
struct weighted_runs {
  std::vector<pdeclarations<T>> runs;
  void add(pdeclarations<T> list) {
    runs.push_back(std::move(list));
    while (runs.size() >= 2 && runs[runs.size() - 2].size() <= 2 * runs.back().size()) {
      pdeclarations<T> m = merge_by_weight(runs[runs.size() - 2], runs.back());
      runs.pop_back();
      runs.back() = std::move(m);
    }
  }
  // Every list added, merged oldest first.
  pdeclarations<T> merged() const {
    if (runs.empty()) return {};
    pdeclarations<T> out = runs.front();
    for (std::size_t i = 1; i < runs.size(); ++i) out = merge_by_weight(out, runs[i]);
    return out;
  }
};

// The element forms, typed by the property dispatcher.
std::optional<pdeclaration<>> make_pdeclaration(const specific& s, const declaration& d);
pdeclarations<> select_and_sort(const specific& s, const declarations& decls);

// Pushing onto the front of a property list: a compound is unpacked, its
// elements pushed one by one, so the last ends up first (a deferred
// shorthand lands in front of its own pending longhands).
void push_property(const property::property& p, style::property_list& list);
void flatten_properties(const property::properties& props, style::property_list& list);
void push_pdeclaration(const pdeclaration<>& d, style::property_list& list);

// Pushes the properties of declarations sorted by ascending weight onto the
// front of the style's list: the heaviest ends up first, and everything
// already in the list comes after all of them.
style::spec_style add_to_spec_style(const pdeclarations<>& decls, style::spec_style s);

}  // namespace zelvar::css::pdecls
