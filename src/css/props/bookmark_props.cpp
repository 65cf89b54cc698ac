/*
 * Reads the bookmark properties' values into their specified types, giving nullopt for a value
 * that does not fit. Keywords and literals that need no more work become computed values at once,
 * while calc() and label contents keep their specified form. Targets that are neither "self" nor a
 * url go to box::attr_value.
 */
#include "css/props/bookmark_props.h"

namespace zelvar::css::bookmark_props {

std::optional<spec_bookmark_level> parse_bookmark_level(const value& v) {
  using S = spec_bookmark_level;
  if (box::is_keyword(v, "none")) return S(S::computed{bookmark_level(bl::none{})});
  if (auto i = box::integer_of(v)) {
    // Zero passes and -1 is refused. The sign of a calc() is not tested here.
    if (*i < 0) return std::nullopt;
    return S(S::computed{bookmark_level(bl::level{*i})});
  }
  if (auto c = box::number_calc(v)) return S(S::calc_expr{std::move(*c)});
  return std::nullopt;
}

std::optional<spec_bookmark_label> parse_bookmark_label(const value& v) {
  using S = spec_bookmark_label;
  if (box::is_keyword(v, "none")) return S(S::computed{bookmark_label(blab::none{})});
  // The list and the lone value both end up as contents, the latter as a vector of one, so later
  // code sees one shape.
  if (const auto* l = box::list_items(v)) {
    auto items = content::parse_text_content_list(*l);
    if (!items) return std::nullopt;
    return S(S::contents{std::move(*items)});
  }
  auto one = content::parse_text_content(v);
  if (!one) return std::nullopt;
  return S(S::contents{{std::move(*one)}});
}

std::optional<bookmark_state> parse_bookmark_state(const value& v) {
  static constexpr std::pair<std::string_view, bookmark_state> table[] = {{"open", bookmark_state::open},
                                                                          {"closed", bookmark_state::closed}};
  return box::keyword_of(v, table);
}

std::optional<spec_bookmark_target> parse_bookmark_target(const value& v) {
  using S = spec_bookmark_target;
  if (box::is_keyword(v, "self")) return S(S::computed{bookmark_target(bt::self{})});
  if (const auto* u = v.get_if<values::url>()) return S(S::computed{bookmark_target(bt::url{u->loc})});
  return box::attr_value<S>(v, expr::accepted_types::url_idref, S(S::computed{bookmark_target(bt::self{})}),
                            parse_bookmark_target);
}

}  // namespace zelvar::css::bookmark_props
