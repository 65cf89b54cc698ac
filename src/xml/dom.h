#pragma once
// The mutable document tree shared by styling, scripts, layout and output.
//
// Records are owned by their document: every record made for a document lives
// in that document's arena until the document itself goes away, and links
// between records (parent, siblings, owner) are plain pointers inside it. The
// handles below are shared pointers that alias the document, so holding any
// node keeps its whole document alive, and the cyclic graph of links never
// keeps anything alive by itself. Handles compare by identity: two handles
// are equal only when they name the same record, and order by address.
//
// A tree belongs to one job and is used by that job's thread only; nothing
// here locks.
#include <compare>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>
#include <variant>
#include <vector>

#include "xml/doctype.h"
#include "xml/xml.h"
#include "xml/xmlname.h"

// What later subsystems attach to the tree. The tree only stores and returns
// these; it never looks inside.
namespace zelvar::css {
struct page_size_info;
namespace style {
struct style;
}
namespace pdecls {
struct pdeclaration_list;
}
namespace page {
struct page_declarations;
}
namespace selector {
enum class pseudo_element : std::uint8_t;
}
}  // namespace zelvar::css
namespace zelvar::prepack {
struct counter_scopes_cell;
}
namespace zelvar::js::eval {
struct js_object_ref0;
}
namespace zelvar::canvas {
struct canvas_context;
}
namespace zelvar::events {
struct event_target;
}

