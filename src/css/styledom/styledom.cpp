/*
 * Takes a parsed document through styling: head and language first, then the sheets, the page
 * size, the PDF settings and at last the cascade over the tree. The parser environment that
 * gathering returns carries the data between these steps, and each takes its share from it. The
 * results go partly into the returned struct and partly onto the document itself, so the order of
 * the steps matters. Restyling repeats only the gathering and the cascade.
 */
#include "css/styledom/styledom.h"

#include <algorithm>
#include <string>

#include "base/abort.h"
#include "css/page/page.h"
#include "css/style/style.h"

#include "css/styledom/attr_hints.h"
#include "css/styledom/gather.h"
#include "css/styledom/pdf_settings.h"
#include "docload/xhtml.h"

namespace zelvar::styledom {

namespace {

namespace xn = xmlname;
namespace loc = resource::locator;

log::log_context file_context(const dom::locator_ref& url) {
  return log::file{log::filename{url ? loc::display_string(*url) : std::string("about:blank")}};
}

metadata::metadata head_metadata(const xhtml::xhtml& head) {
  const xhtml::head_metadata h = xhtml::to_metadata(head);
  metadata::metadata m = metadata::empty_metadata();
  m.title = h.title;
  m.subject = h.subject;
  m.author = h.author;
  m.keywords = h.keywords;
  m.creator = h.creator;
  m.creation_date = h.creation_date;
  return m;
}

// The head completes the caller's metadata and may move the document's
// base; a root that looks like XHTML or SVG but has no namespace is named.
metadata::metadata read_head(const log::log& g, const metadata::metadata& caller, const dom::document_ref& doc) {
  if (const auto head = xhtml::get_xhtml(doc)) {
    // The head's base is resolved against the present one: `img/` with a document at
    // `/docs/a.html` gives `/docs/img/`. A document that has no base gets none from its head. The
    // document takes a new locator object, so the old one is not altered in place.
    if (head->xhtml_base)
      if (const dom::locator_ref base = dom::document_base(doc))
        dom::set_document_base(doc, std::make_shared<const loc::locator>(loc::resolve(*base, *head->xhtml_base)));
    return metadata::merge_metadata(head_metadata(*head), caller);
  }
  if (const dom::maybe_element root = dom::maybe_document_element(doc)) {
    const xn::xmlname name = dom::element_name(root);
    // This only warns. The tree keeps its names, so the root stays an element without a namespace
    // in all later steps.
    if (!xn::namespace_of(name)) {
      const std::string_view local = xn::local_name(name);
      const auto warn = [&](std::string_view element, xn::xmlns expected) {
        log::warning(g, file_context(dom::document_base(doc)),
                     "<" + std::string(element) + "> element is not in the expected namespace (" +
                         std::string(xn::xmlns_uri(expected)) + ")");
      };
      if (local == "html" || local == "HTML") warn("html", xn::xmlns_xhtml);
      if (local == "svg") warn("svg", xn::xmlns_svg);
    }
  }
  return caller;
}

// The scripts a document asks for cannot run until the script host exists;
// styling goes on with the tree as parsed, and the user hears of it once.
void note_scripts(const log::log& g, const dom::document_ref& doc) {
  // Scripts asked for by the document and scripts given by the user lead to the same single
  // warning, even when both are present.
  const dom::doc_style_info& info = dom::document_style_info(doc);
  if (info.use_author_scripts || !info.user_scripts.empty())
    log::warning(g, file_context(dom::document_url(doc)), scripts_not_run_warning);
}

// The cascade over the document's root with the gathered sheets; the CSS
// warnings are reported after it.
void cascade(const log::log& g, const resource::loader::loader& loader, const quirks::quirks& quirks,
             const dom::document_ref& doc, css::parser::env& env) {
  // Quirks can come from the caller and from the sheets themselves; the cascade sees both sets
  // together.
  const quirks::quirks all = quirks::union_quirks(quirks, env.quirks);
  // The warnings are moved out of the environment and threaded through the cascade, which returns
  // them with its own added. If the document has no root element, those from gathering are still
  // reported. The environment's warnings must not be read after this.
  css::warnings::warnings warnings = std::move(env.warnings);
  if (const dom::maybe_element root = dom::maybe_document_element(doc))
    warnings = attr_hints::style_tree(g, loader, all, env.rules, dom::document_style_info(doc).use_author_style,
                                      root, std::move(warnings));
  css::warnings::report_warnings(g, warnings);
}

// Gathering fails only where the medium cannot be made, which the page
// styles now always make.
css::parser::env sheets_of(const log::log& g, const resource::loader::loader& loader, const dom::document_ref& doc,
                           std::string_view caller) {
  auto env = gather_style_sheets(g, loader, doc);
  if (!env) abort::abort(std::string(caller) + ": " + env.message());
  return std::move(*env);
}

}  // namespace

// The two optionals tell a language that was not found from one that was found but gave no tag. An
// attribute whose text does not parse therefore ends the search, and the body is not asked.
std::optional<std::optional<language_tag::language_tag>> document_language(const dom::element_ref& root) {
  const auto found = [](const std::string& text) {
    return std::optional<std::optional<language_tag::language_tag>>{language_tag::from_string(text)};
  };
  if (dom::element_own_lang(root)) return found(*dom::element_lang(root));
  // The body is matched by its full XHTML name, so a `body` element without the namespace does not
  // count.
  const dom::maybe_element body = dom::find_descendant_element(
      dom::parent_node{root}, [](const dom::element_ref& e) { return dom::element_name(e) == xn::xmlname_html_body; });
  if (!body) return std::nullopt;
  if (auto lang = dom::element_lang(body)) return found(*lang);
  return std::nullopt;
}

// Reading the head comes first because it can move the base URL, and that has to happen before the
// sheets are gathered.
styled_doc style_document(const log::log& g, const resource::loader::loader& loader,
                                  const metadata::metadata& metadata, const quirks::quirks& quirks,
                                  const html_options::html_options& html_options,
                                  const metadata::pdf_options& pdf_options, const dom::document_ref& doc) {
  styled_doc out;
  out.doc_metadata = read_head(g, metadata, doc);
  out.doc_html_options = html_options;
  out.doc_pdf_options = pdf_options;
  // A language already in the caller's options wins; the document's own is only looked for when
  // there is none. It is set before the sheets' settings are read, which start from these options.
  if (!out.doc_pdf_options.pdf_lang)
    if (const dom::maybe_element root = dom::maybe_document_element(doc))
      if (auto lang = document_language(root)) out.doc_pdf_options.pdf_lang = *lang;
  note_scripts(g, doc);
  out.doc_host_js = hostjs::host_js_disabled{};

  log::status(g, "Applying style sheets...");
  auto env = sheets_of(g, loader, doc, "style_document");
  out.doc_pages = css::page::pages_in_order(env.pages);
  // The page size is stored on the document before the cascade runs, which gets no page size as an
  // argument. Calling this later would leave the cascade with the document's former information.
  document_page_size(doc, out.doc_pages);
  // Options that no sheet sets keep what the caller, or the language search above, put there.
  out.doc_pdf_options = read_document_settings(env, std::move(out.doc_pdf_options));
  cascade(g, loader, quirks, doc, env);
  // Fonts and colours are moved out only now, since the cascade is handed the whole environment
  // and must find it intact.
  out.doc_fonts = std::move(env.fonts);
  out.doc_colors = std::move(env.colors);
  out.doc_doc = doc;
  return out;
}

// Does not read the head or note scripts again, so the namespace and script warnings are not
// repeated on each pass. The new page rules are returned, but they do not change the page size
// stored on the document.
restyled restyle_document(const log::log& g, const resource::loader::loader& loader,
                                  const quirks::quirks& quirks, const dom::document_ref& doc) {
  log::status(g, "Applying style sheets...");
  auto env = sheets_of(g, loader, doc, "restyle_document");
  cascade(g, loader, quirks, doc, env);
  return restyled{css::page::pages_in_order(env.pages), std::move(env.fonts), std::move(env.colors)};
}

void document_page_size(const dom::document_ref& doc, const css::page::pages& pages) {
  // The command line's page declarations sit in the plain page's entry with
  // the sheets' plain @page declarations, so the heaviest decides the size.
  const auto plain = std::find_if(pages.begin(), pages.end(),
                                  [](const auto& entry) { return entry.first == css::page::page{}; });
  // Only the entry whose key equals a default-made page counts. A document with rules for named
  // pages alone has no such entry and keeps its size.
  if (plain == pages.end()) return;
  // The page's own size is what is being worked out, so its declarations are computed against the
  // default page size and the initial style.
  const css::page::page_style ps = css::page::compute_page_style(
      css::style::initial_style(), css::default_page_size_info(), plain->second.decls, {});
  // A new object is stored instead of changing the old one, so code that still holds the former
  // information keeps seeing it unchanged.
  dom::set_page_size_info(doc, std::make_shared<const css::page_size_info>(css::page_size_info_of(ps)));
}

}  // namespace zelvar::styledom
