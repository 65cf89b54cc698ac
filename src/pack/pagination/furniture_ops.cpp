/*
 * Keeps one table of page furniture functions for the whole program, which set_furniture swaps in
 * one go and the accessors read.
 */
#include "pack/pagination/furniture_ops.h"

#include <string>
#include <utility>

#include "base/abort.h"

namespace zelvar::pack::page_walk {
namespace {

furniture_ops& table() {
  static furniture_ops ops;
  return ops;
}

template <class F>
const F& slot(const F& f, const char* what) {
  // An empty slot stops the program with its name.
  if (!f) abort::abort(std::string("page furniture is not built yet: ") + what);
  return f;
}

}  // namespace

const furniture_ops& furniture() { return table(); }

// Returns the table it replaced, so a caller can put it back.
furniture_ops set_furniture(furniture_ops ops) {
  std::swap(table(), ops);
  return ops;
}

const boxes_walk_fn& boxes_annots() { return slot(table().boxes_annots, "page annotation walk (boxes_annots)"); }
const margin_boxes_walk_fn& margin_boxes_annots() {
  return slot(table().margin_boxes_annots, "page annotation walk (margin_boxes_annots)");
}
const margin_boxes_fn& margin_boxes() { return slot(table().margin_boxes, "margin boxes (make_static_stuff)"); }
// Handed out unchecked, so callers must allow for an empty function.
const margin_boxes_again_fn& margin_boxes_again() { return table().margin_boxes_again; }

}  // namespace zelvar::pack::page_walk
