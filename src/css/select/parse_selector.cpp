/*
 * Turns a stream of tokens into selector chains, with one token of lookahead: the parser is handed
 * the current token and gives back the first one it did not use. parse() reads compounds left to
 * right and reverses them into a chain that starts at the subject; items() repeats that over
 * commas. Brackets and pseudo-class arguments go to helpers that append to the compound's simple
 * selectors and move the current token on, and selector arguments are read by a nested parser
 * working on the same position. A failure travels back as a warning beside a placeholder selector,
 * so callers must check the warning before using the result.
 */
#include "css/select/parse_selector.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <limits>
#include <string>
#include <utility>

#include "base/keyword.h"

namespace zelvar::css::parser {
namespace {

namespace sel = selector;
namespace msg = warnings::msg;
using css_lexer::kind;
using css_lexer::token;
using warnings::after_combinator;
using warnings::after_string;
using warnings::after_token;
using warnings::at_token;
using warnings::no_location;

// ---- Name tables ----

struct pseudo_class_entry {
  std::string_view name;
  sel::pseudo_class value;
};

// The lookup is a binary search, so entries must stay in ascending byte order, with the array size
// equal to their number: an entry out of place can no longer be found, and a size too large would
// add empty names after "visited" and break the order.
const std::array<pseudo_class_entry, 26>& pseudo_class_table() {
  using namespace sel::pc;
  static const std::array<pseudo_class_entry, 26> table = {{
      {"active", false_attr_or_class{}},
      {"checked", checked{}},
      {"disabled", disabled{}},
      {"empty", empty{}},
      {"enabled", enabled{}},
      {"first-child", no_such_sib{{sel::nth_kind::prev, {}}}},
      {"first-of-type", no_such_sib{{sel::nth_kind::prev_of_type, {}}}},
      {"focus", false_attr_or_class{}},
      {"focus-within", false_attr_or_class{}},
      {"hover", false_attr_or_class{}},
      {"indeterminate", false_attr_or_class{}},
      {"invalid", false_attr_or_class{}},
      {"last-child", no_such_sib{{sel::nth_kind::next, {}}}},
      {"last-of-type", no_such_sib{{sel::nth_kind::next_of_type, {}}}},
      {"link", link{sel::link_class::any}},
      {"only-child", only_child{}},
      {"only-of-type", only_of_type{}},
      {"optional", false_attr_or_class{}},
      {"read-only", read_only{}},
      {"read-write", read_write{}},
      {"required", false_attr_or_class{}},
      {"root", root{}},
      {"scope", scope{}},
      {"target", false_attr_or_class{}},
      {"valid", false_attr_or_class{}},
      {"visited", link{sel::link_class::visited}},
  }};
  return table;
}

// Expects a lower-cased name. The pointer leads into the static table and stays valid for the
// whole run; null means the name is not in it.
const sel::pseudo_class* pseudo_class_by_name(std::string_view name) {
  const auto& table = pseudo_class_table();
  auto it = std::lower_bound(table.begin(), table.end(), name,
                             [](const pseudo_class_entry& e, std::string_view n) { return e.name < n; });
  return it != table.end() && it->name == name ? &it->value : nullptr;
}

struct pseudo_element_entry {
  std::string_view name;
  sel::pseudo_element value;
  // Whether the name is also accepted after a single colon, as in "a:before"; the others need two.
  bool one_colon;
};
// Searched from front to back in both directions, by name and by value, so the order is free but
// each name and value should occur once.
constexpr std::array<pseudo_element_entry, 10> pseudo_elements = {{
    {"first-letter", sel::pseudo_element::first_letter, true},
    {"first-line", sel::pseudo_element::first_line, true},
    {"before", sel::pseudo_element::before, true},
    {"after", sel::pseudo_element::after, true},
    {"marker", sel::pseudo_element::marker, false},
    {"footnote-call", sel::pseudo_element::footnote_call, false},
    {"footnote-marker", sel::pseudo_element::footnote_marker, false},
    {"selection", sel::pseudo_element::selection, false},
    {"value", sel::pseudo_element::value, false},
    {"choices", sel::pseudo_element::choices, false},
}};

const pseudo_element_entry* pseudo_element_by_name(std::string_view name) {
  for (const auto& e : pseudo_elements)
    if (e.name == name) return &e;
  return nullptr;
}

// Maps a function name to the direction it counts in. An "of S" list later turns prev into
// prev_selected and next into next_selected, which is why the table has no entries for those.
struct nth_entry {
  std::string_view name;
  sel::nth_kind filter;
};
constexpr std::array<nth_entry, 4> nth_names = {{
    {"nth-child", sel::nth_kind::prev},
    {"nth-last-child", sel::nth_kind::next},
    {"nth-last-of-type", sel::nth_kind::next_of_type},
    {"nth-of-type", sel::nth_kind::prev_of_type},
}};

bool is_vendor_prefixed(std::string_view name) { return !name.empty() && name.front() == '-'; }

bool is_combinator(kind k) {
  return k == kind::greater2 || k == kind::greater || k == kind::plus || k == kind::tilde;
}

// Expects a kind that is_combinator() accepted. The default then stands for greater2, which gives
// the same descendant relation as plain space.
sel::combinator combinator_of(kind k) {
  switch (k) {
    case kind::greater: return sel::combinator::combinator_child;
    case kind::plus: return sel::combinator::combinator_next_direct_sibling;
    case kind::tilde: return sel::combinator::combinator_next_indirect_sibling;
    default: return sel::combinator::combinator_descendant;
  }
}

// Empty for a token that is not a number and for a number whose value is not held as a 64-bit
// integer. The sign as written is not visible in the result: "+1" and "1" both give 1, so nth()
// also looks at the token's text.
std::optional<std::int64_t> int_value(const token& t) {
  if (t.kind != kind::number) return std::nullopt;
  if (auto i = std::get_if<std::int64_t>(&t.num)) return *i;
  return std::nullopt;
}

bool has_pseudo_elements(const sel::selectors& list) {
  return std::any_of(list.begin(), list.end(), [](const sel::selector& s) { return !s.pseudo_elements.empty(); });
}

// ---- The parser ----

// How deep the current selector sits inside selector arguments, and whether
// one of them is a :has() argument.
struct nesting {
  // Zero for a selector outside arguments; each nested parser is built with one more, and
  // argument() refuses to go on at max_nesting.
  int depth = 0;
  // Once set it is handed down through :not(), :matches() and "of" lists, so ":has(:not(:has(a)))"
  // is refused at the inner :has().
  bool in_has = false;
};

struct failed {};

// Borrows the info and the position, so both must outlive the parser. A nested parser is given the
// same position, which lets the outer one carry on where the nested one stopped; the nesting is
// its own copy and needs no restoring.
class selector_parser {
 public:
  selector_parser(const info& in, position& pos, nesting nest) : in_(in), pos_(pos), nest_(nest) {}

