#include "css/syntax/parse_values.h"

#include <algorithm>
#include <atomic>
#include <climits>
#include <utility>

#include "css/syntax/units.h"
#include "base/keyword.h"
#include "xml/xmlname.h"

namespace zelvar::css::parser {

namespace {

std::atomic<bool> targets_read_element_counters{false};
std::atomic<bool> targets_read_footnote_numbers{false};

// A target's "page" and "pages" are read from the pages laid out; any
// other counter (or a name known only later) from the target's element.
// Of those, only "footnote" (or a name known only later) reads the number
// a note call gives its element.
void note_target_counter(std::string_view name, const value_list& args) {
  if (!keyword::ascii_equal_ignoring_case(name, "target-counter") &&
      !keyword::ascii_equal_ignoring_case(name, "target-counters"))
    return;
  const auto* counter = args.size() >= 2 ? args[1].get_if<values::ident>() : nullptr;
  if (!counter || (counter->name != "page" && counter->name != "pages"))
    targets_read_element_counters.store(true, std::memory_order_relaxed);
  if (!counter || counter->name == "footnote") targets_read_footnote_numbers.store(true, std::memory_order_relaxed);
}

}  // namespace

bool element_counters_targeted() { return targets_read_element_counters.load(std::memory_order_relaxed); }
bool footnote_numbers_targeted() { return targets_read_footnote_numbers.load(std::memory_order_relaxed); }

using css_lexer::kind;
using css_lexer::token;

namespace {

// The warning context: the line the tokeniser has reached, which is the line
// right after the token at fault.
log::file_line context_here(const info& in, const position& pos) {
  int line = static_cast<int>(std::clamp<css_lexer::lex_line>(pos.ln, 0, INT_MAX));
  return log::file_line{in.source_file, line};
}

bool ok(const values_warning& w) { return std::holds_alternative<no_values_warning>(w); }

using keyword::ascii_lower;

// One more level of blocks, functions or calc() groups for the life of the
// guard.
class depth_guard {
 public:
  explicit depth_guard(position& pos) : pos_(pos) { ++pos_.depth; }
  ~depth_guard() { --pos_.depth; }
  depth_guard(const depth_guard&) = delete;
  depth_guard& operator=(const depth_guard&) = delete;

