#pragma once
// The parts of selectors that the rest of the CSS parser needs to name: the
// namespace a type or attribute selector is restricted to, and the
// combinators between compound selectors.
#include <compare>
#include <variant>

#include "xml/xmlname.h"

namespace zelvar::css::selector {

namespace ns {
// No namespace at all (`|name`).
struct none {
  friend bool operator==(const none&, const none&) = default;
  friend auto operator<=>(const none&, const none&) = default;
};
// Any namespace (`*|name`, or no @namespace default in force).
struct any {
  friend bool operator==(const any&, const any&) = default;
  friend auto operator<=>(const any&, const any&) = default;
};
struct xmlns {
  xmlname::xmlns uri;
  friend bool operator==(const xmlns&, const xmlns&) = default;
  friend auto operator<=>(const xmlns&, const xmlns&) = default;
};
}  // namespace ns
using namespace_ = std::variant<ns::none, ns::any, ns::xmlns>;

enum class combinator {
  combinator_descendant,
  combinator_child,
  combinator_next_direct_sibling,
  combinator_next_indirect_sibling,
};

}  // namespace zelvar::css::selector
