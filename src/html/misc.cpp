/*
 * Answers scope questions about the stack of open elements, pops that stack back to known points
 * and places nodes in the tree for the insertion modes. Most scope checks hand the walk to the
 * stack with a different boundary kind; the one for select does its own walk. The routines that
 * pop change which element is current, so later insertions land elsewhere, while foster parenting
 * and text appending change the tree itself.
 */
#include "html/misc.h"

#include <cstdio>

namespace zelvar::html {

bool is_foreign_scope_boundary(const html_node* n) {
  if (n->ns == ns_mathml)
    return n->id == tag::mi || n->id == tag::mo || n->id == tag::mn || n->id == tag::ms ||
           n->id == tag::mtext || n->id == tag::annotation_xml;
  if (n->ns == ns_svg) return n->id == tag::foreignobject || n->id == tag::desc || n->id == tag::title;
  return false;
}

bool has_element_in_scope(open_elements& stack, tag name) { return stack.in_scope(scope_kind::plain, {name}); }

bool has_element_in_list_item_scope(open_elements& stack, tag name) {
  return stack.in_scope(scope_kind::list_item, {name});
}

bool has_element_in_button_scope(open_elements& stack, tag name) {
  return stack.in_scope(scope_kind::button, {name});
}

bool has_element_in_table_scope(open_elements& stack, tag name) {
  return stack.in_scope(scope_kind::table, {name});
}

bool has_element_in_select_scope(open_elements& stack, tag name) {
  // The walk ends at the first element other than option and optgroup, so
  // it stays short.
  if (stack.count(name) == 0) return false;
  for (std::size_t i = stack.size(); i-- > 0;) {
    const html_node* n = stack.at(i);
    if (n->id == name) return true;
    // With select, optgroup, option on the stack the walk passes the upper two and finds select.
    // With a div above the select it stops at the div and answers false, although a select is open
    // further down.
    if (!(n->is_html(tag::optgroup) || n->is_html(tag::option))) return false;
  }
  return false;
}

bool is_heading(tag t) {
  return t == tag::h1 || t == tag::h2 || t == tag::h3 || t == tag::h4 || t == tag::h5 || t == tag::h6;
}

bool has_heading_in_scope(open_elements& stack) {
  return stack.in_scope(scope_kind::plain, {tag::h1, tag::h2, tag::h3, tag::h4, tag::h5, tag::h6});
}

bool is_in_special_category(const html_node* n) {
  // A foreign element counts as special just when it is also a scope boundary, so an SVG title is
  // special and an SVG g is not.
  if (n->ns != ns_html) return is_foreign_scope_boundary(n);
  switch (n->id) {
    case tag::address: case tag::applet: case tag::area: case tag::article: case tag::aside:
    case tag::base: case tag::basefont: case tag::bgsound: case tag::blockquote: case tag::body:
    case tag::br: case tag::button: case tag::caption: case tag::center: case tag::col:
    case tag::colgroup: case tag::command: case tag::dd: case tag::details: case tag::dir:
    case tag::div: case tag::dl: case tag::dt: case tag::embed: case tag::fieldset:
    case tag::figcaption: case tag::figure: case tag::footer: case tag::form: case tag::frame:
    case tag::frameset: case tag::h1: case tag::h2: case tag::h3: case tag::h4: case tag::h5:
    case tag::h6: case tag::head: case tag::header: case tag::hgroup: case tag::hr:
    case tag::html: case tag::iframe: case tag::img: case tag::input: case tag::isindex:
    case tag::li: case tag::link: case tag::listing: case tag::marquee: case tag::menu:
    case tag::meta: case tag::nav: case tag::noembed: case tag::noframes: case tag::noscript:
    case tag::object: case tag::ol: case tag::p: case tag::param: case tag::plaintext:
    case tag::pre: case tag::script: case tag::section: case tag::select: case tag::style:
    case tag::summary: case tag::table: case tag::tbody: case tag::td: case tag::textarea:
    case tag::tfoot: case tag::th: case tag::thead: case tag::title: case tag::tr: case tag::ul:
    case tag::wbr: case tag::xmp:
      return true;
    default:
      return false;
  }
}

// Stops at the first element that is not implied or that has the spared id, even if implied ones
// lie below it. With p, li on the stack and li spared, nothing is popped. The default argument
// matches none of the eight ids, so it spares nothing.
html_node* generate_implied_end_tags(open_elements& stack, tag except) {
  while (html_node* cur = stack.top()) {
    tag t = cur->id;
    bool implied = t == tag::dd || t == tag::dt || t == tag::li || t == tag::option ||
                   t == tag::optgroup || t == tag::p || t == tag::rp || t == tag::rt;
    if (!implied || t == except) break;
    stack.pop();
  }
  return stack.top();
}

void append_text(html_node* parent, std::string_view text) {
  if (text.empty()) return;
  // Merging keeps a run that arrives in several tokens in one text node: "ab" then "cd" becomes
  // "abcd". Empty text returns earlier, so it never leaves an empty node behind.
  if (parent->last_child && parent->last_child->type == node_type::text_node)
    parent->last_child->name.append(text);
  else
    add_child_node(parent, new_text(text));
}

void add_child_to_foster_parent(open_elements& stack, html_node* child) {
  for (std::size_t i = stack.size(); i-- > 0;) {
    html_node* n = stack.at(i);
    if (n->is(tag::table)) {
      html_node* parent = n->parent;
      if (!parent) {
        // The table has no parent in the tree, so there is nothing to insert before. The child
        // goes last into the element just below the table on the stack, or into the table when
        // that is the bottom entry.
        add_child_node(i > 0 ? stack.at(i - 1) : n, child);
        return;
      }
      // Text that would land right after another text node joins it, so two runs fostered one
      // after the other stay one node. The child is freed here, and the caller must not use it
      // afterwards.
      if (child->type == node_type::text_node && n->prev && n->prev->type == node_type::text_node) {
        n->prev->name.append(child->name);
        free_node_tree(child);
        return;
      }
      insert_child_node(parent, child, n);
      return;
    }
    // No table is open: the bottom element of the stack takes the child.
    if (i == 0) {
      add_child_node(n, child);
      return;
    }
  }
}

// The table itself stays open as the current node. Template and html also end the popping, so a
// stack without a table, as in a fragment, keeps its bottom html element. The two routines below
// follow the same pattern for sections and rows.
void clear_stack_to_table_context(open_elements& stack) {
  while (html_node* cur = stack.top()) {
    if (cur->is(tag::table) || cur->is(tag::template_) || cur->is(tag::html)) break;
    stack.pop();
  }
}

void clear_stack_to_table_body_context(open_elements& stack) {
  while (html_node* cur = stack.top()) {
    if (cur->is(tag::tbody) || cur->is(tag::tfoot) || cur->is(tag::thead) ||
        cur->is(tag::template_) || cur->is(tag::html))
      break;
    stack.pop();
  }
}

void clear_stack_to_table_row_context(open_elements& stack) {
  while (html_node* cur = stack.top()) {
    if (cur->is(tag::tr) || cur->is(tag::template_) || cur->is(tag::html)) break;
    stack.pop();
  }
}

bool ascii_iequal(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    // Adding 0x20 turns 'A' (0x41) into 'a' (0x61). Bytes outside A to Z are compared as they are,
    // whatever the locale.
    if (x >= 'A' && x <= 'Z') x += 0x20;
    if (y >= 'A' && y <= 'Z') y += 0x20;
    if (x != y) return false;
  }
  return true;
}

void print_node(const html_node* node) {
  switch (node->type) {
    case node_type::element_node: std::printf("Node type: ELEMENT.\n"); break;
    case node_type::text_node: std::printf("Node type: TEXT.\n"); break;
    case node_type::comment_node: std::printf("Node type: COMMENT.\n"); break;
  }
  if (node->type != node_type::element_node) return;
  std::printf("Element name: %s\n", node->name.c_str());
  if (node->parent) std::printf("Parent node name: %s\n", node->parent->name.c_str());
  std::printf("Child nodes: ");
  for (const html_node* c = node->first_child; c; c = c->next) {
    if (c->type == node_type::element_node) std::printf("element node[%s]; ", c->name.c_str());
    else if (c->type == node_type::text_node) std::printf("text node; ");
    else std::printf("comment node; ");
  }
  std::printf("\n");
}

}  // namespace zelvar::html
