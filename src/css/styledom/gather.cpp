/*
 * Collects the style sheets that apply to a document into one parser environment, origin by
 * origin: program, user, author. gather_style_sheets fixes the media parameters, finds the link
 * and style elements in one walk, has the loader start on the linked sheets where it can, then
 * parses. The environment is shared by all these steps: its media decides which sheets are taken,
 * and parsing adds to it. Prefetch and parse choose linked sheets through the same
 * link_style_sheet_href, so both arrive at the same locators.
 */
#include "css/styledom/gather.h"

#include <algorithm>

#include "base/keyword.h"
#include "css/media/params.h"
#include "docload/xmlstylesheet.h"

namespace zelvar::styledom {

namespace {

namespace loc = resource::locator;
namespace xn = xmlname;

// Visits `root` and the elements below it in document order with a stack of
// its own; `visit` says whether to go into an element's children.
// Only elements are visited, so the walk steps from element to element; the
// stack holds, per open level, the next element to visit there.
template <class F>
void walk_elements(const dom::element_ref& root, F&& visit) {
  // A refusal here ends the walk. Only children of `root` are ever pushed, so its own siblings are
  // not visited.
  if (!visit(root)) return;
  std::vector<dom::element_ref> stack;
  if (auto first = dom::first_element_child(root)) stack.push_back(std::move(first));
  while (!stack.empty()) {
    // The slot is refilled with the next sibling, or dropped, before `e` is visited, so children
    // pushed afterwards lie above that sibling and come first. With a holding b and c, and d
    // beside a, the order is a, b, c, d. One entry per open level means the stack grows with
    // depth, not with the number of siblings.
    dom::element_ref e = std::move(stack.back());
    if (auto next = dom::next_element_sibling(e))
      stack.back() = std::move(next);
    else
      stack.pop_back();
    if (visit(e))
      if (auto first = dom::first_element_child(e)) stack.push_back(std::move(first));
  }
}

loc::locator base_of(const dom::element_ref& e) {
  if (auto b = dom::element_base_locator(e)) return *b;
  return loc::parse_absolute("about:blank");
}

// A missing type counts as CSS. The whole value is compared, so `TEXT/CSS` passes while `text/css;
// charset=utf-8` does not.
bool is_css_type(const std::optional<std::string>& type) {
  return !type || keyword::ascii_lower(*type) == "text/css";
}

bool is_style_element(xn::xmlname name) { return name == xn::xmlname_html_style || name == xn::xmlname_svg_style; }

bool media_text_matches(const loc::locator& base, const log::source_file& source,
                        const css::media::media_params& media, std::string_view text, css::parser::env& env) {
  const auto queries = css::parser::parse_media_list(base, source, text, env);
  return css::media::evaluate_media_queries(source, media, queries, env.warnings);
}

// Each xml-stylesheet instruction naming a CSS sheet for this medium.
std::vector<loc::locator> instruction_sheets(const dom::document_ref& doc, css::parser::env& env) {
  // Instructions belong to the document rather than to an element, so its URL is the base here,
  // not that of the root element.
  const auto url = dom::document_url(doc);
  const loc::locator document = url ? *url : loc::parse_absolute("about:blank");
  const xmlstylesheet::media_matcher matcher = [&](const log::log_context& context, std::string_view text) {
    log::source_file source = log::filename_tag{loc::display_string(document), "[media]"};
    // A file context names the place more exactly than the document's URL, which serves for other
    // contexts.
    if (const auto* f = std::get_if<log::file>(&context)) source = f->source;
    return media_text_matches(document, source, env.media, text, env);
  };
  return xmlstylesheet::stylesheet_locators(document, matcher, dom::document_pis(doc));
}

}  // namespace

std::vector<resource::locator::locator> program_style_sheets(const resource::loader::loader& loader,
                                                             doctype::xmltype kind) {
  // The order of this list is the order of parsing: for DocBook its own sheet comes before the
  // common one.
  std::vector<resource::locator::locator> out;
  if (kind == doctype::xmltype::docbook) out.push_back(resource::loader::prefix_locator(loader, "style/docbook.css"));
  out.push_back(resource::loader::prefix_locator(loader, "style/common.css"));
  return out;
}

// Case and word order do not matter: `Stylesheet  APPENDIX` becomes appendix, stylesheet and is
// accepted. `alternate stylesheet`, a doubled `stylesheet` and an empty value are refused, since
// the word list must equal one of the two accepted ones exactly.
bool is_style_sheet_rel(std::string_view rel) {
  const auto is_space = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; };
  std::vector<std::string> words;
  std::size_t i = 0;
  while (i < rel.size()) {
    while (i < rel.size() && is_space(rel[i])) ++i;
    const std::size_t start = i;
    while (i < rel.size() && !is_space(rel[i])) ++i;
    // Trailing space leaves `i` at `start`, and no empty word is added.
    if (i > start) {
      // More words than the longest accepted value can never be accepted.
      if (words.size() == 2) return false;
      words.push_back(keyword::ascii_lower(rel.substr(start, i - start)));
    }
  }
  std::sort(words.begin(), words.end());
  return words == std::vector<std::string>{"stylesheet"} || words == std::vector<std::string>{"appendix", "stylesheet"};
}

bool style_element_media_matches(const resource::locator::locator& base, const css::media::media_params& media,
                                 const dom::element_ref& element, css::parser::env& env) {
  const std::string* text = dom::find_attribute_value(element, xn::xmlname_media);
  // No media attribute means every medium, without parsing anything.
  if (text == nullptr) return true;
  return media_text_matches(base, log::filename_tag{loc::display_string(base), "[media]"}, media, *text, env);
}

