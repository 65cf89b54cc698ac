#pragma once
// Styling one parsed document: the entry the engine calls once per loaded
// document, and the shorter one that restyles it after a layout pass in
// which scripts changed it. SVG documents loaded as images come through the
// same entry.
//
// The styled document carries what later steps need of its sheets and
// scripts: the metadata and PDF options as the head, the scripts and the
// sheets' @zelvar-pdf rules left them, the script host, the page rules,
// @font-face rules and colour rules, and the tree, on whose elements every
// computed style now sits. Styling changes only the tree: its base URL (a
// head's base), its page size information (the plain @page rule) and the
// styles and declarations stored on its elements.
//
// Scripts cannot run yet: a document that asks for them is styled as it
// was parsed, with one warning saying so, and no script host.
#include <map>
#include <memory>
#include <optional>
#include <tuple>
#include <variant>
#include <vector>

#include "css/props/fonts.h"
#include "css/sheets/page_rules.h"
#include "css/sheets/quirks.h"
#include "css/styledom/hostjs.h"
#include "css/syntax/color.h"
#include "log/log.h"
#include "resource/loader.h"
#include "unicode/language_tag.h"
#include "writepdf/metadata.h"
#include "xml/dom.h"
#include "xml/html_options.h"

namespace zelvar::styledom {

struct styled_doc {
  metadata::metadata doc_metadata;
  html_options::html_options doc_html_options;
  metadata::pdf_options doc_pdf_options;
  hostjs::opt_host_js doc_host_js;
  css::page::pages doc_pages;
  std::vector<css::fonts::font_face> doc_fonts;
  css::color::colors doc_colors;
  dom::document_ref doc_doc;  // compared by identity
  friend bool operator==(const styled_doc&, const styled_doc&) = default;
};

inline constexpr std::string_view scripts_not_run_warning = "scripts not run: JavaScript is not built yet";

// Never fails: unreadable sheets, bad declarations and namespace problems
// are logged and styling goes on.
styled_doc style_document(const log::log& g, const resource::loader::loader& loader,
                                  const metadata::metadata& metadata, const quirks::quirks& quirks,
                                  const html_options::html_options& html_options,
                                  const metadata::pdf_options& pdf_options, const dom::document_ref& doc);

struct restyled {
  css::page::pages pages;
  std::vector<css::fonts::font_face> fonts;
  css::color::colors colors;
};
// The sheets gathered and the tree styled again; the PDF options, scripts
// and the document's page size are left as they are.
restyled restyle_document(const log::log& g, const resource::loader::loader& loader,
                                  const quirks::quirks& quirks, const dom::document_ref& doc);

// The language for the PDF default: the root's own `xml:lang` or `lang`
// when it has one; otherwise the language of the first XHTML body below it
// in document order. Outer nothing: not found; inner nothing: found empty.
std::optional<std::optional<language_tag::language_tag>> document_language(const dom::element_ref& root);

// Sets the document's page size information from the plain page's entry of
// the page list; without one the document keeps its information.
void document_page_size(const dom::document_ref& doc, const css::page::pages& pages);

}  // namespace zelvar::styledom
