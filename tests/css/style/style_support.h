#pragma once
// Declarations and computed styles from CSS text, for the style tests.
#include <gtest/gtest.h>

#include <initializer_list>
#include <iterator>
#include <string_view>
#include <utility>

#include "css/props/longhands.h"
#include "css/props/property.h"
#include "css/style/compute_style.h"
#include "css/style/style.h"
#include "support/css_value.h"

namespace zelvar::css::style::testing {

inline property::property decl(propnames::prop_id p, std::string_view text) {
  auto r = property::parse_property(propnames::prop_name(p), css::testing::parse(text));
  if (!r) ADD_FAILURE() << "declaration refused: " << text;
  return *r;
}

// A longhand with a typed value, for properties whose text parser is not
// wired into the dispatcher.
template <class L>
property::property typed(typename L::value_type v) {
  using S = property::spec<typename L::value_type>;
  return L{S(typename S::value{std::move(v)})};
}

using decl_list = std::initializer_list<std::pair<propnames::prop_id, std::string_view>>;

// Declarations highest precedence first. They go in the way the cascade puts
// them, lowest precedence first and compounds expanded.
inline spec_style spec(maybe_parent parent, decl_list decls) {
  spec_style s = spec_style_without_props(std::move(parent));
  for (auto it = std::rbegin(decls); it != std::rend(decls); ++it) s = add_spec_property(decl(it->first, it->second), std::move(s));
  return s;
}

inline compute_style::compute_style_context context() { return {}; }

inline style_ptr child_of(const style_ptr& parent, decl_list decls, property::properties extra = {}) {
  spec_style s = spec(parent_yes{parent}, decls);
  for (auto& p : extra) s.spec_style_props.push_back(std::move(p));
  return compute_style::compute_style(context(), s);
}

inline style_ptr root(decl_list decls) { return compute_style::compute_style(context(), spec(parent_no{}, decls)); }

}  // namespace zelvar::css::style::testing
