/*
 * Parses a media query list by recursive descent over one tokeniser position that all steps share
 * and advance. Control runs from the list loop to a single query, then to conditions, features and
 * values; a parenthesised group leads back into the condition step. Each step returns its value
 * with the token that follows, which has already left the input and so must be tested or passed
 * on. Failure has three sizes: a broken query becomes not-all and its warning is appended at once,
 * a broken condition becomes an invalid node, and a broken value stays as a bad value inside its
 * feature.
 */
#include "css/media/query.h"

#include <utility>

#include "base/keyword.h"
#include "css/syntax/parse_values.h"

namespace zelvar::css::media::query {

using css_lexer::kind;
using css_lexer::token;
using parser::stop_at;
namespace msg = warnings::msg;

// Commas, semicolons and "{" do not count in brackets or parentheses, so error recovery inside a
// group runs past them to the closing token or eof.
bool is_terminator(const token& t, const stop_at& stop) {
  switch (t.kind) {
    case kind::eof:
      return true;
    case kind::semicolon:
    case kind::comma:
    case kind::open_brace:
      return std::holds_alternative<parser::stop_at_eof>(stop) ||
             std::holds_alternative<parser::stop_at_close_brace>(stop);
    case kind::close_brace:
      return std::holds_alternative<parser::stop_at_close_brace>(stop);
    case kind::close_square:
      return std::holds_alternative<parser::stop_at_close_sqbracket>(stop);
    case kind::close_paren:
      return std::holds_alternative<parser::stop_at_close_paren>(stop);
    default:
      return false;
  }
}

namespace {

// The context for everything between parentheses, whatever the context outside: a group ends at
// its own ")" and not at a terminator of the surrounding rule.
const stop_at in_parens = parser::stop_at_close_paren{};

std::optional<media_op> comparison(const token& t) {
  switch (t.kind) {
    case kind::less:
      return media_op::media_op_lt;
    case kind::less_eq:
      return media_op::media_op_leq;
    case kind::greater:
      return media_op::media_op_gt;
    case kind::greater_eq:
      return media_op::media_op_geq;
    default:
      return std::nullopt;
  }
}

// Eof counts as closing, so an unclosed "(color" at the end of the input still gives a feature.
// Agrees with is_terminator for in_parens.
bool closes_parens(const token& t) { return t.kind == kind::close_paren || t.kind == kind::eof; }

bool is_word(const token& t, std::string_view lower_word) {
  return t.kind == kind::ident && keyword::ascii_lower(t.text) == lower_word;
}

// Here and in the two structs below, `next` has been read but not dealt with; dropping it would
// lose a token of the input.
struct cond_result {
  media_condition condition;
  token next;
};
struct value_result {
  media_value value;
  token next;
};
struct query_result {
  media_query query;
  token next;
};

media_condition cond(mc::mc_invalid c) { return media_condition{std::move(c)}; }

class query_parser {
 public:
  query_parser(const parser::info& in, parser::position& pos, warnings::warnings& warns)
      : in_(in), pos_(pos), warns_(warns) {}

  // An input that ends at once gives no queries. A comma is let through to the loop instead, so at
  // the top level ", screen" gives two queries, the first with an invalid condition for the
  // missing part. A trailing comma adds such a query at the end.
  query_list_result list(const stop_at& k, token t) {
    query_list_result out;
    if (is_terminator(t, k) && t.kind != kind::comma) {
      out.next = std::move(t);
      return out;
    }
    for (;;) {
      query_result q = query(k, std::move(t));
      out.queries.push_back(std::move(q.query));
      if (q.next.kind != kind::comma) {
        out.next = std::move(q.next);
        return out;
      }
      t = next();
    }
  }

 private:
  const parser::info& in_;
  parser::position& pos_;
  warnings::warnings& warns_;

  token next() { return parser::next_nonspace_token(in_, pos_); }

  // Uses the line the tokeniser has reached at the time of the call. A warning is therefore built
  // before the rest is skipped; afterwards it would carry the line of the terminator.
  warnings::warning warning(warnings::warning_message m) const {
    return warnings::warning{log::file_line{in_.source_file, static_cast<int>(pos_.ln)}, std::move(m)};
  }
  media_condition invalid(warnings::warning_message m) const { return cond(mc::mc_invalid{warning(std::move(m))}); }
  static warnings::warning_message error_at(token t) {
    return msg::parse_error{warnings::ctx::media_query{}, warnings::at_token{std::move(t)}};
  }
  static warnings::warning_message error_after(token t) {
    return msg::parse_error{warnings::ctx::media_query{}, warnings::after_token{std::move(t)}};
  }

