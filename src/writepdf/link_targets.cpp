/*
 * Builds the annotation object for one link and decides what a click on it does. An internal link
 * becomes a destination looked up from its page and height; an external one becomes an action
 * chosen from the locator's kind, the link type and the file extension. For a local PDF file the
 * fragment is parsed into a page or a named destination. The caller's writer supplies the numbers,
 * and links known to the structure tree are also recorded in the shared annotation infos.
 */
#include "writepdf/link_targets.h"

#include <charconv>
#include <string>
#include <string_view>

#include "resource/urlspec.h"

namespace zelvar::writepdf::link_targets {

namespace {

namespace loc_ns = resource::locator;

bool ends_with_pdf_ignoring_case(std::string_view path) {
  if (path.size() < 4) return false;
  std::string tail(path.substr(path.size() - 4));
  for (char& c : tail)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return tail == ".pdf";
}

// An optional sign, then decimal digits only.
std::optional<std::int64_t> decimal_integer(std::string_view text) {
  // std::from_chars takes a minus sign but no plus, so a leading plus is removed by hand.
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  if (text.empty() || text.front() == '+') return std::nullopt;
  std::int64_t n = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), n);
  // The end check refuses trailing text such as "12x"; a number too large for 64 bits is refused
  // through ec.
  if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return n;
}

// The destination a fragment of a link into a PDF file asks for: the first
// integral "page" parameter, else the first "nameddest", else the first page.
pdf::dest::dest remote_dest(const std::optional<urlspec::fragment>& fragment) {
  const pdf::dest::dest first_page = pdf::dest::explicit_dest{pdf::dest::page_num{0}, pdf::dest::align::fit{}};
  if (!fragment) return first_page;
  const auto decoded = urlspec::percent_decode(*fragment);
  if (!decoded) return first_page;
  std::optional<std::int64_t> page;
  std::optional<std::string> named;
  std::string_view rest = *decoded;
  while (!rest.empty()) {
    const std::size_t amp = rest.find('&');
    std::string_view piece = rest.substr(0, amp);
    rest = amp == std::string_view::npos ? std::string_view{} : rest.substr(amp + 1);
    if (piece.empty()) continue;
    const std::size_t eq = piece.find('=');
    const std::string_view key = piece.substr(0, eq);
    const std::string_view value = eq == std::string_view::npos ? std::string_view{} : piece.substr(eq + 1);
    if (key == "page" && !page) {
      // A value that is not an integer leaves page unset, so "page=x&page=3" still finds 3. The
      // smallest 64-bit value is skipped because the subtraction of 1 below would overflow.
      if (auto n = decimal_integer(value); n && *n > INT64_MIN) page = *n;
    } else if (key == "nameddest" && !named) {
      named = std::string(value);
    }
  }
  // Page beats name whatever their order in the fragment. Fragments count pages from 1 and
  // destinations from 0, so "page=3" gives index 2.
  if (page) return pdf::dest::explicit_dest{pdf::dest::page_num{*page - 1}, pdf::dest::align::fit{}};
  if (named) return pdf::dest::named_dest{*named};
  return first_page;
}

}  // namespace

pdf::action::action link_target_action(const css::link_props::zelvar_pdf_link_type& link_type,
                                       const loc_ns::locator& loc) {
  using css::link_props::zelvar_pdf_link_target;
  using css::link_props::zelvar_pdf_link_type0;
  if (link_type.link_type != zelvar_pdf_link_type0::web) {
    if (const auto* f = std::get_if<loc_ns::file>(&loc.locator_url); f && ends_with_pdf_ignoring_case(f->path.text)) {
      // Stays empty for a target that is neither of the two, so the action then carries no window
      // preference.
      std::optional<bool> new_window;
      if (link_type.link_target == zelvar_pdf_link_target::same_window) new_window = false;
      if (link_type.link_target == zelvar_pdf_link_target::new_window) new_window = true;
      return pdf::action::goto_remote{f->path.text, remote_dest(loc.locator_fragment), new_window};
    }
  }
  // An action without a name falls through to the URI case.
  if (const auto* a = std::get_if<loc_ns::pdf_named_action>(&loc.locator_url); a && !a->name.empty())
    return pdf::action::named_action{a->name};
  return pdf::action::uri{loc_ns::string_with_fragment(loc)};
}

link_annot write_link_annot(const std::optional<pdf::profile::pdf_profile>& profile,
                            const page_lookup::pages_lookup& pages, const referenced_links* structure,
                            pdf::ref page_ref, const links::link& link, annots::annot_infos& infos,
                            pdf::pdf_writer& w) {
  // The number is reserved before the object is built because the entry recorded in infos has to
  // refer to it.
  const pdf::ref r = pdf::new_ref(w);
  pdf::annot::annot_subtype subtype;
  if (const auto* in = std::get_if<links::internal>(&link.target))
    subtype = pdf::annot::link_dest{page_lookup::page_dest(pages, in->page, in->y)};
  else
    subtype = pdf::annot::link_action{link_target_action(link.link_type, std::get<links::external>(link.target).locator)};
  std::optional<pdf::parent_tree_key> key;
  if (structure && structure->references(link.id)) {
    key = pdf::new_parent_tree_key(w);
    // The same key goes into infos and into the annotation, so the two agree. If the writer gives
    // no key, nothing is recorded and the annotation is written without one.
    if (key) annots::add_link(link.id, {page_ref, r, *key}, infos);
  }
  const double x = link.link_pos.x, y = link.link_pos.y;
  // The link's position is its top left corner, with y growing upwards: x 10, y 100, width 50 and
  // height 20 give the corners (10, 80) and (60, 100).
  const auto rect = pdf::common::make_rect(x, y - link.link_size.h, x + link.link_size.w, y);
  std::optional<pdf::common::quad> quad;
  if (link.link_quad_ccw) {
    pdf::common::quad q;
    for (std::size_t i = 0; i < 4; ++i) q[i] = {(*link.link_quad_ccw)[i].x, (*link.link_quad_ccw)[i].y};
    quad = q;
  }
  std::optional<std::string> contents;
  // The alternative description is written only under a profile that includes PDF/UA; otherwise it
  // is dropped here.
  if (profile && pdf::profile::includes_pdfua(*profile) && link.link_altdesc) contents = link.link_altdesc;
  return {r, pdf::annot::annot_to_object(profile, rect, quad, std::nullopt, subtype, contents, std::nullopt, key)};
}

}  // namespace zelvar::writepdf::link_targets
