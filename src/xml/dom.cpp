/*
 * Builds, edits and queries the node tree of a document. Records live in the arena of a
 * dom_document and link to each other by raw pointers, while callers hold shared handles that own
 * the whole document rather than a single record. The usual path is to check a handle, work on raw
 * records and wrap the result in a handle again. append_child, insert_before and detach_child pair
 * the raw linking with a bookkeeping step that sets changed, raises mutation_count and drops the
 * id index, which the next get_element_by_id builds anew. A record taken out of the tree stays in
 * its arena until the document goes.
 */
#include "xml/dom.h"

#include <algorithm>
#include <atomic>
#include <clocale>
#include <cmath>
#include <cstdlib>
#include <new>
#include <locale.h>
#include <set>
#include <unordered_map>
#include <utility>
#include <vector>

#include "base/abort.h"
#include "base/hash_int.h"
#include "resource/locator.h"

namespace zelvar::dom {

namespace xn = zelvar::xmlname;

namespace {

enum class node_kind : std::uint8_t { document, fragment, element, attribute, text, comment };

// Documents are numbered in the order they are made, so that a run that makes
// the same documents numbers them the same way.
std::uint64_t next_document_serial() {
  static std::atomic<std::uint64_t> next{0};
  // Relaxed order is enough, since a serial only has to be unique and publishes no other data.
  // compare_elements_in_creation_order looks at this number before the element serials.
  return next.fetch_add(1, std::memory_order_relaxed);
}

}  // namespace

// Fields every record has. A record's script object is kept by its
// document (objects), not here: few records ever get one, and a field in
// each would cost every element, text and attribute of a large document.
struct node_rec {
  node_rec(node_kind k, dom_document* d) : kind(k), doc(d) {}
  // Stands in for virtual functions: the helpers pick a static_cast by kind, so it has to match
  // the type the record was made as.
  node_kind kind;
  dom_document* doc;  // the owner document, fixed for the record's life
};

// A record that can sit in a list of children. A null parent means detached, and then next and
// prev are null too; unlink and clear_children reset all three together.
struct child_rec : node_rec {
  using node_rec::node_rec;
  child_rec* next = nullptr;
  child_rec* prev = nullptr;
  node_rec* parent = nullptr;  // an element, document or fragment
};

// The two ends of a list of children. Both are null for a childless parent; otherwise first has no
// prev and last has no next.
struct parent_part {
  child_rec* first = nullptr;
  child_rec* last = nullptr;
};

struct dom_element : child_rec, parent_part {
  dom_element(dom_document* d, xn::xmlname n, std::uint64_t s)
      : child_rec(node_kind::element, d), name(n), serial(s) {}
  xn::xmlname name;
  std::uint64_t serial;  // its place in the document's arena
  std::vector<dom_attribute*> attrs;
  style_ref style;
  pdecls_ref pdecls;
  pseudo_decls pseudos;
  prepack_counter_scopes counter_scopes;
  special_element special;
};

struct dom_text : child_rec {
  // Two constructors, so that an rvalue string is moved and an lvalue is copied once, straight
  // into the record.
  dom_text(dom_document* d, std::string&& s) : child_rec(node_kind::text, d), data(std::move(s)) {}
  dom_text(dom_document* d, const std::string& s) : child_rec(node_kind::text, d), data(s) {}
  std::string data;
};

struct dom_comment : child_rec {
  dom_comment(dom_document* d, std::string s) : child_rec(node_kind::comment, d), data(std::move(s)) {}
  std::string data;
};

struct dom_attribute : node_rec {
  dom_attribute(dom_document* d, xn::xmlname n, std::string v, dom_element* o)
      : node_rec(node_kind::attribute, d), name(n), value(std::move(v)), owner(o) {}
  xn::xmlname name;
  std::string value;
  dom_element* owner;  // null when the document owns it
};

struct dom_document_fragment : node_rec, parent_part {
  explicit dom_document_fragment(dom_document* d) : node_rec(node_kind::fragment, d) {}
};

// Records that keep their addresses as more are added. Blocks double up to a
// bound, so a large document takes a few hundred allocations for its nodes
// rather than one per two or three records (a deque's block is 512 bytes).
template <class T>
class record_store {
 public:
  record_store() = default;
  record_store(const record_store&) = delete;
  record_store& operator=(const record_store&) = delete;
  ~record_store() {
    // In the order made, as the deque this replaces did.
    std::size_t left = count_;
    // The last block may be part full. With 20 records the first block of 16 is destroyed whole
    // and the second, of 32, gets 4 destructor calls, so slots that never held a record are left
    // alone.
    for (const block& b : blocks_) {
      const std::size_t n = std::min(left, b.capacity);
      for (std::size_t i = 0; i < n; ++i) b.items[i].~T();
      left -= n;
      ::operator delete(static_cast<void*>(b.items), std::align_val_t{alignof(T)});
    }
  }

  template <class... Args>
  T& emplace_back(Args&&... args) {
    // Capacities run 16, 32, 64 and on to 4096, then stay there, so record 17 opens the second
    // block. A full block is followed by another and not grown, which keeps the addresses of
    // earlier records valid.
    if (blocks_.empty() || used_ == blocks_.back().capacity) {
      const std::size_t capacity = blocks_.empty() ? 16 : std::min<std::size_t>(blocks_.back().capacity * 2, 4096);
      blocks_.push_back({static_cast<T*>(::operator new(capacity * sizeof(T), std::align_val_t{alignof(T)})), capacity});
      used_ = 0;
    }
    T* item = new (blocks_.back().items + used_) T(std::forward<Args>(args)...);
    // Counted only once the constructor has returned: if it throws, the slot stays out of both
    // counts and the destructor does not touch it.
    ++used_;
    ++count_;
    return *item;
  }

  std::size_t size() const { return count_; }

 private:
  struct block {
    T* items;
    std::size_t capacity;
  };
  std::vector<block> blocks_;
  std::size_t used_ = 0;  // records made in the last block
  std::size_t count_ = 0;
};

// The root of a tree and the owner of the memory behind it. It has to be held by a shared_ptr
// before handles are made, since handle and keep_linked call shared_from_this.
struct dom_document : node_rec, parent_part, std::enable_shared_from_this<dom_document> {
  dom_document() : node_rec(node_kind::document, this), serial(next_document_serial()) {}
  std::uint64_t serial;
  doctype::doctype doctype = doctype::doctype::xml;
  doctype::xmltype xmltype = doctype::xmltype::xml;
  std::vector<xml::pi> pis;
  doc_style_info style_info;
  page_size_ref page_size;
  locator_ref url;
  locator_ref base_url;
  // The id index. nullopt means not built or dropped, which is not the same as an empty map: that
  // one counts as built and finds nothing.
  std::optional<std::map<std::string, dom_element*, std::less<>>> ids;
  // Goes up by one when an element is linked or unlinked, when a class changes and when a parent
  // is cleared of its children. Text and comment edits leave it as it is.
  std::int64_t mutation_count = 0;
  bool changed = false;