  // Drops tokens, each with the block it opens, up to a terminator of the
  // context, which is returned unconsumed.
  token skip_to_terminator(const stop_at& k) {
    for (;;) {
      token t = parser::read_token(in_, pos_);
      if (is_terminator(t, k)) return t;
      parser::skip_block_if_open(in_, pos_, t);
    }
  }
  // The block of `t` goes first because `t` has been read already: after a failure at "(" inside a
  // group, its ")" would otherwise pass for the end of the outer group.
  token skip_from(const token& t, const stop_at& k) {
    parser::skip_block_if_open(in_, pos_, t);
    return skip_to_terminator(k);
  }
  // A condition that failed at `t`: the rest up to the terminator is skipped.
  cond_result fail_at(token t, const stop_at& k) {
    media_condition c = invalid(error_at(t));
    return {std::move(c), skip_from(t, k)};
  }

  // ---- Queries ----

  query_result not_all(warnings::warning_message m, token next_token) {
    warns_.push_back(warning(std::move(m)));
    return {not_all_query(), std::move(next_token)};
  }
  query_result not_all_at(token t, const stop_at& k) {
    warns_.push_back(warning(error_at(t)));
    return {not_all_query(), skip_from(t, k)};
  }

  // A query that does not start with a word is a bare condition for all media: "(color)" gets the
  // type "all". With no media type before it, "or" is allowed at its outer level.
  query_result query(const stop_at& k, token t) {
    if (t.kind != kind::ident) {
      cond_result c = condition(k, true, std::move(t));
      return {media_query{false, std::string(all_media_type), std::move(c.condition)}, std::move(c.next)};
    }
    const std::string x = keyword::ascii_lower(t.text);
    // "only" leaves no trace in the result: "only screen" and "screen" give equal queries.
    if (x == "only" || x == "not") return qualified_type(k, x == "not", std::move(t));
    if (x == "or" || x == "and") {
      warns_.push_back(warning(msg::invalid_media_type{t.text}));
      return {not_all_query(), skip_to_terminator(k)};
    }
    return after_media_type(k, false, x);
  }

  // `word` is the "only" or "not" already read, kept for the warning when nothing follows it. "not
  // screen" sets the negated flag of the query, while "not (color)" has no media type and puts the
  // negation into the condition.
  query_result qualified_type(const stop_at& k, bool negated, token word) {
    token u = next();
    if (u.kind == kind::ident) {
      const std::string x = keyword::ascii_lower(u.text);
      if (x == "and" || x == "not" || x == "only" || x == "or") {
        warns_.push_back(warning(msg::invalid_media_type{u.text}));
        return {not_all_query(), skip_to_terminator(k)};
      }
      return after_media_type(k, negated, x);
    }
    if (is_terminator(u, k)) return not_all(error_after(std::move(word)), std::move(u));
    if (negated && u.kind == kind::open_paren) {
      cond_result c = parenthesised(k);
      return finish_negated(k, media_condition{mc::mc_not{std::move(c.condition)}}, std::move(c.next));
    }
    if (negated && u.kind == kind::function) {
      parser::skip_to_close(in_, pos_, kind::close_paren);
      return finish_negated(k, media_condition{mc::mc_general_enclosed{}}, next());
    }
    return not_all_at(std::move(u), k);
  }

  // Forbids "or" at the outer level after a type: "screen and (color) or (hover)" becomes screen
  // with an invalid condition. A group allows it again, so "screen and ((color) or (hover))"
  // parses.
  query_result after_media_type(const stop_at& k, bool negated, std::string type) {
    token v = next();
    if (is_word(v, "and")) {
      cond_result c = condition(k, false, next());
      return {media_query{negated, std::move(type), std::move(c.condition)}, std::move(c.next)};
    }
    if (is_terminator(v, k)) return {media_query{negated, std::move(type), true_condition()}, std::move(v)};
    return not_all_at(std::move(v), k);
  }

  // "not" and its condition cannot be followed by "and" or "or".
  query_result finish_negated(const stop_at& k, media_condition c, token w) {
    if (is_terminator(w, k)) return {media_query{false, std::string(all_media_type), std::move(c)}, std::move(w)};
    return not_all_at(std::move(w), k);
  }

  // ---- Conditions ----

