#include "prepack/links.h"

namespace zelvar::links {

namespace {

// An item with its own fields and no children.
bookmark item_alone(const bookmark& b) {
  bookmark c;
  c.bookmark_label = b.bookmark_label;
  c.bookmark_state = b.bookmark_state;
  c.bookmark_target = b.bookmark_target;
  c.bookmark_link_type = b.bookmark_link_type;
  return c;
}

bool same_item(const bookmark& a, const bookmark& b) {
  return a.bookmark_label == b.bookmark_label && a.bookmark_state == b.bookmark_state &&
         a.bookmark_target == b.bookmark_target && a.bookmark_link_type == b.bookmark_link_type;
}

}  // namespace

bookmark_list::bookmark_list(const bookmark_list& o) : std::vector<bookmark>() {
  // Each level is filled whole before its children's lists are, so the
  // places of the lists still to fill stay put.
  std::vector<std::pair<const bookmark_list*, bookmark_list*>> pending{{&o, this}};
  while (!pending.empty()) {
    const auto [from, to] = pending.back();
    pending.pop_back();
    to->reserve(from->size());
    for (const bookmark& b : *from) to->push_back(item_alone(b));
    for (std::size_t i = 0; i < from->size(); ++i)
      pending.emplace_back(&(*from)[i].bookmark_children, &(*to)[i].bookmark_children);
  }
}

bookmark_list& bookmark_list::operator=(const bookmark_list& o) {
  if (this != &o) *this = bookmark_list(o);
  return *this;
}

bool operator==(const bookmark_list& a, const bookmark_list& b) {
  // Item by item, depth first, with the pending levels on a stack of our own.
  std::vector<std::pair<const bookmark_list*, const bookmark_list*>> pending{{&a, &b}};
  while (!pending.empty()) {
    const auto [x, y] = pending.back();
    pending.pop_back();
    if (x->size() != y->size()) return false;
    for (std::size_t i = 0; i < x->size(); ++i) {
      if (!same_item((*x)[i], (*y)[i])) return false;
      pending.emplace_back(&(*x)[i].bookmark_children, &(*y)[i].bookmark_children);
    }
  }
  return true;
}

bookmark_list::~bookmark_list() {
  // Grandchildren move up into one flat list before their parents go, so
  // every bookmark dies with no children left below it.
  std::vector<bookmark> pending;
  for (bookmark& b : *this)
    for (bookmark& c : b.bookmark_children) pending.push_back(std::move(c));
  while (!pending.empty()) {
    bookmark b = std::move(pending.back());
    pending.pop_back();
    for (bookmark& c : b.bookmark_children) pending.push_back(std::move(c));
    b.bookmark_children.clear();
  }
}

}  // namespace zelvar::links