  // The arena: every record made for this document, at stable addresses.
  record_store<dom_element> elements;
  record_store<dom_text> texts;
  record_store<dom_comment> comments;
  record_store<dom_attribute> attributes;
  record_store<dom_document_fragment> fragments;
  // Other documents whose records this one links to (a caller linked a node
  // of another document here); kept alive as long as this one.
  std::set<std::shared_ptr<dom_document>> linked_documents;
  // The script objects of this document's records (the document's own
  // included), by record; a record without one has no entry. Last, so every
  // object goes first, before the linked documents and the records.
  std::unordered_map<const node_rec*, object_ref> objects;
};

namespace {

// --- raw records <-> handles ------------------------------------------------

template <class T>
std::shared_ptr<T> handle(T* r) {
  // An aliasing shared_ptr: it points to the record but shares ownership of the document, so a
  // handle to one text node keeps the whole tree alive. Dropping the last handle to a node frees
  // nothing while its document lives.
  if (!r) return nullptr;
  return std::shared_ptr<T>(r->doc->shared_from_this(), r);
}

document_ref handle(dom_document* d) { return d ? d->shared_from_this() : nullptr; }

// Turns a handle into its record and stops with a message on an empty one, instead of a null
// access further on. The raw pointer is good only while something keeps the document alive.
dom_element* rec(const element_ref& e) {
  if (!e) abort::abort("dom: empty element handle");
  return e.get();
}
dom_document* rec(const document_ref& d) {
  if (!d) abort::abort("dom: empty document handle");
  return d.get();
}

child_rec* child_of(const child_node& c) {
  return std::visit([](const auto& h) -> child_rec* {
    if (!h) abort::abort("dom: empty child handle");
    return h.get();
  }, c);
}

node_rec* parent_of(const parent_node& p) {
  return std::visit([](const auto& h) -> node_rec* {
    if (!h) abort::abort("dom: empty parent handle");
    return h.get();
  }, p);
}

// Finds the child list inside a record. The cast has to go through the real type, because
// parent_part is a second base class whose offset depends on the record. Text, comments and
// attributes have no such part and end in the abort.
parent_part& parts(node_rec* p) {
  switch (p->kind) {
    case node_kind::element: return *static_cast<dom_element*>(p);
    case node_kind::document: return *static_cast<dom_document*>(p);
    case node_kind::fragment: return *static_cast<dom_document_fragment*>(p);
    default: abort::abort("dom: node cannot have children");
  }
}

child_node child_handle(child_rec* c) {
  switch (c->kind) {
    case node_kind::element: return handle(static_cast<dom_element*>(c));
    case node_kind::text: return handle(static_cast<dom_text*>(c));
    // Elements, text and comments are the record types derived from child_rec, so what is left
    // here is a comment.
    default: return handle(static_cast<dom_comment*>(c));
  }
}

sibling_node sibling_handle(child_rec* c) {
  if (!c) return std::monostate{};
  // The two variants are different types, so the visit unwraps the handle and wraps it again in
  // the wider one, which can also hold monostate for no sibling.
  return std::visit([](auto&& h) -> sibling_node { return h; }, child_handle(c));
}

parent_node parent_node_handle(node_rec* p) {
  switch (p->kind) {
    case node_kind::element: return handle(static_cast<dom_element*>(p));
    case node_kind::document: return handle(static_cast<dom_document*>(p));
    default: return handle(static_cast<dom_document_fragment*>(p));
  }
}

maybe_parent_node parent_handle(node_rec* p) {
  if (!p) return std::monostate{};
  return std::visit([](auto&& h) -> maybe_parent_node { return h; }, parent_node_handle(p));
}

node_rec* node_of(const dom_node& n) {
  return std::visit([](const auto& h) -> node_rec* {
    if (!h) abort::abort("dom: empty node handle");
    return h.get();
  }, n);
}

// Keeps `other` alive as long as `holder` when a record of `other` is linked
// into `holder`.
void keep_linked(dom_document* holder, dom_document* other) {
  // The set drops repeats, so linking a hundred nodes of one document adds one entry. A document
  // is not put into its own set, as it would then own itself and never be freed.
  if (holder != other) holder->linked_documents.insert(other->shared_from_this());
}

// --- bookkeeping ------------------------------------------------------------

bool is_id_name(const dom_element* e, xn::xmlname n) {
  // Three attributes identify an element: id, xml:id and, on an HTML a element alone, name. A name
  // on some other element has no effect on the id index.
  return n == xn::xmlname_id || n == xn::xmlname_xml_id ||
         (n == xn::xmlname_name && e->name == xn::xmlname_html_a);
}

bool has_id_attribute(const dom_element* e) {
  for (const auto* a : e->attrs)
    if (is_id_name(e, a->name)) return true;
  return false;
}

// After a node was linked, or unlinked from a parent.
void note_link_change(child_rec* c) {
  dom_document* d = c->doc;
  // An element counts as a mutation and as a change, text only as a change, and a comment as
  // neither.
  switch (c->kind) {
    case node_kind::element:
      if (has_id_attribute(static_cast<dom_element*>(c))) d->ids.reset();
      d->mutation_count += 1;
      d->changed = true;
      break;
    case node_kind::text: d->changed = true; break;
    default: break;
  }
}

// Called after the edit. A class change raises mutation_count, a change to an identifying
// attribute drops the id index, and any attribute marks the document changed.
void note_attribute_change(dom_element* e, xn::xmlname n) {
  dom_document* d = e->doc;
  if (n == xn::xmlname_class) {
    d->mutation_count += 1;
  } else if (is_id_name(e, n)) {
    d->ids.reset();
  }
  d->changed = true;
}

// --- linking ----------------------------------------------------------------

void unlink(child_rec* c) {
  // Needs a linked node, since the parent is dereferenced. A node without prev was the first child
  // and one without next the last, so in those cases the parent's own pointers are repaired
  // instead of a neighbour's.
  parent_part& p = parts(c->parent);
  if (c->prev) c->prev->next = c->next; else p.first = c->next;
  if (c->next) c->next->prev = c->prev; else p.last = c->prev;
  c->next = c->prev = nullptr;
  c->parent = nullptr;
}

// Detaches with bookkeeping; nothing for a detached node.
void detach(child_rec* c) {
  if (!c->parent) return;
  unlink(c);
  note_link_change(c);
}

// Needs c detached, because old neighbours are not repaired here. It does no bookkeeping either:
// the builders and copiers rely on that, and append_child calls note_link_change itself.
void link_last(node_rec* parent, child_rec* c) {
  parent_part& p = parts(parent);
  keep_linked(parent->doc, c->doc);
  c->parent = parent;
  c->prev = p.last;
  c->next = nullptr;
  if (p.last) p.last->next = c; else p.first = c;
  p.last = c;
}

// ref must have a parent and c must be detached. Putting B before C in the list A, C gives B the
// neighbours A and C first, then points A's next and C's prev at B.
void link_before(child_rec* ref, child_rec* c) {
  node_rec* parent = ref->parent;
  parent_part& p = parts(parent);
  keep_linked(parent->doc, c->doc);
  c->parent = parent;
  c->prev = ref->prev;
  c->next = ref;
  if (ref->prev) ref->prev->next = c; else p.first = c;
  ref->prev = c;
}

// Unlinks every child of a parent without any bookkeeping.
void clear_children(parent_part& p) {
  for (child_rec* c = p.first; c;) {
    // Saved first, because the node's own next is cleared before the loop moves on. The children
    // end up detached, not destroyed, so handles to them go on working.
    child_rec* next = c->next;
    c->next = c->prev = nullptr;
    c->parent = nullptr;
    c = next;
  }
  p.first = p.last = nullptr;
}

// --- building from parsed values -----------------------------------------------

// A source that is dropped right after the build may give its strings up
// instead of having them copied.
std::string take(std::string& s, bool consume) { return consume ? std::move(s) : s; }

dom_element* make_element(dom_document* d, xml::element& src, bool consume) {
  // size() is read before the record is added, so the first element of a document gets serial 0.
  dom_element* e = &d->elements.emplace_back(d, src.element_name, d->elements.size());
  e->attrs.reserve(src.element_attrs.size());
  for (auto& [n, v] : src.element_attrs) e->attrs.push_back(&d->attributes.emplace_back(d, n, take(v, consume), e));
  // Canvas and script elements get their special slot filled at creation, with the SVG script
  // treated like the HTML one. Other elements keep the default value.
  if (src.element_name == xn::xmlname_html_canvas) {
    e->special = canvas_element{std::make_shared<canvas_context_slot>()};
  } else if (src.element_name == xn::xmlname_html_script || src.element_name == xn::xmlname_svg_script) {
    e->special = script_element{false};
  }
  return e;
}

// Builds the nodes of `items` under `parent` (whose children are already
// cleared), descending without recursion so that deep inputs cannot exhaust
// the stack. When consuming, the strings move over and each list of
// children is released once built, so the parsed tree shrinks while the
// document tree grows instead of both being held whole.
void build_children(node_rec* parent, std::vector<xml::xml>& items, bool consume) {
  dom_document* d = parent->doc;
  // One list of siblings and the place to go on in it. A nested list is pushed on top and finished
  // before its parent's frame resumes, so elements are made in document order: for a holding b,
  // with c inside, and then d, the serials run a, b, c, d.
  struct frame {
    node_rec* parent;
    std::vector<xml::xml>* items;
    std::size_t next;
  };
  std::vector<frame> stack{{parent, &items, 0}};
  while (!stack.empty()) {
    frame& f = stack.back();
    if (f.next == f.items->size()) {
      // Swapping with an empty vector gives the memory back, which clear would keep. Frames for
      // lists nested in this one have been popped by now, so no pointer into it is left.
      if (consume) std::vector<xml::xml>().swap(*f.items);
      stack.pop_back();
      continue;
    }
    // The cursor moves on before a nested frame is pushed, since push_back may reallocate the
    // stack and f must not be used after that. item points into the parsed tree and is not
    // affected.
    xml::xml& item = (*f.items)[f.next++];
    node_rec* under = f.parent;
    if (auto* el = std::get_if<xml::element>(&item)) {
      dom_element* e = make_element(d, *el, consume);
      link_last(under, e);
      if (!el->element_children.empty()) stack.push_back({e, &el->element_children, 0});
    } else if (auto* t = std::get_if<xml::text>(&item)) {
      // Moved when consuming, else copied, straight into the record.
      dom_text& text = consume ? d->texts.emplace_back(d, std::move(t->value)) : d->texts.emplace_back(d, t->value);
      link_last(under, &text);
    } else {
      link_last(under, &d->comments.emplace_back(d, take(std::get<xml::comment>(item).value, consume)));
    }
  }
}

// Nothing is taken over when not consuming.
void build_children(node_rec* parent, const std::vector<xml::xml>& items) {
  build_children(parent, const_cast<std::vector<xml::xml>&>(items), false);
}

// Calls f on every element below `root` (exclusive) in pre-order.
template <class F>
bool walk_elements(node_rec* root, F&& f) {
  // Returns true as soon as f does, which ends the walk, and false after a full one. It follows
  // the tree's own links instead of a stack, so depth costs no memory.
  child_rec* c = parts(root).first;
  while (c) {
    if (c->kind == node_kind::element) {
      auto* e = static_cast<dom_element*>(c);
      if (f(e)) return true;
      if (e->first) {
        c = e->first;
        continue;
      }
    }
    // At the end of a sibling list, climb until an ancestor has a next sibling. Reaching root, or
    // a parent that is not an element, ends the walk, so the siblings of root are never entered.
    while (c && !c->next) {
      node_rec* p = c->parent;
      c = (p == root || !p || p->kind != node_kind::element) ? nullptr : static_cast<dom_element*>(p);
    }
    if (c) c = c->next;
  }
  return false;
}

dom_attribute* find_attr(const dom_element* e, xn::xmlname n) {
  for (auto* a : e->attrs)
    if (a->name == n) return a;
  return nullptr;
}

// Copies one element without its children, detached and in the source's own document. Attributes
// get records of their own; style, pdecls, pseudos and special come along, while counter_scopes
// and the script object do not.
dom_element* clone_one(dom_element* src) {
  dom_document* d = src->doc;
  // An attribute of another document can get into the list through set_element_attributes, which
  // accepts it and keeps its document alive. An element holding one cannot be copied.
  for (const auto* a : src->attrs)
    if (a->doc != d) abort::abort("clone_attr: doc differs");
  dom_element* e = &d->elements.emplace_back(d, src->name, d->elements.size());
  for (auto* a : src->attrs) e->attrs.push_back(&d->attributes.emplace_back(d, a->name, a->value, e));
  e->style = src->style;
  e->pdecls = src->pdecls;
  e->pseudos = src->pseudos;
  e->special = src->special;
  return e;
}

child_rec* clone_leaf(child_rec* c) {
  dom_document* d = c->doc;
  // The string passed in lies in the very store being extended. That works because blocks do not
  // move as the store grows; in a plain vector of records the reference could dangle.
  if (c->kind == node_kind::text) return &d->texts.emplace_back(d, static_cast<dom_text*>(c)->data);
  return &d->comments.emplace_back(d, static_cast<dom_comment*>(c)->data);
}

// Copies level by level from a stack, so deep trees need no recursion. All children of a parent
// are copied before any grandchild, so creation order is not document order: for a holding b, with
// c inside, and then d, the copies are made as a, b, d, c.
dom_element* clone_deep(dom_element* src) {
  dom_element* top = clone_one(src);
  // Pairs of (source parent, copy parent) still to fill.
  std::vector<std::pair<dom_element*, dom_element*>> todo{{src, top}};
  while (!todo.empty()) {
    // Taken by value, because pop_back destroys the pair and emplace_back below may move the
    // others.
    auto [from, to] = todo.back();
    todo.pop_back();
    for (child_rec* c = from->first; c; c = c->next) {
      if (c->kind == node_kind::element) {
        dom_element* copy = clone_one(static_cast<dom_element*>(c));
        link_last(to, copy);
        todo.emplace_back(static_cast<dom_element*>(c), copy);
      } else {
        link_last(to, clone_leaf(c));
      }
    }
  }
  return top;
}

// An empty string counts as blank. The range from tab to carriage return also takes in line feed,
// vertical tab and form feed.
bool is_blank(std::string_view s) {
  for (char ch : s)
    if (!(ch == ' ' || (ch >= '\t' && ch <= '\r'))) return false;
  return true;
}

// Every document carries a URL, so an empty base means a broken caller.
locator_ref resolve_reference(const locator_ref& base, std::string_view reference, std::string_view what) {
  if (!base) abort::abort(std::string(what) + ": no base locator");
  return std::make_shared<const resource::locator::locator>(resource::locator::resolve(*base, reference));
}

}  // namespace

// ===========================================================================

doc_style_info default_doc_style_info() {
  doc_style_info s;
  s.media_type = "print";
  s.use_default_style = true;
  s.use_author_style = true;
  s.use_author_scripts = false;
  s.maybe_max_passes = 1;
  return s;
}

// The first field that differs decides. cmdline_pdecls is ordered by address, so equal
// declarations held in two objects do not compare equal, and their order may vary between runs.
std::strong_ordering doc_style_info::operator<=>(const doc_style_info& o) const {
  if (this == &o) return std::strong_ordering::equal;
  auto locators = [](const std::vector<locator_ref>& a, const std::vector<locator_ref>& b) {
    return std::lexicographical_compare_three_way(a.begin(), a.end(), b.begin(), b.end(), xml::compare_locators);
  };
  if (auto c = media_type <=> o.media_type; c != 0) return c;
  if (auto c = locators(user_style_sheets, o.user_style_sheets); c != 0) return c;
  if (auto c = locators(user_scripts, o.user_scripts); c != 0) return c;
  if (auto c = std::compare_three_way()(cmdline_pdecls.get(), o.cmdline_pdecls.get()); c != 0) return c;
  if (auto c = use_default_style <=> o.use_default_style; c != 0) return c;
  if (auto c = use_author_style <=> o.use_author_style; c != 0) return c;
  if (auto c = use_author_scripts <=> o.use_author_scripts; c != 0) return c;
  return maybe_max_passes <=> o.maybe_max_passes;
}

std::strong_ordering box_info::operator<=>(const box_info& o) const {
  if (this == &o) return std::strong_ordering::equal;
  auto cmp = [](const auto& a, const auto& b) { return std::compare_three_way()(a.get(), b.get()); };
  if (auto c = cmp(box_info_object_ref, o.box_info_object_ref); c != 0) return c;
  if (auto c = cmp(box_info_type, o.box_info_type); c != 0) return c;
  if (auto c = box_info_page_num <=> o.box_info_page_num; c != 0) return c;
  if (auto c = cmp(box_info_children_object_ref, o.box_info_children_object_ref); c != 0) return c;
  if (auto c = cmp(box_info_children, o.box_info_children); c != 0) return c;
  // lock turns an expired parent into null, so a box whose parent is gone compares like one that
  // had none. As with the other pointers, the address is compared and not the content.
  if (auto c = cmp(box_info_parent.lock(), o.box_info_parent.lock()); c != 0) return c;
  if (auto c = box_info_element <=> o.box_info_element; c != 0) return c;
  return box_info_pseudo <=> o.box_info_pseudo;
}

// --- creation -----------------------------------------------------------------

namespace {

// Both forms of new_document end here. The root is linked without bookkeeping, so a new document
// starts with mutation_count 0, no id index and changed false.
document_ref build_document(doctype::doctype doctype, doctype::xmltype xmltype, doc_style_info style_info,
                            page_size_ref page_size, xml::document& source, bool consume) {
  auto d = std::make_shared<dom_document>();
  d->doctype = doctype;
  d->xmltype = xmltype;
  d->pis = consume ? std::move(source.doc_pi) : source.doc_pi;
  d->style_info = std::move(style_info);
  d->page_size = std::move(page_size);
  d->url = source.doc_url;
  // Starts out as the document's own URL. set_document_base can change it later without touching
  // url.
  d->base_url = source.doc_url;
  // The root is built in place: copying the parsed tree into a list first
  // would duplicate every node and string of the document.
  dom_element* root = make_element(d.get(), source.doc_root, consume);
  link_last(d.get(), root);
  build_children(root, source.doc_root.element_children, consume);
  d->changed = false;
  return d;
}

}  // namespace

document_ref new_document(doctype::doctype doctype, doctype::xmltype xmltype, doc_style_info style_info,
                          page_size_ref page_size, const xml::document& source) {
  // Nothing is taken over when not consuming.
  return build_document(doctype, xmltype, std::move(style_info), std::move(page_size),
                        const_cast<xml::document&>(source), false);
}

document_ref new_document(doctype::doctype doctype, doctype::xmltype xmltype, doc_style_info style_info,
                          page_size_ref page_size, xml::document&& source) {
  // The source is used up: its strings, attribute values and child lists are moved out as the tree
  // is built, so the caller should not read them afterwards.
  return build_document(doctype, xmltype, std::move(style_info), std::move(page_size), source, true);
}

// The new subtree lives in the arena of doc but hangs nowhere. It shows up in the tree, and is
// booked as a change, once append_child or insert_before links it.
element_ref new_element(const document_ref& doc, const xml::element& source) {
  dom_element* e = make_element(rec(doc), const_cast<xml::element&>(source), false);
  build_children(e, source.element_children);
  return handle(e);
}

text_ref new_text(const document_ref& doc, std::string data) {
  dom_document* d = rec(doc);
  return handle(&d->texts.emplace_back(d, std::move(data)));
}

comment_ref new_comment(const document_ref& doc, std::string data) {
  dom_document* d = rec(doc);
  return handle(&d->comments.emplace_back(d, std::move(data)));
}

// Records the owner in the attribute but does not add the attribute to the owner's list;
// set_attribute_node does both.
attribute_ref make_dom_attribute(const document_ref& doc, const maybe_element& owner, xn::xmlname name,
                                 std::string value) {
  dom_document* d = rec(doc);
  if (owner && owner->doc != d) abort::abort("make_dom_attribute: doc differs");
  return handle(&d->attributes.emplace_back(d, name, std::move(value), owner.get()));
}

fragment_ref new_document_fragment(const document_ref& doc) {
  dom_document* d = rec(doc);
  return handle(&d->fragments.emplace_back(d));
}

// --- copies -------------------------------------------------------------------

child_node clone_node(bool deep, const child_node& node) {
  // deep matters for elements alone, since text and comments have no children to copy.
  child_rec* c = child_of(node);
  if (c->kind == node_kind::element) return clone_element(deep, handle(static_cast<dom_element*>(c)));
  return child_handle(clone_leaf(c));
}

element_ref clone_element(bool deep, const element_ref& e) {
  return handle(deep ? clone_deep(rec(e)) : clone_one(rec(e)));
}

// Copies the settings of a document and not its tree: the result has no children, a serial of its
// own, no id index, mutation_count 0 and changed false.
document_ref clone_document(const document_ref& doc) {
  const dom_document* s = rec(doc);
  auto d = std::make_shared<dom_document>();
  d->doctype = s->doctype;
  d->xmltype = s->xmltype;
  d->pis = s->pis;
  d->style_info = s->style_info;
  d->page_size = s->page_size;
  d->url = s->url;
  d->base_url = s->base_url;
  return d;
}

// --- linking ------------------------------------------------------------------

void append_child(const parent_node& parent, const child_node& child) {
  node_rec* p = parent_of(parent);
  child_rec* c = child_of(child);
  // An attached node leaves its old place first, so this moves it. For an element that raises
  // mutation_count by 2, once for the detach and once for the link, against 1 for an element that
  // was detached.
  detach(c);
  link_last(p, c);
  note_link_change(c);
}

void insert_before(const child_node& reference, const child_node& new_child) {
  child_rec* ref = child_of(reference);
  child_rec* c = child_of(new_child);
  // Without this return, detaching c would also take away ref's parent, and link_before would have
  // no list to insert into.
  if (ref == c) return;
  if (!ref->parent) abort::abort("insert_before has no parent");
  // Has to come before link_before reads ref's prev. When A is put before B in the list A, B, that
  // prev is null by then; the old value would have made A its own neighbour.
  detach(c);
  link_before(ref, c);
  note_link_change(c);
}

void detach_child(const child_node& child) { detach(child_of(child)); }

void remove_all_children(const parent_node& parent) {
  node_rec* p = parent_of(parent);
  parent_part& pp = parts(p);
  // Clearing an empty parent is no change. Otherwise the whole clearing is one mutation: ten child
  // elements raise mutation_count by 1 here, where ten detach_child calls would raise it by 10.
  if (!pp.first) return;
  dom_document* d = p->doc;
  d->ids.reset();
  d->mutation_count += 1;
  d->changed = true;
  clear_children(pp);
}

void set_children(const parent_node& parent, const std::vector<xml::xml>& children) {
  remove_all_children(parent);
  build_children(parent_of(parent), children);
}

// --- attributes and character data ----------------------------------------------

maybe_attribute set_attribute_node(const element_ref& e, const attribute_ref& attr) {
  dom_element* el = rec(e);
  if (!attr) abort::abort("dom: empty attribute handle");
  dom_attribute* a = attr.get();
  if (a->doc != el->doc) abort::abort("set_dom_attribute_owner_element: doc differs");
  // The new list begins with the attribute being set and the others follow in their old order.
  // With id, class, href and a new class the result is class, id, href, and the old class record
  // is returned without an owner.
  dom_attribute* old = nullptr;
  std::vector<dom_attribute*> list;
  list.reserve(el->attrs.size() + 1);
  list.push_back(a);
  for (auto* x : el->attrs) {
    if (x == a) continue;  // already listed: it moves to the front
    // Only the first other record of the same name is displaced. When there is none, the function
    // returns null.
    if (!old && x->name == a->name) {
      old = x;
      continue;
    }
    list.push_back(x);
  }
  el->attrs = std::move(list);
  a->owner = el;
  if (old) old->owner = nullptr;
  note_attribute_change(el, a->name);
  return handle(old);
}

maybe_attribute remove_attribute(const element_ref& e, xn::xmlname name) {
  dom_element* el = rec(e);
  for (auto it = el->attrs.begin(); it != el->attrs.end(); ++it) {
    if ((*it)->name != name) continue;
    // Read out before erase makes the iterator invalid. The record stays in the arena, so the
    // handle returned can be passed to set_attribute_node again.
    dom_attribute* a = *it;
    el->attrs.erase(it);
    a->owner = nullptr;
    note_attribute_change(el, name);
    return handle(a);
  }
  return nullptr;
}

void set_attribute_value(const attribute_ref& attr, std::string value) {
  if (!attr) abort::abort("dom: empty attribute handle");
  attr->value = std::move(value);
  // Without an owner there is no element whose class or id could have changed, so nothing is
  // booked.
  if (attr->owner) note_attribute_change(attr->owner, attr->name);
}

// Sets the back pointer alone: no element's attribute list changes and nothing is booked.
void set_dom_attribute_owner_element(const attribute_ref& attr, const maybe_element& owner) {
  if (!attr) abort::abort("dom: empty attribute handle");
  if (owner && owner->doc != attr->doc) abort::abort("set_dom_attribute_owner_element: doc differs");
  attr->owner = owner.get();
}

// Replaces the list alone. The owner of each attribute, the id index and the changed flag stay as
// they were; set_dom_attribute_owner_element and attribute_changed are the calls that update
// those. Attributes of other documents are accepted and their documents kept alive.
void set_element_attributes(const element_ref& e, attribute_list attrs) {
  dom_element* el = rec(e);
  std::vector<dom_attribute*> list;
  list.reserve(attrs.size());
  for (const auto& a : attrs) {
    if (!a) abort::abort("dom: empty attribute handle");
    keep_linked(el->doc, a->doc);
    list.push_back(a.get());
  }
  el->attrs = std::move(list);
}

void set_text_data(const text_ref& t, std::string data) {
  if (!t) abort::abort("dom: empty text handle");
  t->data = std::move(data);
  t->doc->changed = true;
}

// Leaves changed as it is, in line with note_link_change, where linking a comment sets no flag
// either.
void set_comment_data(const comment_ref& c, std::string data) {
  if (!c) abort::abort("dom: empty comment handle");
  c->data = std::move(data);
}

// --- bookkeeping ----------------------------------------------------------------

void attribute_changed(const element_ref& e, xn::xmlname name) { note_attribute_change(rec(e), name); }

bool is_id_attribute(const element_ref& e, xn::xmlname name) { return is_id_name(rec(e), name); }

std::vector<std::string> element_ids(const element_ref& e) {
  const dom_element* el = rec(e);
  std::vector<std::string> out;
  for (const auto* a : el->attrs)
    if (is_id_name(el, a->name)) out.push_back(a->value);
  return out;
}

maybe_element get_element_by_id(const document_ref& doc, std::string_view id) {
  dom_document* d = rec(doc);
  // Built on the first lookup after a reset and kept until the next one, so a run of lookups walks
  // the tree once. Detached elements are not reached by the walk and so are not found.
  if (!d->ids) {
    std::map<std::string, dom_element*, std::less<>> ids;
    walk_elements(d, [&](dom_element* e) {
      // emplace keeps an entry that is already there, so of two elements with the same id the
      // earlier in document order wins. An element with both an id and an xml:id is entered under
      // each value.
      for (const auto* a : e->attrs)
        if (is_id_name(e, a->name)) ids.emplace(a->value, e);
      return false;
    });
    d->ids = std::move(ids);
  }
  auto it = d->ids->find(id);
  if (it == d->ids->end()) return nullptr;
  return handle(it->second);
}

// --- slot writers -----------------------------------------------------------------

void set_element_style(const element_ref& e, style_ref style) { rec(e)->style = std::move(style); }
void set_element_pdecls(const element_ref& e, pdecls_ref pdecls) { rec(e)->pdecls = std::move(pdecls); }
void set_element_pseudos(const element_ref& e, pseudo_decls pseudos) { rec(e)->pseudos = std::move(pseudos); }
void set_element_counter_scopes(const element_ref& e, prepack_counter_scopes scopes) {
  rec(e)->counter_scopes = std::move(scopes);
}
void set_document_base(const document_ref& doc, locator_ref base) { rec(doc)->base_url = std::move(base); }
void set_page_size_info(const document_ref& doc, page_size_ref page_size) {
  rec(doc)->page_size = std::move(page_size);
}
void clear_changed(const document_ref& doc) { rec(doc)->changed = false; }
void set_changed(const document_ref& doc) { rec(doc)->changed = true; }
void set_mutation_count(const document_ref& doc, std::int64_t count) { rec(doc)->mutation_count = count; }

void set_id_cache(const document_ref& doc, element_id_cache cache) {
  dom_document* d = rec(doc);
  // nullopt puts the index back to not built, so the next lookup walks the tree. An empty map is
  // stored as a finished index, and lookups then find nothing until it is reset.
  if (!cache) {
    d->ids.reset();
    return;
  }
  std::map<std::string, dom_element*, std::less<>> ids;
  for (auto& [k, e] : *cache) {
    if (!e) abort::abort("dom: empty element handle");
    // The index holds raw pointers, so an element of another document needs its own document kept
    // alive.
    keep_linked(d, e->doc);
    ids.emplace(k, e.get());
  }
  d->ids = std::move(ids);
}

void set_object_ref(const dom_node& node, object_ref ref) {
  node_rec* r = node_of(node);
  // A null ref erases the entry and is not stored, which keeps the map down to the records that do
  // have a script object.
  if (ref) r->doc->objects.insert_or_assign(r, std::move(ref));
  else r->doc->objects.erase(r);
}

// --- slot readers -----------------------------------------------------------------

style_ref element_style(const element_ref& e) { return rec(e)->style; }
pdecls_ref element_pdecls(const element_ref& e) { return rec(e)->pdecls; }
// Refers into the record, so a later set_element_pseudos shows through it, and it must not outlive
// the element's document.
const pseudo_decls& element_pseudos(const element_ref& e) { return rec(e)->pseudos; }
const prepack_counter_scopes& element_counter_scopes(const element_ref& e) { return rec(e)->counter_scopes; }
// A mutable reference: what is written through it goes straight into the record, with no
// bookkeeping.
special_element& special_element_data(const element_ref& e) { return rec(e)->special; }
object_ref get_object_ref(const dom_node& node) {
  const node_rec* r = node_of(node);
  const auto found = r->doc->objects.find(r);
  return found == r->doc->objects.end() ? nullptr : found->second;
}

const doc_style_info& document_style_info(const document_ref& doc) { return rec(doc)->style_info; }
page_size_ref page_size_info(const document_ref& doc) { return rec(doc)->page_size; }
const std::vector<xml::pi>& document_pis(const document_ref& doc) { return rec(doc)->pis; }
doctype::xmltype document_xmltype(const document_ref& doc) { return rec(doc)->xmltype; }
doctype::doctype document_doctype(const document_ref& doc) { return rec(doc)->doctype; }
locator_ref document_url(const document_ref& doc) { return rec(doc)->url; }
locator_ref document_base(const document_ref& doc) { return rec(doc)->base_url; }

// Reports the index as it stands and does not build one, so nullopt means none is there. The copy
// holds handles in place of raw pointers and can be handed back through set_id_cache.
element_id_cache id_cache(const document_ref& doc) {
  const dom_document* d = rec(doc);
  if (!d->ids) return std::nullopt;
  element_id_map out;
  for (const auto& [k, e] : *d->ids) out.emplace(k, handle(e));
  return out;
}

std::int64_t mutation_count(const document_ref& doc) { return rec(doc)->mutation_count; }
bool is_changed(const document_ref& doc) { return rec(doc)->changed; }

document_ref fragment_owner_document(const fragment_ref& f) {
  if (!f) abort::abort("dom: empty fragment handle");
  return handle(f->doc);
}

const std::string& text_data(const text_ref& t) {
  if (!t) abort::abort("dom: empty text handle");
  return t->data;
}

const std::string& comment_data(const comment_ref& c) {
  if (!c) abort::abort("dom: empty comment handle");
  return c->data;
}

// The document whose arena holds the node. For a node linked into another document's tree this is
// not the document at the top of that tree.
document_ref owner_document(const child_node& node) { return handle(child_of(node)->doc); }

// --- navigation ---------------------------------------------------------------------

sibling_node first_child_of_parent(const parent_node& parent) {
  return sibling_handle(parts(parent_of(parent)).first);
}
sibling_node last_child_of_parent(const parent_node& parent) { return sibling_handle(parts(parent_of(parent)).last); }

std::optional<child_node> first_child(const parent_node& parent) {
  child_rec* c = parts(parent_of(parent)).first;
  if (!c) return std::nullopt;
  return child_handle(c);
}

std::optional<child_node> last_child(const parent_node& parent) {
  child_rec* c = parts(parent_of(parent)).last;
  if (!c) return std::nullopt;
  return child_handle(c);
}

sibling_node child_next_sibling(const child_node& child) { return sibling_handle(child_of(child)->next); }
sibling_node child_previous_sibling(const child_node& child) { return sibling_handle(child_of(child)->prev); }
maybe_parent_node child_parent(const child_node& child) { return parent_handle(child_of(child)->parent); }
sibling_node element_next_sibling(const element_ref& e) { return sibling_handle(rec(e)->next); }
sibling_node element_previous_sibling(const element_ref& e) { return sibling_handle(rec(e)->prev); }
maybe_parent_node element_parent(const element_ref& e) { return parent_handle(rec(e)->parent); }
document_ref document_of_element(const element_ref& e) { return handle(rec(e)->doc); }

namespace {
// The first element from c on, by its next siblings.
maybe_element first_element_from(child_rec* c) {
  for (; c; c = c->next)
    if (c->kind == node_kind::element) return handle(static_cast<dom_element*>(c));
  return nullptr;
}
}  // namespace

// Its element form below (and first_child_of_parent's) reads an element
// parent in place; the dom tests compare the two on every kind of parent.
maybe_element first_element_child(const parent_node& parent) {
  return first_element_from(parts(parent_of(parent)).first);
}

// Preferred for an element_ref argument because it matches exactly, where the other form would
// first convert the handle to a parent_node.
sibling_node first_child_of_parent(const element_ref& parent) {
  if (!parent) abort::abort("dom: empty parent handle");
  return sibling_handle(parent->first);
}

maybe_element first_element_child(const element_ref& parent) {
  if (!parent) abort::abort("dom: empty parent handle");
  return first_element_from(parent->first);
}

bool parent_is_element(const element_ref& e) {
  const node_rec* p = rec(e)->parent;
  return p != nullptr && p->kind == node_kind::element;
}

maybe_element nearest_element_ancestor(const element_ref& e, xn::xmlname name) {
  // Starts at the parent, so an element that has the name itself is not returned. A document or
  // fragment ends the climb.
  for (node_rec* p = rec(e)->parent; p != nullptr && p->kind == node_kind::element;
       p = static_cast<dom_element*>(p)->parent) {
    auto* a = static_cast<dom_element*>(p);
    if (a->name == name) return handle(a);
  }
  return nullptr;
}

maybe_element last_element_child(const parent_node& parent) {
  for (child_rec* c = parts(parent_of(parent)).last; c; c = c->prev)
    if (c->kind == node_kind::element) return handle(static_cast<dom_element*>(c));
  return nullptr;
}

maybe_element next_element_sibling(const child_node& child) {
  for (child_rec* c = child_of(child)->next; c; c = c->next)
    if (c->kind == node_kind::element) return handle(static_cast<dom_element*>(c));
  return nullptr;
}

maybe_element previous_element_sibling(const child_node& child) {
  for (child_rec* c = child_of(child)->prev; c; c = c->prev)
    if (c->kind == node_kind::element) return handle(static_cast<dom_element*>(c));
  return nullptr;
}

// Lists the given node and the siblings after it, so a middle child gives only the tail of the
// list. monostate gives an empty list.
child_node_list child_list(const sibling_node& first) {
  child_node_list out;
  auto c = child_as_node(first);
  if (!c) return out;
  for (child_rec* r = child_of(*c); r; r = r->next) out.push_back(child_handle(r));
  return out;
}

child_node_list parent_children(const parent_node& parent) { return child_list(first_child_of_parent(parent)); }
child_node_list element_children(const element_ref& e) { return parent_children(e); }
child_node_list document_children(const document_ref& doc) { return parent_children(doc); }
child_node_list fragment_children(const fragment_ref& f) { return parent_children(f); }

maybe_element first_element_in_list(const child_node_list& nodes) {
  for (const auto& n : nodes)
    if (const auto* e = std::get_if<element_ref>(&n)) return *e;
  return nullptr;
}

element_ref document_element(const document_ref& doc) {
  auto e = maybe_document_element(doc);
  // A document made by clone_document, for one, has no root until an element is appended. Callers
  // that can deal with that use maybe_document_element, which returns null.
  if (!e) abort::abort("document is missing root element");
  return e;
}

maybe_element maybe_document_element(const document_ref& doc) { return first_element_child(doc); }

// Gives the document or fragment that holds the tree or, for a detached subtree, its topmost
// element, which may be e itself.
parent_node root_parent(const element_ref& e) {
  dom_element* top = rec(e);
  while (top->parent && top->parent->kind == node_kind::element) top = static_cast<dom_element*>(top->parent);
  if (top->parent) return parent_node_handle(top->parent);
  return handle(top);
}

bool node_contains(const dom_node& ancestor, const dom_node& node) {
  const node_rec* a = node_of(ancestor);
  const node_rec* n = node_of(node);
  // Attributes, documents and fragments have no parent link and so are never contained. The climb
  // begins at the parent, which means that a node does not contain itself.
  if (n->kind != node_kind::element && n->kind != node_kind::text && n->kind != node_kind::comment) return false;
  for (const node_rec* p = static_cast<const child_rec*>(n)->parent; p;) {
    if (p == a) return true;
    if (p->kind != node_kind::element) break;
    p = static_cast<const dom_element*>(p)->parent;
  }
  return false;
}

maybe_element find_child_element(const parent_node& parent, const std::function<bool(const element_ref&)>& test) {
  for (child_rec* c = parts(parent_of(parent)).first; c; c = c->next) {
    if (c->kind != node_kind::element) continue;
    auto e = handle(static_cast<dom_element*>(c));
    if (test(e)) return e;
  }
  return nullptr;
}

maybe_element find_descendant_element(const parent_node& parent,
                                      const std::function<bool(const element_ref&)>& test) {
  dom_element* found = nullptr;
  // Stops at the first match in document order. The parent itself is not tested.
  walk_elements(parent_of(parent), [&](dom_element* e) {
    if (!test(handle(e))) return false;
    found = e;
    return true;
  });
  return handle(found);
}

// Orders by document serial and then by element serial, with an empty handle before any element.
// No addresses are involved, so a run that makes the same documents and elements in the same order
// sorts them alike. An element made last but inserted first still sorts last.
std::strong_ordering compare_elements_in_creation_order(const element_ref& a, const element_ref& b) {
  if (a == b) return std::strong_ordering::equal;
  if (!a || !b) return a ? std::strong_ordering::greater : std::strong_ordering::less;
  if (auto c = a->doc->serial <=> b->doc->serial; c != 0) return c;
  return a->serial <=> b->serial;
}

std::uint64_t hash_int(const element_ref& e) {
  // Hashes the address, which agrees with == on handles, as that compares addresses too. The value
  // can differ from run to run, so output must not depend on it.
  return hash_int::hash(reinterpret_cast<std::uintptr_t>(e.get()));
}

// --- handle conversions -----------------------------------------------------------------

dom_node child_node_to_node(const child_node& c) {
  return std::visit([](const auto& h) -> dom_node { return h; }, c);
}

std::optional<child_node> node_to_child_node(const dom_node& n) {
  if (auto* e = std::get_if<element_ref>(&n)) return child_node(*e);
  if (auto* t = std::get_if<text_ref>(&n)) return child_node(*t);
  if (auto* c = std::get_if<comment_ref>(&n)) return child_node(*c);
  return std::nullopt;
}

dom_node parent_to_node(const parent_node& p) {
  return std::visit([](const auto& h) -> dom_node { return h; }, p);
}

std::optional<parent_node> node_to_parent(const dom_node& n) {
  if (auto* e = std::get_if<element_ref>(&n)) return parent_node(*e);
  if (auto* d = std::get_if<document_ref>(&n)) return parent_node(*d);
  if (auto* f = std::get_if<fragment_ref>(&n)) return parent_node(*f);
  // Text, comments and attributes are left over here, the kinds for which parts would abort.
  return std::nullopt;
}

std::optional<parent_node> maybe_parent_to_parent(const maybe_parent_node& p) {
  if (auto* e = std::get_if<element_ref>(&p)) return parent_node(*e);
  if (auto* d = std::get_if<document_ref>(&p)) return parent_node(*d);
  if (auto* f = std::get_if<fragment_ref>(&p)) return parent_node(*f);
  return std::nullopt;
}

std::optional<child_node> child_as_node(const sibling_node& s) {
  if (auto* e = std::get_if<element_ref>(&s)) return child_node(*e);
  if (auto* t = std::get_if<text_ref>(&s)) return child_node(*t);
  if (auto* c = std::get_if<comment_ref>(&s)) return child_node(*c);
  return std::nullopt;
}

// --- attributes ---------------------------------------------------------------------

std::optional<std::string> get_attribute(const element_ref& e, xn::xmlname name) {
  if (const auto* a = find_attr(rec(e), name)) return a->value;
  return std::nullopt;
}

bool has_attribute(const element_ref& e, xn::xmlname name) { return find_attr(rec(e), name) != nullptr; }

maybe_attribute get_attribute_node(const element_ref& e, xn::xmlname name) { return handle(find_attr(rec(e), name)); }

// Null means that the attribute is absent, while an empty value gives a pointer to an empty
// string. The pointer leads into the record, so set_attribute_value changes what it shows;
// get_attribute returns a copy instead.
const std::string* find_attribute_value(const element_ref& e, xn::xmlname name) {
  const dom_attribute* a = find_attr(rec(e), name);
  return a ? &a->value : nullptr;
}

bool any_attribute(const element_ref& e, const std::function<bool(xn::xmlname, const std::string&)>& f) {
  for (const auto* a : rec(e)->attrs)
    if (f(a->name, a->value)) return true;
  return false;
}

// Empty handles in the list are passed over, where set_element_attributes aborts on them.
maybe_attribute find_attribute_record(const attribute_list& attrs, xn::xmlname name) {
  for (const auto& a : attrs)
    if (a && a->name == name) return a;
  return nullptr;
}

std::optional<std::string> find_attribute_in_list(const attribute_list& attrs, xn::xmlname name) {
  if (auto a = find_attribute_record(attrs, name)) return a->value;
  return std::nullopt;
}

std::optional<std::string> find_attribute_in_elements(const std::vector<element_ref>& elements, xn::xmlname name) {
  for (const auto& e : elements)
    if (auto v = get_attribute(e, name)) return v;
  return std::nullopt;
}

std::optional<std::pair<attribute_ref, attribute_list>> extract_attribute(const attribute_list& attrs,
                                                                          xn::xmlname name) {
  // Splits off the first match and keeps the rest in order: asking for class in id, class, href
  // gives class and the list id, href. The list passed in is not changed, nor is any element.
  for (std::size_t i = 0; i < attrs.size(); ++i) {
    if (!attrs[i] || attrs[i]->name != name) continue;
    attribute_list rest;
    rest.reserve(attrs.size() - 1);
    for (std::size_t j = 0; j < attrs.size(); ++j)
      if (j != i) rest.push_back(attrs[j]);
    return std::pair{attrs[i], std::move(rest)};
  }
  return std::nullopt;
}

xml::attributes element_attribute_pairs(const element_ref& e) {
  xml::attributes out;
  for (const auto* a : rec(e)->attrs) out.emplace_back(a->name, a->value);
  return out;
}

bool same_attribute_pairs(const element_ref& a, const element_ref& b) {
  const auto& x = rec(a)->attrs;
  const auto& y = rec(b)->attrs;
  // Order counts: id then class is not the same as class then id. With both ends given for both
  // lists, a difference in length gives false.
  return std::equal(x.begin(), x.end(), y.begin(), y.end(), [](const dom_attribute* p, const dom_attribute* q) {
    return p->name == q->name && p->value == q->value;
  });
}

attribute_list element_attributes(const element_ref& e) {
  attribute_list out;
  for (auto* a : rec(e)->attrs) out.push_back(handle(a));
  return out;
}

xn::xmlname element_name(const element_ref& e) { return rec(e)->name; }

xn::xmlname attribute_name(const attribute_ref& a) {
  if (!a) abort::abort("dom: empty attribute handle");
  return a->name;
}

const std::string& attribute_value(const attribute_ref& a) {
  if (!a) abort::abort("dom: empty attribute handle");
  return a->value;
}

document_ref attribute_owner_document(const attribute_ref& a) {
  if (!a) abort::abort("dom: empty attribute handle");
  return handle(a->owner ? a->owner->doc : a->doc);
}

maybe_element attribute_owner_element(const attribute_ref& a) {
  if (!a) abort::abort("dom: empty attribute handle");
  return handle(a->owner);
}

// --- text, URLs, language ------------------------------------------------------------

namespace {

// Joins the text in document order by the same climb as in walk_elements, and comments add
// nothing. A paragraph of a, an element holding b, and then c gives abc.
void append_text_below(node_rec* root, std::string& out) {
  child_rec* c = parts(root).first;
  while (c) {
    if (c->kind == node_kind::text) out += static_cast<dom_text*>(c)->data;
    if (c->kind == node_kind::element && static_cast<dom_element*>(c)->first) {
      c = static_cast<dom_element*>(c)->first;
      continue;
    }
    while (c && !c->next) {
      node_rec* p = c->parent;
      c = (p == root || !p || p->kind != node_kind::element) ? nullptr : static_cast<dom_element*>(p);
    }
    if (c) c = c->next;
  }
}

}  // namespace

std::string text_content(const element_ref& e) {
  std::string out;
  append_text_below(rec(e), out);
  return out;
}

std::string parent_text_content(const parent_node& parent) {
  std::string out;
  append_text_below(parent_of(parent), out);
  return out;
}

std::vector<std::string> collect_text(const child_node_list& nodes) {
  std::vector<std::string> out;
  for (const auto& n : nodes) {
    child_rec* c = child_of(n);
    if (c->kind == node_kind::text) {
      out.push_back(static_cast<dom_text*>(c)->data);
    } else if (c->kind == node_kind::element) {
      // An element gives one entry even without text, namely an empty string, while a comment
      // gives none. Positions in the result therefore match those in nodes only when there are no
      // comments.
      std::string s;
      append_text_below(c, s);
      out.push_back(std::move(s));
    }
  }
  return out;
}

locator_ref element_base_locator(const element_ref& e) {
  // The chain from the element up to its topmost element ancestor.
  std::vector<dom_element*> chain;
  for (dom_element* x = rec(e);;) {
    chain.push_back(x);
    if (!x->parent || x->parent->kind != node_kind::element) break;
    x = static_cast<dom_element*>(x->parent);
  }
  const dom_element* top = chain.back();
  // The starting base depends on what holds the top of the chain. An element linked into another
  // document takes that document's base and not the one of the document that made it, which serves
  // only while the chain is detached.
  locator_ref base;
  if (!top->parent) {
    base = top->doc->base_url;
  } else if (top->parent->kind == node_kind::document) {
    base = static_cast<dom_document*>(top->parent)->base_url;
  } else {
    base = top->parent->doc->base_url;  // a fragment: its owner document's base
  }
  // Runs from the outermost element inward, because an xml:base is relative to the base around it.
  // With d/ on the parent and e/ on the child, d/ is resolved against the starting base and e/
  // against that result.
  for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
    if (const auto* a = find_attr(*it, xn::xmlname_xml_base))
      base = resolve_reference(base, a->value, "element_base_locator");
  }
  return base;
}

