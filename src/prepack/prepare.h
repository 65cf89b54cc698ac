#pragma once
// The preparation driver: a job's styled documents become prepared
// documents, in input order, each with its canvas style, its page sections,
// its named static flows and its @page rules. The image cache and the
// formula tables travel from one document to the next; the table of input
// documents (name to tree, the first input of a name winning) is built once
// per job and kept by the caller for the repeated passes.
//
// The driver changes the document trees only where preparation must: the
// canvas-propagation flag on the root or body element's stored style
// (cleared and set anew on every run) and what the element walk stores on
// elements. An embedded document is prepared by the same driver, as the only
// document of its own table, one level further down the chain of embedders.
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "css/sheets/page_rules.h"
#include "css/styledom/styledom.h"
#include "prepack/doc_env.h"
#include "prepack/embedded.h"
#include "prepack/page_sec.h"
#include "prepack/thing.h"
#include "xml/html_options.h"

namespace zelvar::prepack {

struct pack_document {
  dom::document_ref pack_doc{};               // compared by identity
  css::page::pages pack_doc_pages{};          // the document's @page rules, in its order
  page_secs pack_doc_content{};               // in document order
  style_ref doc_style{};                      // the canvas style
  thing::static_flows static_flows{};
  friend bool operator==(const pack_document&, const pack_document&) = default;
};
using pack_documents = std::vector<pack_document>;

// What every document of one run of the driver shares.
struct prepare_env {
  const log::log& g;
  const resource::loader::loader& loader;
  const fonts::fonts& fonts;
  html_options::html_options html{};
  const metadata::pdf_options* pdf_options = nullptr;
  hostjs::opt_host_js host = hostjs::host_js_disabled{};
  // The stages above box preparation; a missing one gives its placeholder.
  const thing::embed_hooks* hooks = nullptr;
  // The documents embedding the ones being prepared, outermost first.
  std::vector<std::string> embedders{};
};

struct prepared {
  pack_documents documents;
  doc_env::doc_env docs;
  images::images image_cache;
};

// The first preparation of a job. A document without a root element is an
// internal error ("document is missing root element").
prepared prepare_documents(const prepare_env& env, const std::vector<styledom::styled_doc>& docs,
                           images::images cache);

// A repeated pass over restyled trees with their fresh @page rules, with the
// job's table of input documents; the rules are stored as given.
std::pair<pack_documents, images::images> prepare_documents_again(
    const prepare_env& env, const doc_env::doc_env& docs,
    const std::vector<std::pair<dom::document_ref, css::page::pages>>& trees, images::images cache);

// The canvas style of a document from its root element. The propagation flag
// is cleared on the root and its body, then set on the element whose
// background the canvas takes over (when it has one), so that element paints
// no background of its own. The style returned never carries the flag.
css::style::style_ptr document_style(const dom::element_ref& root);

// The @page rules with every target-content() in the page label and in
// bookmark-label, content and string-set (of the page and of its margin
// boxes) replaced by the target's text, empty when the target is a whole
// document or cannot be found. attr() in a page rule has no element to read,
// so its fallback is followed to the target written there.
css::page::pages resolve_page_rule_targets(const resource::loader::loader& loader, const doc_env::doc_env& docs,
                                           css::page::pages pages);

}  // namespace zelvar::prepack
