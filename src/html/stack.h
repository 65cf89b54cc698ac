#pragma once
// The stack of open elements and the stack of template insertion modes.
#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "html/tree.h"

namespace zelvar::html {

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

 private:
  void counted(html_node* node, int delta);
  std::vector<html_node*> items_;
  std::array<std::uint32_t, static_cast<std::size_t>(tag::count)> counts_{};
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