// Keeps three cases apart: no_attr when the attribute is absent, invalid_attr when its value is
// empty or blank, and url_attr otherwise. The base is worked out only for the last, as that takes
// a climb to the top of the tree.
src_attr_value attribute_locator(const element_ref& e, xn::xmlname name) {
  const dom_attribute* a = find_attr(rec(e), name);
  if (!a) return no_attr{};
  if (is_blank(a->value)) return invalid_attr{};
  return url_attr{resolve_reference(element_base_locator(e), a->value, "attribute_locator")};
}

std::optional<locator_ref> resolve_if_not_blank(const locator_ref& base, std::string_view reference) {
  // Tested before the base is used, so a blank reference gives nullopt even with a null base, on
  // which resolve_reference would abort.
  if (is_blank(reference)) return std::nullopt;
  return resolve_reference(base, reference, "resolve_if_not_blank");
}

std::optional<std::string> element_own_lang(const element_ref& e) {
  const dom_element* el = rec(e);
  // xml:lang wins over lang on the same element. The value is returned as written, while
  // element_lang lowers its case.
  if (const auto* a = find_attr(el, xn::xmlname_xml_lang)) return a->value;
  if (const auto* a = find_attr(el, xn::xmlname_lang)) return a->value;
  return std::nullopt;
}