  // Entered on "(": the condition inside and the token after its ")". Past
  // the nesting bound the group is a parse error, skipped without recursion
  // with the rest of the context.
  cond_result parenthesised(const stop_at& k) {
    // Two skips are needed: first past this group's own ")", then to the end of the context. When
    // `k` is itself the ")" context, a single skip would stop one level too early. The "(" is made
    // anew for the warning because the caller has consumed it.
    if (pos_.depth >= parser::max_nesting_depth) {
      media_condition c = invalid(error_at(css_lexer::make(kind::open_paren)));
      parser::skip_to_close(in_, pos_, kind::close_paren);
      return {std::move(c), skip_to_terminator(k)};
    }
    // Raised just around the inner condition, so sibling groups such as "(a) and (b)" do not add
    // up. Any way out between the two changes would leave the position too deep for all that
    // follows.
    ++pos_.depth;
    cond_result inner = condition(in_parens, true, next());
    --pos_.depth;
    // The inner terminator is dropped: it can only be ")" or eof, because failures inside skip up
    // to it.
    return {std::move(inner.condition), next()};
  }

  cond_result condition(const stop_at& k, bool or_allowed, token t) {
    if (is_terminator(t, k)) return {invalid(msg::missing_media_condition{}), std::move(t)};
    if (t.kind == kind::open_paren) {
      cond_result c = parenthesised(k);
      return chain(k, or_allowed, std::move(c.condition), std::move(c.next));
    }
    if (t.kind == kind::function) {
      parser::skip_to_close(in_, pos_, kind::close_paren);
      return chain(k, or_allowed, media_condition{mc::mc_general_enclosed{}}, next());
    }
    // Tested before feature names, so "not" cannot be read as one. It takes a single operand: "not
    // (color) and (hover)" is invalid as a whole.
    if (is_word(t, "not")) {
      cond_result c = operand(k);
      if (is_terminator(c.next, k)) return {media_condition{mc::mc_not{std::move(c.condition)}}, std::move(c.next)};
      return fail_at(std::move(c.next), k);
    }
    // Features need parentheses: "screen and width > 5px" fails at "width".
    const bool inside = std::holds_alternative<parser::stop_at_close_paren>(k);
    if (inside && t.kind == kind::ident) return feature_name_first(std::move(t));
    if (inside && t.kind == kind::number) return value_first(std::move(t));
    return fail_at(std::move(t), k);
  }

  // An and-chain or or-chain after its first operand; `y` follows that
  // operand. "and" and "or" do not mix at one level.
  cond_result chain(const stop_at& k, bool or_allowed, media_condition first, token y) {
    if (is_terminator(y, k)) return {std::move(first), std::move(y)};
    media_connective connective;
    if (is_word(y, "and")) connective = media_connective::media_and;
    else if (is_word(y, "or") && or_allowed) connective = media_connective::media_or;
    else return fail_at(std::move(y), k);
    const std::string_view word = connective == media_connective::media_and ? "and" : "or";
    // Each way out of the loop below adds an operand, so a list holds at least two; a lone operand
    // was returned unwrapped above.
    mc::mc_list list{connective, {std::move(first)}};
    for (;;) {
      cond_result c = operand(k);
      if (is_terminator(c.next, k)) {
        list.operands.push_back(std::move(c.condition));
        return {media_condition{std::move(list)}, std::move(c.next)};
      }
      // The operand just read gives way to an invalid one and the earlier ones stay: "(a) and (b)
      // or (c)" becomes an and-list of (a) and an invalid condition.
      if (!is_word(c.next, word)) {
        list.operands.push_back(invalid(error_at(c.next)));
        token end = skip_from(c.next, k);
        return {media_condition{std::move(list)}, std::move(end)};
      }
      list.operands.push_back(std::move(c.condition));
    }
  }

  // One operand of "not", "and" or "or": a parenthesised condition or a
  // function; reads its first token itself.
  cond_result operand(const stop_at& k) {
    token o = next();
    if (is_terminator(o, k)) return {invalid(msg::missing_media_condition{}), std::move(o)};
    if (o.kind == kind::open_paren) return parenthesised(k);
    if (o.kind == kind::function) {
      parser::skip_to_close(in_, pos_, kind::close_paren);
      return {media_condition{mc::mc_general_enclosed{}}, next()};
    }
    // A bare "not" ends up here, so "(a) and not (b)" has an invalid second operand, while "(a)
    // and (not (b))" parses.
    return fail_at(std::move(o), k);
  }

  // ---- Features ----

  cond_result feature(std::int64_t line, feature_name f, feature_test test, token next_token) {
    return {media_condition{mc::mc_feature{line, f, std::move(test)}}, std::move(next_token)};
  }

