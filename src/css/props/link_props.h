#pragma once
// "zelvar-link" (where an element links to) and "zelvar-pdf-link-type"
// (what kind of link it is and where it opens). A link written as attr()
// stays a reference until the element's attributes and base URL are known;
// the link type needs no computing.
#include <compare>
#include <cstdint>
#include <optional>

#include "css/props/box_model.h"
#include "resource/locator.h"

namespace zelvar::css::link_props {

using link_none = keyword_alt<struct link_none_tag>;
struct link_url {
  resource::locator::locator loc;
  friend bool operator==(const link_url&, const link_url&) = default;
  friend auto operator<=>(const link_url&, const link_url&) = default;
};
// The computed "zelvar-link".
struct link_type : one_of<link_none, link_url> {
  using one_of::one_of;
};

// The specified "zelvar-link": a link, or an attr() reference of type url
// or idref whose fallback is again a specified link.
struct spec_link_type : one_of<box::computed_alt<link_type>, box::expr_alt<spec_link_type>> {
  using computed = box::computed_alt<link_type>;
  using expr = box::expr_alt<spec_link_type>;
  using one_of::one_of;
};

enum class zelvar_pdf_link_target : std::uint8_t { auto_, same_window, new_window };
enum class zelvar_pdf_link_type0 : std::uint8_t { auto_, web, file };
struct zelvar_pdf_link_type {
  zelvar_pdf_link_type0 link_type = zelvar_pdf_link_type0::auto_;
  zelvar_pdf_link_target link_target = zelvar_pdf_link_target::auto_;
  friend bool operator==(const zelvar_pdf_link_type&, const zelvar_pdf_link_type&) = default;
  friend auto operator<=>(const zelvar_pdf_link_type&, const zelvar_pdf_link_type&) = default;
};
using spec_zelvar_pdf_link_target = zelvar_pdf_link_target;
using spec_zelvar_pdf_link_type0 = zelvar_pdf_link_type0;
using spec_zelvar_pdf_link_type = zelvar_pdf_link_type;

std::optional<spec_link_type> parse_spec_link_type(const value& v);
// One keyword, or a kind ("web", "auto", "file") followed by a target
// ("auto", "new-window", "same-window").
std::optional<zelvar_pdf_link_type> parse_zelvar_pdf_link_type(const value& v);

std::strong_ordering compare_pdf_link_type(const zelvar_pdf_link_type& a, const zelvar_pdf_link_type& b);
bool unify_pdf_link_type(const zelvar_pdf_link_type& a, const zelvar_pdf_link_type& b);

}  // namespace zelvar::css::link_props
