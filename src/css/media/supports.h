#pragma once
// @supports conditions: their model, their parser and their evaluation.
//
// A property test (name: value) holds when the property table knows the name
// and the property's own value parser accepts the value; functions and any
// other parenthesised text are false. A damaged part inside parentheses is
// silently false; only a condition that fails outside parentheses carries a
// warning (`cond_invalid`), reported when it is evaluated, so an @supports
// rule reports at most one. "and" and "or" never mix without parentheses,
// and "not" takes exactly one operand.
//
// Parentheses nest at most `parser::max_nesting_depth` deep, counted in the
// position: a deeper group is false and skipped without recursion. Chains
// are read in a loop.
#include <string>
#include <variant>
#include <vector>

#include "css/syntax/css.h"
#include "css/syntax/css_lexer.h"
#include "css/syntax/parser.h"
#include "css/syntax/warnings.h"

namespace zelvar::css::supports {

enum class connective { cond_and, cond_or };
enum class is_supported { is_supported, is_not_supported };

struct condition;
namespace cond {
// Two or more members joined by one keyword, in source order.
struct cond_list {
  supports::connective connective = supports::connective::cond_and;
  std::vector<condition> members;
  friend bool operator==(const cond_list&, const cond_list&) = default;
};
struct cond_not {
  boxed<condition> operand;
  friend bool operator==(const cond_not&, const cond_not&) = default;
};
// The name as written; the value is the single component value, or
// `values` of several (an empty list for an empty custom property value).
struct cond_supports {
  std::string name;
  css::value value;
  friend bool operator==(const cond_supports&, const cond_supports&) = default;
};
struct cond_false {
  friend bool operator==(const cond_false&, const cond_false&) = default;
};
struct cond_true {
  friend bool operator==(const cond_true&, const cond_true&) = default;
};
struct cond_invalid {
  warnings::warning warning;
  friend bool operator==(const cond_invalid&, const cond_invalid&) = default;
};
}  // namespace cond

struct condition {
  std::variant<cond::cond_list, cond::cond_not, cond::cond_supports, cond::cond_false, cond::cond_true,
               cond::cond_invalid>
      v;
  friend bool operator==(const condition& a, const condition& b);
};

// Every member is evaluated; the warning of an invalid condition is appended.
is_supported evaluate_condition(const condition& c, warnings::warnings& warns);

}  // namespace zelvar::css::supports

namespace zelvar::css::condition::supports {

struct condition_result {
  css::supports::condition condition;
  css_lexer::token next;  // the token that ended it, unconsumed
};

// Whether the token ends a condition in the context: eof always; ";" and "{"
// at the top level and in declaration blocks; "]" in brackets; "}" in
// braces; ")" in parentheses.
bool ends_condition(const css_lexer::token& t, const parser::stop_at& stop);

// One condition from the current token.
condition_result parse_condition(const parser::info& in, const parser::stop_at& stop, parser::position& pos,
                                 css_lexer::token current);

}  // namespace zelvar::css::condition::supports