  // Names starting with "-" (vendor features) are silently false.
  media_condition unknown_feature(const std::string& n) {
    // The doubled hyphen is the prefix's own followed by the one that starts a vendor name, as in
    // "min--x-size".
    if (n.starts_with("-") || n.starts_with("min--") || n.starts_with("max--")) return false_condition();
    return invalid(msg::unknown_media_feature{n});
  }
  // An unknown or prefixed name where only a plain one may stand; the rest
  // up to ")" is skipped.
  cond_result refuse_name(const std::string& n, bool known) {
    media_condition c = known ? invalid(msg::bad_media_feature_prefix{n}) : unknown_feature(n);
    return {std::move(c), skip_to_terminator(in_parens)};
  }

  // The token after the name picks the form: a closing one for "(color)", a colon for "(min-width:
  // 600px)", a comparison for "(width > 600px)". After a comparison the word may prove to be a
  // value, so an unknown name is not refused until more has been read.
  cond_result feature_name_first(token name) {
    const std::string n = keyword::ascii_lower(name.text);
    // Noted before more tokens are read, so a feature with its name first keeps that line even
    // when the value stands on a later one.
    const std::int64_t line = pos_.ln;
    const auto found = lookup_feature_name(n);
    const bool plain = found && found->first == feature_prefix::feature_plain;
    token a = next();
    if (closes_parens(a)) {
      if (!found) return {unknown_feature(n), std::move(a)};
      if (!plain) return {invalid(msg::bad_media_feature_prefix{n}), std::move(a)};
      return feature(line, found->second, ft::feature_test_boolean{}, std::move(a));
    }
    if (a.kind == kind::colon) {
      if (!found) return refuse_name(n, false);
      value_result v = feature_value(n);
      feature_test test = ft::feature_test_plain{std::move(v.value)};
      // A prefix turns into a range: "(min-width: 600px)" becomes width >= 600px and "(max-width:
      // 600px)" width <= 600px. The value is moved out of the plain test into the new one before
      // `test` is overwritten.
      if (found->first != feature_prefix::feature_plain) {
        const media_op op = found->first == feature_prefix::feature_min ? media_op::media_op_geq : media_op::media_op_leq;
        test = ft::feature_test_range{{{op, std::move(std::get<ft::feature_test_plain>(test).value)}}};
      }
      // A skipped bad value arrives with its closing token and stays inside the feature; a
      // leftover token, as in "(width: 5px 6px)", makes the whole condition invalid.
      if (closes_parens(v.next)) return feature(line, found->second, std::move(test), std::move(v.next));
      return fail_at(std::move(v.next), in_parens);
    }
    const auto op = comparison(a);
    if (!op) return fail_at(std::move(a), in_parens);
    token d = next();
    if (closes_parens(d)) return {invalid(error_after(std::move(a))), std::move(d)};
    if (d.kind == kind::ident) {
      token e = next();
      if (closes_parens(e)) {
        const std::string m = keyword::ascii_lower(d.text);
        const auto other = lookup_feature_name(m);
        // The left word wins when both are plain features: "(width > height)" tests width against
        // the identifier height. Otherwise the feature is on the right and the operator is
        // flipped: "(foo < width)" is stored as width > foo.
        if (plain) return feature(line, found->second, ft::feature_test_range{{{*op, mv::media_ident{m}}}}, std::move(e));
        if (other && other->first == feature_prefix::feature_plain)
          return feature(pos_.ln, other->second, ft::feature_test_range{{{flip_media_op(*op), mv::media_ident{n}}}},
                         std::move(e));
        if (found) return {invalid(msg::bad_media_feature_prefix{n}), std::move(e)};
        if (other) return {invalid(msg::bad_media_feature_prefix{m}), std::move(e)};
        return {unknown_feature(n), std::move(e)};
      }
      if (auto op2 = comparison(e)) return double_range(mv::media_ident{n}, *op, d, *op2);
      return fail_at(std::move(e), in_parens);
    }
    if (d.kind == kind::number) {
      if (!plain) return refuse_name(n, found.has_value());
      value_result v = numeric_value(d);
      if (closes_parens(v.next))
        return feature(line, found->second, ft::feature_test_range{{{*op, std::move(v.value)}}}, std::move(v.next));
      return fail_at(std::move(v.next), in_parens);
    }
    return fail_at(std::move(d), in_parens);
  }