 private:
  position& pos_;
};

bool too_deep(const position& pos) { return pos.depth >= max_nesting_depth; }

values_result failed(values_warning w, token stop) {
  return values_result{std::move(w), {}, false, std::move(stop)};
}

values_result finished(value_list items, bool important, token stop) {
  finish_value_list(items);
  return values_result{no_values_warning{}, std::move(items), important, std::move(stop)};
}

// A token that cannot stand here: the rest of the value is skipped.
values_result parse_error_at(const info& in, const stop_at& stop, position& pos, const token& t) {
  values_parse_error w{context_here(in, pos), warnings::at_token{t}};
  token end = skip_declaration(in, pos, stop, t);
  return failed(std::move(w), std::move(end));
}

values_result bad_argument(const info& in, const stop_at& stop, position& pos, std::string function,
                           warnings::warning_location location, const token& from) {
  values_bad_argument w{context_here(in, pos), std::move(function), std::move(location)};
  token end = abandon_function(in, stop, pos, from);
  return failed(std::move(w), std::move(end));
}

// Special functions either add one item and give nothing, or end the value
// list with the result they give.
using step = std::optional<values_result>;

xmlname::xmlns namespace_for_prefix(const info& in, const std::string& prefix) {
  const auto& map = in.namespaces.ns_prefix_map;
  auto it = map.find(prefix);
  if (it != map.end()) {
    if (auto x = std::get_if<selector::ns::xmlns>(&it->second)) return x->uri;
  }
  // An undeclared prefix (or one bound to no namespace or to any) stands for
  // a namespace whose URI is the prefix text.
  return xmlname::uri_to_xmlns(prefix);
}

xmlname::xmlname attribute_name(std::string_view local) {
  if (auto n = xmlname::lookup_name(local)) return *n;
  return xmlname::make_name(local);
}

xmlname::xmlname attribute_name(xmlname::xmlns ns, std::string_view local) {
  if (auto n = xmlname::lookup_ns_name(ns, local)) return *n;
  return xmlname::make_ns_name(ns, local);
}

step parse_attr(const info& in, const stop_at& stop, position& pos, value_list& items) {
  const std::string fn = "attr";
  token t = next_nonspace_token(in, pos);
  std::optional<xmlname::xmlname> name;
  token u;
  if (t.kind == kind::ident) {
    token v = read_token(in, pos);
    if (v.kind == kind::pipe) {
      token local = read_token(in, pos);
      if (local.kind != kind::ident)
        return bad_argument(in, stop, pos, fn, warnings::after_token{css_lexer::make(kind::pipe)}, local);
      name = attribute_name(namespace_for_prefix(in, t.text), local.text);
      u = next_nonspace_token(in, pos);
    } else {
      name = attribute_name(t.text);
      u = v.kind == kind::space ? next_nonspace_token(in, pos) : std::move(v);
    }
  } else if (t.kind == kind::string) {
    name = attribute_name(t.text);
    u = next_nonspace_token(in, pos);
  } else {
    return bad_argument(in, stop, pos, fn, warnings::at_token{t}, t);
  }

  std::optional<attr_type> type;
  std::optional<token> fallback_start;
  if (auto ty = parse_attr_type(u)) {
    type = std::move(ty);
  } else if (u.kind == kind::close_paren) {
    items.push_back(css::attr{*name, std::nullopt, std::nullopt});
    return std::nullopt;
  } else if (u.kind == kind::comma) {
    token v = next_nonspace_token(in, pos);
    if (auto ty2 = parse_attr_type(v)) {
      type = std::move(ty2);
    } else {
      type = attr_types::string{};
      fallback_start = std::move(v);
    }
  } else {
    return bad_argument(in, stop, pos, fn, warnings::at_token{u}, u);
  }

  if (!fallback_start) {
    token w = next_nonspace_token(in, pos);
    if (w.kind == kind::close_paren) {
      items.push_back(css::attr{*name, std::move(type), std::nullopt});
      return std::nullopt;
    }
    if (w.kind != kind::comma) return bad_argument(in, stop, pos, fn, warnings::at_token{w}, w);
    fallback_start = next_nonspace_token(in, pos);
  }

  values_result r = parse_value_list_from(in, stop_at_close_paren{}, values_context::toplevel, pos,
                                          std::move(*fallback_start));
  if (auto pe = std::get_if<values_parse_error>(&r.warning)) {
    values_bad_argument w{pe->context, fn, pe->location};
    token end = abandon_function(in, stop, pos, r.stop);
    return failed(std::move(w), std::move(end));
  }
  if (!ok(r.warning)) {
    token end = abandon_function(in, stop, pos, r.stop);
    return failed(std::move(r.warning), std::move(end));
  }
  if (r.important || r.items.size() != 1) return bad_argument(in, stop, pos, fn, warnings::no_location{}, r.stop);
  if (r.stop.kind == kind::eof) return bad_argument(in, stop, pos, fn, warnings::at_token{r.stop}, r.stop);
  items.push_back(css::attr{*name, std::move(type), boxed<value>(std::move(r.items.front()))});
  return std::nullopt;
}

step parse_var(const info& in, const stop_at& stop, position& pos, value_list& items) {
  const std::string fn = "var";
  token t = next_nonspace_token(in, pos);
  if (t.kind != kind::ident) return bad_argument(in, stop, pos, fn, warnings::at_token{t}, t);
  var_name name{t.text};
  token u = read_token(in, pos);
  if (u.kind == kind::space) u = next_nonspace_token(in, pos);
  if (u.kind == kind::close_paren || u.kind == kind::eof) {
    items.push_back(values::var{std::move(name), std::nullopt});
    return std::nullopt;
  }
  if (u.kind != kind::comma) return bad_argument(in, stop, pos, fn, warnings::at_token{u}, u);

  auto [spaced, first] = skip_calc_space(in, pos);
  values_result r = parse_value_list_from(in, stop_at_close_paren{}, values_context::toplevel, pos, std::move(first));
  // The fallback's own problem is not passed on: the whole var() is wrong.
  if (!ok(r.warning) || r.important) return bad_argument(in, stop, pos, fn, warnings::no_location{}, r.stop);
  if (r.items.empty() && !spaced) return bad_argument(in, stop, pos, fn, warnings::no_location{}, r.stop);
  value fallback = values_to_value(r.items);
  items.push_back(values::var{std::move(name), boxed<value>(std::move(fallback))});
  return std::nullopt;
}

step parse_calc(const info& in, const stop_at& stop, position& pos, value_list& items) {
  calc_result r = parse_calc_body(in, pos);
  if (!r.expr) return bad_argument(in, stop, pos, "calc", warnings::no_location{}, r.next);
  items.push_back(values::calc{std::move(*r.expr)});
  return std::nullopt;
}

step parse_function(const info& in, const stop_at& stop, position& pos, const token& t, value_list& items) {
  const std::string& name = t.text;
  if (name == "expression") {
    values_unsupported_function w{context_here(in, pos), "expression"};
    token u = next_nonspace_token(in, pos);
    token end = abandon_function(in, stop, pos, u);
    return failed(std::move(w), std::move(end));
  }
  if (!name.empty() && name.front() == '-') {
    // Vendor extensions are other engines' business: dropped silently.
    token u = next_nonspace_token(in, pos);
    token end = abandon_function(in, stop, pos, u);
    return failed(values_warning_suppressed{}, std::move(end));
  }
  if (too_deep(pos)) return parse_error_at(in, stop, pos, t);
  depth_guard guard(pos);
  if (name == "attr") return parse_attr(in, stop, pos, items);
  if (name == "var") return parse_var(in, stop, pos, items);
  if (name == "calc") return parse_calc(in, stop, pos, items);

  values_result r = parse_value_list(in, stop_at_close_paren{}, values_context::non_toplevel, pos);
  if (!ok(r.warning)) {
    token end = abandon_function(in, stop, pos, r.stop);
    return failed(std::move(r.warning), std::move(end));
  }
  value_list args = split_at_commas(r.items);
  if (name == "url" && args.size() == 1) {
    if (auto s = args.front().get_if<values::string>()) {
      items.push_back(values::url{resource::locator::resolve(in.base, s->text)});
      return std::nullopt;
    }
  }
  note_target_counter(name, args);
  items.push_back(values::function{name, std::move(args)});
  return std::nullopt;
}

step parse_simple_block(const info& in, const stop_at& stop, position& pos, const token& t, value_list& items) {
  if (too_deep(pos)) return parse_error_at(in, stop, pos, t);
  simple_block_type type = simple_block_type::paren;
  stop_at inner = stop_at_close_paren{};
  if (t.kind == kind::open_square) {
    type = simple_block_type::square;
    inner = stop_at_close_sqbracket{};
  } else if (t.kind == kind::open_brace) {
    type = simple_block_type::brace;
    inner = stop_at_close_brace{in_block_type::in_simple_block};
  }
  values_result r;
  {
    depth_guard guard(pos);
    r = parse_value_list(in, inner, values_context::non_toplevel, pos);
  }
  if (!ok(r.warning)) {
    token end = skip_declaration(in, pos, stop, r.stop);
    return failed(std::move(r.warning), std::move(end));
  }
  // An unclosed block at the end of input is taken as it stands.
  items.push_back(values::simple_block{type, std::move(r.items)});
  return std::nullopt;
}

bool is_raw_token_run(const value_list& items) { return !items.empty() && items.back().is<values::tokens>(); }

}  // namespace

// ---- Value lists ----

values_result parse_value_list(const info& in, const stop_at& stop, values_context ctx, position& pos) {
  return parse_value_list_from(in, stop, ctx, pos, read_token(in, pos));
}

values_result skip_space_then_parse_values(const info& in, const stop_at& stop, values_context ctx,
                                           position& pos) {
  return parse_value_list_from(in, stop, ctx, pos, next_nonspace_token(in, pos));
}

values_result parse_value_list_from(const info& in, const stop_at& stop, values_context ctx, position& pos,
                                    token t) {
  value_list items;
  for (;;) {
    if (is_stop_token(t, stop)) return finished(std::move(items), false, std::move(t));
    switch (t.kind) {
      case kind::string:
        items.push_back(values::string{std::move(t.text)});
        break;
      case kind::ident:
        items.push_back(values::ident{std::move(t.text)});
        break;
      case kind::number: {
        // A unit or "%" must follow at once; anything else is read again
        // by the loop, which may stop on it.
        zelvar::number::number n = t.num;
        token u = read_token(in, pos);
        if (u.kind == kind::percent) {
          items.push_back(values::percent{n});
        } else if (u.kind == kind::ident) {
          items.push_back(values::dimension{n, ascii_lower(u.text)});
        } else {
          items.push_back(values::number{n});
          t = std::move(u);
          continue;
        }
        break;
      }
      case kind::hash:
      case kind::hash_id:
        if (auto rgba = hex_color_value(t.text)) {
          items.push_back(values::hexcolor{*rgba});
        } else {
          values_bad_color w{context_here(in, pos), t.text};
          token u = next_nonspace_token(in, pos);
          token end = skip_declaration(in, pos, stop, u);
          return failed(std::move(w), std::move(end));
        }
        break;
      case kind::url:
        items.push_back(values::url{resource::locator::resolve(in.base, t.text)});
        break;
      case kind::unicode_range:
        items.push_back(values::unicode_range{std::move(t.ranges)});
        break;
      case kind::function:
        if (step end = parse_function(in, stop, pos, t, items)) return std::move(*end);
        break;
      case kind::open_paren:
      case kind::open_square:
      case kind::open_brace:
        if (step end = parse_simple_block(in, stop, pos, t, items)) return std::move(*end);
        break;
      case kind::slash:
        items.push_back(values::slash{});
        break;
      case kind::comma:
        items.push_back(values::comma{});
        break;
      case kind::space:
        // White space is kept only where it may matter: inside a raw run.
        if (is_raw_token_run(items)) push_value_token(items, value_token{vt::kind::space, {}, 0});
        break;
      case kind::bang:
        if (ctx == values_context::toplevel) {
          finish_value_list(items);
          return parse_important(in, stop, pos, std::move(items));
        }
        push_value_token(items, value_token{vt::kind::bang, {}, 0});
        break;
      case kind::semicolon:
        if (ctx == values_context::toplevel) return parse_error_at(in, stop, pos, t);
        push_value_token(items, value_token{vt::kind::semicolon, {}, 0});
        break;
      default:
        if (auto v = token_to_value_token(t)) {
          push_value_token(items, std::move(*v));
        } else {
          return parse_error_at(in, stop, pos, t);
        }
        break;
    }
    t = read_token(in, pos);
  }
}

values_result parse_important(const info& in, const stop_at& stop, position& pos, value_list items) {
  const warnings::warning_location after_bang = warnings::after_token{css_lexer::make(kind::bang)};
  token t = next_nonspace_token(in, pos);
  if (t.kind == kind::ident) {
    std::string word = ascii_lower(t.text);
    if (word == "important") {
      token u = next_nonspace_token(in, pos);
      if (is_stop_token(u, stop)) return values_result{no_values_warning{}, std::move(items), true, std::move(u)};
      return parse_error_at(in, stop, pos, u);
    }
    if (word == "ie") {
      // An old hack aimed at one browser: not an error worth a message.
      token end = skip_declaration(in, pos, stop, t);
      return failed(values_warning_suppressed{}, std::move(end));
    }
  }
  values_parse_error w{context_here(in, pos), after_bang};
  token end = skip_declaration(in, pos, stop, t);
  return failed(std::move(w), std::move(end));
}

token abandon_function(const info& in, const stop_at& stop, position& pos, const token& first) {
  if (first.kind != kind::close_paren) {
    skip_block_if_open(in, pos, first);
    skip_to_close(in, pos, kind::close_paren);
  }
  token u = next_nonspace_token(in, pos);
  return skip_declaration(in, pos, stop, u);
}

void push_value_token(value_list& items, value_token t) {
  if (!items.empty()) {
    if (auto run = std::get_if<values::tokens>(&items.back().v)) {
      run->run.push_back(std::move(t));
      return;
    }
  }
  items.push_back(values::tokens{{std::move(t)}});
}

void finish_value_list(value_list& items) {
  for (value& item : items) {
    if (auto run = std::get_if<values::tokens>(&item.v)) std::reverse(run->run.begin(), run->run.end());
  }
}

// ---- Colour hashes ----

std::optional<std::uint32_t> expand_hex_digit(char c, std::uint32_t acc) {
  auto d = codepoint::hex_digit_value(static_cast<unsigned char>(c));
  if (!d) return std::nullopt;
  return acc * 256 + static_cast<std::uint32_t>(*d) * 17;
}

std::optional<std::uint32_t> short_hex_value(std::string_view digits) {
  std::uint32_t acc = 0;
  for (char c : digits) {
    auto next = expand_hex_digit(c, acc);
    if (!next) return std::nullopt;
    acc = *next;
  }
  return acc;
}

std::optional<std::uint32_t> long_hex_value(std::string_view digits) {
  std::uint32_t acc = 0;
  for (char c : digits) {
    auto d = codepoint::hex_digit_value(static_cast<unsigned char>(c));
    if (!d) return std::nullopt;
    acc = acc * 16 + static_cast<std::uint32_t>(*d);
  }
  return acc;
}

std::optional<std::uint32_t> hex_color_value(std::string_view digits) {
  std::optional<std::uint32_t> v;
  switch (digits.size()) {
    case 3:
      if ((v = short_hex_value(digits))) return *v << 8 | 0xFF;
      return std::nullopt;
    case 4:
      return short_hex_value(digits);
    case 6:
      if ((v = long_hex_value(digits))) return *v << 8 | 0xFF;
      return std::nullopt;
    case 8:
      return long_hex_value(digits);
    default:
      return std::nullopt;
  }
}

// ---- Raw value tokens ----

namespace {

struct token_pair {
  kind lexer;
  vt::kind value;
};

// The operators and markers that a raw run keeps by name; at-keywords and
// delimiters carry their text and are handled apart.
constexpr token_pair raw_tokens[] = {
    {kind::tilde_eq, vt::kind::tilde_eq},     {kind::pipe_eq, vt::kind::pipe_eq},
    {kind::caret_eq, vt::kind::caret_eq},     {kind::dollar_eq, vt::kind::dollar_eq},
    {kind::star_eq, vt::kind::star_eq},       {kind::less_eq, vt::kind::less_eq},
    {kind::greater_eq, vt::kind::greater_eq}, {kind::greater2, vt::kind::greater2},
    {kind::less, vt::kind::less},             {kind::greater, vt::kind::greater},
    {kind::equals, vt::kind::equals},         {kind::plus, vt::kind::plus},
    {kind::minus, vt::kind::minus},           {kind::star, vt::kind::star},
    {kind::percent, vt::kind::percent},       {kind::tilde, vt::kind::tilde},
    {kind::pipe, vt::kind::pipe},             {kind::colon, vt::kind::colon},
    {kind::semicolon, vt::kind::semicolon},   {kind::dot, vt::kind::dot},
    {kind::bang, vt::kind::bang},             {kind::cdo, vt::kind::cdo},
    {kind::cdc, vt::kind::cdc},               {kind::space, vt::kind::space},
};

}  // namespace

std::optional<value_token> token_to_value_token(const token& t) {
  if (t.kind == kind::at) return value_token{vt::kind::at, t.text, 0};
  if (t.kind == kind::delim) return value_token{vt::kind::delim, {}, t.ch};
  for (const token_pair& p : raw_tokens) {
    if (p.lexer == t.kind) return value_token{p.value, {}, 0};
  }
  return std::nullopt;
}

token value_token_to_token(const value_token& t) {
  if (t.kind == vt::kind::at) return css_lexer::make_text(kind::at, t.name);
  if (t.kind == vt::kind::delim) return css_lexer::make_delim(t.ch);
  for (const token_pair& p : raw_tokens) {
    if (p.value == t.kind) return css_lexer::make(p.lexer);
  }
  // Every value token kind is in the table; a delimiter is the closest
  // description of anything else.
  return css_lexer::make_delim(t.ch);
}

// ---- attr() types ----

std::optional<attr_type> attr_type_keyword(std::string_view word) {
  if (word == "string") return attr_types::string{};
  if (word == "color") return attr_types::color{};
  if (word == "url") return attr_types::url{};
  if (word == "idref") return attr_types::idref{};
  if (word == "font-family") return attr_types::font_family{};
  if (word == "integer") return attr_types::integer{};
  if (word == "number") return attr_types::number{};
  if (word == "percent") return attr_types::percent{};
  if (word == "length") return attr_types::length{std::nullopt};
  if (word == "angle") return attr_types::angle{std::nullopt};
  return std::nullopt;
}

std::optional<attr_type> parse_attr_type_name(std::string_view word) {
  if (auto unit = units::parse_length_unit(word)) return attr_types::length{*unit};
  if (auto unit = units::parse_angle_unit(word)) return attr_types::angle{*unit};
  return attr_type_keyword(word);
}

std::optional<attr_type> parse_attr_type(const token& t) {
  if (t.kind == kind::percent) return attr_types::percent{};
  if (t.kind != kind::ident) return std::nullopt;
  if (auto type = parse_attr_type_name(t.text)) return type;
  return parse_attr_type_name(ascii_lower(t.text));
}

// ---- calc() ----

namespace {

calc_expr apply(calc_op op, calc_expr left, calc_expr right) {
  return calc_expr{calc_apply{op, boxed<calc_expr>(std::move(left)), boxed<calc_expr>(std::move(right))}};
}

bool is_sum_operator(const token& t) { return t.kind == kind::plus || t.kind == kind::minus; }

// Every operator deepens the tree by one, and so counts against the same
// bound as nesting; the body that started the count gives it back.
bool take_operator_level(position& pos) {
  if (too_deep(pos)) return false;
  ++pos.depth;
  return true;
}

}  // namespace

std::pair<bool, token> skip_calc_space(const info& in, position& pos) {
  token t = read_token(in, pos);
  if (t.kind != kind::space) return {false, std::move(t)};
  return {true, next_nonspace_token(in, pos)};
}

calc_result parse_calc_body(const info& in, position& pos) {
  const int depth = pos.depth;
  auto restore = [&](calc_result r) {
    pos.depth = depth;
    return r;
  };
  token t = skip_calc_space(in, pos).second;
  calc_operand_result first = parse_calc_operand(in, pos, std::move(t));
  if (!first.operand) return restore(calc_result{std::nullopt, std::move(first.next)});
  calc_result product = parse_calc_product(in, pos, std::move(*first.operand), std::move(first.next));
  if (!product.expr) return restore(std::move(product));
  return restore(parse_calc_sum(in, pos, std::move(*product.expr), std::move(product.next)));
}

calc_operand_result parse_calc_operand(const info& in, position& pos, token current) {
  if (current.kind == kind::open_paren) {
    if (too_deep(pos)) return calc_operand_result{std::nullopt, std::move(current)};
    calc_result group;
    {
      depth_guard guard(pos);
      group = parse_calc_body(in, pos);
    }
    if (!group.expr) return calc_operand_result{std::nullopt, std::move(group.next)};
    auto [spaced, next] = skip_calc_space(in, pos);
    return calc_operand_result{calc_operand{std::move(*group.expr), spaced}, std::move(next)};
  }
  values_result r =
      parse_value_list_from(in, stop_at_expr{}, values_context::non_toplevel, pos, std::move(current));
  if (!ok(r.warning) || r.items.size() != 1) return calc_operand_result{std::nullopt, std::move(r.stop)};
  calc_expr leaf{calc_value{boxed<value>(std::move(r.items.front()))}};
  if (r.stop.kind == kind::space) {
    return calc_operand_result{calc_operand{std::move(leaf), true}, next_nonspace_token(in, pos)};
  }
  return calc_operand_result{calc_operand{std::move(leaf), false}, std::move(r.stop)};
}

calc_result parse_calc_product(const info& in, position& pos, calc_operand left, token current) {
  for (;;) {
    if (current.kind == kind::star || current.kind == kind::slash) {
      calc_op op = current.kind == kind::star ? calc_op::calc_mul : calc_op::calc_div;
      if (!take_operator_level(pos)) return calc_result{std::nullopt, std::move(current)};
      token u = next_nonspace_token(in, pos);
      calc_operand_result right = parse_calc_operand(in, pos, std::move(u));
      if (!right.operand) return calc_result{std::nullopt, std::move(right.next)};
      left = calc_operand{apply(op, std::move(left.expr), std::move(right.operand->expr)), right.operand->spaced};
      current = std::move(right.next);
      continue;
    }
    if (current.kind == kind::eof || current.kind == kind::close_paren) {
      return calc_result{std::move(left.expr), std::move(current)};
    }
    // "+" and "-" need white space before them (a sign against a number is
    // part of the number).
    if (is_sum_operator(current) && left.spaced) return calc_result{std::move(left.expr), std::move(current)};
    return calc_result{std::nullopt, std::move(current)};
  }
}

calc_result parse_calc_sum(const info& in, position& pos, calc_expr left, token current) {
  for (;;) {
    if (is_sum_operator(current)) {
      calc_op op = current.kind == kind::plus ? calc_op::calc_add : calc_op::calc_sub;
      if (!take_operator_level(pos)) return calc_result{std::nullopt, std::move(current)};
      token u = read_token(in, pos);
      if (u.kind != kind::space) return calc_result{std::nullopt, std::move(u)};
      token v = next_nonspace_token(in, pos);
      calc_operand_result operand = parse_calc_operand(in, pos, std::move(v));
      if (!operand.operand) return calc_result{std::nullopt, std::move(operand.next)};
      calc_result term = parse_calc_product(in, pos, std::move(*operand.operand), std::move(operand.next));
      if (!term.expr) return term;
      left = apply(op, std::move(left), std::move(*term.expr));
      current = std::move(term.next);
      continue;
    }
    if (current.kind == kind::eof || current.kind == kind::close_paren) {
      return calc_result{std::move(left), std::move(current)};
    }
    return calc_result{std::nullopt, std::move(current)};
  }
}

// ---- Stray raw tokens ----

std::optional<token> is_stray_token(std::string_view property_name, const value_token& t) {
  if (t.kind == vt::kind::space) return std::nullopt;
  // Legacy progid: filters write name=value pairs and dotted names.
  if (property_name == "filter" &&
      (t.kind == vt::kind::equals || t.kind == vt::kind::colon || t.kind == vt::kind::dot))
    return std::nullopt;
  return value_token_to_token(t);
}

namespace {

std::optional<token> find_stray_in_list(std::string_view property_name, const value_list& list) {
  for (const value& item : list) {
    if (auto t = find_stray_token(property_name, item)) return t;
  }
  return std::nullopt;
}

}  // namespace

std::optional<token> find_stray_token(std::string_view property_name, const value& v) {
  if (auto run = v.get_if<values::tokens>()) {
    for (const value_token& t : run->run) {
      if (auto stray = is_stray_token(property_name, t)) return stray;
    }
    return std::nullopt;
  }
  if (auto f = v.get_if<values::function>()) return find_stray_in_list(property_name, f->args);
  if (auto b = v.get_if<values::simple_block>()) return find_stray_in_list(property_name, b->items);
  if (auto list = v.get_if<values::values>()) return find_stray_in_list(property_name, list->items);
  if (auto var = v.get_if<values::var>()) {
    if (var->fallback) return find_stray_token(property_name, **var->fallback);
    return std::nullopt;
  }
  if (auto a = v.get_if<values::attr>()) {
    if (a->fallback) return find_stray_token(property_name, **a->fallback);
    return std::nullopt;
  }
  if (auto c = v.get_if<values::calc>()) return find_stray_token_in_calc(property_name, c->expr);
  return std::nullopt;
}

std::optional<token> find_stray_token_in_calc(std::string_view property_name, const calc_expr& e) {
  if (auto leaf = std::get_if<calc_value>(&e.node)) return find_stray_token(property_name, *leaf->leaf);
  const auto& node = std::get<calc_apply>(e.node);
  if (auto t = find_stray_token_in_calc(property_name, *node.left)) return t;
  return find_stray_token_in_calc(property_name, *node.right);
}

// ---- One value from a string ----

std::optional<value> parse_value_string(const resource::locator::locator& base, std::string_view text) {
  info in = make_info(css::origin::program, base,
                      log::filename{resource::locator::url_display_string(resource::locator::url(base))}, text);
  position pos = start_position(0, string_buffer_hint);
  values_result r = parse_value_list(in, stop_at_eof{}, values_context::toplevel, pos);
  if (!ok(r.warning) || r.important || r.stop.kind != kind::eof || r.items.empty()) return std::nullopt;
  return values_to_value(r.items);
}

}  // namespace zelvar::css::parser
