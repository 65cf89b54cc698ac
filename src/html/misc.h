#pragma once
// Scope checks and other routines shared by the insertion modes.
#include <string_view>

#include "html/stack.h"
#include "html/tree.h"

namespace zelvar::html {

// Each walks the stack from the current node; an element with the wanted
// local name (any namespace) is found before any boundary test.
bool has_element_in_scope(open_elements& stack, tag name);
bool has_element_in_list_item_scope(open_elements& stack, tag name);
bool has_element_in_button_scope(open_elements& stack, tag name);
bool has_element_in_table_scope(open_elements& stack, tag name);
bool has_element_in_select_scope(open_elements& stack, tag name);
// Any of h1 to h6 in (default) scope.
bool has_heading_in_scope(open_elements& stack);

bool is_heading(tag t);
// MathML mi, mo, mn, ms, mtext, annotation-xml; SVG foreignObject, desc, title.
bool is_foreign_scope_boundary(const html_node* element);
bool is_in_special_category(const html_node* element);

// Pops dd, dt, li, option, optgroup, p, rp and rt (except the named one);
// returns the new current node.
html_node* generate_implied_end_tags(open_elements& stack, tag except = tag::count);

// Inserts a node where foster parenting puts it (before the nearest table);
// a text node may merge into a text node already there and is then freed.
void add_child_to_foster_parent(open_elements& stack, html_node* child);

// Appends text to the parent, merging with a text node that is already last.
void append_text(html_node* parent, std::string_view text);

void clear_stack_to_table_context(open_elements& stack);
void clear_stack_to_table_body_context(open_elements& stack);
void clear_stack_to_table_row_context(open_elements& stack);

// Comparison with ASCII letters folded to lower case.
bool ascii_iequal(std::string_view a, std::string_view b);

// Debug dump of a node on standard output.
void print_node(const html_node* node);

}  // namespace zelvar::html
