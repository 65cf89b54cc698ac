#pragma once
// The component values that CSS text parses into, the declaration record and
// the numbers of the cascade key. Every value is immutable; nested values are
// shared through `boxed`, which compares what it points at.
#include <compare>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "base/number.h"
#include "css/syntax/prop_name.h"
#include "css/syntax/units.h"
#include "resource/locator.h"
#include "unicode/codepoint.h"
#include "unicode/unicode_range.h"
#include "xml/xmlname.h"

namespace zelvar::css {

// An immutable value held by a shared pointer, compared by what it holds.
template <class T>
class boxed {
 public:
  boxed(T v) : p_(std::make_shared<const T>(std::move(v))) {}
  const T& get() const { return *p_; }
  const T& operator*() const { return *p_; }
  const T* operator->() const { return p_.get(); }
  friend bool operator==(const boxed& a, const boxed& b) { return a.p_ == b.p_ || *a.p_ == *b.p_; }
  friend std::weak_ordering operator<=>(const boxed& a, const boxed& b) {
    if (a.p_ == b.p_) return std::weak_ordering::equivalent;
    return *a.p_ <=> *b.p_;
  }

 private:
  std::shared_ptr<const T> p_;
};

struct value;
using value_list = std::vector<value>;

// ---- Raw tokens kept inside a `tokens` run ----

namespace vt {
enum class kind : std::uint8_t {
  tilde_eq,    // ~=
  pipe_eq,     // |=
  caret_eq,    // ^=
  dollar_eq,   // $=
  star_eq,     // *=
  less_eq,     // <=
  greater_eq,  // >=
  greater2,    // >>
  less,        // <
  greater,     // >
  equals,      // =
  plus,        // +
  minus,       // -
  star,        // *
  percent,     // %
  tilde,       // ~
  pipe,        // |
  colon,       // :
  semicolon,   // ;
  dot,         // .
  bang,        // !
  cdo,
  cdc,
  space,
  at,     // name: an at-keyword's name without the "@"
  delim,  // ch: any other single character
};
}  // namespace vt

struct value_token {
  vt::kind kind = vt::kind::space;
  std::string name;        // at
  codepoint::unicode ch = 0;  // delim
  friend bool operator==(const value_token& a, const value_token& b);
  friend std::strong_ordering operator<=>(const value_token& a, const value_token& b);
};

enum class simple_block_type { brace, paren, square };

struct var_name {
  std::string name;  // a custom property keeps its leading "--"
  friend bool operator==(const var_name&, const var_name&) = default;
  friend auto operator<=>(const var_name&, const var_name&) = default;
};

// ---- attr() ----

namespace attr_types {
struct string {};
struct color {};
struct url {};
struct idref {};
struct font_family {};
struct integer {};
struct number {};
struct percent {};
struct length {
  std::optional<units::length_unit> unit;
};
struct angle {
  std::optional<units::angle_unit> unit;
};
}  // namespace attr_types
using attr_type = std::variant<attr_types::string, attr_types::color, attr_types::url, attr_types::idref,
                               attr_types::font_family, attr_types::integer, attr_types::number,
                               attr_types::percent, attr_types::length, attr_types::angle>;

// attr(name), attr(name type) or attr(name type, fallback).
struct attr {
  xmlname::xmlname name;
  std::optional<css::attr_type> type;
  std::optional<boxed<value>> fallback;  // only with a type
  friend bool operator==(const attr& a, const attr& b);
  friend std::weak_ordering operator<=>(const attr& a, const attr& b);
};

// ---- calc() ----

enum class calc_op { calc_add, calc_sub, calc_mul, calc_div };

struct calc_expr;
struct calc_value {
  boxed<value> leaf;
};
struct calc_apply {
  calc_op op = calc_op::calc_add;
  boxed<calc_expr> left;
  boxed<calc_expr> right;
};
struct calc_expr {
  std::variant<calc_value, calc_apply> node;
  friend bool operator==(const calc_expr& a, const calc_expr& b);
  friend std::weak_ordering operator<=>(const calc_expr& a, const calc_expr& b);
};

// ---- The component value: 17 alternatives, in their order of comparison ----

namespace values {
struct ident {
  std::string name;  // escapes resolved, case as written
};
struct string {
  std::string text;
};
using attr = css::attr;
struct number {
  zelvar::number::number n;
};
// A number with a unit (the unit in ASCII lower case).
struct dimension {
  zelvar::number::number n;
  std::string unit;
};
struct percent {
  zelvar::number::number n;
};
struct hexcolor {
  std::uint32_t rgba = 0;  // RRGGBBAA
};
struct function {
  std::string name;  // lower-cased
  value_list args;   // one value per comma-separated argument
};
struct simple_block {
  simple_block_type type = simple_block_type::paren;
  value_list items;  // in source order, commas and slashes included
};
struct url {
  resource::locator::locator loc;
};
struct unicode_range {
  zelvar::unicode_range::unicode_range ranges;
};
struct var {
  var_name name;
  std::optional<boxed<value>> fallback;
};
struct calc {
  calc_expr expr;
};
// Several values standing as one.
struct values {
  value_list items;
};
struct slash {};
struct comma {};
// A run of raw tokens, newest first.
struct tokens {
  std::vector<value_token> run;
};
}  // namespace values

struct value {
  using variant = std::variant<values::ident, values::string, values::attr, values::number, values::dimension,
                               values::percent, values::hexcolor, values::function, values::simple_block,
                               values::url, values::unicode_range, values::var, values::calc, values::values,
                               values::slash, values::comma, values::tokens>;
  variant v;

