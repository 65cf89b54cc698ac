// Generated text items and link targets, read from one component value.
#include <string_view>

#include "css/props/content.h"

namespace zelvar::css::content {

namespace tc {
bool operator==(const script_func& a, const script_func& b) { return a.name == b.name && a.args == b.args; }
// Names decide first; arguments are compared only between equal names, item by item, so a list
// that is a prefix of another sorts before it.
std::weak_ordering operator<=>(const script_func& a, const script_func& b) {
  if (auto c = a.name <=> b.name; c != 0) return c;
  return std::lexicographical_compare_three_way(a.args.begin(), a.args.end(), b.args.begin(), b.args.end());
}
}  // namespace tc

namespace stc {
bool operator==(const spec_script_func& a, const spec_script_func& b) { return a.name == b.name && a.args == b.args; }
// The same order as for the computed form: name, then arguments from left to right, the shorter
// list first when one is a prefix of the other.
std::weak_ordering operator<=>(const spec_script_func& a, const spec_script_func& b) {
  if (auto c = a.name <=> b.name; c != 0) return c;
  return std::lexicographical_compare_three_way(a.args.begin(), a.args.end(), b.args.begin(), b.args.end());
}
}  // namespace stc

namespace {

using S = spec_text_content;
using box::is_keyword;
using box::keyword_of;

// Wraps an item that needs nothing from the element, so that it can stand in the specified type
// next to those that do.
S computed(text_content t) { return S(S::computed{std::move(t)}); }

// Shared by string() and the tail of counter() and counters(); the target functions take no
// policy.
constexpr std::pair<std::string_view, page_policy> policies[] = {
    {"first", page_policy::page_policy_first},
    {"first-except", page_policy::page_policy_first_except},
    {"last", page_policy::page_policy_last},
    {"start", page_policy::page_policy_start}};
constexpr std::pair<std::string_view, list_styles::list_style_glyph> glyphs[] = {
    {"box", list_styles::list_style_glyph::box},         {"check", list_styles::list_style_glyph::check},
    {"circle", list_styles::list_style_glyph::circle},   {"diamond", list_styles::list_style_glyph::diamond},
    {"disc", list_styles::list_style_glyph::disc},       {"hyphen", list_styles::list_style_glyph::hyphen},
    {"square", list_styles::list_style_glyph::square}};

// Gives nothing for a quoted string, which is why counter("c") is rejected while counter(c) is
// accepted.
std::optional<std::string> name_of(const value& v) {
  if (const auto* id = v.get_if<values::ident>()) return id->name;
  return std::nullopt;
}
std::optional<std::string> string_of(const value& v) {
  if (const auto* s = v.get_if<values::string>()) return s->text;
  return std::nullopt;
}

// An optional trailing style and policy of counter() and counters(), from
// `rest`: (), (P), (S), (S, P).
struct style_and_policy {
  // These defaults apply when the tail leaves a part out: counter(c) is decimal with the policy
  // "first".
  counter_styles::counter_style style = counter_styles::decimal_style();
  page_policy policy = page_policy::page_policy_first;
};
// An empty tail succeeds with both defaults; no result means the whole function is invalid. The
// callers cut off their fixed arguments first, so counter(c, last) arrives here as (last).
std::optional<style_and_policy> counter_tail(std::span<const value> rest) {
  style_and_policy out;
  if (rest.empty()) return out;
  if (rest.size() > 2) return std::nullopt;
  if (rest.size() == 1) {
    // A lone argument is tried as a policy before it is tried as a style, so the four policy words
    // win over a counter style of the same name. Failing that, it falls through to the style
    // parser below.
    if (auto p = keyword_of(rest[0], policies)) {
      out.policy = *p;
      return out;
    }
  }
  auto s = counter_styles::parse_counter_style(rest[0]);
  if (!s) return std::nullopt;
  out.style = std::move(*s);
  // With two arguments the order is fixed, style and then policy; (last, S) is not read the other
  // way round.
  if (rest.size() == 2) {
    auto p = keyword_of(rest[1], policies);
    if (!p) return std::nullopt;
    out.policy = *p;
  }
  return out;
}

// Chooses by exact function name, and each branch checks its argument count before it indexes or
// cuts the span. A wrong count, a wrong kind of argument or an unknown name all give no result,
// which makes the item invalid.
std::optional<S> function_item(const values::function& f) {
  const std::span<const value> args = f.args;
  const std::string_view name = f.name;
  if (name == "content" || name == "contents") {
    if (args.empty()) return computed(tc::content{content_filter::content_filter_all});
    // Only "content" takes an argument: content(text) means the same as content(), while
    // contents(text) is invalid.
    if (name == "content" && args.size() == 1) {
      if (is_keyword(args[0], "text")) return computed(tc::content{content_filter::content_filter_all});
      if (is_keyword(args[0], "first-letter")) return computed(tc::content{content_filter::content_filter_first_letter});
    }
    return std::nullopt;
  }
  if (name == "zelvar-base-url") {
    if (!args.empty()) return std::nullopt;
    return computed(tc::zelvar_base_url{});
  }
  if (name == "string") {
    if (args.empty() || args.size() > 2) return std::nullopt;
    auto n = name_of(args[0]);
    if (!n) return std::nullopt;
    page_policy p = page_policy::page_policy_first;
    if (args.size() == 2) {
      auto given = keyword_of(args[1], policies);
      if (!given) return std::nullopt;
      p = *given;
    }
    return computed(tc::string{std::move(*n), p});
  }
  if (name == "counter") {
    if (args.empty()) return std::nullopt;
    auto n = name_of(args[0]);
    // The check for an empty list must come first, since subspan(1) needs at least one argument;
    // with exactly one it yields the empty tail.
    auto tail = counter_tail(args.subspan(1));
    if (!n || !tail) return std::nullopt;
    return computed(tc::counter{std::move(*n), std::move(tail->style), tail->policy});
  }
  if (name == "counters") {
    if (args.size() < 2) return std::nullopt;
    auto n = name_of(args[0]);
    auto sep = string_of(args[1]);
    auto tail = counter_tail(args.subspan(2));
    if (!n || !sep || !tail) return std::nullopt;
    return computed(tc::counters{std::move(*n), std::move(*sep), std::move(tail->style), tail->policy});
  }
  if (name == "target-counter" || name == "target-counters") {
    const bool joined = name == "target-counters";
    // The number of required arguments, and so also the index of the optional style.
    // target-counter(url, c, S) has fixed = 2 and its style at args[2]; target-counters(url, c,
    // ".", S) has fixed = 3 and its style at args[3].
    const std::size_t fixed = joined ? 3 : 2;
    if (args.size() != fixed && args.size() != fixed + 1) return std::nullopt;
    auto t = parse_target(args[0]);
    auto n = name_of(args[1]);
    if (!t || !n) return std::nullopt;
    // Stays without a value for target-counter; that is what tells the two functions apart in the
    // one alternative they share.
    std::optional<std::string> sep;
    if (joined) {
      sep = string_of(args[2]);
      if (!sep) return std::nullopt;
    }
    counter_styles::counter_style style = counter_styles::decimal_style();
    if (args.size() == fixed + 1) {
      auto s = counter_styles::parse_counter_style(args[fixed]);
      if (!s) return std::nullopt;
      style = std::move(*s);
    }
    // Kept as a specified item, not a computed one, because the target may itself depend on an
    // attribute of the element.
    return S(S::spec_target_counter{std::move(*t), std::move(*n), std::move(style), std::move(sep)});
  }
  if (name == "target-content") {
    if (args.size() != 1) return std::nullopt;
    auto t = parse_target(args[0]);
    if (!t) return std::nullopt;
    return S(S::spec_target_content{std::move(*t)});
  }
  if (name == "zelvar-script") {
    if (args.empty()) return std::nullopt;
    auto fn = name_of(args[0]);
    // The function's name may be written as an identifier or as a string; both end up as the same
    // text.
    if (!fn) fn = string_of(args[0]);
    if (!fn) return std::nullopt;
    // The remaining arguments are text items themselves, so this recurses through
    // parse_text_content and functions can nest. With a name alone the list is empty and still
    // valid; one bad argument rejects the call.
    auto items = parse_text_content_list(args.subspan(1));
    if (!items) return std::nullopt;
    return S(S::spec_script_func{std::move(*fn), std::move(*items)});
  }
  return std::nullopt;
}

}  // namespace

// Tries string, identifier and function in turn, each of which settles the result by itself; other
// kinds of value go on to the attr() handling.
std::optional<spec_text_content> parse_text_content(const value& v) {
  if (const auto* s = v.get_if<values::string>()) return computed(tc::text{s->text});
  if (v.is<values::ident>()) {
    if (auto g = keyword_of(v, glyphs)) return computed(tc::glyph{*g});
    if (is_keyword(v, "contents")) return computed(tc::content{content_filter::content_filter_all});
    // Returning here keeps an unknown identifier from reaching the attr() handling below.
    return std::nullopt;
  }
  if (const auto* f = v.get_if<values::function>()) return function_item(*f);
  // The parser passes itself along, so that text items stay the one grammar for what attr()
  // involves here.
  return box::attr_value<S>(v, expr::accepted_types::string, computed(tc::text{""}), parse_text_content);
}

// All or nothing: the first item that fails discards those already read. The order is kept, and an
// empty span gives an empty list, not a failure, so a caller that needs at least one item has to
// check for it.
std::optional<std::vector<spec_text_content>> parse_text_content_list(std::span<const value> items) {
  std::vector<spec_text_content> out;
  out.reserve(items.size());
  for (const value& item : items) {
    auto t = parse_text_content(item);
    if (!t) return std::nullopt;
    out.push_back(std::move(*t));
  }
  return out;
}

// A url() is settled at once as a computed locator; anything else is left to the attr() handling,
// with an empty target passed as the computed value.
std::optional<spec_target> parse_target(const value& v) {
  using T = spec_target;
  if (const auto* u = v.get_if<values::url>()) return T(T::computed{target(target_locator{u->loc})});
  return box::attr_value<T>(v, expr::accepted_types::url_idref, T(T::computed{target(target_nothing{})}),
                            parse_target);
}

}  // namespace zelvar::css::content
