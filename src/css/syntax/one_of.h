#pragma once
// A value type that is one of a closed set of alternatives: built from any
// alternative, compared by the alternative's position first and then by its
// content. Value types derive from it and inherit its constructor, so that
// alternatives may refer to the derived type (through a shared pointer).
#include <type_traits>
#include <utility>
#include <variant>

namespace zelvar::css {

template <class... Alts>
struct one_of {
  using variant = std::variant<Alts...>;
  variant v;

  template <class A, class = std::enable_if_t<std::is_constructible_v<variant, A&&> &&
                                              !std::is_base_of_v<one_of, std::decay_t<A>>>>
  one_of(A&& alt) : v(std::forward<A>(alt)) {}

  friend bool operator==(const one_of&, const one_of&) = default;
  friend auto operator<=>(const one_of&, const one_of&) = default;
};

// An alternative without data; Tag only makes the types distinct.
template <class Tag>
struct keyword_alt {
  friend bool operator==(keyword_alt, keyword_alt) = default;
  friend auto operator<=>(keyword_alt, keyword_alt) = default;
};

}  // namespace zelvar::css
