#pragma once
// The places that links, bookmarks and cross-references point to, and the
// table of the pages on which a layout pass laid them out.
//
// A place is a whole document or the element of a document with an id.
// Documents are named so that every spelling of one local file (relative,
// with "." segments, absolute, a file URL) gives one name. The tables are
// values: each pass builds a new one from empty, and the first entry of a
// name is never replaced, so a target keeps the first page it was laid out
// on. Between passes the engine compares the values that generated content
// asked for; after the last pass the table resolves links and bookmarks.
#include <compare>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "base/util.h"
#include "geom/real.h"
#include "prepack/counter_scopes.h"
#include "prepack/link_target.h"
#include "resource/loader.h"
#include "resource/locator.h"
#include "xml/dom.h"

namespace zelvar::prepack::targets {

struct target_docname_url {
  resource::locator::locator_url url;
  friend auto operator<=>(const target_docname_url&, const target_docname_url&) = default;
  friend bool operator==(const target_docname_url&, const target_docname_url&) = default;
};
struct target_docname_canon_path {
  std::string path;
  friend auto operator<=>(const target_docname_canon_path&, const target_docname_canon_path&) = default;
  friend bool operator==(const target_docname_canon_path&, const target_docname_canon_path&) = default;
};
// Ordered by alternative, then value.
using target_docname = std::variant<target_docname_url, target_docname_canon_path>;

using target_id = std::string;

// A whole document, or the element of a document with an id. Every
// target_doc orders before every target_element.
struct target_doc {
  target_docname doc;
  friend auto operator<=>(const target_doc&, const target_doc&) = default;
  friend bool operator==(const target_doc&, const target_doc&) = default;
};
struct target_element {
  target_docname doc;
  target_id id;
  friend auto operator<=>(const target_element&, const target_element&) = default;
  friend bool operator==(const target_element&, const target_element&) = default;
};
struct target_name : std::variant<target_doc, target_element> {
  using variant::variant;
};

// A local file is named by its absolute, normalised path (the file root put in
// front of absolute paths from documents, the query left out), so that every
// spelling of one file gives one name; anything else by its URL. The fragment
// never takes part.
target_docname locator_docname(const resource::loader::loader& l, const resource::locator::locator& loc);
// target_element with the percent-decoded fragment; target_doc when there is
// no fragment or it does not decode to UTF-8.
target_name locator_target_name(const resource::loader::loader& l, const resource::locator::locator& loc);

// The page a target was laid out on.
struct page_num {
  std::int64_t pdf_page_num = 0;       // in the output
  std::int64_t document_page_num = 0;  // within its document
  std::vector<std::pair<std::string, std::int64_t>> page_context_counters;  // as they stand on that page
  friend auto operator<=>(const page_num&, const page_num&) = default;
  friend bool operator==(const page_num&, const page_num&) = default;
};

struct target_page_num {
  targets::page_num page_num;
  geom::real y_pos;
  // The innermost footnote counter of an element with an id, where it has
  // one (for a note call, the number its footnote showed).
  std::optional<std::int64_t> footnote_value;
  friend auto operator<=>(const target_page_num&, const target_page_num&) = default;
  friend bool operator==(const target_page_num&, const target_page_num&) = default;
};

using target_page_nums0 = std::map<target_name, target_page_num>;
struct target_page_nums {
  target_page_nums0 tpn;
  friend auto operator<=>(const target_page_nums&, const target_page_nums&) = default;
  friend bool operator==(const target_page_nums&, const target_page_nums&) = default;
};

// A request for a page counter's value at a target's page.
struct target_page_counter {
  targets::target_name target_name;
  std::string page_counter_name;
  friend auto operator<=>(const target_page_counter&, const target_page_counter&) = default;
  friend bool operator==(const target_page_counter&, const target_page_counter&) = default;
};

// The table of input documents (doc_env::doc_env), spelt out here because
// that table is keyed by the names above.
using document_table = std::map<target_docname, dom::document_ref>;

target_page_nums empty_target_page_nums();
// The document's entry, unless it has one.
target_page_nums record_document_target(const resource::loader::loader& l, const resource::locator::locator& doc,
                                        const page_num& page, target_page_nums table, double y);
// The element's entry under one of its ids, unless that name has one; the
// box position's vertical coordinate is kept.
target_page_nums record_element_target(const target_docname& doc, const page_num& page, const util::pos& box_pos,
                                       std::optional<std::int64_t> footnote, const target_id& id,
                                       target_page_nums table);
std::optional<std::pair<page_num, double>> target_page_position(const target_page_nums& table,
                                                                const target_name& name);
// internal when the table holds the target; nothing (the link is dropped)
// for a missing id in a laid-out document; external otherwise.
std::optional<links::link_target> resolve_link_target(const resource::loader::loader& l,
                                                      const target_page_nums& table,
                                                      const resource::locator::locator& loc);
// The scopes stored on the target element, or on the root for a document.
std::optional<counter_scopes> target_counter_scopes(const document_table& docs, const target_name& name);
// The text below the target element (comments skipped); nothing for a
// whole document or a missing one.
std::optional<std::string> target_text(const document_table& docs, const target_name& name);
// Whether a requested counter changed between the tables; a missing target
// or counter counts as 0.
bool target_counters_changed(const std::vector<target_page_counter>& requests, const target_page_nums& previous,
                             const target_page_nums& next);
// Whether a requested footnote number that the new table holds changed.
bool footnote_values_changed(const std::vector<target_name>& requests, const target_page_nums& previous,
                             const target_page_nums& next);

// The footnote number kept in the innermost scope of the element's counter
// slot, under "footnote".
void set_footnote_counter(const dom::element_ref& footnote, std::int64_t number);
std::optional<std::int64_t> footnote_counter(const dom::element_ref& e);
// The scopes with `number` as the innermost scope's "footnote".
counter_scopes with_footnote_number(const counter_scopes& scopes, std::int64_t number);

// The element's counter slot and its scopes are the same list.
counter_scopes slot_to_scopes(const dom::prepack_counter_scopes& slot);
dom::prepack_counter_scopes scopes_to_slot(const counter_scopes& scopes);

}  // namespace zelvar::prepack::targets
