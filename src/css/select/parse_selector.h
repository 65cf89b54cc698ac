#pragma once
// The selector parser: selector lists of style-rule preludes and of script
// strings, complex selectors, attribute selectors, pseudo-classes with their
// arguments (selector lists, relative selector lists, An+B with "of") and
// pseudo-elements.
//
// One forward pass with one token of lookahead, in the frame of parser.h:
// an operation takes the current token (never white space) and the position
// after it, and returns the token at which it stopped, unconsumed. Nothing
// throws and nothing is logged: every problem becomes a warning value
// returned with the placeholder selector `*`, and a warning ends the
// enclosing list. Lists come back last-written first.
//
// Arguments of :not(), :matches(), :has() and "of" may nest at most
// `max_nesting` levels, and :has() may not occur anywhere inside a :has()
// argument; both are refused with a parse error at the function token, so
// the matcher's recursion and the cost of :has() stay bounded.
#include <optional>
#include <string_view>
#include <variant>

#include "css/select/selector.h"
#include "css/syntax/parser.h"
#include "css/syntax/warnings.h"

namespace zelvar::css::parser {

namespace sw {
struct no_selector_warning {
  friend bool operator==(const no_selector_warning&, const no_selector_warning&) = default;
};
// The rule is dropped without a message (vendor-prefixed names).
struct selector_warning_suppressed {
  friend bool operator==(const selector_warning_suppressed&, const selector_warning_suppressed&) = default;
};
struct selector_warning {
  warnings::warning warning;
  friend bool operator==(const selector_warning&, const selector_warning&) = default;
};
}  // namespace sw
using selector_warning = std::variant<sw::no_selector_warning, sw::selector_warning_suppressed, sw::selector_warning>;

inline bool no_warning(const selector_warning& w) { return std::holds_alternative<sw::no_selector_warning>(w); }

inline constexpr int max_nesting = 32;

// The warning at the given line of the context's source.
warnings::warning make_warning(const info& in, css_lexer::lex_line line, warnings::warning_message message);

// The placeholder returned with every warning: `*`.
selector::selector dummy_selector();

struct selector_result {
  selector_warning warning;
  selector::selector sel;
  css_lexer::token next;
};
struct selector_list_result {
  selector_warning warning;
  selector::selectors list;
  css_lexer::token next;
};
struct relative_list_result {
  selector_warning warning;
  selector::relative_selectors list;
  css_lexer::token next;
};

// One complex selector from the current token.
selector_result parse_selector(const info& in, const stop_at& stop, css_lexer::token current, position& pos);

// A comma-separated list. The end of input, `{` or the stop condition's
// closing token as the current token gives the empty list at once.
selector_list_result parse_selector_list(const info& in, const stop_at& stop, css_lexer::token current,
                                         position& pos);

// The argument list of :has(): selectors each with an optional leading
// combinator.
relative_list_result parse_relative_selector_list(const info& in, const stop_at& stop, css_lexer::token current,
                                                  position& pos);

// A selector string from a script: the list when the whole string is one
// valid, non-empty selector list; nothing otherwise.
std::optional<selector::selectors> parse_selector_string(std::string_view text);

// The name of a pseudo-element as written in selectors ("first-letter").
std::string_view pseudo_element_name(selector::pseudo_element pe);

}  // namespace zelvar::css::parser