  // A range written value first: v op name, or v op name op v.
  cond_result value_first(token number) {
    value_result v = numeric_value(number);
    if (closes_parens(v.next)) {
      // A value alone is no condition. Its own warning is preferred if it has one: "(1/0)" reports
      // the ratio, "(5)" a parse error at the number.
      if (auto bad = std::get_if<mv::media_value_bad>(&v.value))
        return {cond(mc::mc_invalid{bad->warning}), std::move(v.next)};
      return {invalid(error_at(std::move(number))), std::move(v.next)};
    }
    const auto op = comparison(v.next);
    if (!op) return fail_at(std::move(v.next), in_parens);
    token d = next();
    if (closes_parens(d)) return {invalid(error_after(std::move(v.next))), std::move(d)};
    if (d.kind != kind::ident) return fail_at(std::move(d), in_parens);
    token e = next();
    if (closes_parens(e)) {
      const std::string m = keyword::ascii_lower(d.text);
      const auto found = lookup_feature_name(m);
      if (!found) return {unknown_feature(m), std::move(e)};
      if (found->first != feature_prefix::feature_plain) return {invalid(msg::bad_media_feature_prefix{m}), std::move(e)};
      return feature(pos_.ln, found->second, ft::feature_test_range{{{flip_media_op(*op), std::move(v.value)}}},
                     std::move(e));
    }
    if (auto op2 = comparison(e)) return double_range(std::move(v.value), *op, d, *op2);
    return fail_at(std::move(e), in_parens);
  }

  // v1 op1 name op2 v2: both operators must point the same way.
  cond_result double_range(media_value v1, media_op op1, const token& name, media_op op2) {
    const std::string n = keyword::ascii_lower(name.text);
    const auto found = lookup_feature_name(n);
    if (!found || found->first != feature_prefix::feature_plain) return refuse_name(n, found.has_value());
    if (!same_direction(op1, op2)) {
      media_condition c = invalid(msg::conflicting_media_bounds{n});
      return {std::move(c), skip_to_terminator(in_parens)};
    }
    const std::int64_t line = pos_.ln;
    value_result v2 = feature_value(n);
    if (!closes_parens(v2.next)) return fail_at(std::move(v2.next), in_parens);
    // Just the first operator is flipped, since its value stands left of the name: "400px <= width
    // <= 700px" gives width >= 400px and width <= 700px.
    return feature(line, found->second,
                   ft::feature_test_range{{{flip_media_op(op1), std::move(v1)}, {op2, std::move(v2.value)}}},
                   std::move(v2.next));
  }

  // ---- Values ----

  media_value bad(warnings::warning_message m) const { return mv::media_value_bad{warning(std::move(m))}; }

  // Skips to the closing token, so callers see a finished value and keep the feature with a bad
  // value in it instead of failing the condition.
  value_result bad_value_token(token t) {
    media_value v = bad(error_at(t));
    return {std::move(v), skip_from(t, in_parens)};
  }

  // Reads its first token itself.
  value_result feature_value(const std::string& n) {
    token v = next();
    if (comparison(v) || closes_parens(v)) return {bad(msg::missing_media_value{n}), std::move(v)};
    if (v.kind == kind::ident) return {mv::media_ident{keyword::ascii_lower(v.text)}, next()};
    if (v.kind == kind::number) return numeric_value(v);
    return bad_value_token(std::move(v));
  }

  // From a number token: a number, a dimension (the unit directly after
  // the number) or a ratio of two integers >= 1.
  value_result numeric_value(const token& number) {
    // White space matters between a number and its unit: "600px" is a dimension, "600 px" a bad
    // value. Around the slash it does not, so "16 / 9" equals "16/9".
    auto [spaced, p] = parser::skip_calc_space(in_, pos_);
    if (comparison(p) || closes_parens(p)) return {mv::media_number{number.num}, std::move(p)};
    if (p.kind == kind::ident && !spaced)
      return {mv::media_dimension{number.num, keyword::ascii_lower(p.text)}, next()};
    if (p.kind != kind::slash) return bad_value_token(std::move(p));
    token q = next();
    if (comparison(q) || closes_parens(q)) return {bad(error_after(std::move(p))), std::move(q)};
    if (q.kind != kind::number) return bad_value_token(std::move(q));
    // Null for a number that is not an integer, so "1.5/2" is refused. The lower limit of 1 also
    // keeps zero out of the division; "16/9" gives about 1.78.
    const auto* x = std::get_if<std::int64_t>(&number.num);
    const auto* y = std::get_if<std::int64_t>(&q.num);
    if (x && y && *x >= 1 && *y >= 1)
      return {mv::media_ratio{static_cast<double>(*x) / static_cast<double>(*y)}, next()};
    media_value v = bad(msg::invalid_ratio{});
    return {std::move(v), skip_to_terminator(in_parens)};
  }
};

}  // namespace

query_list_result parse_media_query_list(const parser::info& in, const stop_at& stop, warnings::warnings& warns,
                                         parser::position& pos, token current) {
  return query_parser(in, pos, warns).list(stop, std::move(current));
}

}  // namespace zelvar::css::media::query
