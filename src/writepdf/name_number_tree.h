#pragma once
// Balanced name and number trees of any size. The input is a flat list
// alternating key and value, already sorted by key: text strings for a name
// tree, integers for a number tree. Leaves hold at most 64 pairs, other nodes
// at most 8 kids; a list that fits one leaf is written as the root alone.
// Every node goes through the compressible-object writer, leaves first, the
// root last under the number the caller reserved.
#include "pdf/object.h"
#include "pdf/writer.h"

namespace zelvar::writepdf::name_number_tree {

enum class tree_type : std::uint8_t { name_tree, number_tree };

struct node {
  pdf::ref node_ref;
  pdf::object least_key;
  pdf::object greatest_key;
};

void write_name_tree(pdf::pdf_writer& w, pdf::ref root, const pdf::array& items);
void write_number_tree(pdf::pdf_writer& w, pdf::ref root, const pdf::array& items);
void write_tree(tree_type type, pdf::pdf_writer& w, pdf::ref root, const pdf::array& items);

// A leaf of items [first, last); fewer than two items raise
// "write_leaf_node: get_limits failed".
node write_leaf_node(tree_type type, pdf::array::const_iterator first, pdf::array::const_iterator last,
                     pdf::pdf_writer& w);
// An empty list raises "write_intermediate_node".
node write_intermediate_node(const std::vector<node>& kids, pdf::pdf_writer& w);

}  // namespace zelvar::writepdf::name_number_tree
