#include "prepack/links.h"

namespace zelvar::links {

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
