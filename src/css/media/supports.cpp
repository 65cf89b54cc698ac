/*
 * Parses a supports condition into a tree and, as a separate later step, evaluates that tree
 * against the properties and values this program can parse. The parser appends no warnings itself:
 * an error at the outer level becomes an invalid node that carries its warning, and evaluation
 * passes it on. Inside parentheses an error is silent and becomes a false node, which a
 * surrounding "not" can still turn true. All parsing methods share one position and return the
 * token that ended their part, already read from the input.
 */
#include "css/media/supports.h"

#include <optional>
#include <utility>

#include "base/keyword.h"
#include "css/props/propnames.h"
#include "css/props/property.h"
#include "css/syntax/parse_values.h"

namespace zelvar::css::supports {

bool operator==(const condition& a, const condition& b) { return a.v == b.v; }

// Property tests are decided by trying: the name must be known and the value must parse for that
// property. An invalid node counts as not supported and hands over its warning, so evaluating the
// same tree twice reports it twice.
is_supported evaluate_condition(const condition& c, warnings::warnings& warns) {
  // The parser bounds the nesting, so the recursion stays shallow.
  auto of = [](bool b) { return b ? is_supported::is_supported : is_supported::is_not_supported; };
  return std::visit(
      [&](const auto& x) -> is_supported {
        using T = std::decay_t<decltype(x)>;
        if constexpr (std::is_same_v<T, cond::cond_list>) {
          const bool all = x.connective == connective::cond_and;
          bool out = all;
          for (const auto& m : x.members) {
            // Evaluated before it is combined, so no member is skipped once the result is settled
            // and the warnings of all of them are collected.
            const bool s = evaluate_condition(m, warns) == is_supported::is_supported;
            out = all ? out && s : out || s;
          }
          return of(out);
        } else if constexpr (std::is_same_v<T, cond::cond_not>) {
          return of(evaluate_condition(*x.operand, warns) != is_supported::is_supported);
        } else if constexpr (std::is_same_v<T, cond::cond_supports>) {
          auto name = propnames::string_to_prop_name(x.name);
          return of(name && property::parse_property(*name, x.value).ok());
        } else if constexpr (std::is_same_v<T, cond::cond_true>) {
          return is_supported::is_supported;
        } else if constexpr (std::is_same_v<T, cond::cond_invalid>) {
          warns.push_back(x.warning);
          return is_supported::is_not_supported;
        } else {
          return is_supported::is_not_supported;
        }
      },
      c.v);
}

}  // namespace zelvar::css::supports

namespace zelvar::css::condition::supports {

using css_lexer::kind;
using css_lexer::token;
using parser::stop_at;
namespace cs = css::supports;
namespace cd = css::supports::cond;

// A comma does not end a condition here, unlike in a media query. In braces, "{" and ";" end it
// just for a declaration block, while "}" ends it in both kinds.
bool ends_condition(const token& t, const stop_at& stop) {
  switch (t.kind) {
    case kind::eof:
      return true;
    case kind::semicolon:
    case kind::open_brace:
      if (std::holds_alternative<parser::stop_at_eof>(stop)) return true;
      if (auto b = std::get_if<parser::stop_at_close_brace>(&stop))
        return b->block == parser::in_block_type::in_decl_block;
      return false;
    case kind::close_square:
      return std::holds_alternative<parser::stop_at_close_sqbracket>(stop);
    case kind::close_brace:
      return std::holds_alternative<parser::stop_at_close_brace>(stop);
    case kind::close_paren:
      return std::holds_alternative<parser::stop_at_close_paren>(stop);
    default:
      return false;
  }
}

namespace {

const stop_at in_parens = parser::stop_at_close_paren{};

// Decides how errors show: silently false inside parentheses, an invalid node with a warning
// outside.
bool inside(const stop_at& s) { return std::holds_alternative<parser::stop_at_close_paren>(s); }

std::optional<std::string> keyword_of(const token& t) {
  if (t.kind != kind::ident) return std::nullopt;
  return keyword::ascii_lower(t.text);
}

cs::condition make(auto alt) { return cs::condition{std::move(alt)}; }

class condition_parser {
 public:
  condition_parser(const parser::info& in, parser::position& pos) : in_(in), pos_(pos) {}