  value() : v(values::values{}) {}
  template <class T, class = std::enable_if_t<std::is_constructible_v<variant, T&&> &&
                                              !std::is_same_v<std::decay_t<T>, value>>>
  value(T&& alt) : v(std::forward<T>(alt)) {}

  template <class T>
  const T* get_if() const {
    return std::get_if<T>(&v);
  }
  template <class T>
  bool is() const {
    return std::holds_alternative<T>(v);
  }

  friend bool operator==(const value& a, const value& b);
  friend std::weak_ordering operator<=>(const value& a, const value& b);
};

bool unify_value(const value& a, const value& b);
std::weak_ordering compare_value(const value& a, const value& b);
bool unify_attr(const attr& a, const attr& b);
std::weak_ordering compare_attr(const attr& a, const attr& b);
bool unify_attr_type(const attr_type& a, const attr_type& b);
std::weak_ordering compare_attr_type(const attr_type& a, const attr_type& b);
// The name an attr() type is written with: a unit, or the type's keyword.
std::string attr_type_name(const attr_type& t);
bool unify_calc_expr(const calc_expr& a, const calc_expr& b);
std::weak_ordering compare_calc_expr(const calc_expr& a, const calc_expr& b);

value_list split_at_commas(const value_list& list);
value values_to_value(const value_list& list);
bool value_has_var(const value& v);
bool calc_expr_has_var(const calc_expr& e);
bool list_has_var(const value_list& list);

// ---- Declarations and the cascade key ----

enum class origin { style_attribute, author, user, program };
using important = bool;
using index = int;
using weight = int;       // 0..7
using priority = double;  // the full cascade key

struct declaration {
  propnames::prop_name prop_name;
  css::value value;
  css::origin origin = origin::author;
  css::important important = false;
  css::index index = 0;
};
using declarations = std::vector<declaration>;

std::weak_ordering compare_declaration(const declaration& a, const declaration& b);

struct specific {
  int a = 0, b = 0, c = 0;
  friend bool operator==(const specific&, const specific&) = default;
  friend auto operator<=>(const specific&, const specific&) = default;
};
specific specificity_of(const specific& s);
specific specificity_of(const std::vector<specific>& list);

weight origin_priority(origin o, important imp);
priority declaration_weight(weight w, const specific& s, index i);
std::weak_ordering compare_precedence(const declaration& a, const declaration& b);
declarations sort_by_precedence(declarations list);
std::weak_ordering compare_declaration_keys(const declaration& a, const declaration& b);
declarations sort_declarations(const declarations& list);
declarations merge_declarations(const declarations& a, const declarations& b);

// Declaration lists filed one after another under one key, merged lazily:
// each list added is merged with the previous run while that run is not
// much longer, so run lengths fall geometrically and filing n lists costs
// O(n log n) however they differ. merge_declarations keeps its winner (the
// later of two equally strong copies) whatever the grouping.
struct declaration_runs {
  std::vector<declarations> runs;
  void add(const declarations& list);
  // The merge of every list added, oldest first.
  declarations merged() const;
};

// ---- Page size before pagination ----

struct page_size_info {
  double trimbox_width = 0, trimbox_height = 0;
  double body_width = 0, body_height = 0;
};
bool unify_page_size_info(const page_size_info& a, const page_size_info& b);
std::weak_ordering compare_page_size_info(const page_size_info& a, const page_size_info& b);
page_size_info default_page_size_info();

enum class value_type { specified, implied };

}  // namespace zelvar::css