namespace zelvar::dom {

using locator_ref = xml::locator_ref;

// ---------------------------------------------------------------------------
// Records and handles

struct dom_document;
struct dom_document_fragment;
struct dom_element;
struct dom_attribute;
struct dom_text;
struct dom_comment;

using document_ref = std::shared_ptr<dom_document>;
using fragment_ref = std::shared_ptr<dom_document_fragment>;
using element_ref = std::shared_ptr<dom_element>;
using attribute_ref = std::shared_ptr<dom_attribute>;
using text_ref = std::shared_ptr<dom_text>;
using comment_ref = std::shared_ptr<dom_comment>;

// Alternatives in declaration order, which is also their sort order; the
// empty alternative (std::monostate) is the "no ..." case.
using dom_node = std::variant<document_ref, fragment_ref, element_ref, attribute_ref, text_ref, comment_ref>;
using child_node = std::variant<element_ref, text_ref, comment_ref>;
using parent_node = std::variant<element_ref, document_ref, fragment_ref>;
using maybe_parent_node = std::variant<std::monostate, element_ref, document_ref, fragment_ref>;
using sibling_node = std::variant<std::monostate, element_ref, text_ref, comment_ref>;
// An empty handle is "no element" ("no attribute"); it sorts first.
using maybe_element = element_ref;
using maybe_attribute = attribute_ref;
using dom_attribute_owner = std::variant<document_ref, element_ref>;
using maybe_event_target = std::shared_ptr<events::event_target>;

enum class is_html : std::uint8_t { not_html, is_html };
struct dirty {
  bool operator==(const dirty&) const = default;
  auto operator<=>(const dirty&) const = default;
};

using attribute_list = std::vector<attribute_ref>;
using child_node_list = std::vector<child_node>;

// The contents of a script-object cell; empty until the script host makes
// the object.
using object_ref = std::shared_ptr<js::eval::js_object_ref0>;

// Style slots.
using style_ref = std::shared_ptr<const css::style::style>;
using pdecls_ref = std::shared_ptr<const css::pdecls::pdeclaration_list>;
using pseudo_path = std::vector<css::selector::pseudo_element>;
using pseudo_decls = std::vector<std::pair<pseudo_path, pdecls_ref>>;
// The counters in effect at an element: one shared cell of box
// preparation's persistent scope list (empty: no scopes), so that storing
// them on every element copies no list.
using prepack_counter_scopes = std::shared_ptr<const prepack::counter_scopes_cell>;
using page_size_ref = std::shared_ptr<const css::page_size_info>;
using page_pdecls_ref = std::shared_ptr<const css::page::page_declarations>;

// Special data of canvas and script elements. A canvas's drawing context is
// reached through a slot made with the element; copies of the element share
// the slot, so they draw into the same context.
struct canvas_context_slot {
  std::shared_ptr<canvas::canvas_context> context;
};
struct not_special_element {};
struct canvas_element {
  std::shared_ptr<canvas_context_slot> context;
};
struct script_element {
  bool already_started = false;
};
using special_element = std::variant<not_special_element, canvas_element, script_element>;

// Id string to the first element in document order carrying it.
using element_id_map = std::map<std::string, element_ref, std::less<>>;
using element_id_cache = std::optional<element_id_map>;

struct doc_style_info {
  std::string media_type;
  std::vector<locator_ref> user_style_sheets;
  std::vector<locator_ref> user_scripts;
  page_pdecls_ref cmdline_pdecls;
  bool use_default_style = true;
  bool use_author_style = true;
  bool use_author_scripts = false;
  std::optional<int> maybe_max_passes;
  // Field by field; locators by value, the page declarations by identity.
  bool operator==(const doc_style_info& o) const { return (*this <=> o) == 0; }
  std::strong_ordering operator<=>(const doc_style_info& o) const;
};

// For documents made outside a job's inputs: "print", no user sheets or
// scripts, default and author styles on, author scripts off, one pass.
doc_style_info default_doc_style_info();

// An attribute read as a reference.
struct no_attr {
  bool operator==(const no_attr&) const = default;
};
struct invalid_attr {
  bool operator==(const invalid_attr&) const = default;
};
struct url_attr {
  locator_ref url;
  bool operator==(const url_attr& o) const { return xml::compare_locators(url, o.url) == 0; }
};
using src_attr_value = std::variant<no_attr, invalid_attr, url_attr>;

// Name tests of live element lists.
struct any_tag {
  bool operator==(const any_tag&) const = default;
  auto operator<=>(const any_tag&) const = default;
};
struct tag {
  std::string name;
  bool operator==(const tag&) const = default;
  auto operator<=>(const tag&) const = default;
};
using match_tag = std::variant<any_tag, tag>;
struct match_name_any_ns {
  match_tag tag;
  bool operator==(const match_name_any_ns&) const = default;
};
struct match_name_ns {
  xmlname::xmlns ns;
  match_tag tag;
  bool operator==(const match_name_ns&) const = default;
};
using match_name = std::variant<match_name_any_ns, match_name_ns>;
struct node_list_cache_stamp {
  std::int64_t value;
  bool operator==(const node_list_cache_stamp&) const = default;
  auto operator<=>(const node_list_cache_stamp&) const = default;
};

// The link between an element and its laid-out boxes that scripts see.
struct wrapped_box_info_type;
struct object_ref_cell {
  object_ref value;
};
struct box_info;
struct box_info_children {
  std::vector<std::shared_ptr<box_info>> children;
};
struct box_info {
  std::shared_ptr<object_ref_cell> box_info_object_ref;
  std::shared_ptr<const wrapped_box_info_type> box_info_type;
  std::int64_t box_info_page_num = 0;
  std::shared_ptr<object_ref_cell> box_info_children_object_ref;
  std::shared_ptr<dom::box_info_children> box_info_children;
  // Weak, so that a parent and its children do not keep each other alive.
  std::weak_ptr<box_info> box_info_parent;
  maybe_element box_info_element;
  std::optional<css::selector::pseudo_element> box_info_pseudo;
  bool operator==(const box_info& o) const { return (*this <=> o) == 0; }
  std::strong_ordering operator<=>(const box_info& o) const;
};

// ---------------------------------------------------------------------------
// Creation. New records are detached and have no script object.

// The document with its tree built from the parsed source; its URL and base
// are the source's URL. It starts unchanged with a mutation count of 0.
document_ref new_document(doctype::doctype doctype, doctype::xmltype xmltype, doc_style_info style_info,
                          page_size_ref page_size, const xml::document& source);
// The same, taking the source's strings over; the source is left emptied.
document_ref new_document(doctype::doctype doctype, doctype::xmltype xmltype, doc_style_info style_info,
                          page_size_ref page_size, xml::document&& source);
element_ref new_element(const document_ref& doc, const xml::element& source);
text_ref new_text(const document_ref& doc, std::string data);
comment_ref new_comment(const document_ref& doc, std::string data);
// An attribute owned by `owner` (which must belong to `doc`) or, without an
// owner, by the document. It is not added to any element's list.
attribute_ref make_dom_attribute(const document_ref& doc, const maybe_element& owner, xmlname::xmlname name,
                                 std::string value);
fragment_ref new_document_fragment(const document_ref& doc);

// ---------------------------------------------------------------------------
// Copies

child_node clone_node(bool deep, const child_node& node);
// A copy in the same document: name, attributes, style slots and special data
// copied, counter scopes empty; children copied when deep.
element_ref clone_element(bool deep, const element_ref& e);
// The document's settings without its children or bookkeeping.
document_ref clone_document(const document_ref& doc);

// ---------------------------------------------------------------------------
// Linking. These do not check for cycles or for a child of another document;
// the script bindings refuse those before calling.

void append_child(const parent_node& parent, const child_node& child);
// Links `new_child` just before `reference`; nothing when they are the same
// node. Raises "insert_before has no parent" for a detached reference.
void insert_before(const child_node& reference, const child_node& new_child);
void detach_child(const child_node& child);
void remove_all_children(const parent_node& parent);
// Replaces the children with nodes built from the parsed list.
void set_children(const parent_node& parent, const std::vector<xml::xml>& children);

// ---------------------------------------------------------------------------
// Attributes and character data

// Puts the attribute first in the element's list and makes the element its
// owner; a previous attribute of the same name is taken out, detached and
// returned.
maybe_attribute set_attribute_node(const element_ref& e, const attribute_ref& attr);
// Takes out, detaches and returns the first attribute of the name.
maybe_attribute remove_attribute(const element_ref& e, xmlname::xmlname name);
void set_attribute_value(const attribute_ref& attr, std::string value);
void set_dom_attribute_owner_element(const attribute_ref& attr, const maybe_element& owner);
// Stores the list as it is, without bookkeeping.
void set_element_attributes(const element_ref& e, attribute_list attrs);
void set_text_data(const text_ref& t, std::string data);
void set_comment_data(const comment_ref& c, std::string data);

// ---------------------------------------------------------------------------
// Bookkeeping

// Records a change of the named attribute of `e` in its document.
void attribute_changed(const element_ref& e, xmlname::xmlname name);
// `id`, `xml:id`, and `name` on an XHTML `a` element.
bool is_id_attribute(const element_ref& e, xmlname::xmlname name);
std::vector<std::string> element_ids(const element_ref& e);
maybe_element get_element_by_id(const document_ref& doc, std::string_view id);

// ---------------------------------------------------------------------------
// Slot writers: store the value, no bookkeeping.

void set_element_style(const element_ref& e, style_ref style);
void set_element_pdecls(const element_ref& e, pdecls_ref pdecls);
void set_element_pseudos(const element_ref& e, pseudo_decls pseudos);
void set_element_counter_scopes(const element_ref& e, prepack_counter_scopes scopes);
void set_document_base(const document_ref& doc, locator_ref base);
void set_page_size_info(const document_ref& doc, page_size_ref page_size);
void clear_changed(const document_ref& doc);
void set_changed(const document_ref& doc);
void set_mutation_count(const document_ref& doc, std::int64_t count);
void set_id_cache(const document_ref& doc, element_id_cache cache);
void set_object_ref(const dom_node& node, object_ref ref);

// ---------------------------------------------------------------------------
// Slot readers

style_ref element_style(const element_ref& e);
pdecls_ref element_pdecls(const element_ref& e);
const pseudo_decls& element_pseudos(const element_ref& e);
const prepack_counter_scopes& element_counter_scopes(const element_ref& e);
// The element's special data; the script flag and canvas slot are mutable.
special_element& special_element_data(const element_ref& e);
object_ref get_object_ref(const dom_node& node);

const doc_style_info& document_style_info(const document_ref& doc);
page_size_ref page_size_info(const document_ref& doc);
const std::vector<xml::pi>& document_pis(const document_ref& doc);
doctype::xmltype document_xmltype(const document_ref& doc);
doctype::doctype document_doctype(const document_ref& doc);
locator_ref document_url(const document_ref& doc);
locator_ref document_base(const document_ref& doc);
element_id_cache id_cache(const document_ref& doc);
std::int64_t mutation_count(const document_ref& doc);
bool is_changed(const document_ref& doc);

document_ref fragment_owner_document(const fragment_ref& f);
const std::string& text_data(const text_ref& t);
const std::string& comment_data(const comment_ref& c);
// The document a child node was made for.
document_ref owner_document(const child_node& node);

// ---------------------------------------------------------------------------
// Navigation

sibling_node first_child_of_parent(const parent_node& parent);
sibling_node last_child_of_parent(const parent_node& parent);
std::optional<child_node> first_child(const parent_node& parent);
std::optional<child_node> last_child(const parent_node& parent);
sibling_node child_next_sibling(const child_node& child);
sibling_node child_previous_sibling(const child_node& child);
maybe_parent_node child_parent(const child_node& child);
sibling_node element_next_sibling(const element_ref& e);
sibling_node element_previous_sibling(const element_ref& e);
maybe_parent_node element_parent(const element_ref& e);
document_ref document_of_element(const element_ref& e);
maybe_element first_element_child(const parent_node& parent);
maybe_element last_element_child(const parent_node& parent);
// The same for an element, read in place: the walks of a document go down
// element after element, and a parent_node made of each would copy its
// handle only to drop it again.
sibling_node first_child_of_parent(const element_ref& parent);
maybe_element first_element_child(const element_ref& parent);
// Whether the element's parent is an element, and its nearest ancestor
// named `name` (none when a parent that is not an element comes first),
// without a handle for each parent on the way.
bool parent_is_element(const element_ref& e);
maybe_element nearest_element_ancestor(const element_ref& e, xmlname::xmlname name);
maybe_element next_element_sibling(const child_node& child);
maybe_element previous_element_sibling(const child_node& child);
// The chain of children starting at a first-child slot.
child_node_list child_list(const sibling_node& first);
child_node_list parent_children(const parent_node& parent);
child_node_list element_children(const element_ref& e);
child_node_list document_children(const document_ref& doc);
child_node_list fragment_children(const fragment_ref& f);
maybe_element first_element_in_list(const child_node_list& nodes);
// The first element child; raises "document is missing root element".
element_ref document_element(const document_ref& doc);
maybe_element maybe_document_element(const document_ref& doc);
// The document or fragment above the element, or the topmost element of a
// detached subtree.
parent_node root_parent(const element_ref& e);
// True when `ancestor` is a proper ancestor of `node` (an element, text or
// comment).
bool node_contains(const dom_node& ancestor, const dom_node& node);
maybe_element find_child_element(const parent_node& parent, const std::function<bool(const element_ref&)>& test);
// Pre-order: an element before its children, children before the next sibling.
maybe_element find_descendant_element(const parent_node& parent,
                                      const std::function<bool(const element_ref&)>& test);

// Applies `f(acc, child)` to each child in order; `acc` may be a tuple when
// several values are threaded through.
template <class Acc, class F>
Acc fold_children(const parent_node& parent, Acc acc, F&& f) {
  for (const auto& c : parent_children(parent)) acc = f(std::move(acc), c);
  return acc;
}
// `f(acc, child)` returns (result, acc); yields the results in child order and
// the final accumulator.
template <class R, class Acc, class F>
std::pair<std::vector<R>, Acc> map_fold_children(const parent_node& parent, Acc acc, F&& f) {
  std::vector<R> out;
  for (const auto& c : parent_children(parent)) {
    auto [r, next] = f(std::move(acc), c);
    out.push_back(std::move(r));
    acc = std::move(next);
  }
  return {std::move(out), std::move(acc)};
}

// ---------------------------------------------------------------------------
// Identity

inline bool same_element(const element_ref& a, const element_ref& b) { return a == b; }
inline bool same_node(const dom_node& a, const dom_node& b) { return a == b; }
inline bool same_child(const child_node& a, const child_node& b) { return a == b; }
inline bool same_maybe_element(const maybe_element& a, const maybe_element& b) { return a == b; }
inline std::strong_ordering compare_element_refs(const element_ref& a, const element_ref& b) { return a <=> b; }
inline std::strong_ordering compare_node_refs(const dom_node& a, const dom_node& b) { return a <=> b; }
inline std::strong_ordering compare_maybe_elements(const maybe_element& a, const maybe_element& b) {
  return a <=> b;
}
// An order of elements that does not depend on addresses: documents in the
// order they were made, then elements in the order they were made in their
// document; an empty handle first. Records that must sort the same way on
// every run (the layout input) order their elements by it.
std::strong_ordering compare_elements_in_creation_order(const element_ref& a, const element_ref& b);
// The mixed integer hash of the element's identity, for hash tables keyed by
// element.
std::uint64_t hash_int(const element_ref& e);

// ---------------------------------------------------------------------------
// Handle conversions

dom_node child_node_to_node(const child_node& c);
std::optional<child_node> node_to_child_node(const dom_node& n);
dom_node parent_to_node(const parent_node& p);
std::optional<parent_node> node_to_parent(const dom_node& n);
std::optional<parent_node> maybe_parent_to_parent(const maybe_parent_node& p);
std::optional<child_node> child_as_node(const sibling_node& s);

// ---------------------------------------------------------------------------
// Attributes. Every lookup takes the first attribute of the name.

std::optional<std::string> get_attribute(const element_ref& e, xmlname::xmlname name);
bool has_attribute(const element_ref& e, xmlname::xmlname name);
maybe_attribute get_attribute_node(const element_ref& e, xmlname::xmlname name);
std::optional<std::string> find_attribute_in_list(const attribute_list& attrs, xmlname::xmlname name);
maybe_attribute find_attribute_record(const attribute_list& attrs, xmlname::xmlname name);
// The value on the first element of the list that has the attribute.
std::optional<std::string> find_attribute_in_elements(const std::vector<element_ref>& elements,
                                                      xmlname::xmlname name);
// The first attribute of the name and the list without it.
std::optional<std::pair<attribute_ref, attribute_list>> extract_attribute(const attribute_list& attrs,
                                                                          xmlname::xmlname name);
// Readers for hot loops (selector matching): no handle and no copy. The
// value pointer is null when the attribute is absent and stays valid until
// the element's attributes change.
const std::string* find_attribute_value(const element_ref& e, xmlname::xmlname name);
// Calls `f(name, value)` for each attribute in list order until it returns
// true; whether one did.
bool any_attribute(const element_ref& e, const std::function<bool(xmlname::xmlname, const std::string&)>& f);
xml::attributes element_attribute_pairs(const element_ref& e);
// Whether the two elements carry the same attributes with the same values,
// in the same order: what comparing their element_attribute_pairs tells,
// without copying either.
bool same_attribute_pairs(const element_ref& a, const element_ref& b);
attribute_list element_attributes(const element_ref& e);
xmlname::xmlname element_name(const element_ref& e);
xmlname::xmlname attribute_name(const attribute_ref& a);
const std::string& attribute_value(const attribute_ref& a);
document_ref attribute_owner_document(const attribute_ref& a);
maybe_element attribute_owner_element(const attribute_ref& a);

// ---------------------------------------------------------------------------
// Text, URLs, language and other element queries

// The data of all text below the element in document order; comments skipped.
std::string text_content(const element_ref& e);
std::string parent_text_content(const parent_node& parent);
// One piece per text node and one joined piece per element.
std::vector<std::string> collect_text(const child_node_list& nodes);

// The base locator: inherited from the parent element, or the base of the
// document (or the fragment's document, or for a detached element its own
// document), with each `xml:base` on the way resolved against it.
locator_ref element_base_locator(const element_ref& e);
// No attribute, a blank attribute, or its value resolved against the
// element's base.
src_attr_value attribute_locator(const element_ref& e, xmlname::xmlname name);
// Nothing for an empty or blank string, else the string resolved against the
// base.
std::optional<locator_ref> resolve_if_not_blank(const locator_ref& base, std::string_view reference);

// The nearest `xml:lang` or `lang` on the element or its element ancestors,
// with ASCII letters lower-cased; nothing when none is found.
std::optional<std::string> element_lang(const element_ref& e);
// The element's own `xml:lang`, else `lang`, unchanged.
std::optional<std::string> element_own_lang(const element_ref& e);

// Width and height from the `width` and `height` attributes, 300 x 150 by
// default.
std::pair<std::int64_t, std::int64_t> canvas_size(const element_ref& e);

bool is_html_element(const element_ref& e);
bool is_html_document(const document_ref& doc);
xml::element element_to_xml(bool deep, const element_ref& e);

}  // namespace zelvar::dom