  // Reads a whole condition from `t`, its first token. A group or function may start a chain, so
  // both go on to tail(); "not" and property tests end the condition themselves. "not" is tested
  // before property names, so "(not: x)" is no property test.
  condition_result parse(const stop_at& s, token t) {
    if (ends_condition(t, s)) return {missing(s), std::move(t)};
    if (t.kind == kind::open_paren) {
      auto inner = group();
      if (!inner) return error(s, std::move(t));
      return tail(s, std::move(*inner));
    }
    if (t.kind == kind::function) {
      parser::skip_to_close(in_, pos_, kind::close_paren);
      return tail(s, make(cd::cond_false{}));
    }
    const auto word = keyword_of(t);
    if (word == "not") return negation(s);
    if (word && inside(s)) {
      token u = next();
      if (u.kind == kind::close_paren || u.kind == kind::eof) return {make(cd::cond_false{}), std::move(u)};
      // Passes the name as written, not the lower-case `word`, because custom property names are
      // case-sensitive.
      if (u.kind == kind::colon) return property_test(t.text);
      return {make(cd::cond_false{}), skip_to_end(s, std::move(u))};
    }
    return error(s, std::move(t));
  }

 private:
  const parser::info& in_;
  parser::position& pos_;

  token next() { return parser::next_nonspace_token(in_, pos_); }

  cs::condition invalid(warnings::warning_message m) const {
    return make(cd::cond_invalid{warnings::warning{log::file_line{in_.source_file, static_cast<int>(pos_.ln)},
                                                   std::move(m)}});
  }
  cs::condition missing(const stop_at& s) const {
    return inside(s) ? make(cd::cond_false{}) : invalid(warnings::msg::missing_supports_condition{});
  }

  // Each token is skipped with the block it opens, up to the end of the
  // condition, which is returned unconsumed.
  token skip_to_end(const stop_at& s, token t) {
    while (!ends_condition(t, s)) {
      parser::skip_block_if_open(in_, pos_, t);
      t = next();
    }
    return t;
  }

  condition_result error(const stop_at& s, token t) {
    // Built before skipping, while `t` is intact and the position is still near the error; the
    // token is copied for the warning because it is moved below.
    cs::condition c = inside(s) ? make(cd::cond_false{})
                                : invalid(warnings::msg::parse_error{warnings::ctx::condition{},
                                                                     warnings::at_token{t}});
    return {std::move(c), skip_to_end(s, std::move(t))};
  }

  // Entered on "(": the condition inside, the tokeniser standing after its
  // ")". Nothing when the group nests too deep; the caller then treats the
  // "(" as an error, which skips it whole.
  std::optional<cs::condition> group() {
    if (pos_.depth >= parser::max_nesting_depth) return std::nullopt;
    ++pos_.depth;
    condition_result r = parse(in_parens, next());
    --pos_.depth;
    return std::move(r.condition);
  }

  // After "not": exactly one operand, then the end of the condition.
  condition_result negation(const stop_at& s) {
    token u = next();
    cs::condition operand;
    // Stays false when the operand is missing or malformed. Wrapping that result would turn an
    // error into support: "not foo" at the outer level must remain an invalid node and not become
    // true.
    bool negate = false;
    token v;
    if (u.kind == kind::open_paren) {
      auto inner = group();
      if (!inner) return error(s, std::move(u));
      operand = std::move(*inner);
      negate = true;
      v = next();
    } else if (u.kind == kind::function) {
      parser::skip_to_close(in_, pos_, kind::close_paren);
      operand = make(cd::cond_false{});
      negate = true;
      v = next();
    } else if (ends_condition(u, s)) {
      operand = missing(s);
      v = std::move(u);
    } else {
      condition_result r = error(s, std::move(u));
      operand = std::move(r.condition);
      v = std::move(r.next);
    }
    // "not (a) and (b)" fails here at "and", and the operand already read is discarded.
    if (!ends_condition(v, s)) return error(s, std::move(v));
    if (negate) return {make(cd::cond_not{std::move(operand)}), std::move(v)};
    return {std::move(operand), std::move(v)};
  }

