#pragma once
// Where in the input a CSS problem was noticed; the rest of a warning (its
// message and its log context) is built around this.
#include <compare>
#include <string>
#include <variant>

#include "css/syntax/css_lexer.h"
#include "css/syntax/selector.h"

namespace zelvar::css::warnings {

struct at_token {
  css_lexer::token token;
  friend bool operator==(const at_token&, const at_token&) = default;
  friend auto operator<=>(const at_token&, const at_token&) = default;
};
struct after_token {
  css_lexer::token token;
  friend bool operator==(const after_token&, const after_token&) = default;
  friend auto operator<=>(const after_token&, const after_token&) = default;
};
struct after_string {
  std::string text;
  friend bool operator==(const after_string&, const after_string&) = default;
  friend auto operator<=>(const after_string&, const after_string&) = default;
};
struct after_combinator {
  selector::combinator combinator = selector::combinator::combinator_descendant;
  friend bool operator==(const after_combinator&, const after_combinator&) = default;
  friend auto operator<=>(const after_combinator&, const after_combinator&) = default;
};
struct no_location {
  friend bool operator==(const no_location&, const no_location&) = default;
  friend auto operator<=>(const no_location&, const no_location&) = default;
};
using warning_location = std::variant<at_token, after_token, after_string, after_combinator, no_location>;

}  // namespace zelvar::css::warnings