  selector_result parse(const stop_at& stop, token t);
  selector_list_result list(const stop_at& stop, token t);
  relative_list_result relative_list(const stop_at& stop, token t);

 private:
  template <class Result, class Item>
  Result items(const stop_at& stop, token t, Item item);
  // Returns space as a token of its own. It is used where space matters: after "." or "|", where
  // none may stand, and after a finished simple selector, where space may be a descendant
  // combinator.
  token read() { return read_token(in_, pos_); }
  token skip_space(token t) { return t.kind == kind::space ? next_nonspace_token(in_, pos_) : t; }
  bool is_terminator(const token& t, const stop_at& stop) const;

  // Takes the line the reading has reached, so a warning made after recovery would name a later
  // line. attribute_error() and the "of" errors in nth() keep the line beforehand for that reason.
  selector_warning warn(warnings::warning_message m) const {
    return sw::selector_warning{make_warning(in_, pos_.ln, std::move(m))};
  }
  static warnings::warning_message selector_error(warnings::warning_location l) {
    return msg::parse_error{warnings::ctx::selector{}, std::move(l)};
  }

  // A failure: the warning and the token where reading stopped.
  selector_result fail(selector_warning w, token next) {
    // The placeholder gives the failed result a chain of one compound, so the list code can append
    // it without a special case.
    return selector_result{std::move(w), dummy_selector(), std::move(next)};
  }

  sel::compound make_compound(bool subject, std::optional<sel::type_selector> type, std::vector<std::string> classes,
                              std::vector<sel::simple> simples) const;

  // Each returns a warning (or none) and leaves the current token in `t`.
  selector_warning attribute(const stop_at& stop, token& t, std::vector<sel::simple>& simples);
  // `previous` is the last token to blame from, `t` the one after it; recovery leaves `t` beyond
  // the closing bracket.
  selector_warning attribute_error(const token& previous, token& t);
  selector_warning functional(token& t, std::vector<sel::simple>& simples);
  selector_warning argument(const std::string& name, token& t, std::vector<sel::simple>& simples);
  selector_warning not_matches(const std::string& name, token& t, std::vector<sel::simple>& simples);
  selector_warning has(token& t, std::vector<sel::simple>& simples);
  selector_warning nth(const std::string& name, sel::nth_kind filter, token& t, std::vector<sel::simple>& simples);
  selector_warning simple_argument(const std::string& name, token& t, std::vector<sel::simple>& simples);
  selector_warning one_colon_warning(const std::string& name) const;
  selector_warning two_colon_warning(const std::string& name) const;

