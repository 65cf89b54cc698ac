/*
 * Turns a tree of outline entries into linked PDF objects and frees such trees, both with an
 * explicit stack on the heap. write_outlines numbers a whole level with reserve before it writes
 * any entry of it, so that Prev, Next and Parent can point at objects not yet written. Each frame
 * holds one level; when it is used up, its visible count passes to the entry above, and the root
 * dictionary comes last.
 */
#include "pdf/outlines.h"

#include "base/abort.h"

namespace zelvar::pdf::outlines {

// Moves the descendants into one flat list, so that each entry is destroyed with no children left
// and nested destructor calls end at once.
outline::~outline() {
  std::vector<outline> pending = std::move(children);
  while (!pending.empty()) {
    outline o = std::move(pending.back());
    pending.pop_back();
    for (outline& c : o.children) pending.push_back(std::move(c));
    o.children.clear();
  }
}

namespace {

struct frame {
  const std::vector<outline>* list;
  std::vector<ref> refs;
  ref parent;
  std::size_t i = 0;
  // Starts at the number of entries in the level and grows by the count of each open entry's
  // children.
  std::int64_t count = 0;  // the running count of this level
  ref first_child, last_child;
};

std::vector<ref> reserve(pdf_writer& w, std::size_t n) {
  std::vector<ref> refs;
  refs.reserve(n);
  for (std::size_t i = 0; i < n; ++i) refs.push_back(new_ref(w));
  return refs;
}

}  // namespace

void write_outlines(pdf_writer& w, ref root, const std::vector<outline>& top) {
  if (top.empty()) abort::abort("write_outlines: no entries");
  std::vector<frame> stack;
  stack.push_back({&top, reserve(w, top.size()), root, 0, static_cast<std::int64_t>(top.size()), {}, {}});
  const ref first = stack.back().refs.front(), last = stack.back().refs.back();
  std::int64_t total = 0;
  bool children_done = false;  // the entry at the top's i has its children written
  std::int64_t child_total = 0;
  while (!stack.empty()) {
    frame& f = stack.back();
    if (f.i == f.list->size()) {
      child_total = f.count;
      stack.pop_back();
      children_done = true;
      if (stack.empty()) total = child_total;
      continue;
    }
    const outline& e = (*f.list)[f.i];
    if (!e.children.empty() && !children_done) {
      std::vector<ref> refs = reserve(w, e.children.size());
      f.first_child = refs.front();
      f.last_child = refs.back();
      ref me = f.refs[f.i];
      auto n = static_cast<std::int64_t>(e.children.size());
      // The push can reallocate the stack and leave f dangling, so the child refs are stored first
      // and the loop restarts.
      stack.push_back({&e.children, std::move(refs), me, 0, n, {}, {}});
      continue;
    }
    dict d{{name{"Title"}, text_string(e.title)}, {name{"Parent"}, f.parent}};
    if (const auto* a = std::get_if<action::action>(&e.action))
      d.emplace_back(name{"A"}, action::action_to_object(*a));
    else if (const auto* ds = std::get_if<dest::dest>(&e.action))
      d.emplace_back(name{"Dest"}, dest::dest_to_object(*ds));
    if (f.i > 0) d.emplace_back(name{"Prev"}, f.refs[f.i - 1]);
    if (f.i + 1 < f.refs.size()) d.emplace_back(name{"Next"}, f.refs[f.i + 1]);
    if (!e.children.empty()) {
      bool open = e.state == outline_state::open;
      d.emplace_back(name{"First"}, f.first_child);
      d.emplace_back(name{"Last"}, f.last_child);
      d.emplace_back(name{"Count"}, int_obj(open ? child_total : -child_total));
      // A closed entry hides its descendants from the levels above. With top entries A and B,
      // where A holds two leaves, an open A writes 2 and lifts the top count from 2 to 4; a closed
      // A writes -2 and the top count stays 2.
      if (open) f.count += child_total;
    }
    write_object_compressible(w, f.refs[f.i], d);
    // Without this reset the next sibling would be written without a visit to its children.
    children_done = false;
    ++f.i;
  }
  write_object_compressible(w, root,
                            dict{{name{"Type"}, name_obj("Outlines")},
                                 {name{"First"}, first},
                                 {name{"Last"}, last},
                                 {name{"Count"}, int_obj(total)}});
}

}  // namespace zelvar::pdf::outlines
