#pragma once
// Typing of calc() trees. The value-list parser delivers calc() as an untyped
// operator tree; a property parser converts it once, here, and accepts or
// refuses the result by its type (a margin takes a length, a percentage or
// their sum). Absolute lengths become points and angles degrees on the way,
// plain numbers are folded, and the typed tree is kept in the specified value
// until the element's style is computed.
#include <compare>
#include <optional>
#include <string>
#include <variant>

#include "css/syntax/css.h"
#include "css/syntax/expr.h"
#include "css/syntax/units.h"

namespace zelvar::css::calc {

// ---- The type of an expression ----

enum class calc_expr_dimension_type { length, angle };

namespace types {
struct number {
  friend bool operator==(const number&, const number&) = default;
  friend auto operator<=>(const number&, const number&) = default;
};
struct dimension {
  calc_expr_dimension_type kind = calc_expr_dimension_type::length;
  friend bool operator==(const dimension&, const dimension&) = default;
  friend auto operator<=>(const dimension&, const dimension&) = default;
};
struct percent {
  friend bool operator==(const percent&, const percent&) = default;
  friend auto operator<=>(const percent&, const percent&) = default;
};
struct percent_plus_dimension {
  calc_expr_dimension_type kind = calc_expr_dimension_type::length;
  friend bool operator==(const percent_plus_dimension&, const percent_plus_dimension&) = default;
  friend auto operator<=>(const percent_plus_dimension&, const percent_plus_dimension&) = default;
};
}  // namespace types
using calc_expr_type = std::variant<types::number, types::dimension, types::percent, types::percent_plus_dimension>;

// ---- The typed tree ----

namespace dims {
// Absolute units already in points, relative units kept.
struct length {
  units::length len;
};
struct degrees {
  double value = 0;
};
}  // namespace dims
using spec_calc_expr_dimension = std::variant<dims::length, dims::degrees>;

struct spec_calc_expr;

namespace nodes {
// An attr() reference whose fallback is itself a typed tree.
struct attr {
  expr::expr<boxed<spec_calc_expr>> ref;
};
struct number {
  double value = 0;
};
struct dimension {
  spec_calc_expr_dimension dim;
};
// The number as written: 50% holds 50.
struct percent {
  double value = 0;
};
// An operation that was not folded.
struct calc {
  calc_op op = calc_op::calc_add;
  boxed<spec_calc_expr> left;
  boxed<spec_calc_expr> right;
};
}  // namespace nodes

struct spec_calc_expr {
  std::variant<nodes::attr, nodes::number, nodes::dimension, nodes::percent, nodes::calc> node;
  friend bool operator==(const spec_calc_expr& a, const spec_calc_expr& b);
  friend std::weak_ordering operator<=>(const spec_calc_expr& a, const spec_calc_expr& b);
};

bool unify_spec_calc_expr(const spec_calc_expr& a, const spec_calc_expr& b);
std::weak_ordering compare_spec_calc_expr(const spec_calc_expr& a, const spec_calc_expr& b);

// ---- Conversion ----

struct typed_calc {
  calc_expr_type type;
  spec_calc_expr tree;
};

// The type and typed tree of a parsed calc() body; nothing when operand types
// do not combine, a leaf is not a number, dimension, percentage, nested calc()
// or typed attr(), or a divisor is a literal or folded zero.
std::optional<typed_calc> convert_calc_expr(const calc_expr& e);
// The same for one leaf value.
std::optional<typed_calc> convert_calc_value(const value& v);

// Conversions kept only for the types a property accepts.
// A length, a percentage or their sum (never a number or an angle).
std::optional<spec_calc_expr> convert_length_percentage_calc(const calc_expr& e);
std::optional<spec_calc_expr> convert_length_calc(const calc_expr& e);
std::optional<spec_calc_expr> convert_angle_calc(const calc_expr& e);
std::optional<spec_calc_expr> convert_number_calc(const calc_expr& e);

// Both carry a dimension in the same alternative with the same kind.
bool same_dimension_kind(const calc_expr_type& a, const calc_expr_type& b);

// ---- Text ----

// "calc(...)"; a root operation already carries its parentheses.
std::string spec_calc_expr_to_string(const spec_calc_expr& e);
// The text of a tree without the function name.
std::string calc_expr_text(const spec_calc_expr& e);

}  // namespace zelvar::css::calc
