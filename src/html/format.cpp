/*
 * Keeps the list of active formatting elements and uses it to reopen or regroup elements when tags
 * close out of order. Entries run from oldest to newest, and markers divide them into levels;
 * counts_ holds one map per level, so it is one longer than the number of markers. Formatting
 * entries are added by insert_formatting and removed singly by erase, which keep the counts in
 * step. An entry's element may be swapped for its clone, because both have the same signature.
 * Reconstruction and the adoption agency change list, stack and tree together.
 */
#include "html/format.h"

#include <cstdio>

#include "html/misc.h"

namespace zelvar::html {

// Only name, namespace and attributes are passed on, so the children stay with the original and
// the caller must place the copy in the tree.
html_node* clone_element(const html_node* element) {
  html_node* copy = new_element(element->name, element->ns, element->attributes);
  return copy;
}

namespace {

// The closing 0xFF marks where a string ends, so "ab" then "c" and "a" then "bc" are not hashed as
// the same bytes.
std::uint64_t mix(std::uint64_t h, std::string_view s) {
  for (unsigned char c : s) h = (h ^ c) * 0x100000001B3ull;
  return (h ^ 0xFF) * 0x100000001B3ull;
}

// Equal for elements with the same name, namespace and attribute set (in any
// order); different values may still collide, so matches are confirmed.
std::uint64_t signature_of(const html_node* e) {
  std::uint64_t h = mix(0xCBF29CE484222325ull ^ e->ns, e->name);
  std::uint64_t attrs = 0;
  // Addition gives the same sum in any order, which makes the signature independent of attribute
  // order.
  for (const auto& a : e->attributes) attrs += mix(mix(0xCBF29CE484222325ull ^ a.ns, a.name), a.value);
  return h ^ (attrs * 0x9E3779B97F4A7C15ull);
}

}  // namespace

void formatting_list::erase(std::size_t index) {
  const entry& e = entries_[index];
  if (e.kind == entry::formatting_element && e.level < counts_.size()) {
    auto& level = counts_[e.level];
    // A count that falls to zero stays: the same kind of element mostly
    // comes again (a document's emphasis and links are a few kinds used all
    // over), and each would allocate its entry anew. A level holds at most
    // one entry per distinct kind it has seen.
    if (auto it = level.find(e.signature); it != level.end() && it->second > 0) --it->second;
  }
  entries_.erase(entries_.begin() + static_cast<std::ptrdiff_t>(index));
}

// index must lie after the last marker, because the entry is counted on the newest level.
void formatting_list::insert_formatting(std::size_t index, html_node* element, std::uint64_t signature) {
  entries_.insert(entries_.begin() + static_cast<std::ptrdiff_t>(index),
                  entry{entry::formatting_element, element, signature, counts_.size() - 1});
  ++counts_.back()[signature];
}

void formatting_list::push_formatting_marker() {
  entries_.push_back({entry::marker, nullptr});
  counts_.emplace_back();
}

// Does not stop at markers. Markers and bookmarks hold a null element, so a null argument would
// match one of them.
std::ptrdiff_t formatting_list::find(const html_node* element) const {
  for (std::size_t i = entries_.size(); i-- > 0;)
    if (entries_[i].element == element) return static_cast<std::ptrdiff_t>(i);
  return -1;
}

void formatting_list::push_active_formatting_element(html_node* element) {
  std::uint64_t signature = signature_of(element);
  auto known = counts_.back().find(signature);
  // The count may include hash collisions, so the loop compares the real names and attributes.
  // With three equal b entries, a fourth push walks back from the newest, reaches same == 3 at the
  // oldest and erases it, so three remain after the insert.
  if (known != counts_.back().end() && known->second >= 3) {
    int same = 0;
    for (std::size_t i = entries_.size(); i-- > 0;) {
      const entry& e = entries_[i];
      if (e.kind == entry::marker) break;
      if (e.kind != entry::formatting_element || e.signature != signature) continue;
      const html_node* n = e.element;
      if (n->name == element->name && n->ns == element->ns &&
          same_attributes(n->attributes, element->attributes)) {
        if (++same == 3) {
          erase(i);
          break;
        }
      }
    }
  }
  insert_formatting(entries_.size(), element, signature);
}

bool formatting_list::is_in_active_formatting_list(const html_node* element) const {
  return find(element) >= 0;
}

html_node* formatting_list::get_formatting_element(tag name) const {
  for (std::size_t i = entries_.size(); i-- > 0;) {
    const entry& e = entries_[i];
    if (e.kind == entry::marker) break;
    if (e.kind == entry::formatting_element && e.element->id == name) return e.element;
  }
  return nullptr;
}

// The entry keeps its signature and level, so new_element must have the same name, namespace and
// attributes as the old one.
void formatting_list::replace_element_in_active_formatting_list(const html_node* old_element,
                                                                html_node* new_element) {
  auto i = find(old_element);
  if (i >= 0) entries_[i].element = new_element;
}

void formatting_list::remove_element_from_active_formatting_list(const html_node* element) {
  auto i = find(element);
  if (i >= 0) erase(static_cast<std::size_t>(i));
}

void formatting_list::clear_active_formatting_to_marker() {
  while (!entries_.empty()) {
    bool was_marker = entries_.back().kind == entry::marker;
    if (!was_marker) {
      erase(entries_.size() - 1);
      continue;
    }
    entries_.pop_back();
    // The marker's level goes with it, but the first level stays, since insertion needs
    // counts_.back(). Without a marker the loop empties the list.
    if (counts_.size() > 1) counts_.pop_back();
    break;
  }
}

void formatting_list::clear() {
  entries_.clear();
  counts_.assign(1, {});
}

void formatting_list::reconstruct_active_formatting_elements(open_elements& stack) {
  if (entries_.empty()) return;
  const entry& newest = entries_.back();
  if (newest.kind == entry::marker || open_elements::is_on_element_stack(newest.element)) return;
  // Walks back to the oldest entry that must be reopened. With b, em and u in the list and only b
  // still open, the index stops at 1; the second loop then clones em and u, and u lands inside em
  // because em was pushed first.
  std::size_t i = entries_.size() - 1;
  while (i > 0) {
    const entry& e = entries_[i - 1];
    if (e.kind == entry::marker || open_elements::is_on_element_stack(e.element)) break;
    --i;
  }
  for (; i < entries_.size(); ++i) {
    html_node* copy = clone_element(entries_[i].element);
    add_child_node(stack.top(), copy);
    stack.push(copy);
    entries_[i].element = copy;
  }
}

bool formatting_list::run_adoption_agency(open_elements& stack, tag name) {
  // Take b holding "1" and a p with "2", and the end tag of b arriving inside p. b is the
  // formatting element, p is furthest, and the parent of b is the common ancestor. p moves out to
  // follow b, and a clone of b wraps "2" inside p. The second pass finds that clone with no
  // special element after it, pops it and returns true.
  for (int outer = 0; outer < 8; ++outer) {
    html_node* formatting = get_formatting_element(name);
    if (!formatting) return false;
    if (!open_elements::is_on_element_stack(formatting)) {
      remove_element_from_active_formatting_list(formatting);
      return true;
    }
    if (!has_element_in_scope(stack, name)) return true;

    std::ptrdiff_t f_index = stack.index_of(formatting);
    html_node* furthest = nullptr;
    std::ptrdiff_t fb_index = -1;
    for (std::size_t i = static_cast<std::size_t>(f_index) + 1; i < stack.size(); ++i)
      if (is_in_special_category(stack.at(i))) {
        furthest = stack.at(i);
        fb_index = static_cast<std::ptrdiff_t>(i);
        break;
      }
    if (!furthest) {
      stack.pop_ele_up_to(formatting);
      remove_element_from_active_formatting_list(formatting);
      return true;
    }
    // The formatting element must not be the bottom of the stack, as f_index - 1 would wrap.
    html_node* common_ancestor = stack.at(static_cast<std::size_t>(f_index) - 1);

    // The bookmark starts on the newer side of the formatting element.
    auto bookmark_at = [this]() {
      for (std::size_t i = entries_.size(); i-- > 0;)
        if (entries_[i].kind == entry::bookmark) return static_cast<std::ptrdiff_t>(i);
      return std::ptrdiff_t{-1};
    };
    entries_.insert(entries_.begin() + find(formatting) + 1, {entry::bookmark, nullptr});

    html_node* node = furthest;
    html_node* last_node = furthest;
    std::ptrdiff_t node_index = fb_index;
    for (int inner = 0; inner < 3; ++inner) {
      --node_index;
      node = stack.at(static_cast<std::size_t>(node_index));
      // Only entries back to the last marker count.
      std::ptrdiff_t entry_index = -1;
      for (std::size_t i = entries_.size(); i-- > 0;) {
        if (entries_[i].kind == entry::marker) break;
        if (entries_[i].element == node) {
          entry_index = static_cast<std::ptrdiff_t>(i);
          break;
        }
      }
      if (entry_index < 0) {
        // Removing the node shifts only the entries after it, so the next decrement of node_index
        // still lands on the element before it.
        stack.remove_element_from_stack(node);
        continue;
      }
      if (node == formatting) break;
      html_node* copy = clone_element(node);
      entries_[entry_index].element = copy;
      stack.replace_element_in_stack(node, copy);
      node = copy;
      if (last_node == furthest) {
        // The old bookmark goes first, because erasing it can shift the index that find returns.
        // The formatting element's clone will later take the place right after this node's entry.
        entries_.erase(entries_.begin() + bookmark_at());
        auto at = find(node);
        entries_.insert(entries_.begin() + at + 1, {entry::bookmark, nullptr});
      }
      detach(last_node);
      add_child_node(node, last_node);
      last_node = node;
    }

    detach(last_node);
    if (common_ancestor->is(tag::table) || common_ancestor->is(tag::tbody) ||
        common_ancestor->is(tag::tfoot) || common_ancestor->is(tag::thead) ||
        common_ancestor->is(tag::tr))
      add_child_to_foster_parent(stack, last_node);
    else
      add_child_node(common_ancestor, last_node);

    html_node* copy = clone_element(formatting);
    while (html_node* child = furthest->first_child) {
      detach(child);
      add_child_node(copy, child);
    }
    add_child_node(furthest, copy);

    // This removal can shift the bookmark, so its index is read only afterwards.
    remove_element_from_active_formatting_list(formatting);
    auto mark = static_cast<std::size_t>(bookmark_at());
    entries_.erase(entries_.begin() + static_cast<std::ptrdiff_t>(mark));
    insert_formatting(mark, copy, signature_of(copy));

    stack.remove_element_from_stack(formatting);
    stack.insert_into_stack_below_element(copy, furthest);
  }
  return true;
}

// Prints the newest entry first; a bookmark prints nothing, as it holds no element.
void formatting_list::print() const {
  for (std::size_t i = entries_.size(); i-- > 0;) {
    if (entries_[i].kind == entry::marker) std::printf("Node type: MARKER\n");
    else if (entries_[i].element)
      std::printf("Node type: FORMATTING_ELEMENT %s\n", entries_[i].element->name.c_str());
  }
}

}  // namespace zelvar::html
