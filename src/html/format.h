#pragma once
// The list of active formatting elements, with reconstruction and the
// adoption agency algorithm.
#include <cstddef>
#include <cstdint>
#include <unordered_map>
#include <vector>

#include "html/stack.h"
#include "html/tree.h"

namespace zelvar::html {

class formatting_list {
 public:
  struct entry {
    enum kind_t : unsigned char { formatting_element, marker, bookmark } kind;
    html_node* element;  // absent for markers and bookmarks
    // Hash of name, namespace and attribute set, for formatting elements.
    std::uint64_t signature = 0;
    std::size_t level = 0;  // markers below the entry
  };

  void push_active_formatting_element(html_node* element);
  void push_formatting_marker();
  bool is_in_active_formatting_list(const html_node* element) const;
  // The newest entry after the last marker whose element has that name.
  html_node* get_formatting_element(tag name) const;
  void replace_element_in_active_formatting_list(const html_node* old_element, html_node* new_element);
  void remove_element_from_active_formatting_list(const html_node* element);
  void clear_active_formatting_to_marker();
  void clear();
  bool empty() const { return entries_.empty(); }

  // Re-creates formatting elements that were closed implicitly, appending
  // them to the current node and pushing them.
  void reconstruct_active_formatting_elements(open_elements& stack);

  // The adoption agency algorithm for an end tag; false when the token must
  // be handled as any other end tag instead, which no caller may skip.
  [[nodiscard]] bool run_adoption_agency(open_elements& stack, tag name);

  void print() const;

 private:
  std::ptrdiff_t find(const html_node* element) const;
  void erase(std::size_t index);
  // Adds a formatting entry at index (the end by default).
  void insert_formatting(std::size_t index, html_node* element, std::uint64_t signature);
  std::vector<entry> entries_;  // oldest first
  // For each marker level, how many entries share a signature: the search
  // for three identical entries runs only when there can be three, which
  // keeps long runs of distinct formatting elements linear.
  std::vector<std::unordered_map<std::uint64_t, int>> counts_ = {{}};
};

// A new element with the same name, namespace and a copy of the attributes.
html_node* clone_element(const html_node* element);

}  // namespace zelvar::html
