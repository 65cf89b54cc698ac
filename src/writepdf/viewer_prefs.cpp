/*
 * Turns the open and display options into catalog entries. Small mappers give a PDF name for a
 * layout or mode, or null when the option asks for nothing, and catalog_view_entries leaves the
 * key out in that case. A zoom becomes an explicit destination on the first page, while the other
 * open actions become named actions. No state is kept between calls.
 */
#include "writepdf/viewer_prefs.h"

#include "base/abort.h"
#include "pdf/dest.h"

namespace zelvar::writepdf::viewer_prefs {

namespace {

namespace md = metadata;
namespace dn = pdf::dest;

// A zoom always targets the front of the page list, so an empty list throws program_error rather
// than yielding a destination without a page.
dn::dest zoom_dest(const std::vector<pdf::ref>& pages, const md::pdf_zoom& z) {
  if (pages.empty()) throw abort::program_error("open action: no first page");
  const dn::page_ref first{pages.front()};
  return std::visit(
      [&](const auto& v) -> dn::dest {
        using T = std::decay_t<decltype(v)>;
        // The three fit types carry no number. The remaining case divides its percentage by 100,
        // so 150 percent is written as 1.5, and the two empty coordinates tell the viewer to keep
        // its current left and top position.
        if constexpr (std::is_same_v<T, md::zoom_fit_page>)
          return dn::explicit_dest{first, dn::align::fit{}};
        else if constexpr (std::is_same_v<T, md::zoom_fit_width>)
          return dn::explicit_dest{first, dn::align::fit_width{}};
        else if constexpr (std::is_same_v<T, md::zoom_fit_height>)
          return dn::explicit_dest{first, dn::align::fit_height{}};
        else
          return dn::explicit_dest{first, dn::align::xyz{std::nullopt, std::nullopt,
                                                         pdf::number::of_float(v.percent / 100.0)}};
      },
      z);
}

pdf::object viewer_preferences(const md::pdf_options& o) {
  // Keys are added just for settings that differ from the viewer's own behaviour. If none is added
  // the result is a null object, which catalog_view_entries tests for so that no empty
  // ViewerPreferences is written.
  pdf::dict d;
  if (o.pdf_direction == md::pdf_direction::pdf_direction_rtl) d.emplace_back(pdf::name{"Direction"}, pdf::name_obj("R2L"));
  if (o.pdf_display_doc_title) d.emplace_back(pdf::name{"DisplayDocTitle"}, pdf::bool_obj(true));
  if (o.pdf_paper_tray == md::pdf_paper_tray::pick_tray_by_pdf_size)
    d.emplace_back(pdf::name{"PickTrayByPDFSize"}, pdf::bool_obj(true));
  if (o.pdf_print_scaling == md::pdf_print_scaling::none) d.emplace_back(pdf::name{"PrintScaling"}, pdf::name_obj("None"));
  if (o.pdf_duplex) {
    // The last branch takes whatever is neither simplex nor short edge, so a new enum value would
    // come out as DuplexFlipLongEdge unless it is given a branch here.
    const char* v = *o.pdf_duplex == md::pdf_duplex_value::duplex_simplex           ? "Simplex"
                    : *o.pdf_duplex == md::pdf_duplex_value::duplex_flip_short_edge ? "DuplexFlipShortEdge"
                                                                                    : "DuplexFlipLongEdge";
    d.emplace_back(pdf::name{"Duplex"}, pdf::name_obj(v));
  }
  if (d.empty()) return pdf::null_value{};
  return d;
}

const char* page_mode(md::pdf_page_mode m) {
  switch (m) {
    case md::pdf_page_mode::show_bookmarks: return "UseOutlines";
    case md::pdf_page_mode::fullscreen: return "FullScreen";
    case md::pdf_page_mode::show_attachments: return "UseAttachments";
    case md::pdf_page_mode::auto_: break;
  }
  return nullptr;
}

const char* page_layout(md::pdf_page_layout l) {
  switch (l) {
    case md::pdf_page_layout::single_page: return "SinglePage";
    case md::pdf_page_layout::one_column: return "OneColumn";
    case md::pdf_page_layout::two_column_left: return "TwoColumnLeft";
    case md::pdf_page_layout::two_column_right: return "TwoColumnRight";
    case md::pdf_page_layout::two_page_left: return "TwoPageLeft";
    case md::pdf_page_layout::two_page_right: return "TwoPageRight";
    case md::pdf_page_layout::default_page_layout: break;
  }
  return nullptr;
}

// Must not be given a zoom: std::get would throw std::bad_variant_access. Both callers test for a
// zoom first.
pdf::action::action named(const md::pdf_open_action& a) {
  if (std::holds_alternative<md::named_action_print>(a)) return pdf::action::named_action{"Print"};
  return pdf::action::named_action{std::get<md::named_action>(a).name};
}

}  // namespace

pdf::action::action open_action_action(const std::vector<pdf::ref>& pages, const md::pdf_open_action& a) {
  if (const auto* z = std::get_if<md::zoom>(&a)) return pdf::action::goto_local{zoom_dest(pages, z->value)};
  return named(a);
}

pdf::dict catalog_view_entries(const md::pdf_options& options, const std::vector<pdf::ref>& pages) {
  pdf::dict d;
  if (const char* l = page_layout(options.pdf_page_layout)) d.emplace_back(pdf::name{"PageLayout"}, pdf::name_obj(l));
  if (const char* m = page_mode(options.pdf_page_mode)) d.emplace_back(pdf::name{"PageMode"}, pdf::name_obj(m));
  const auto& actions = options.pdf_open_action;
  // A lone zoom is written as a bare destination, not wrapped in a go-to action; PDF accepts
  // either form for OpenAction.
  if (actions.size() == 1) {
    if (const auto* z = std::get_if<md::zoom>(&actions.front()))
      d.emplace_back(pdf::name{"OpenAction"}, dn::dest_to_object(zoom_dest(pages, z->value)));
    else
      d.emplace_back(pdf::name{"OpenAction"}, pdf::action::action_with_next_to_object(named(actions.front()), {}));
  } else if (actions.size() > 1) {
    std::vector<pdf::action::action> next;
    // Starts at 1 because the first action is the head of the chain and the rest follow it in list
    // order: zoom, print gives a go-to action with print as its next.
    for (std::size_t i = 1; i < actions.size(); ++i) next.push_back(open_action_action(pages, actions[i]));
    d.emplace_back(pdf::name{"OpenAction"},
                   pdf::action::action_with_next_to_object(open_action_action(pages, actions.front()), next));
  }
  if (auto prefs = viewer_preferences(options); !std::holds_alternative<pdf::null_value>(prefs.v))
    d.emplace_back(pdf::name{"ViewerPreferences"}, std::move(prefs));
  return d;
}

}  // namespace zelvar::writepdf::viewer_prefs
