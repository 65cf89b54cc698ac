// "content" and "string-set", and the declared-content test.
#include "css/props/content.h"

#include <string_view>

#include "base/float_util.h"
#include "css/props/longhands.h"
#include "css/props/spec_style.h"

namespace zelvar::css::content {

namespace c0 {
// Derived from the ordering, so equality and order cannot disagree about the floating-point width.
bool operator==(const leader& a, const leader& b) { return (a <=> b) == 0; }
// Written by hand because the built-in comparison of doubles gives a partial ordering, which does
// not convert to the weak ordering declared here.
std::weak_ordering operator<=>(const leader& a, const leader& b) {
  if (auto c = a.pattern <=> b.pattern; c != 0) return c;
  // False orders before true, so a leader without a width comes before one with a width and the
  // same pattern. Past this line both have a width or neither has, which makes the dereferences
  // below valid.
  if (a.width.has_value() != b.width.has_value()) return a.width.has_value() <=> b.width.has_value();
  if (!a.width) return std::weak_ordering::equivalent;
  return float_util::compare(*a.width, *b.width);
}
}  // namespace c0

namespace ct {
// Comparing `rest` descends into the nested content, so a chain of fall-backs is compared link by
// link.
bool operator==(const fallback& a, const fallback& b) { return a.target == b.target && a.rest == b.rest; }
std::weak_ordering operator<=>(const fallback& a, const fallback& b) {
  if (auto c = a.target <=> b.target; c != 0) return c;
  return a.rest <=> b.rest;
}
}  // namespace ct

namespace sc {
bool operator==(const fallback& a, const fallback& b) { return a.target == b.target && a.rest == b.rest; }
// The target decides first; the rest, which may be another fallback, is compared just for equal
// targets.
std::weak_ordering operator<=>(const fallback& a, const fallback& b) {
  if (auto c = a.target <=> b.target; c != 0) return c;
  return a.rest <=> b.rest;
}
}  // namespace sc

namespace {

using box::integer_of;
using box::is_keyword;
using box::keyword_of;
using C0 = spec_content0;

constexpr std::pair<std::string_view, page_policy> policies[] = {
    {"first", page_policy::page_policy_first},
    {"first-except", page_policy::page_policy_first_except},
    {"last", page_policy::page_policy_last},
    {"start", page_policy::page_policy_start}};

// A quoted string is the pattern as it stands, while a keyword is replaced by its table entry:
// leader(dotted) gets a dot and a space.
std::optional<std::string> leader_pattern(const value& v) {
  if (const auto* s = v.get_if<values::string>()) return s->text;
  static constexpr std::pair<std::string_view, std::string_view> named[] = {
      {"solid", "_"}, {"space", " "}, {"dotted", ". "}};
  if (auto p = keyword_of(v, named)) return std::string(*p);
  return std::nullopt;
}

std::optional<spec_content0_length> leader_width(const value& v) {
  // A calc() is stored as an expression, so its sign is not checked here as a literal's is.
  if (auto c = box::length_calc(v)) return spec_content0_length(box::calc_alt{std::move(*c)});
  auto l = units::parse_length(v);
  // Negating >= makes a NaN magnitude fail along with negative ones; zero passes.
  if (!l || !(units::length_magnitude(*l) >= 0)) return std::nullopt;
  return spec_content0_length(box::spec_length{*l});
}

// Reached from parse_content_item once parse_text_content has declined the function. Its answer is
// final there, so nothing means the item is bad.
std::optional<C0> function_content_item(const values::function& f) {
  const auto& args = f.args;
  if (f.name == "leader") {
    if (args.empty() || args.size() > 2) return std::nullopt;
    auto p = leader_pattern(args[0]);
    if (!p) return std::nullopt;
    // An absent width is valid but an unreadable one is not, hence the check inside the
    // two-argument branch.
    std::optional<spec_content0_length> w;
    if (args.size() == 2) {
      w = leader_width(args[1]);
      if (!w) return std::nullopt;
    }
    return C0(C0::spec_leader{std::move(*p), std::move(w)});
  }
  if (f.name == "zelvar-glyph-index") {
    if (args.size() != 1) return std::nullopt;
    // A literal integer is stored as a number, while a calc() is kept unevaluated.
    if (auto n = integer_of(args[0])) return C0(C0::spec_glyph_index{spec_content0_number::int_{*n}});
    if (auto c = box::number_calc(args[0]))
      return C0(C0::spec_glyph_index{spec_content0_number::calc_expr{std::move(*c)}});
    return std::nullopt;
  }
  if (f.name == "zelvar-expansion-text") {
    if (args.size() != 2) return std::nullopt;
    auto a = parse_text_content(args[0]);
    if (!a) return std::nullopt;
    std::optional<std::vector<spec_text_content>> b;
    // The expansion may be a list or one item; one item is wrapped in a vector so both cases share
    // a type.
    if (const auto* l = box::list_items(args[1])) {
      if (l->empty()) return std::nullopt;
      b = parse_text_content_list(*l);
    } else if (auto one = parse_text_content(args[1])) {
      b = std::vector<spec_text_content>{std::move(*one)};
    }
    if (!b) return std::nullopt;
    return C0(C0::spec_expansion_text{std::move(*a), std::move(*b)});
  }
  return std::nullopt;
}

// The return type has no empty state, so `ok` carries the outcome. When it is false the returned
// normal is mere filler and must not be used.
spec_content contents_of_one(const value& v, bool& ok) {
  auto item = parse_content_item(v);
  ok = item.has_value();
  if (!ok) return spec_content(spec_content::computed{content(content::normal{})});
  return spec_content(spec_content::contents{{std::move(*item)}});
}

// flow(N), element(N), zelvar-flow(N), with an optional policy.
std::optional<spec_content> flow_of(const values::function& f, bool& invalid) {
  // Nothing with `invalid` unset means the value is not of this form, and content_tail goes on to
  // try it as an ordinary item. Setting `invalid` stops that and fails the whole value.
  if (f.name != "flow" && f.name != "element" && f.name != "zelvar-flow") return std::nullopt;
  if (f.args.empty() || f.args.size() > 2) return std::nullopt;
  const auto* n = f.args[0].get_if<values::ident>();
  if (!n) return std::nullopt;
  page_policy p = page_policy::page_policy_first;
  if (f.args.size() == 2) {
    if (!f.args[1].is<values::ident>()) return std::nullopt;
    auto given = keyword_of(f.args[1], policies);
    // flow(header, last) uses the table's policy; flow(header, middle) is invalid because the
    // identifier is not in the table.
    if (!given) {
      invalid = true;
      return std::nullopt;
    }
    p = *given;
  }
  return spec_content(spec_content::computed{content(content::flow{n->name, p})});
}

// Null unless there is exactly one argument, so callers may read args[0] of a non-null result.
const values::function* lone_fallback(const value& v) {
  const auto* f = v.get_if<values::function>();
  return f && f->name == "zelvar-fallback" && f->args.size() == 1 ? f : nullptr;
}

// What follows the last fall-back: one component, or a list of them.
std::optional<spec_content> content_tail(std::span<const value> items, bool single) {
  // In a list the components are plain content items; flow forms, normal and none are recognised
  // just in the single case below.
  if (!single) {
    auto list = parse_content_items(items);
    if (!list) return std::nullopt;
    return spec_content(spec_content::contents{std::move(*list)});
  }
  // Needs a span of one value, which parse_content guarantees by setting `single` only for such a
  // span.
  const value& v = items.front();
  bool ok = true;
  if (const auto* f = v.get_if<values::function>()) {
    // A fall-back with nothing after it has normal as its rest.
    if (const auto* fb = lone_fallback(v)) {
      auto t = parse_target(fb->args[0]);
      if (!t) return std::nullopt;
      return spec_content(
          spec_content::fallback{std::move(*t), spec_content(spec_content::computed{content(content::normal{})})});
    }
    bool invalid = false;
    if (auto flow = flow_of(*f, invalid)) return flow;
    if (invalid) return std::nullopt;
  } else if (is_keyword(v, "normal")) {
    return spec_content(spec_content::computed{content(content::normal{})});
  } else if (is_keyword(v, "none")) {
    return spec_content(spec_content::computed{content(content::none{})});
  }
  auto out = contents_of_one(v, ok);
  if (!ok) return std::nullopt;
  return out;
}

}  // namespace

// Text forms are tried first, since counters and similar items may also be functions;
// function_content_item gets what is left. attr_value comes last and is not reached for functions
// or URLs.
std::optional<spec_content0> parse_content_item(const value& v) {
  if (auto t = parse_text_content(v)) return C0(C0::spec_text_content{std::move(*t)});
  if (const auto* u = v.get_if<values::url>()) return C0(C0::computed{content0(c0::url{u->loc})});
  if (const auto* f = v.get_if<values::function>()) return function_content_item(*f);
  const content0 empty_text = c0::text_content{text_content(tc::text{""})};
  return box::attr_value<C0>(v, expr::accepted_types::textual, C0(C0::computed{empty_text}), parse_content_item);
}

std::optional<std::vector<spec_content0>> parse_content_items(std::span<const value> items) {
  std::vector<spec_content0> out;
  out.reserve(items.size());
  for (const value& item : items) {
    auto c = parse_content_item(item);
    if (!c) return std::nullopt;
    out.push_back(std::move(*c));
  }
  return out;
}

std::optional<spec_content> parse_content(const value& v) {
  // Each "zelvar-fallback(T)," nests the rest of the value; the targets are
  // gathered in one pass and the nesting built from the inside out.
  std::vector<spec_target> targets;
  std::span<const value> rest(&v, 1);
  bool single = true;
  if (const auto* l = box::list_items(v)) {
    rest = *l;
    single = false;
  }
  // A link needs the function, its comma and at least one component after them, hence three. For
  // fallback(A), fallback(B), "x" the size goes 5, 3, 1; at 1 `single` becomes true and the loop
  // ends.
  while (!single && rest.size() >= 3 && lone_fallback(rest[0]) && rest[1].is<values::comma>()) {
    // Bounds the nesting built below: the loop refuses a further target once it holds
    // max_fallback_chain of them.
    if (targets.size() == max_fallback_chain) return std::nullopt;
    auto t = parse_target(lone_fallback(rest[0])->args[0]);
    if (!t) return std::nullopt;
    targets.push_back(std::move(*t));
    // Steps over the function and the comma. The span views the list inside `v`, so no values are
    // copied.
    rest = rest.subspan(2);
    single = rest.size() == 1;
  }
  auto out = content_tail(rest, single);
  if (!out) return std::nullopt;
  // Going backwards puts the last target innermost: targets A, B with tail "x" become B around
  // "x", then A around that.
  for (auto it = targets.rbegin(); it != targets.rend(); ++it)
    out = spec_content(spec_content::fallback{std::move(*it), std::move(*out)});
  return out;
}

std::optional<spec_string_set> parse_string_set(const value& v) {
  using S = spec_string_set;
  // none is stored as a computed empty list, so nothing is left to resolve for it.
  if (is_keyword(v, "none")) return S(S::computed{{}});
  const auto* l = box::list_items(v);
  if (!l || l->empty() || !(*l)[0].is<values::ident>()) return std::nullopt;
  std::vector<std::pair<std::string, std::vector<spec_text_content>>> pairs;
  pairs.emplace_back((*l)[0].get_if<values::ident>()->name, std::vector<spec_text_content>{});
  // Items attach to the latest name. The value a "x" "y", b "z" gives the pairs a with two items
  // and b with one.
  for (std::size_t i = 1; i < l->size(); ++i) {
    const value& item = (*l)[i];
    // Text is tried before a bare identifier, so an identifier that parse_text_content accepts is
    // an item and not a new name.
    if (auto t = parse_text_content(item)) {
      pairs.back().second.push_back(std::move(*t));
    } else if (const auto* id = item.get_if<values::ident>()) {
      pairs.emplace_back(id->name, std::vector<spec_text_content>{});
    } else if (item.is<values::comma>() && i + 1 < l->size() && (*l)[i + 1].is<values::ident>()) {
      // The increment consumes the name after the comma, so the loop does not read it again. A
      // comma at the end or before a non-identifier fails the value.
      pairs.emplace_back((*l)[++i].get_if<values::ident>()->name, std::vector<spec_text_content>{});
    } else {
      return std::nullopt;
    }
  }
  return S(S::to_compute{std::move(pairs)});
}

std::optional<content> declared_content(const style::spec_style& declared, const content& parent_content) {
  // The first "content" entry met decides the result; later ones are not looked at.
  for (const property::property& p : declared.spec_style_props) {
    const auto* s = p.get_if<property::content>();
    if (!s) continue;
    using spec = property::spec<spec_content>;
    if (std::holds_alternative<spec::inherit>(s->v)) return parent_content;
    if (std::holds_alternative<spec::initial>(s->v) || std::holds_alternative<spec::pending_subst>(s->v))
      return content(content::normal{});
    // An explicit value may need the element's style, so the caller is told to compute it.
    return std::nullopt;
  }
  // No "content" entry was found.
  return content(content::normal{});
}

}  // namespace zelvar::css::content