// The nearest element with either attribute decides: a lang on the child beats an xml:lang on the
// parent, and an empty value ends the search too. Only A to Z are lowered, whatever the locale, so
// en-US comes back as en-us.
std::optional<std::string> element_lang(const element_ref& e) {
  for (const dom_element* el = rec(e);;) {
    const dom_attribute* a = find_attr(el, xn::xmlname_xml_lang);
    if (!a) a = find_attr(el, xn::xmlname_lang);
    if (a) {
      std::string v = a->value;
      for (char& ch : v)
        if (ch >= 'A' && ch <= 'Z') ch = static_cast<char>(ch - 'A' + 'a');
      return v;
    }
    if (!el->parent || el->parent->kind != node_kind::element) return std::nullopt;
    el = static_cast<const dom_element*>(el->parent);
  }
}

namespace {

// A size attribute: one finite, non-negative number in the C locale's
// notation with nothing around it, truncated toward zero.
std::optional<std::int64_t> read_size(const dom_element* e, xn::xmlname name) {
  const dom_attribute* a = find_attr(e, name);
  if (!a || a->value.empty()) return std::nullopt;
  const std::string& s = a->value;
  unsigned char first = static_cast<unsigned char>(s[0]);
  // strtod_l skips leading white space by itself, so it has to be refused here. Anything after the
  // number is caught by the end test below.
  if (first == ' ' || (first >= '\t' && first <= '\r')) return std::nullopt;
  // Made once, on first use, and kept. It fixes the decimal point as a period, so 1.5 reads the
  // same whatever locale the process has set.
  static locale_t c_locale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
  char* end = nullptr;
  double v = strtod_l(s.c_str(), &end, c_locale);
  // The number must use up the whole string: 12px stops at the p and gives nothing, while 12.9
  // passes and is cut to 12, and 1e3 gives 1000.
  if (end == s.c_str() || end != s.c_str() + s.size()) return std::nullopt;
  // strtod_l also reads inf and nan, and turns an overflow such as 1e999 into infinity, so all of
  // these have to be dropped here.
  if (!std::isfinite(v) || v < 0) return std::nullopt;
  // Sizes beyond a 64-bit integer have no meaningful truncation.
  if (v >= 9223372036854775808.0) return std::nullopt;
  return static_cast<std::int64_t>(v);
}

}  // namespace