  const info& in_;
  position& pos_;
  nesting nest_;
};

// End of input and "{" end a selector whatever the stop is, while a closing bracket does so only
// if the stop names it: inside ":not(" a ")" ends the list and a "]" is an error. A comma is not a
// terminator; parse() and items() test for it themselves.
bool selector_parser::is_terminator(const token& t, const stop_at& stop) const {
  switch (t.kind) {
    case kind::eof:
    case kind::open_brace: return true;
    case kind::close_square: return std::holds_alternative<stop_at_close_sqbracket>(stop);
    case kind::close_brace: return std::holds_alternative<stop_at_close_brace>(stop);
    case kind::close_paren: return std::holds_alternative<stop_at_close_paren>(stop);
    default: return false;
  }
}

// A compound without a written type still needs one. It gets the default namespace, except for a
// subject read with default_ns_on_subject off, which gets any namespace: the ".a" in ":not(.a)" is
// not tied to the default namespace.
sel::compound selector_parser::make_compound(bool subject, std::optional<sel::type_selector> type,
                                             std::vector<std::string> classes,
                                             std::vector<sel::simple> simples) const {
  sel::compound c;
  if (type) {
    c.type = std::move(*type);
  } else if (subject && !in_.default_ns_on_subject) {
    c.type = sel::ts::universal{sel::ns::any{}};
  } else {
    c.type = sel::ts::universal{in_.namespaces.ns_default};
  }
  // Gathered last-written first, classes in one simple selector in front.
  if (!classes.empty()) {
    // All classes become one simple selector, wherever they were written. For "[x]#i.c.d" the
    // result is the classes {d, c}, then #i, then [x].
    sel::sm::classes cl;
    for (auto it = classes.rbegin(); it != classes.rend(); ++it) cl.names.push_back(sel::make_class_name(*it));
    c.simples.push_back(std::move(cl));
  }
  for (auto it = simples.rbegin(); it != simples.rend(); ++it) c.simples.push_back(std::move(*it));
  return c;
}

// `t` must be the first token of the selector with leading space already skipped, since a space
// here is reported as an error. On success the token returned is the comma or terminator that
// ended the selector, not yet consumed.
selector_result selector_parser::parse(const stop_at& stop, token t) {
  // The compounds in written order, each with its relation to the one on
  // its left; reversed into a chain at the end.
  std::vector<sel::compound> written;
  // The relation the compound now being read has to the one on its left. For "a > b c", a is
  // stored with depend_none, b with the relation for ">", and c with the one for a descendant,
  // giving the chain c, b, a.
  sel::relation pending = sel::relation::depend_none;
  // Used for the message about a missing right side alone; the starting value is not reported,
  // because that message needs `pending` to have been set by a combinator.
  sel::combinator last_combinator = sel::combinator::combinator_descendant;
  // Moves the compounds out of `written`, so it may run once; both uses return straight after it.
  auto finish = [&](sel::compound subject, std::vector<sel::pseudo_element> pes) {
    subject.rel = pending;
    sel::selector out;
    out.s0.chain.reserve(written.size() + 1);
    out.s0.chain.push_back(std::move(subject));
    for (auto it = written.rbegin(); it != written.rend(); ++it) out.s0.chain.push_back(std::move(*it));
    out.pseudo_elements = std::move(pes);
    return out;
  };
  for (;;) {
    // The type selector.
    std::optional<sel::type_selector> type;
    std::optional<sel::namespace_> prefix;
    if (t.kind == kind::ident) {
      // An identifier is a namespace prefix if "|" follows directly and an element name otherwise,
      // which takes one more token to tell. In the second case that token becomes the current one;
      // in the first, the name is still to be read below.
      token u = read();
      if (u.kind == kind::pipe) {
        auto it = in_.namespaces.ns_prefix_map.find(t.text);
        if (it == in_.namespaces.ns_prefix_map.end()) return fail(warn(msg::undeclared_namespace{t.text}), u);
        prefix = it->second;
      } else {
        // An element name without a prefix belongs to the default namespace. Attribute names do
        // not follow this rule.
        type = sel::ts::element{sel::make_name_type(in_.namespaces.ns_default, t.text)};
        t = std::move(u);
      }
    } else if (t.kind == kind::star) {
      token u = read();
      if (u.kind == kind::pipe) {
        prefix = sel::ns::any{};
      } else {
        type = sel::ts::universal{in_.namespaces.ns_default};
        t = std::move(u);
      }
    } else if (t.kind == kind::pipe) {
      // "|a" asks for an element in no namespace, which differs from plain "a" when a default
      // namespace is declared.
      prefix = sel::ns::none{};
    } else if (t.kind == kind::dot || t.kind == kind::hash_id || t.kind == kind::colon ||
               t.kind == kind::open_square) {
      // No type selector written.
    } else if (is_terminator(t, stop)) {
      // The selector ended where a compound had to start. With no combinator read, as in "a, {",
      // the message points after the comma; in "a > {" it points after the combinator.
      if (pending == sel::relation::depend_none)
        return fail(warn(selector_error(after_token{css_lexer::make(kind::comma)})), t);
      return fail(warn(selector_error(after_combinator{last_combinator})), t);
    } else {
      return fail(warn(selector_error(at_token{t})), t);
    }
    if (prefix) {
      // Space is not skipped, so "ns| a" fails here: prefix, bar and name must touch.
      token v = read();
      if (v.kind == kind::star) {
        type = sel::ts::universal{*prefix};
      } else if (v.kind == kind::ident) {
        type = sel::ts::element{sel::make_name_type(*prefix, v.text)};
      } else if (v.kind == kind::space || is_terminator(v, stop)) {
        return fail(warn(selector_error(after_token{css_lexer::make(kind::pipe)})), v);
      } else {
        return fail(warn(selector_error(at_token{v})), v);
      }
      t = read();
    }

    // The simple selectors.
    std::vector<std::string> classes;
    std::vector<sel::simple> simples;
    // Collects simple selectors until a token that cannot start one. Each branch that goes on
    // leaves in `t` the token directly after what it read, space included, as the end-of-compound
    // test depends on it.
    for (bool more = true; more;) {
      switch (t.kind) {
        case kind::dot: {
          token x = read();
          if (x.kind != kind::ident) {
            if (x.kind == kind::space || is_terminator(x, stop))
              return fail(warn(selector_error(after_token{css_lexer::make(kind::dot)})), x);
            return fail(warn(selector_error(at_token{x})), x);
          }
          classes.push_back(std::move(x.text));
          t = read();
          break;
        }
        case kind::hash_id:
          simples.push_back(sel::sm::id{std::move(t.text)});
          t = read();
          break;
        case kind::open_square: {
          // On success `t` is the token right after "]". On failure the helper has already skipped
          // the broken brackets, so `t` can be handed on as the place where reading stopped.
          selector_warning w = attribute(stop, t, simples);
          if (!no_warning(w)) return fail(std::move(w), std::move(t));
          break;
        }
        case kind::colon: {
          token n = read();
          // Functions are recognised after one colon alone; after two, a function token ends in
          // the at_token error below.
          if (n.kind == kind::function) {
            t = std::move(n);
            selector_warning w = functional(t, simples);
            if (!no_warning(w)) return fail(std::move(w), std::move(t));
            break;
          }
          std::optional<sel::pseudo_element> pe;
          if (n.kind == kind::ident) {
            // Names compare without regard to ASCII case, while warnings quote the spelling from
            // the sheet.
            const std::string lowered = keyword::ascii_lower(n.text);
            if (const sel::pseudo_class* p = pseudo_class_by_name(lowered)) {
              simples.push_back(*p);
              t = read();
              break;
            }
            const auto* e = pseudo_element_by_name(lowered);
            // "a:marker" ends here: marker is known but needs two colons, and one_colon_warning()
            // says so.
            if (!e || !e->one_colon) return fail(one_colon_warning(n.text), n);
            pe = e->value;
          } else if (n.kind == kind::colon) {
            token u = read();
            if (u.kind == kind::ident) {
              const auto* e = pseudo_element_by_name(keyword::ascii_lower(u.text));
              if (!e) return fail(two_colon_warning(u.text), u);
              pe = e->value;
            } else if (u.kind == kind::space || is_terminator(u, stop)) {
              return fail(warn(selector_error(after_string{"::"})), u);
            } else {
              return fail(warn(selector_error(at_token{u})), u);
            }
          } else if (n.kind == kind::space || is_terminator(n, stop)) {
            return fail(warn(selector_error(after_token{css_lexer::make(kind::colon)})), n);
          } else {
            return fail(warn(selector_error(at_token{n})), n);
          }
          // A pseudo-element ends the selector; only more pseudo-elements
          // may follow.
          sel::compound subject = make_compound(true, std::move(type), std::move(classes), std::move(simples));
          std::vector<sel::pseudo_element> pes;
          // Held back until the token after it proves acceptable, because the errors below name
          // the pseudo-element that was last read. For "a::before::marker", before is stored when
          // marker is read, and marker when the end is reached.
          sel::pseudo_element current = *pe;
          // Each path either returns or goes round again, so control cannot run on into the
          // default case although no break follows.
          for (;;) {
            token x = read();
            if (x.kind != kind::colon) {
              // Space is allowed here just before the end, as in "a::before {". In "a::before b"
              // the space is skipped and b is reported.
              x = skip_space(std::move(x));
              if (x.kind == kind::comma || is_terminator(x, stop)) {
                pes.push_back(current);
                return selector_result{sw::no_selector_warning{}, finish(std::move(subject), std::move(pes)),
                                       std::move(x)};
              }
              if (is_combinator(x.kind))
                return fail(warn(msg::pseudo_element_not_last{std::string(pseudo_element_name(current))}), x);
              return fail(warn(selector_error(at_token{x})), x);
            }
            token u = read();
            if (u.kind == kind::ident) {
              const auto* e = pseudo_element_by_name(keyword::ascii_lower(u.text));
              // After a pseudo-element a single colon may introduce another one-colon
              // pseudo-element. A pseudo-class is refused, so "a::before:hover" reports that
              // before is not last.
              if (e && e->one_colon) {
                pes.push_back(current);
                current = e->value;
                continue;
              }
              if (e) return fail(warn(msg::pseudo_element_missing_colon{u.text}), u);
              return fail(warn(msg::pseudo_element_not_last{std::string(pseudo_element_name(current))}), u);
            }
            if (u.kind == kind::colon) {
              token v = read();
              if (v.kind == kind::ident) {
                const auto* e = pseudo_element_by_name(keyword::ascii_lower(v.text));
                if (!e) return fail(two_colon_warning(v.text), v);
                pes.push_back(current);
                current = e->value;
                continue;
              }
              if (v.kind == kind::space || is_terminator(v, stop))
                return fail(warn(selector_error(after_string{"::"})), v);
              return fail(warn(selector_error(at_token{v})), v);
            }
            if (u.kind == kind::space || is_terminator(u, stop))
              return fail(warn(selector_error(after_token{css_lexer::make(kind::colon)})), u);
            return fail(warn(selector_error(at_token{u})), u);
          }
        }
        default: more = false; break;
      }
    }

    // The end of the compound.
    bool seen_space = false;
    // The space has to be remembered, as the token that recorded it is replaced. Whether it is a
    // combinator depends on what follows: in "a b" it is, in "a > b" and "a {" it is not.
    if (t.kind == kind::space) {
      t = next_nonspace_token(in_, pos_);
      seen_space = true;
    }
    // Tested before the combinators, otherwise the space in "a {" would count as a descendant
    // combinator with nothing on its right.
    if (t.kind == kind::comma || is_terminator(t, stop)) {
      sel::compound subject = make_compound(true, std::move(type), std::move(classes), std::move(simples));
      return selector_result{sw::no_selector_warning{}, finish(std::move(subject), {}), std::move(t)};
    }
    sel::combinator c;
    if (is_combinator(t.kind)) {
      c = combinator_of(t.kind);
      t = next_nonspace_token(in_, pos_);
    } else if (seen_space) {
      c = sel::combinator::combinator_descendant;
    } else {
      // Something follows the compound with neither space nor combinator between, such as the star
      // in "a*".
      return fail(warn(selector_error(at_token{t})), t);
    }
    // Not the subject, so a missing type means the default namespace even inside :not() and
    // :matches().
    sel::compound left = make_compound(false, std::move(type), std::move(classes), std::move(simples));
    // The left compound takes the relation found before it; only then may `pending` be replaced by
    // the one for the combinator just read. Swapping the two would shift the relations by one
    // compound.
    left.rel = pending;
    written.push_back(std::move(left));
    pending = sel::depend_for_combinator(c);
    last_combinator = c;
  }
}

// ---- Attribute selectors ----

selector_warning selector_parser::attribute_error(const token& previous, token& t) {
  // If space followed the last accepted token, or the brackets simply ended, the message points
  // after that token; otherwise it points at the unexpected one. "[a=]" is reported after "=",
  // "[a=5]" at the 5.
  bool skipped = false;
  if (t.kind == kind::space) {
    t = next_nonspace_token(in_, pos_);
    skipped = true;
  }
  // Kept before the skipping below, which may run on over several lines.
  const css_lexer::lex_line line = pos_.ln;
  warnings::warning_location location = after_token{previous};
  // With "]" as the current token the brackets are already closed; skipping for another one would
  // swallow what follows them.
  if (t.kind != kind::eof && t.kind != kind::close_square) {
    if (!skipped) location = at_token{t};
    skip_block_if_open(in_, pos_, t);
    skip_to_close(in_, pos_, kind::close_square);
  }
  t = next_nonspace_token(in_, pos_);
  return sw::selector_warning{
      make_warning(in_, line, msg::parse_error{warnings::ctx::attribute_selector{}, std::move(location)})};
}

// Entered with `t` at "[". Success leaves `t` directly after "]", so a following space can still
// act as a combinator; the error paths skip space as well, since the selector is given up anyway.
selector_warning selector_parser::attribute(const stop_at&, token& t, std::vector<sel::simple>& simples) {
  t = next_nonspace_token(in_, pos_);
  std::optional<sel::name_type> name;
  std::optional<sel::namespace_> prefix;
  // The last token accepted, for attribute_error() to point after.
  token previous;
  switch (t.kind) {
    case kind::ident: {
      // Read without skipping space, since a prefix must touch its bar. The operator in
      // "[lang|=en]" has a kind of its own and so is not mistaken for one.
      token b = read();
      if (b.kind == kind::pipe) {
        auto it = in_.namespaces.ns_prefix_map.find(t.text);
        if (it == in_.namespaces.ns_prefix_map.end()) {
          const css_lexer::lex_line line = pos_.ln;
          skip_to_close(in_, pos_, kind::close_square);
          // Copied because `t` is overwritten before the warning is built.
          const std::string n = t.text;
          t = next_nonspace_token(in_, pos_);
          return sw::selector_warning{make_warning(in_, line, msg::undeclared_namespace{n})};
        }
        prefix = it->second;
        previous = std::move(b);
      } else {
        // An attribute name without a prefix stays a bare name: the default namespace applies to
        // elements, not to attributes.
        name = sel::nt::name{xmlname::make_name(t.text)};
        t = skip_space(std::move(b));
      }
      break;
    }
    case kind::pipe:
      prefix = sel::ns::none{};
      previous = t;
      break;
    case kind::star: {
      previous = t;
      t = read();
      // Inside brackets a star is meaningful solely as the "any namespace" prefix, so "|" has to
      // follow at once.
      if (t.kind != kind::pipe) return attribute_error(previous, t);
      prefix = sel::ns::any{};
      previous = t;
      break;
    }
    case kind::close_square:
    case kind::eof: {
      selector_warning w = warn(msg::missing_attribute{});
      t = next_nonspace_token(in_, pos_);
      return w;
    }
    default: {
      // The unexpected token itself becomes `previous`, so "[5]" is reported after the 5.
      previous = t;
      t = read();
      return attribute_error(previous, t);
    }
  }
  if (prefix) {
    t = read();
    if (t.kind != kind::ident) return attribute_error(previous, t);
    name = sel::make_name_type(*prefix, t.text);
    t = next_nonspace_token(in_, pos_);
  }
  if (t.kind == kind::close_square) {
    // "[a]" tests for presence alone, so value, case and whitespace settings stay at their
    // defaults.
    simples.push_back(sel::attribute{sel::attribute_op::exists, std::move(*name), {}, {}, {}});
    t = read();
    return sw::no_selector_warning{};
  }
  sel::attribute_op op;
  switch (t.kind) {
    case kind::equals: op = sel::attribute_op::equals; break;
    case kind::tilde_eq: op = sel::attribute_op::contains_word; break;
    case kind::pipe_eq: op = sel::attribute_op::contains_lang; break;
    case kind::caret_eq: op = sel::attribute_op::prefix; break;
    case kind::dollar_eq: op = sel::attribute_op::suffix; break;
    case kind::star_eq: op = sel::attribute_op::contains; break;
    default: {
      previous = t;
      t = read();
      return attribute_error(previous, t);
    }
  }
  const token op_token = t;
  t = next_nonspace_token(in_, pos_);
  // An unquoted value must be an identifier; a number such as the 5 in "[a=5]" needs quotes.
  if (t.kind != kind::ident && t.kind != kind::string) return attribute_error(op_token, t);
  std::string value = t.text;
  auto cs = sel::case_sensitivity::case_sensitive;
  auto strip = sel::strip_whitespace::no_strip_whitespace;
  // Allows one flag at most: in "[a=b i s]" the second flag is an error.
  bool flagged = false;
  for (;;) {
    t = next_nonspace_token(in_, pos_);
    if (t.kind == kind::close_square) break;
    if (flagged || t.kind != kind::ident) {
      previous = t;
      t = read();
      return attribute_error(previous, t);
    }
    if (t.text == "i" || t.text == "I") {
      // The value is stored lower-cased together with ignore_case, so whoever compares it must
      // fold the element's side in the same way.
      value = keyword::ascii_lower(value);
      cs = sel::case_sensitivity::ignore_case;
      strip = sel::strip_whitespace::no_strip_whitespace;
    } else if (t.text == "s" || t.text == "S") {
      // Besides keeping case, this flag asks for whitespace stripping, which is withdrawn further
      // down for two of the operators.
      cs = sel::case_sensitivity::case_sensitive;
      strip = sel::strip_whitespace::strip_whitespace;
    } else {
      const token flag = t;
      // An unknown flag gets a message naming it if the bracket closes right after; with more
      // tokens behind it the general error applies, which also skips to the bracket.
      t = next_nonspace_token(in_, pos_);
      if (t.kind == kind::close_square) {
        selector_warning w = warn(msg::unsupported_attribute_flags{flag.text});
        t = next_nonspace_token(in_, pos_);
        return w;
      }
      previous = t;
      t = read();
      return attribute_error(previous, t);
    }
    flagged = true;
  }
  // Empty values can never match the substring tests.
  if (value.empty() && op != sel::attribute_op::equals && op != sel::attribute_op::contains_lang) {
    simples.push_back(sel::pseudo_class{sel::pc::false_attr_or_class{}});
  } else {
    // For these two operators the stripping asked for by the "s" flag is dropped: "[a*=x s]" keeps
    // whitespace, "[a^=x s]" strips it.
    if (op == sel::attribute_op::contains || op == sel::attribute_op::contains_word)
      strip = sel::strip_whitespace::no_strip_whitespace;
    simples.push_back(sel::attribute{op, std::move(*name), std::move(value), cs, strip});
  }
  t = read();
  return sw::no_selector_warning{};
}

// ---- Pseudo-classes ----

selector_warning selector_parser::one_colon_warning(const std::string& name) const {
  // A name starting with "-" still makes the selector fail, but with the suppressed kind of
  // warning in place of a message.
  if (is_vendor_prefixed(name)) return sw::selector_warning_suppressed{};
  if (pseudo_element_by_name(name)) return warn(msg::pseudo_element_missing_colon{name});
  return warn(msg::unknown_pseudo_class{name});
}

selector_warning selector_parser::two_colon_warning(const std::string& name) const {
  if (is_vendor_prefixed(name)) return sw::selector_warning_suppressed{};
  if (pseudo_class_by_name(name)) return warn(msg::pseudo_class_extra_colon{name});
  return warn(msg::unknown_pseudo_element{name});
}

// `t` is the function token; on return the current token.
selector_warning selector_parser::functional(token& t, std::vector<sel::simple>& simples) {
  // argument() overwrites `t`, and the name is still needed for the message below.
  const std::string name = t.text;
  selector_warning w = argument(name, t, simples);
  if (no_warning(w)) {
    if (t.kind == kind::close_paren) {
      // Read with space included: in ":not(a) b" the space after the parenthesis is the
      // combinator.
      t = read();
      return w;
    }
    // The argument was read but something stands before the parenthesis, as the second word in
    // ":lang(en fr)". The entry already pushed is dropped with the rest of the compound when
    // parse() fails.
    w = warn(msg::bad_argument{true, name, at_token{t}});
  }
  // Recovery: skip to the parenthesis that closes the pseudo-class.
  if (t.kind != kind::close_paren) {
    skip_block_if_open(in_, pos_, t);
    skip_to_close(in_, pos_, kind::close_paren);
  }
  t = next_nonspace_token(in_, pos_);
  return w;
}

selector_warning selector_parser::argument(const std::string& name, token& t, std::vector<sel::simple>& simples) {
  const bool selector_args = name == "has" || name == "not" || name == "matches" ||
                             name == "nth-child" || name == "nth-last-child";
  // Selector arguments nest only so deep, and :has() not inside :has().
  if (selector_args && (nest_.depth >= max_nesting || (name == "has" && nest_.in_has))) {
    selector_warning w = warn(msg::parse_error{warnings::ctx::pseudo_class{}, at_token{t}});
    // Steps past the function token, because the recovery in functional() starts from a token
    // inside the parentheses. The unknown-function path below does the same.
    t = read();
    return w;
  }
  if (name == "lang" || name == "contains" || name == "link") return simple_argument(name, t, simples);
  if (name == "has") return has(t, simples);
  if (name == "not" || name == "matches") return not_matches(name, t, simples);
  for (const auto& n : nth_names)
    if (n.name == name) return nth(name, n.filter, t, simples);
  selector_warning w = is_vendor_prefixed(name) ? selector_warning{sw::selector_warning_suppressed{}}
                                                : warn(msg::unknown_pseudo_class_func{name});
  t = next_nonspace_token(in_, pos_);
  return w;
}

selector_warning selector_parser::simple_argument(const std::string& name, token& t,
                                                  std::vector<sel::simple>& simples) {
  t = next_nonspace_token(in_, pos_);
  auto bad = [&]() -> selector_warning {
    // ":lang()" is told apart from a wrong argument, which is reported at the token found.
    if (t.kind == kind::close_paren) return warn(msg::missing_argument{true, name});
    return warn(msg::bad_argument{true, name, at_token{t}});
  };
  if (name == "contains") {
    // The text must be quoted and keeps its case, whereas :lang and :link take an identifier and
    // lower it.
    if (t.kind != kind::string) return bad();
    simples.push_back(sel::pseudo_class{sel::pc::contains{t.text}});
  } else {
    if (t.kind != kind::ident) return bad();
    const std::string text = keyword::ascii_lower(t.text);
    if (name == "lang") {
      simples.push_back(sel::pseudo_class{sel::pc::lang{text}});
    } else if (text == "self") {
      simples.push_back(sel::pseudo_class{sel::pc::link{sel::link_class::self}});
    } else if (text == "visited") {
      simples.push_back(sel::pseudo_class{sel::pc::link{sel::link_class::visited}});
    } else {
      return bad();
    }
  }
  t = next_nonspace_token(in_, pos_);
  return sw::no_selector_warning{};
}

selector_warning selector_parser::not_matches(const std::string& name, token& t, std::vector<sel::simple>& simples) {
  t = next_nonspace_token(in_, pos_);
  // The nested parser holds a reference to this copy, so it must be a local that lives until the
  // list is read. Turning the flag off frees untyped subjects in the list from the default
  // namespace.
  const info inner = with_default_ns_on_subject(in_, false);
  selector_parser sub(inner, pos_, nesting{nest_.depth + 1, nest_.in_has});
  selector_list_result r = sub.list(stop_at_close_paren{}, std::move(t));
  t = std::move(r.next);
  if (!no_warning(r.warning)) return r.warning;
  // An empty list comes back without a warning, so ":not()" has to be caught here.
  if (r.list.empty()) return warn(msg::missing_argument{true, name});
  if (has_pseudo_elements(r.list)) return warn(msg::pseudo_element_in_sub_selector{name});
  // A :not() holding a single compound may get a simpler form than a list: ":not(a)" becomes
  // negated_type, ":not(.x)" negated_class, ":not(#i)" negated. ":not(a.x)", ":not(.x.y)" and
  // ":not(a b)" go on to not_any.
  if (name == "not" && r.list.size() == 1 && r.list[0].s0.chain.size() == 1) {
    sel::compound& c = r.list[0].s0.chain[0];
    if (c.simples.empty()) {
      simples.push_back(sel::pseudo_class{sel::pc::negated_type{std::move(c.type)}});
      return sw::no_selector_warning{};
    }
    const auto* u = std::get_if<sel::ts::universal>(&c.type);
    // The first element exists, as a compound without simple selectors has returned above.
    auto* cl = std::get_if<sel::sm::classes>(&c.simples[0]);
    // Several classes stay a list, like every other compound of two tests.
    if (u && std::holds_alternative<sel::ns::any>(u->ns) && c.simples.size() == 1 &&
        !(cl && cl->names.size() > 1)) {
      if (cl) {
        simples.push_back(sel::pseudo_class{sel::pc::negated_class{std::move(cl->names[0])}});
      } else {
        simples.push_back(sel::pseudo_class{sel::pc::negated{sel::simple_box{std::move(c.simples[0])}}});
      }
      return sw::no_selector_warning{};
    }
  }
  sel::sort_by_specificity(r.list);
  if (name == "not") {
    simples.push_back(sel::pseudo_class{sel::pc::not_any{std::move(r.list)}});
  } else {
    simples.push_back(sel::pseudo_class{sel::pc::matches_any{std::move(r.list)}});
  }
  return sw::no_selector_warning{};
}

selector_warning selector_parser::has(token& t, std::vector<sel::simple>& simples) {
  t = next_nonspace_token(in_, pos_);
  // Sets in_has for the whole argument, which is what stops a nested :has() at any depth below.
  // The info is passed on unchanged, so the namespace setting of the surrounding selector still
  // holds.
  selector_parser sub(in_, pos_, nesting{nest_.depth + 1, true});
  relative_list_result r = sub.relative_list(stop_at_close_paren{}, std::move(t));
  t = std::move(r.next);
  if (!no_warning(r.warning)) return r.warning;
  if (r.list.empty()) return warn(msg::missing_argument{true, "has"});
  for (const auto& rel : r.list)
    if (!rel.sel.pseudo_elements.empty()) return warn(msg::pseudo_element_in_sub_selector{"has"});
  // Sorts indices, most specific first, so the relative selectors themselves are neither moved nor
  // copied. Equal ones keep the order of the list, which is last-written first: "a, .b, c" arrives
  // as c, .b, a and leaves as .b, c, a.
  std::vector<std::pair<specific, std::size_t>> order;
  for (std::size_t i = 0; i < r.list.size(); ++i) order.emplace_back(sel::specificity(r.list[i].sel), i);
  std::stable_sort(order.begin(), order.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
  sel::selectors converted;
  for (const auto& o : order) {
    auto s = sel::relative_to_selector(r.list[o.second]);
    // One item that cannot be converted rejects the whole :has(), not just that item.
    if (!s) return warn(msg::irregular_use_of_scope{});
    converted.push_back(std::move(*s));
  }
  simples.push_back(sel::pseudo_class{sel::pc::has_any{std::move(converted)}});
  return sw::no_selector_warning{};
}

// ---- An+B ----

// The digits of `text`, all of them, as a non-negative 64-bit integer.
std::optional<std::int64_t> read_digits(std::string_view text) {
  if (text.empty()) return std::nullopt;
  std::int64_t v = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    // Tests for overflow before multiplying. With v at 922337203685477580 a further digit 7 gives
    // exactly the largest value and passes, while 8 is refused.
    if (v > (std::numeric_limits<std::int64_t>::max() - (c - '0')) / 10) return std::nullopt;
    v = v * 10 + (c - '0');
  }
  return v;
}

selector_warning selector_parser::nth(const std::string& name, sel::nth_kind filter, token& t,
                                      std::vector<sel::simple>& simples) {
  // Reports the pseudo-class without a location inside the argument.
  auto reject = [&]() -> selector_warning { return warn(msg::bad_argument{true, name, no_location{}}); };
  // "An+B" reaches this method split in different ways. "2n+1" is 2, "n", +1; "2n-1" is 2, "n-1";
  // "2n - 1" is 2, "n", "-", 1; "-n+3" is "-n", +3.
  std::int64_t a = 0, b = 0;
  // The rest of an identifier after its "n", and what follows it.
  auto after_n = [&](std::string_view rest) -> bool {
    // `rest` may view the text of `t`, so a branch must be done with it before assigning `t`. On
    // true, `t` is the first token after the formula.
    if (rest.empty()) {
      t = next_nonspace_token(in_, pos_);
      // A number right after "n" must carry its own sign: "2n +1" is accepted, "2n 1" is not.
      if (auto v = int_value(t); v && (*v < 0 || t.text.starts_with("+"))) {
        b = *v;
        t = next_nonspace_token(in_, pos_);
        return true;
      }
      // "2n of S" has no offset: the tail reads the "of".
      if (t.kind == kind::close_paren || (t.kind == kind::ident && t.text == "of")) return true;
      if (t.kind == kind::minus || t.kind == kind::plus) {
        const std::int64_t sign = t.kind == kind::minus ? -1 : 1;
        t = next_nonspace_token(in_, pos_);
        auto v = int_value(t);
        // The sign was a token of its own, so the number may not bring a second one: "2n + -1" is
        // refused. As the number is not negative, applying the sign cannot overflow.
        if (!v || t.text.starts_with("+") || *v < 0) return false;
        b = sign * *v;
        t = next_nonspace_token(in_, pos_);
        return true;
      }
      return false;
    }
    // Reached by "2n- 1", where the minus is part of the identifier and the number is separate.
    if (rest == "-") {
      t = next_nonspace_token(in_, pos_);
      auto v = int_value(t);
      if (!v || t.text.starts_with("+") || *v <= 0) return false;
      b = -*v;
      t = next_nonspace_token(in_, pos_);
      return true;
    }
    if (rest.front() == '-') {
      // Reached by "2n-1", whose identifier is "n-1": the digits after the minus are read from the
      // text and give b = -1.
      auto d = read_digits(rest.substr(1));
      if (!d) return false;
      b = -*d;
      t = next_nonspace_token(in_, pos_);
      return true;
    }
    return false;
  };

  t = next_nonspace_token(in_, pos_);
  if (auto i = int_value(t)) {
    // Space is not skipped, because the "n" must touch its number. For "2 n" the 2 is taken as b,
    // the tail stops at the n, and functional() reports it.
    t = read();
    if (t.kind == kind::ident) {
      if (!t.text.starts_with("n")) return reject();
      a = *i;
      if (!after_n(std::string_view(t.text).substr(1))) return reject();
    } else if (t.kind == kind::close_paren) {
      b = *i;
    } else if (t.kind == kind::space) {
      b = *i;
      t = next_nonspace_token(in_, pos_);
    } else {
      return reject();
    }
  } else if (t.kind == kind::plus) {
    t = read();
    // After a lone plus the "n" must follow at once; "+ n" is refused.
    if (t.kind != kind::ident || !t.text.starts_with("n")) return reject();
    a = 1;
    if (!after_n(std::string_view(t.text).substr(1))) return reject();
  } else if (t.kind == kind::ident) {
    const std::string s = t.text;
    if (s == "odd" || s == "even") {
      a = 2;
      b = s == "odd" ? 1 : 0;
      t = next_nonspace_token(in_, pos_);
    } else if (s.starts_with("-")) {
      // The size test comes first, so s[1] is not read from a one-character identifier. "-n-2"
      // gives a = -1 and b = -2.
      if (s.size() < 2 || s[1] != 'n') return reject();
      a = -1;
      if (!after_n(std::string_view(s).substr(2))) return reject();
    } else if (s.starts_with("n")) {
      a = 1;
      if (!after_n(std::string_view(s).substr(1))) return reject();
    } else {
      return reject();
    }
  } else if (t.kind == kind::close_paren) {
    return warn(msg::missing_argument{true, name});
  } else {
    return reject();
  }

  // The tail: `)`, or an "of" list, or a stop the caller reports.
  if (t.kind == kind::close_paren) {
    simples.push_back(sel::pseudo_class{sel::pc::nth_such_child{{filter, {}}, a, b}});
    return sw::no_selector_warning{};
  }
  if (t.kind != kind::ident || t.text != "of") return sw::no_selector_warning{};
  // Kept with its line, since "of" errors are known only after the list behind it has been read.
  const token of = t;
  const css_lexer::lex_line of_line = pos_.ln;
  t = next_nonspace_token(in_, pos_);
  selector_parser sub(in_, pos_, nesting{nest_.depth + 1, nest_.in_has});
  selector_list_result r = sub.list(stop_at_close_paren{}, std::move(t));
  t = std::move(r.next);
  sel::sort_by_specificity(r.list);
  auto of_error = [&]() -> selector_warning {
    return sw::selector_warning{
        make_warning(in_, of_line, msg::parse_error{warnings::ctx::pseudo_class{}, at_token{of}})};
  };
  // The -of-type kinds take no "of" list. This comes before the list's own warning, so the message
  // blames the "of" whatever the list holds.
  if (filter == sel::nth_kind::prev_of_type || filter == sel::nth_kind::next_of_type) return of_error();
  if (!no_warning(r.warning)) return r.warning;
  if (r.list.empty()) return of_error();
  if (has_pseudo_elements(r.list)) return warn(msg::pseudo_element_in_sub_selector{name});
  // Just prev and next can arrive here, as the two of-type kinds returned above.
  const sel::nth_kind selected = filter == sel::nth_kind::prev ? sel::nth_kind::prev_selected
                                                               : sel::nth_kind::next_selected;
  simples.push_back(sel::pseudo_class{sel::pc::nth_such_child{{selected, std::move(r.list)}, a, b}});
  return sw::no_selector_warning{};
}

// ---- Lists ----

// The list loop: items separated by commas, after the pre-check. `item`
// parses one item from the current token into the list and returns the
// warning and the token it stopped at. The list comes back last-written
// first.
template <class Result, class Item>
Result selector_parser::items(const stop_at& stop, token t, Item item) {
  Result out{sw::no_selector_warning{}, {}, {}};
  // Nothing to parse gives an empty list and no warning; whether that is an error is for the
  // caller to say. After a comma the test is not repeated, so "a, )" fails in parse().
  if (t.kind == kind::eof || t.kind == kind::open_brace || is_terminator(t, stop)) {
    out.next = std::move(t);
    return out;
  }
  for (;;) {
    auto [warning, next] = item(std::move(t), out.list);
    // The first warning ends the list. The placeholder of the failed item is then among the
    // entries, so a list that comes with a warning must not be used.
    if (!no_warning(warning) || next.kind != kind::comma) {
      out.warning = std::move(warning);
      out.next = std::move(next);
      break;
    }
    t = next_nonspace_token(in_, pos_);
  }
  std::reverse(out.list.begin(), out.list.end());
  return out;
}

selector_list_result selector_parser::list(const stop_at& stop, token t) {
  return items<selector_list_result>(stop, std::move(t), [&](token current, sel::selectors& list) {
    selector_result r = parse(stop, std::move(current));
    list.push_back(std::move(r.sel));
    return std::pair{std::move(r.warning), std::move(r.next)};
  });
}

relative_list_result selector_parser::relative_list(const stop_at& stop, token t) {
  return items<relative_list_result>(stop, std::move(t), [&](token current, sel::relative_selectors& list) {
    // Stays empty without a leading combinator: ":has(a)" gives none, ":has(> a)" the child one.
    // parse() itself does not accept a combinator in front.
    std::optional<sel::combinator> comb;
    if (is_combinator(current.kind)) {
      comb = combinator_of(current.kind);
      current = next_nonspace_token(in_, pos_);
    }
    selector_result r = parse(stop, std::move(current));
    list.push_back(sel::relative_selector{comb, std::move(r.sel)});
    return std::pair{std::move(r.warning), std::move(r.next)};
  });
}

}  // namespace

warnings::warning make_warning(const info& in, css_lexer::lex_line line, warnings::warning_message message) {
  return warnings::warning{log::file_line{in.source_file, static_cast<int>(line)}, std::move(message)};
}

// One compound that has no tests and takes any element in any namespace. It only fills the
// selector slot of a failed result; used as a rule it would match everything.
selector::selector dummy_selector() {
  selector::selector s;
  s.s0.chain.push_back(selector::compound{selector::ts::universal{selector::ns::any{}}, {},
                                          selector::relation::depend_none});
  return s;
}

selector_result parse_selector(const info& in, const stop_at& stop, token current, position& pos) {
  // Starts at nesting depth zero. The position moves on for the caller, who continues from the
  // token in the result.
  return selector_parser(in, pos, nesting{}).parse(stop, std::move(current));
}

selector_list_result parse_selector_list(const info& in, const stop_at& stop, token current, position& pos) {
  return selector_parser(in, pos, nesting{}).list(stop, std::move(current));
}

relative_list_result parse_relative_selector_list(const info& in, const stop_at& stop, token current,
                                                  position& pos) {
  return selector_parser(in, pos, nesting{}).relative_list(stop, std::move(current));
}

// Accepts text that is one complete selector list and nothing more. Empty text, a warning of any
// kind or leftover tokens give no result, and the warning itself is not passed on. The selectors
// come last-written first.
std::optional<selector::selectors> parse_selector_string(std::string_view text) {
  namespace loc = resource::locator;
  const loc::locator base =
      loc::parse_url_or_path("about:blank", loc::path_or_url::url_strict, std::nullopt, loc::locator_origin::document_origin);
  const info in = make_info(css::origin::program, base, log::filename{"about:blank"}, text);
  position pos = start_position(0, string_buffer_hint);
  // Leading space is skipped here because the parser expects to start on another token.
  token t = next_nonspace_token(in, pos);
  selector_list_result r = parse_selector_list(in, stop_at_eof{}, std::move(t), pos);
  // The end has to be checked, since "{" stops the list too: "a {" parses without a warning but
  // leaves the brace.
  if (!no_warning(r.warning) || r.next.kind != kind::eof || r.list.empty()) return std::nullopt;
  // The list is a member of a local, which a plain return would copy, hence the explicit move.
  return std::move(r.list);
}

// Gives the name without colons, or an empty view for a value that the table lacks.
std::string_view pseudo_element_name(selector::pseudo_element pe) {
  for (const auto& e : pseudo_elements)
    if (e.value == pe) return e.name;
  return "";
}

}  // namespace zelvar::css::parser
