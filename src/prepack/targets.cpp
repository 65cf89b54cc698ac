/*
 * Gives each link target one name, and looks up what layout and the documents hold under it.
 * locator_target_name turns a locator into that name, with local paths made canonical so that
 * different spellings of a path meet on one key. The record functions enter positions under these
 * names in a target_page_nums, which link resolution and the change checks read. Lookups of
 * counters and text go to the element in the document table instead.
 */
#include "prepack/targets.h"

#include <vector>

#include "resource/loader.h"
#include "resource/path_parser.h"
#include "resource/urlspec.h"

namespace zelvar::prepack::targets {

namespace pp = path_parser;
namespace loc = resource::locator;

namespace {

// The name of a local file from its path with the file root applied: made
// absolute against the loader's directory and normalised.
std::string canonical_path(const pp::parsed_path& curdir, const std::string& path) {
  auto parsed = pp::parse_path(pp::path_format::unix_path_format, path);
  // A path that does not parse serves as its own name, so it matches only the same spelling.
  if (!parsed.ok()) return path;
  pp::parsed_path full = parsed.value();
  if (!pp::is_absolute(pp::path_format::unix_path_format, full))
    full = pp::append_path(pp::path_format::unix_path_format, curdir, full);
  full = pp::normalise(pp::trailing_dir_sep::ignore_trailing_dir_sep, full);
  return pp::path_to_string(pp::use_dir_sep::use_unix_dir_sep, full);
}

// The names canonical_path gave last on this thread, by its two inputs.
// Every link and target of a document names one of a few files, most often
// the document itself, and parsing and normalising its path again for each
// costs more than the rest of resolving the link.
struct recent_path {
  pp::parsed_path curdir;
  std::string path;
  std::string name;
};
constexpr std::size_t max_recent_paths = 8;
thread_local std::vector<recent_path> recent_paths;
thread_local std::size_t next_recent_path = 0;

// The reference points into recent_paths, and a later call on this thread may move or overwrite
// the entry, so a caller must copy the name at once. The directory is part of the key because one
// relative path names different files under different directories.
const std::string& remembered_canonical_path(const pp::parsed_path& curdir, const std::string& path) {
  for (const recent_path& r : recent_paths)
    if (r.path == path && r.curdir == curdir) return r.name;
  recent_path made{curdir, path, canonical_path(curdir, path)};
  if (recent_paths.size() < max_recent_paths) return recent_paths.emplace_back(std::move(made)).name;
  // Once full, the slots are overwritten in turn: the ninth new path replaces slot 0, the tenth
  // slot 1, and after slot 7 the index returns to 0. A hit does not change that order.
  recent_path& slot = recent_paths[next_recent_path];
  next_recent_path = (next_recent_path + 1) % max_recent_paths;
  slot = std::move(made);
  return slot.name;
}

}  // namespace

target_docname locator_docname(const resource::loader::loader& l, const loc::locator& locator) {
  const auto* file = std::get_if<loc::file>(&locator.locator_url);
  if (!file) return target_docname_url{locator.locator_url};
  // The file root is applied before the lookup, so the remembered name depends only on the
  // resulting path and the directory.
  const std::string path = resource::loader::file_root_path(l, locator.locator_origin, file->path.text);
  return target_docname_canon_path{remembered_canonical_path(l.loader_curdir, path)};
}

}  // namespace zelvar::prepack::targets

