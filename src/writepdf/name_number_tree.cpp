/*
 * Builds the tree bottom up: the flat list is cut into leaves, and the nodes are grouped level by
 * level until they fit under one root. Each written node hands back its reference and key range,
 * which is all the level above needs for Kids and Limits. Nothing here sorts or checks the keys,
 * so the ranges are right only if the caller's list is in order.
 */
#include "writepdf/name_number_tree.h"

#include <algorithm>

#include "base/abort.h"

namespace zelvar::writepdf::name_number_tree {

namespace {

// Counts array elements, not pairs, and must stay even: an odd size would put a key and its value
// in different leaves.
constexpr std::size_t leaf_items = 128;  // 64 key/value pairs
constexpr std::size_t node_kids = 8;

const char* array_key(tree_type type) { return type == tree_type::name_tree ? "Names" : "Nums"; }

pdf::object limits(const pdf::object& least, const pdf::object& greatest) { return pdf::array{least, greatest}; }

pdf::array kid_refs(std::vector<node>::const_iterator first, std::vector<node>::const_iterator last) {
  pdf::array kids;
  kids.reserve(static_cast<std::size_t>(last - first));
  for (auto it = first; it != last; ++it) kids.emplace_back(it->node_ref);
  return kids;
}

}  // namespace

node write_leaf_node(tree_type type, pdf::array::const_iterator first, pdf::array::const_iterator last,
                     pdf::pdf_writer& w) {
  if (last - first < 2) throw abort::program_error("write_leaf_node: get_limits failed");
  // Keys and values alternate, so the last key is two before the end: in k1 v1 k2 v2, last - 2 is
  // k2.
  node n{pdf::new_ref(w), *first, *(last - 2)};
  pdf::dict d{{pdf::name{array_key(type)}, pdf::array(first, last)},
              {pdf::name{"Limits"}, limits(n.least_key, n.greatest_key)}};
  pdf::write_object_compressible(w, n.node_ref, d);
  return n;
}

node write_intermediate_node(const std::vector<node>& kids, pdf::pdf_writer& w) {
  if (kids.empty()) throw abort::program_error("write_intermediate_node");
  // The kids come in key order, so the first and last of them bound the whole range.
  node n{pdf::new_ref(w), kids.front().least_key, kids.back().greatest_key};
  pdf::dict d{{pdf::name{"Kids"}, kid_refs(kids.begin(), kids.end())},
              {pdf::name{"Limits"}, limits(n.least_key, n.greatest_key)}};
  pdf::write_object_compressible(w, n.node_ref, d);
  return n;
}

void write_tree(tree_type type, pdf::pdf_writer& w, pdf::ref root, const pdf::array& items) {
  if (items.size() <= leaf_items) {
    // A root has no Limits in PDF, here or at the end of the function.
    pdf::write_object_compressible(w, root, pdf::dict{{pdf::name{array_key(type)}, items}});
    return;
  }
  std::vector<node> level;
  for (std::size_t i = 0; i < items.size(); i += leaf_items) {
    const std::size_t end = std::min(items.size(), i + leaf_items);
    level.push_back(write_leaf_node(type, items.begin() + static_cast<std::ptrdiff_t>(i),
                                    items.begin() + static_cast<std::ptrdiff_t>(end), w));
  }
  // Each pass divides the count by eight, rounding up. 10000 items make 79 leaves, then 10 nodes,
  // then 2, which become the root's kids.
  while (level.size() > node_kids) {
    std::vector<node> next;
    for (std::size_t i = 0; i < level.size(); i += node_kids) {
      const std::size_t end = std::min(level.size(), i + node_kids);
      next.push_back(write_intermediate_node(
          std::vector<node>(level.begin() + static_cast<std::ptrdiff_t>(i),
                            level.begin() + static_cast<std::ptrdiff_t>(end)),
          w));
    }
    level = std::move(next);
  }
  pdf::write_object_compressible(w, root, pdf::dict{{pdf::name{"Kids"}, kid_refs(level.begin(), level.end())}});
}

void write_name_tree(pdf::pdf_writer& w, pdf::ref root, const pdf::array& items) {
  write_tree(tree_type::name_tree, w, root, items);
}
void write_number_tree(pdf::pdf_writer& w, pdf::ref root, const pdf::array& items) {
  write_tree(tree_type::number_tree, w, root, items);
}

}  // namespace zelvar::writepdf::name_number_tree