std::optional<std::string> link_style_sheet_href(const resource::locator::locator& base,
                                                 const css::media::media_params& media,
                                                 const dom::element_ref& element, css::parser::env& env) {
  if (!style_element_media_matches(base, media, element, env)) return std::nullopt;
  if (!is_css_type(dom::get_attribute(element, xn::xmlname_type))) return std::nullopt;
  // A link without `rel` is let through; one that has it must pass the word test.
  if (const std::string* rel = dom::find_attribute_value(element, xn::xmlname_rel); rel && !is_style_sheet_rel(*rel))
    return std::nullopt;
  // The raw attribute text, which callers resolve against the same base; nothing when the link has
  // no `href`.
  return dom::get_attribute(element, xn::xmlname_href);
}

namespace {

// The `link` and `style` elements below and including `root`, in document
// order, neither kind descended into: one walk serves both the prefetch
// and the parse.
std::vector<dom::element_ref> sheet_elements(const dom::element_ref& root) {
  std::vector<dom::element_ref> out;
  walk_elements(root, [&](const dom::element_ref& e) {
    const xn::xmlname name = dom::element_name(e);
    if (name != xn::xmlname_html_link && !is_style_element(name)) return true;
    out.push_back(e);
    return false;
  });
  return out;
}

void parse_sheet_elements(const log::log& g, const resource::loader::loader& loader,
                          const css::media::media_params& media, const std::vector<dom::element_ref>& elements,
                          css::parser::env& env) {
  const css::parser::sheet_loader sl{g, loader};
  // Document order must be kept, because between author rules of equal weight the later one wins
  // in the cascade.
  for (const dom::element_ref& e : elements) {
    // Taken per element, since `xml:base` can give two sheets of one document different bases.
    const loc::locator base = base_of(e);
    if (dom::element_name(e) == xn::xmlname_html_link) {
      if (auto href = link_style_sheet_href(base, media, e, env))
        css::parser::parse_sheet_once(sl, css::origin::author, {}, loc::resolve(base, *href), env);
    } else if (style_element_media_matches(base, media, e, env) &&
               is_css_type(dom::get_attribute(e, xn::xmlname_type))) {
      // An inline sheet has no locator of its own, so the element's base both resolves its
      // relative references and names it as a source.
      css::parser::parse_sheet(sl, css::origin::author, {}, base, log::filename_tag{loc::display_string(base), "style"},
                               dom::text_content(e), env);
    }
  }
}

void prefetch_sheet_elements(const log::log& g, const resource::loader::loader& loader,
                             const css::media::media_params& media, const std::vector<dom::element_ref>& elements,
                             css::parser::env& env) {
  for (const dom::element_ref& e : elements) {
    // The text of a style element is already in the tree, so there is nothing to fetch.
    if (dom::element_name(e) != xn::xmlname_html_link) continue;
    const loc::locator base = base_of(e);
    if (auto href = link_style_sheet_href(base, media, e, env))
      resource::loader::prefetch(g, loader, loc::resolve(base, *href));
  }
}

}  // namespace

result<css::parser::env> gather_style_sheets(const log::log& g, const resource::loader::loader& loader,
                                             const dom::document_ref& doc) {
  const dom::doc_style_info& info = dom::document_style_info(doc);
  // Static, so that the reference below has an empty list to bind to when the command line gave no
  // declarations, and neither case copies a list.
  static const css::page::page_pdecls no_declarations;
  const css::page::page_pdecls& page_decls = info.cmdline_pdecls ? info.cmdline_pdecls->list : no_declarations;
  auto media = css::media::make_media_params(info.media_type, page_decls, info.use_author_scripts);
  // The one step whose failure ends the gathering; it comes before any sheet is requested or
  // parsed.
  if (!media) return make_error(media.message());
  css::parser::env env = css::parser::new_env(*media);
  const dom::maybe_element root = dom::maybe_document_element(doc);
  const bool prefetching = resource::loader::can_prefetch(loader);
  const std::vector<dom::element_ref> elements =
      root && (prefetching || info.use_author_style) ? sheet_elements(root) : std::vector<dom::element_ref>{};

  // The linked sheets download while the program's and the user's parse.
  if (prefetching) prefetch_sheet_elements(g, loader, env.media, elements, env);

  // Before any sheet, so that the sheets' plain @page rules merge into this
  // entry by weight.
  if (!page_decls.empty()) css::page::add_weighted_page_declarations(css::page::page{}, env.pages, page_decls);

  if (info.use_default_style) {
    // Their informational lines are of no interest below debug verbosity.
    const css::parser::sheet_loader quiet{log::quieten(g), loader};
    for (const auto& sheet : program_style_sheets(loader, dom::document_xmltype(doc)))
      css::parser::parse_sheet_once(quiet, css::origin::program, {}, sheet, env);
  }
  const css::parser::sheet_loader sl{g, loader};
  for (const auto& sheet : info.user_style_sheets)
    if (sheet) css::parser::parse_sheet_once(sl, css::origin::user, {}, *sheet, env);
  if (info.use_author_style) {
    // Instructions go before the link and style elements, so at equal weight a rule from an
    // element's sheet comes later and wins.
    for (const auto& sheet : instruction_sheets(doc, env))
      css::parser::parse_sheet_once(sl, css::origin::author, {}, sheet, env);
    parse_sheet_elements(g, loader, env.media, elements, env);
  }
  return env;
}

}  // namespace zelvar::styledom