  // "and" or "or" chains after the first condition; the two never mix.
  condition_result tail(const stop_at& s, cs::condition first) {
    token t = next();
    if (ends_condition(t, s)) return {std::move(first), std::move(t)};
    const auto word = keyword_of(t);
    // An empty `word` differs from both strings, so a token that is not an identifier is an error
    // too.
    if (word != "and" && word != "or") return error(s, std::move(t));
    cd::cond_list list{*word == "and" ? cs::connective::cond_and : cs::connective::cond_or, {std::move(first)}};
    bool failed = false;
    for (;;) {
      token u = next();
      token v;
      if (u.kind == kind::open_paren) {
        if (auto inner = group()) {
          list.members.push_back(std::move(*inner));
          v = next();
        } else {
          condition_result r = error(s, std::move(u));
          list.members.push_back(std::move(r.condition));
          v = std::move(r.next);
          failed = true;
        }
      } else if (u.kind == kind::function) {
        parser::skip_to_close(in_, pos_, kind::close_paren);
        // A function is a false member and no failure, so "foo() or (display: grid)" can still
        // hold through its second part.
        list.members.push_back(make(cd::cond_false{}));
        v = next();
      } else if (ends_condition(u, s)) {
        list.members.push_back(missing(s));
        v = std::move(u);
        failed = true;
      } else {
        condition_result r = error(s, std::move(u));
        list.members.push_back(std::move(r.condition));
        v = std::move(r.next);
        failed = true;
      }
      if (!failed && keyword_of(v) == word) continue;
      // Catches a change of connective: "(a) and (b) or (c)" loses the whole list to one error at
      // "or".
      if (!ends_condition(v, s)) return error(s, std::move(v));
      // A failed member replaces the list. Kept in it, "(a) or foo" would count as supported
      // whenever (a) is; returned alone, it makes the whole condition unsupported.
      if (failed) return {std::move(list.members.back()), std::move(v)};
      return {make(std::move(list)), std::move(v)};
    }
  }

  // After "name:": the value as the value-list parser reads it.
  condition_result property_test(const std::string& name) {
    auto [spaced, first] = parser::skip_calc_space(in_, pos_);
    parser::values_result r =
        parser::parse_value_list_from(in_, in_parens, parser::values_context::toplevel, pos_, std::move(first));
    if (!std::holds_alternative<parser::no_values_warning>(r.warning)) return {make(cd::cond_false{}), std::move(r.stop)};
    if (r.items.empty()) {
      // A custom property may be empty, but only with white space after
      // the colon.
      if (name.starts_with("--") && spaced) return {make(cd::cond_supports{name, values::values{}}), std::move(r.stop)};
      // "(color: )" and "(--x:)" end here, while "(--x: )" passes the test above.
      return {make(cd::cond_false{}), std::move(r.stop)};
    }
    // A single item is stored bare and several as one list, so the property parser gets "red" as a
    // plain value.
    css::value v = r.items.size() == 1 ? std::move(r.items.front()) : css::value(values::values{std::move(r.items)});
    return {make(cd::cond_supports{name, std::move(v)}), std::move(r.stop)};
  }
};

}  // namespace

// `current` is the first token of the condition, already read by the caller. Warnings surface only
// when the returned tree goes through evaluate_condition.
condition_result parse_condition(const parser::info& in, const stop_at& stop, parser::position& pos, token current) {
  return condition_parser(in, pos).parse(stop, std::move(current));
}

}  // namespace zelvar::css::condition::supports
