#include "css/props/link_props.h"

namespace zelvar::css::link_props {

std::optional<spec_link_type> parse_spec_link_type(const value& v) {
  if (auto u = v.get_if<values::url>()) return spec_link_type(spec_link_type::computed{link_url{u->loc}});
  if (box::is_keyword(v, "none")) return spec_link_type(spec_link_type::computed{link_none{}});
  return box::attr_value<spec_link_type>(v, expr::accepted_types::url_idref,
                                         spec_link_type(spec_link_type::computed{link_none{}}), parse_spec_link_type);
}

std::optional<zelvar_pdf_link_type> parse_zelvar_pdf_link_type(const value& v) {
  using kind = zelvar_pdf_link_type0;
  using target = zelvar_pdf_link_target;
  static constexpr std::pair<std::string_view, zelvar_pdf_link_type> k_single[] = {
      {"web", {kind::web, target::auto_}},
      {"auto", {kind::auto_, target::auto_}},
      {"file", {kind::file, target::auto_}},
      {"new-window", {kind::auto_, target::new_window}},
      {"same-window", {kind::auto_, target::same_window}},
  };
  static constexpr std::pair<std::string_view, kind> k_kinds[] = {
      {"web", kind::web}, {"auto", kind::auto_}, {"file", kind::file}};
  static constexpr std::pair<std::string_view, target> k_targets[] = {
      {"auto", target::auto_}, {"new-window", target::new_window}, {"same-window", target::same_window}};
  if (auto one = box::keyword_of(v, k_single)) return one;
  auto items = box::list_items(v);
  if (!items || items->size() != 2) return std::nullopt;
  auto k = box::keyword_of((*items)[0], k_kinds);
  auto t = box::keyword_of((*items)[1], k_targets);
  if (!k || !t) return std::nullopt;
  return zelvar_pdf_link_type{*k, *t};
}

std::strong_ordering compare_pdf_link_type(const zelvar_pdf_link_type& a, const zelvar_pdf_link_type& b) {
  return a <=> b;
}

bool unify_pdf_link_type(const zelvar_pdf_link_type& a, const zelvar_pdf_link_type& b) { return a == b; }

}  // namespace zelvar::css::link_props
