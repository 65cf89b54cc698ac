#pragma once
// The value-list parser: the tokens of one CSS value become component values
// (identifiers, strings, numbers with units, percentages, colour hashes,
// URLs, functions, simple blocks, runs of raw tokens), with the special
// functions attr(), var() and calc(), the legacy expression() and vendor
// functions, and the "!important" suffix. Problems are not logged here: a
// call returns one values_warning that its caller reports or drops.
#include <compare>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>

#include "css/syntax/css.h"
#include "css/syntax/css_lexer.h"
#include "css/syntax/parser.h"
#include "css/syntax/warnings.h"
#include "log/context.h"
#include "resource/locator.h"

namespace zelvar::css::parser {

// Whether a value stands on its own (a declaration value, an @supports test,
// a fallback) or inside a function, a block or a calc() operand. It decides
// how "!" and ";" are read.
enum class values_context { toplevel, non_toplevel };

struct no_values_warning {
  friend bool operator==(const no_values_warning&, const no_values_warning&) = default;
  friend auto operator<=>(const no_values_warning&, const no_values_warning&) = default;
};
// The value is dropped without a message ("!ie", vendor-prefixed functions).
struct values_warning_suppressed {
  friend bool operator==(const values_warning_suppressed&, const values_warning_suppressed&) = default;
  friend auto operator<=>(const values_warning_suppressed&, const values_warning_suppressed&) = default;
};
struct values_parse_error {
  log::file_line context;
  warnings::warning_location location;
  friend bool operator==(const values_parse_error&, const values_parse_error&) = default;
  friend auto operator<=>(const values_parse_error&, const values_parse_error&) = default;
};
struct values_unsupported_function {
  log::file_line context;
  std::string name;
  friend bool operator==(const values_unsupported_function&, const values_unsupported_function&) = default;
  friend auto operator<=>(const values_unsupported_function&, const values_unsupported_function&) = default;
};
struct values_bad_argument {
  log::file_line context;
  std::string function;
  warnings::warning_location location;
  friend bool operator==(const values_bad_argument&, const values_bad_argument&) = default;
  friend auto operator<=>(const values_bad_argument&, const values_bad_argument&) = default;
};
struct values_bad_color {
  log::file_line context;
  std::string hash;  // the text after "#"
  friend bool operator==(const values_bad_color&, const values_bad_color&) = default;
  friend auto operator<=>(const values_bad_color&, const values_bad_color&) = default;
};
using values_warning = std::variant<no_values_warning, values_warning_suppressed, values_parse_error,
                                    values_unsupported_function, values_bad_argument, values_bad_color>;

// What a value-list call gives back. After any warning the items are empty
// and important is false. The stop token is the token that ended the value
// (a stop token of the call's condition); the position stands after it.
struct values_result {
  values_warning warning = no_values_warning{};
  value_list items;  // in source order
  bool important = false;
  css_lexer::token stop;
};

// Blocks, functions, fallbacks and calc() groups deeper than this are not
// read: the value gets a parse error at the opening token that goes too deep
// and is skipped (without recursion) to its stop token, so hostile nesting
// cannot exhaust the stack.
inline constexpr int max_nesting_depth = 128;

// Reads the first token itself.
values_result parse_value_list(const info& in, const stop_at& stop, values_context ctx, position& pos);
// Starts from the token in hand.
values_result parse_value_list_from(const info& in, const stop_at& stop, values_context ctx, position& pos,
                                    css_lexer::token first);
// Skips white space first.
values_result skip_space_then_parse_values(const info& in, const stop_at& stop, values_context ctx,
                                           position& pos);

// Entered on "!" at the top level, with the finished items read before it:
// "!important" followed by a stop token sets the flag; "!ie" drops the value
// silently; anything else is an error.
values_result parse_important(const info& in, const stop_at& stop, position& pos, value_list items);

// Gives up on a function whose arguments cannot be read: skips to the `)`
// that closes it (unless `first` is that `)`), then white space, then the
// rest of the value up to its stop token, which is returned.
css_lexer::token abandon_function(const info& in, const stop_at& stop, position& pos, const css_lexer::token& first);

// Adds a raw token to the newest `tokens` run, or starts a new run. Runs are
// built in source order here and turned newest first when the list is done
// (finish_value_list).
void push_value_token(value_list& items, value_token t);
// Turns every raw-token run of a finished list newest first, the order the
// component value keeps.
void finish_value_list(value_list& items);

// Colour hashes: the text after "#", packed RRGGBBAA. Three or four digits
// double each digit; three or six digits are opaque.
std::optional<std::uint32_t> expand_hex_digit(char c, std::uint32_t acc);
std::optional<std::uint32_t> short_hex_value(std::string_view digits);
std::optional<std::uint32_t> long_hex_value(std::string_view digits);
std::optional<std::uint32_t> hex_color_value(std::string_view digits);

// ---- Tokens and raw value tokens ----

std::optional<value_token> token_to_value_token(const css_lexer::token& t);
css_lexer::token value_token_to_token(const value_token& t);

// ---- attr() types ----

// The keyword table alone: "string", "color", "url", "idref",
// "font-family", "integer", "number", "percent", "length", "angle".
std::optional<attr_type> attr_type_keyword(std::string_view word);
// A length unit, an angle unit or a keyword, matched exactly.
std::optional<attr_type> parse_attr_type_name(std::string_view word);
// The type position of attr(): "%" or a type name as written or in ASCII
// lower case.
std::optional<attr_type> parse_attr_type(const css_lexer::token& t);

// ---- calc() ----

struct calc_operand {
  calc_expr expr;
  bool spaced = false;  // white space followed the operand
};

// (had white space, the first token that is not white space)
std::pair<bool, css_lexer::token> skip_calc_space(const info& in, position& pos);

// Each gives the expression (or nothing when the input leaves the grammar)
// and the token at which it stopped: `)` or eof on success, the token at
// which the grammar gave up otherwise.
struct calc_result {
  std::optional<calc_expr> expr;
  css_lexer::token next;
};
struct calc_operand_result {
  std::optional<calc_operand> operand;
  css_lexer::token next;
};

// The inside of "calc(" or of a "(" group: optional white space, then a sum
// that ends at `)` or the end of input (returned, unconsumed).
calc_result parse_calc_body(const info& in, position& pos);
calc_operand_result parse_calc_operand(const info& in, position& pos, css_lexer::token current);
calc_result parse_calc_product(const info& in, position& pos, calc_operand left, css_lexer::token current);
calc_result parse_calc_sum(const info& in, position& pos, calc_expr left, css_lexer::token current);

// ---- Stray raw tokens ----

// Whether a raw token of a finished declaration value makes it invalid:
// white space never does; in "filter" neither do "=", ":" and ".".
std::optional<css_lexer::token> is_stray_token(std::string_view property_name, const value_token& t);
// The first stray raw token of a value, searched depth first, left to right.
std::optional<css_lexer::token> find_stray_token(std::string_view property_name, const value& v);
std::optional<css_lexer::token> find_stray_token_in_calc(std::string_view property_name, const calc_expr& e);

// ---- One value from a string ----

// Origin program, line 0, read up to the end of the text. Nothing when the
// text holds a problem, "!important", a ";" or no value at all; one item is
// the value itself, several become `values` in source order.
std::optional<value> parse_value_string(const resource::locator::locator& base, std::string_view text);

// ---- Counters read through a target ----

// Whether any value parsed so far, in any job of the process, holds a
// target-counter() or target-counters() of a counter other than "page" and
// "pages": only such a reading looks into the counters an element keeps,
// where a footnote call leaves its number. A counter that is not a plain
// name (a var(), a string) counts as such a reading, since its name is
// known only later. Custom-property values are parsed here when their sheet
// is read and substitution copies what was parsed, so every reading a job
// can make has set this before layout starts. It never turns false again.
bool element_counters_targeted();
// Whether any value parsed so far, in the same sense, holds a
// target-counter() or target-counters() of the counter "footnote" (or of a
// counter whose name is known only later): the only counter a footnote call
// sets on its element, so where none does, the numbers calls leave on
// their elements go unread. Implies element_counters_targeted().
bool footnote_numbers_targeted();

}  // namespace zelvar::css::parser