std::pair<std::int64_t, std::int64_t> canvas_size(const element_ref& e) {
  const dom_element* el = rec(e);
  // Each side falls back on its own: a width of 200 with a height of 12px gives 200 by 150. A size
  // of 0 is valid and is not replaced.
  return {read_size(el, xn::xmlname_width).value_or(300), read_size(el, xn::xmlname_height).value_or(150)};
}

bool is_html_element(const element_ref& e) {
  auto ns = xn::namespace_of(rec(e)->name);
  return ns && *ns == xn::xmlns_xhtml;
}

// Goes by the doctype given when the document was made, not by its root. A document made with
// doctype xml is not an HTML document here, even if is_html_element holds for its root.
bool is_html_document(const document_ref& doc) { return rec(doc)->doctype != doctype::doctype::xml; }

// Carries over names, attributes, text and comments; styles, counters and script objects have no
// place in the result. Without deep the child list is empty even if the element has children.
xml::element element_to_xml(bool deep, const element_ref& e) {
  auto shallow = [](const dom_element* el) {
    xml::element out{el->name, {}, {}};
    for (const auto* a : el->attrs) out.element_attrs.emplace_back(a->name, a->value);
    return out;
  };
  const dom_element* src = rec(e);
  xml::element top = shallow(src);
  if (!deep) return top;
  // Pairs of (source element, copy still to fill). Each copy's child list is
  // built whole before pointers into it are taken, and is never touched
  // again, so those pointers stay valid.
  std::vector<std::pair<const dom_element*, xml::element*>> todo{{src, &top}};
  while (!todo.empty()) {
    auto [from, to] = todo.back();
    todo.pop_back();
    for (const child_rec* c = from->first; c; c = c->next) {
      switch (c->kind) {
        case node_kind::element: to->element_children.emplace_back(shallow(static_cast<const dom_element*>(c))); break;
        case node_kind::text: to->element_children.emplace_back(xml::text{static_cast<const dom_text*>(c)->data}); break;
        default: to->element_children.emplace_back(xml::comment{static_cast<const dom_comment*>(c)->data}); break;
      }
    }
    // i counts children of every kind, in step with element_children. For text, b, c the elements
    // are found at positions 1 and 2; counting elements alone would make std::get hit the text and
    // throw.
    std::size_t i = 0;
    for (const child_rec* c = from->first; c; c = c->next, ++i) {
      if (c->kind != node_kind::element) continue;
      auto& child = std::get<xml::element>(to->element_children[i]);
      todo.emplace_back(static_cast<const dom_element*>(c), &child);
    }
  }
  return top;
}

}  // namespace zelvar::dom
