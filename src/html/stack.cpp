/*
 * Keeps the open elements in a vector, bottom first, and beside it ascending lists of positions by
 * name, by scope boundary and for HTML elements, so that a scope question compares list ends
 * instead of walking the stack. Pushing and popping update the vector and the lists together. An
 * edit further down takes the entries from the change upward out of the lists, alters the vector,
 * then enters them again, because the lists change only at their ends. Nodes also carry an open
 * flag, which several lookups read before they search.
 */
#include "html/stack.h"

#include <algorithm>
#include <cstdio>

#include "base/abort.h"
#include "html/misc.h"

namespace zelvar::html {

namespace {

bool plain_boundary(const html_node* n) {
  if (n->ns != ns_html) return is_foreign_scope_boundary(n);
  switch (n->id) {
    case tag::applet: case tag::caption: case tag::html: case tag::table: case tag::td:
    case tag::th: case tag::marquee: case tag::object:
      return true;
    default:
      return false;
  }
}

bool is_boundary(scope_kind kind, const html_node* n) {
  switch (kind) {
    case scope_kind::plain: return plain_boundary(n);
    case scope_kind::list_item: return plain_boundary(n) || n->is_html(tag::ol) || n->is_html(tag::ul);
    case scope_kind::button: return plain_boundary(n) || n->is_html(tag::button);
    // Not built on the plain set: a td or caption between the current node and the table does not
    // stop a table scope search.
    case scope_kind::table: return n->is_html(tag::html) || n->is_html(tag::table);
    case scope_kind::special: return is_in_special_category(n);
    default: return false;
  }
}

// Which scope kinds an element bounds depends on its namespace and name id
// alone; every push asks, so the answers are tabled once, one bit a kind.
std::uint8_t boundary_kinds(const html_node* n) {
  constexpr std::size_t ids = static_cast<std::size_t>(tag::count);
  constexpr std::size_t spaces = ns_default + 1;
  static const auto table = [] {
    std::array<std::array<std::uint8_t, ids>, spaces> t{};
    html_node probe;
    for (std::size_t ns = 0; ns < spaces; ++ns)
      for (std::size_t id = 0; id < ids; ++id) {
        probe.ns = static_cast<html_ns>(ns);
        probe.id = static_cast<tag>(id);
        // The probe has only its namespace and id set, so a boundary test must read nothing else
        // of a node. Each kind takes one bit of a byte, which leaves room for eight kinds.
        for (std::size_t k = 0; k < static_cast<std::size_t>(scope_kind::count); ++k)
          if (is_boundary(static_cast<scope_kind>(k), &probe)) t[ns][id] |= static_cast<std::uint8_t>(1u << k);
      }
    return t;
  }();
  return table[n->ns][static_cast<std::size_t>(n->id)];
}

std::string lowered(std::string_view s) {
  std::string out(s);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c += 0x20;
  return out;
}

}  // namespace

// Delta is 1 on entry and -1 on removal. The foreign count is keyed by the lowered name, so a
// node's name must not change while it is open, or the removal would miss its entry.
void open_elements::counted(html_node* node, int delta) {
  counts_[static_cast<std::size_t>(node->id)] += delta;
  node->open = delta > 0;
  if (node->ns != ns_html) {
    std::string name = lowered(node->name);
    if (delta > 0) {
      ++foreign_names_[name];
    } else {
      auto it = foreign_names_.find(name);
      if (it != foreign_names_.end() && --it->second == 0) foreign_names_.erase(it);
    }
  }
}

// Positions must arrive in ascending order, since the queries take the last entry of a list as the
// topmost one.
void open_elements::index(html_node* node, std::size_t position) {
  auto p = static_cast<std::uint32_t>(position);
  if (node->id != tag::other) positions_[static_cast<std::size_t>(node->id)].push_back(p);
  else other_positions_[node->name].push_back(p);
  const std::uint8_t kinds = boundary_kinds(node);
  for (std::size_t k = 0; k < boundaries_.size(); ++k)
    if (kinds & (1u << k)) boundaries_[k].push_back(p);
  if (node->ns == ns_html) html_positions_.push_back(p);
}

// The reverse of index, to be called from the top of the stack downward: a position is removed
// only when it is the last entry of its list.
void open_elements::unindex(html_node* node, std::size_t position) {
  auto p = static_cast<std::uint32_t>(position);
  if (node->id != tag::other) {
    auto& v = positions_[static_cast<std::size_t>(node->id)];
    if (!v.empty() && v.back() == p) v.pop_back();
  } else {
    auto it = other_positions_.find(node->name);
    if (it != other_positions_.end()) {
      if (!it->second.empty() && it->second.back() == p) it->second.pop_back();
      // Dropping empty lists keeps the map from growing with every unknown name a document uses.
      if (it->second.empty()) other_positions_.erase(it);
    }
  }
  for (auto& v : boundaries_)
    if (!v.empty() && v.back() == p) v.pop_back();
  if (!html_positions_.empty() && html_positions_.back() == p) html_positions_.pop_back();
}

bool open_elements::in_scope(scope_kind kind, std::initializer_list<tag> names) {
  std::int64_t found = -1;
  for (tag t : names) {
    const auto& v = positions_[static_cast<std::size_t>(t)];
    if (!v.empty()) found = std::max<std::int64_t>(found, v.back());
  }
  if (found < 0) return false;
  const auto& b = boundaries_[static_cast<std::size_t>(kind)];
  // With html, table, td and p at 0 to 3, the topmost plain boundary is 2: p (3) is in scope,
  // table (1) is not. Equality admits td itself, which is its own boundary.
  return b.empty() || found >= b.back();
}

bool open_elements::foreign_name_open(std::string_view lowered_name) const {
  return foreign_names_.count(std::string(lowered_name)) > 0;
}

std::int64_t open_elements::topmost(tag id, std::string_view name) const {
  if (id != tag::other) {
    const auto& v = positions_[static_cast<std::size_t>(id)];
    return v.empty() ? std::int64_t{-1} : std::int64_t{v.back()};
  }
  auto it = other_positions_.find(std::string(name));
  if (it == other_positions_.end() || it->second.empty()) return -1;
  return it->second.back();
}

std::int64_t open_elements::topmost_boundary(scope_kind kind) const {
  const auto& b = boundaries_[static_cast<std::size_t>(kind)];
  return b.empty() ? std::int64_t{-1} : std::int64_t{b.back()};
}

html_node* open_elements::nearest_html_element() const {
  return html_positions_.empty() ? nullptr : items_[html_positions_.back()];
}

void open_elements::push(html_node* node) {
  if (!node) abort::abort("open_elements::push: no node");
  // Must precede push_back, as the size before it is the new entry's position.
  index(node, items_.size());
  items_.push_back(node);
  counted(node, 1);
}

bool open_elements::pop() {
  if (items_.empty()) return false;
  unindex(items_.back(), items_.size() - 1);
  counted(items_.back(), -1);
  items_.pop_back();
  return true;
}

void open_elements::pop_elements_up_to(tag t) {
  while (!items_.empty()) {
    // Compares the id alone, so a foreign element with the same id also ends the popping. It is
    // read before pop takes the entry away.
    bool hit = items_.back()->id == t;
    pop();
    if (hit) return;
  }
}

void open_elements::pop_ele_up_to(html_node* node) {
  // Without this test a node that is not open would cause the whole stack to be emptied.
  if (!node->open) return;
  while (!items_.empty()) {
    html_node* top = items_.back();
    pop();
    if (top == node) return;
  }
}

html_node* open_elements::get_node_by_name(tag t) const {
  if (count(t) == 0) return nullptr;
  for (auto it = items_.rbegin(); it != items_.rend(); ++it)
    if ((*it)->id == t) return *it;
  return nullptr;
}

std::ptrdiff_t open_elements::index_of(const html_node* node) const {
  if (!node->open) return -1;
  for (std::size_t i = items_.size(); i-- > 0;)
    if (items_[i] == node) return static_cast<std::ptrdiff_t>(i);
  return -1;
}

html_node* open_elements::stack_node_before_element(const html_node* node) const {
  auto i = index_of(node);
  // Covers both the bottom entry (0) and a node that is not open (-1).
  return i > 0 ? items_[i - 1] : nullptr;
}

// A change in the middle of the stack takes the entries from there up out of
// the indexes and puts them back afterwards: cheap, as such changes (the
// adoption agency's) happen near the top.
void open_elements::unindex_from(std::size_t first) {
  for (std::size_t k = items_.size(); k-- > first;) unindex(items_[k], k);
}

void open_elements::index_from(std::size_t first) {
  for (std::size_t k = first; k < items_.size(); ++k) index(items_[k], k);
}

void open_elements::remove_element_from_stack(html_node* node) {
  auto i = index_of(node);
  if (i < 0) return;
  // Erasing shifts each entry above down by one, so their old positions have to leave the lists
  // while they still match.
  unindex_from(static_cast<std::size_t>(i));
  counted(node, -1);
  items_.erase(items_.begin() + i);
  index_from(static_cast<std::size_t>(i));
}

void open_elements::replace_element_in_stack(html_node* existing, html_node* replacement) {
  auto i = index_of(existing);
  if (i < 0) abort::abort("replace_element_in_stack: element is not open");
  unindex_from(static_cast<std::size_t>(i));
  counted(existing, -1);
  // The new node may have another name or bound other scopes, hence the reindexing although no
  // position shifts.
  items_[i] = replacement;
  counted(replacement, 1);
  index_from(static_cast<std::size_t>(i));
}

void open_elements::insert_into_stack_below_element(html_node* node, html_node* existing) {
  auto i = index_of(existing);
  if (i < 0) abort::abort("insert_into_stack_below_element: element is not open");
  // The existing entry keeps its position; only those above it move up, so the work starts at i +
  // 1.
  unindex_from(static_cast<std::size_t>(i) + 1);
  items_.insert(items_.begin() + i + 1, node);
  counted(node, 1);
  index_from(static_cast<std::size_t>(i) + 1);
}

void open_elements::clear() {
  // Popping one by one, rather than clearing the vector, resets the open flag of each node, so the
  // nodes must still exist here.
  while (pop()) {
  }
}

void print_stack(const open_elements& stack) {
  std::printf("stack-->");
  for (std::size_t i = stack.size(); i-- > 0;) std::printf("%s->", stack.at(i)->name.c_str());
  std::printf("-|\n");
}

}  // namespace zelvar::html
