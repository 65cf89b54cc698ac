#include "html/stack.h"

#include <cstdio>

#include "abort.h"

namespace zelvar::html {

void open_elements::counted(html_node* node, int delta) {
  counts_[static_cast<std::size_t>(node->id)] += delta;
  node->open = delta > 0;
}

void open_elements::push(html_node* node) {
  if (!node) abort::abort("open_elements::push: no node");
  items_.push_back(node);
  counted(node, 1);
}

bool open_elements::pop() {
  if (items_.empty()) return false;
  counted(items_.back(), -1);
  items_.pop_back();
  return true;
}

void open_elements::pop_elements_up_to(tag t) {
  while (!items_.empty()) {
    bool hit = items_.back()->id == t;
    pop();
    if (hit) return;
  }
}

void open_elements::pop_ele_up_to(html_node* node) {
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
  return i > 0 ? items_[i - 1] : nullptr;
}

void open_elements::remove_element_from_stack(html_node* node) {
  auto i = index_of(node);
  if (i < 0) return;
  counted(node, -1);
  items_.erase(items_.begin() + i);
}

void open_elements::replace_element_in_stack(html_node* existing, html_node* replacement) {
  auto i = index_of(existing);
  if (i < 0) abort::abort("replace_element_in_stack: element is not open");
  counted(existing, -1);
  items_[i] = replacement;
  counted(replacement, 1);
}

void open_elements::insert_into_stack_below_element(html_node* node, html_node* existing) {
  auto i = index_of(existing);
  if (i < 0) abort::abort("insert_into_stack_below_element: element is not open");
  items_.insert(items_.begin() + i + 1, node);
  counted(node, 1);
}

void open_elements::clear() {
  while (pop()) {
  }
}

void print_stack(const open_elements& stack) {
  std::printf("stack-->");
  for (std::size_t i = stack.size(); i-- > 0;) std::printf("%s->", stack.at(i)->name.c_str());
  std::printf("-|\n");
}

}  // namespace zelvar::html
