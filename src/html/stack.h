#pragma once
// The stack of open elements and the stack of template insertion modes.
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include <initializer_list>

#include "html/tree.h"

namespace zelvar::html {

// The scopes whose boundaries the stack indexes.
enum class scope_kind : std::uint8_t { plain, list_item, button, table, special, count };

class open_elements {
 public:
  void push(html_node* node);
  bool pop();
  bool empty() const { return items_.empty(); }
  std::size_t size() const { return items_.size(); }
  // The current node (top), or nullptr when the stack is empty.
  html_node* top() const { return items_.empty() ? nullptr : items_.back(); }
  // Entry i counted from the bottom (0 is the html element).
  html_node* at(std::size_t i) const { return items_[i]; }
  // How many open elements have this local name; lets the scope checks
  // answer "not there" without walking a deep stack.
  std::uint32_t count(tag t) const { return counts_[static_cast<std::size_t>(t)]; }

  // Pops until an element named t has been popped or the stack is empty.
  void pop_elements_up_to(tag t);
  // Pops until node has been popped.
  void pop_ele_up_to(html_node* node);
  static bool is_on_element_stack(const html_node* node) { return node->open; }
  html_node* get_node_by_name(tag t) const;
  // The entry directly below node, or nullptr.
  html_node* stack_node_before_element(const html_node* node) const;
  std::ptrdiff_t index_of(const html_node* node) const;
  void remove_element_from_stack(html_node* node);
  void replace_element_in_stack(html_node* existing, html_node* replacement);
  // Puts node directly above existing (on the side of the current node).
  void insert_into_stack_below_element(html_node* node, html_node* existing);
  void clear();

  // Whether an element with one of the names is open above the nearest
  // boundary of the scope (an element that is both counts as found). The
  // stack indexes names and boundaries, so this takes no walk.
  bool in_scope(scope_kind kind, std::initializer_list<tag> names);
  // Whether a foreign (SVG or MathML) element with this local name, lowered
  // in ASCII, is open.
  bool foreign_name_open(std::string_view lowered) const;
  // The nearest open HTML element, or nullptr.
  html_node* nearest_html_element() const;
  // Position (from the bottom) of the topmost open element with this name
  // (id, or the name itself for other names), or -1.
  std::int64_t topmost(tag id, std::string_view name) const;
  // Position of the topmost boundary of the kind, or -1.
  std::int64_t topmost_boundary(scope_kind kind) const;

 private:
  void counted(html_node* node, int delta);
  void index(html_node* node, std::size_t position);
  void unindex(html_node* node, std::size_t position);
  void unindex_from(std::size_t first);
  void index_from(std::size_t first);
  std::vector<html_node*> items_;
  std::array<std::uint32_t, static_cast<std::size_t>(tag::count)> counts_{};
  // Positions (from the bottom) of the open elements of each name, of the
  // boundaries of each scope kind and of the HTML elements, each ascending.
  std::array<std::vector<std::uint32_t>, static_cast<std::size_t>(tag::count)> positions_;
  std::unordered_map<std::string, std::vector<std::uint32_t>> other_positions_;
  std::array<std::vector<std::uint32_t>, static_cast<std::size_t>(scope_kind::count)> boundaries_;
  std::vector<std::uint32_t> html_positions_;
  std::unordered_map<std::string, std::uint32_t> foreign_names_;
};

class template_modes {
 public:
  void push(int mode) { modes_.push_back(mode); }
  void pop() {
    if (!modes_.empty()) modes_.pop_back();
  }
  int current() const { return modes_.back(); }
  bool empty() const { return modes_.empty(); }
  void clear() { modes_.clear(); }

 private:
  std::vector<int> modes_;
};

void print_stack(const open_elements& stack);

}  // namespace zelvar::html