namespace zelvar::prepack::targets {

target_name locator_target_name(const resource::loader::loader& l, const loc::locator& locator) {
  target_docname doc = locator_docname(l, locator);
  // A fragment that does not decode falls through to the whole document. doc is moved from only
  // when decoding succeeds, so it is still intact for the last return.
  if (locator.locator_fragment) {
    if (auto id = urlspec::percent_decode(*locator.locator_fragment))
      return target_element{std::move(doc), std::move(*id)};
  }
  return target_doc{std::move(doc)};
}

target_page_nums empty_target_page_nums() { return {}; }

target_page_nums record_document_target(const resource::loader::loader& l, const loc::locator& doc,
                                        const page_num& page, target_page_nums table, double y) {
  table.tpn.try_emplace(target_doc{locator_docname(l, doc)}, target_page_num{page, y, std::nullopt});
  return table;
}

// The first record wins, as try_emplace leaves an existing entry alone: when an id is recorded
// twice, links lead to the earlier box. The table is taken by value, so the caller must keep the
// returned one.
target_page_nums record_element_target(const target_docname& doc, const page_num& page, const util::pos& box_pos,
                                       std::optional<std::int64_t> footnote, const target_id& id,
                                       target_page_nums table) {
  table.tpn.try_emplace(target_element{doc, id}, target_page_num{page, box_pos.y, footnote});
  return table;
}

std::optional<std::pair<page_num, double>> target_page_position(const target_page_nums& table,
                                                                const target_name& name) {
  auto it = table.tpn.find(name);
  if (it == table.tpn.end()) return std::nullopt;
  return std::pair{it->second.page_num, it->second.y_pos.v};
}

// A recorded name gives an internal link, an unrecorded id in a recorded document gives nothing,
// and the rest is external. The second case needs the document's own entry from
// record_document_target; without it the link would come out external.
std::optional<links::link_target> resolve_link_target(const resource::loader::loader& l,
                                                      const target_page_nums& table, const loc::locator& locator) {
  target_name name = locator_target_name(l, locator);
  if (auto it = table.tpn.find(name); it != table.tpn.end())
    return links::internal{it->second.page_num.pdf_page_num, it->second.y_pos.v};
  // An id that does not exist in a document that was laid out.
  if (const auto* e = std::get_if<target_element>(&name); e && table.tpn.contains(target_doc{e->doc}))
    return std::nullopt;
  return links::external{locator};
}

namespace {

dom::maybe_element target_element_of(const document_table& docs, const target_name& name) {
  const target_docname& doc_name =
      std::visit([](const auto& n) -> const target_docname& { return n.doc; }, static_cast<const target_name::variant&>(name));
  auto doc = docs.find(doc_name);
  if (doc == docs.end()) return nullptr;
  if (const auto* e = std::get_if<target_element>(&name)) return dom::get_element_by_id(doc->second, e->id);
  return dom::maybe_document_element(doc->second);
}

}  // namespace

std::optional<counter_scopes> target_counter_scopes(const document_table& docs, const target_name& name) {
  dom::maybe_element e = target_element_of(docs, name);
  if (!e) return std::nullopt;
  return slot_to_scopes(dom::element_counter_scopes(e));
}

// A whole document gives no text, although target_counter_scopes accepts one and uses its document
// element.
std::optional<std::string> target_text(const document_table& docs, const target_name& name) {
  if (!std::holds_alternative<target_element>(name)) return std::nullopt;
  dom::maybe_element e = target_element_of(docs, name);
  if (!e) return std::nullopt;
  return dom::text_content(e);
}

// A missing target and a missing counter both read as 0. A target that first appears with its
// counter at 0 is therefore unchanged, while one that appears with 3 is a change.
bool target_counters_changed(const std::vector<target_page_counter>& requests, const target_page_nums& previous,
                             const target_page_nums& next) {
  auto value = [](const target_page_nums& table, const target_page_counter& r) -> std::int64_t {
    auto it = table.tpn.find(r.target_name);
    if (it == table.tpn.end()) return 0;
    for (const auto& [name, v] : it->second.page_num.page_context_counters)
      if (name == r.page_counter_name) return v;
    return 0;
  };
  for (const auto& r : requests)
    if (value(previous, r) != value(next, r)) return true;
  return false;
}

bool footnote_values_changed(const std::vector<target_name>& requests, const target_page_nums& previous,
                             const target_page_nums& next) {
  for (const auto& name : requests) {
    auto now = next.tpn.find(name);
    // A target absent from the new table is skipped, but one that is new there counts as changed
    // even without a footnote value.
    if (now == next.tpn.end()) continue;
    auto before = previous.tpn.find(name);
    if (before == previous.tpn.end() || before->second.footnote_value != now->second.footnote_value) return true;
  }
  return false;
}

counter_scopes slot_to_scopes(const dom::prepack_counter_scopes& slot) { return counter_scopes::from_cell(slot); }
dom::prepack_counter_scopes scopes_to_slot(const counter_scopes& scopes) { return scopes.cell(); }

void set_footnote_counter(const dom::element_ref& footnote, std::int64_t number) {
  counter_scopes scopes = slot_to_scopes(dom::element_counter_scopes(footnote));
  // The breaker numbers a call each time it weighs its line, mostly with
  // the number it had: the scopes would come out equal, built anew.
  if (!scopes.empty() && scopes.front().front_is("footnote", number)) return;
  dom::set_element_counter_scopes(footnote, scopes_to_slot(with_footnote_number(scopes, number)));
}

// The front scope is the innermost; it alone is replaced, and the outer scopes stay as they were.
counter_scopes with_footnote_number(const counter_scopes& scopes, std::int64_t number) {
  const counter_scope innermost = scopes.front().set_front("footnote", number);
  return scopes.empty() ? counter_scopes{}.push_front(innermost) : scopes.pop_front().push_front(innermost);
}

std::optional<std::int64_t> footnote_counter(const dom::element_ref& e) {
  return slot_to_scopes(dom::element_counter_scopes(e)).front().find("footnote");
}

}  // namespace zelvar::prepack::targets
