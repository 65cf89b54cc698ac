#include "prepack/links.h"

#include <atomic>

namespace zelvar::links {

namespace {
// One counter for both kinds: identities never repeat within a process.
std::atomic<std::uint64_t> next_identity{1};
}  // namespace

link_id new_link_id() { return {next_identity.fetch_add(1, std::memory_order_relaxed)}; }
tooltip_id new_tooltip_id() { return {next_identity.fetch_add(1, std::memory_order_relaxed)}; }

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
