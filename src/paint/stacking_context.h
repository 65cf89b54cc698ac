#pragma once
// The stacking-context tree of a page: the painter's view of the packed box
// tree. Every block, table row, table cell and atomic inline, every span
// that begins a context of its own or holds more than runs, and every line
// holding more than runs and plain spans, becomes one node, labelled with
// the stacking context it paints in; a node that starts a context (a real
// one, or one painted as if it were new: floats and positioned boxes with
// z-index auto) carries that context's label.
// Labels are handed out in pre-order from 1 (0 is the page itself), so a
// nested context always has a larger label than its enclosing ones. Each
// node also summarises its subtree: the labels and the stack levels found
// below it, and whether a float painted in a floats layer, or a block that
// may draw in a backgrounds layer, is below it, which the painter's layer
// passes use to skip subtrees that hold nothing for the pass at hand.
//
// A run of characters gets no node: it would always be a leaf painting in
// its line's (or span's) context, and runs are the bulk of a page. A line's
// or span's subnodes are those of its other items, in content order;
// inline_items walks the content with them, and the summaries count the
// runs' context as a node's would. Likewise a plain span, one with no
// context of its own holding nothing but runs (most spans: emphasis,
// links), gets no node: it too would be a leaf, painting in the context of
// the line or span holding it. A plain line, one holding nothing but runs
// and plain spans (most lines of a page), gets none either, and paints in
// its paragraph's inner context. A paragraph's subnodes are those of its
// other lines and of its floats, in content order, and inline_items walks
// its lines with them.
//
// A z-indexed box inside a float (or inside a positioned box with z-index
// auto) belongs to the nearest enclosing real context, not to the float's.
//
// Trees are plain values owned by the caller; building and freeing them
// costs no stack in proportion to the nesting depth. Nodes are move-only:
// a copy of a page's tree is never needed and would be deep.
#include <algorithm>
#include <array>
#include <cstdint>
#include <new>
#include <optional>
#include <span>
#include <utility>
#include <variant>
#include <vector>

#include "pack/paginator/box.h"

namespace zelvar::writepdf::stacking_context {

using sc_label = std::int64_t;
using sc_level = std::int64_t;

// A sorted set of integers kept as runs of consecutive values, so that the
// summaries of deeply nested contexts (labels k+1..n below the k-th level)
// stay small instead of growing with the square of the depth. Nearly every
// node's summary is one run (its own context's label): a single run is held
// in place, and only a set of two or more takes a list on the heap.
class int_set {
 public:
  using run = std::pair<std::int64_t, std::int64_t>;

  bool empty() const { return many_.empty() && one_.first > one_.second; }
  bool contains(std::int64_t v) const;
  void insert(std::int64_t v);
  // Every member, ascending.
  std::vector<std::int64_t> values() const;
  std::span<const run> runs() const {
    if (!many_.empty()) return many_;
    return {&one_, one_.first > one_.second ? 0u : 1u};
  }
  // The union of sets and single values.
  static int_set union_of(std::vector<run> runs);
  friend bool operator==(const int_set& a, const int_set& b) { return std::ranges::equal(a.runs(), b.runs()); }

  // A set made from runs added one at a time (see below).
  class builder;

 private:
  // Sorts and merges many_, then keeps a single run in place.
  void normalise();

  run one_{1, 0};          // the only run while there is just one; {1, 0} (no values) when empty
  // Every run once there are two or more: closed, disjoint, not adjacent,
  // ascending (while a builder holds runs that came out of order, as they came).
  std::vector<run> many_;
};

// A set made from runs added one at a time. Runs that come in ascending
// order of their starts (the common case: a node's labels arrive in
// pre-order) merge as they come; one that comes out of order is kept as
// it is and the whole list is sorted and merged once, at the end.
class int_set::builder {
 public:
  // A summary takes two or three runs for every subnode, nearly all of them
  // merging into the last run held in place: that case is decided here.
  void add(run r) {
    int_set& s = set_;
    if (sorted_ && s.many_.empty() && r.first >= s.one_.first && r.first <= s.one_.second) {
      s.one_.second = std::max(s.one_.second, r.second);
      return;
    }
    add_slow(r);
  }
  void add(const int_set& s) {
    for (const run& r : s.runs()) add(r);
  }
  int_set finish() &&;

 private:
  void add_slow(run r);

  int_set set_;
  bool sorted_ = true;
};

// The context in force while walking: a real one, or one painted as if new
// together with the nearest real context around it (where z-indexed
// descendants go).
struct actual_sc {
  sc_label label = 0;
};
struct asnew_sc {
  sc_label label = 0;
  sc_label enclosing_actual = 0;
};
using current_sc = std::variant<actual_sc, asnew_sc>;

enum class how_make_node : std::uint8_t { begin_actual_new_context = 0, begin_as_new_context = 1, not_new_context = 2 };

struct begin_new_context {
  sc_label label = 0;  // the context this node begins
};
struct not_new_context {};
using sc_node_type = std::variant<begin_new_context, not_new_context>;

struct positioned_descendant {
  sc_level level = 0;
};
struct descendant_that_forces_new_context_level_zero {};
struct nonpositioned_floating_descendant {};
struct inflow_nonpositioned_blocklike_descendant {};
struct inlinelevel_descendant {};
using descendant_type =
    std::variant<positioned_descendant, descendant_that_forces_new_context_level_zero,
                 nonpositioned_floating_descendant, inflow_nonpositioned_blocklike_descendant, inlinelevel_descendant>;

// Whether a table's borders are collapsed.
using collapse_borders = bool;

namespace sc_node_box_alt {
// A box of the page, borrowed: a tree is used while the page it is made
// from lives, and the boxes below a root sit in lists the root shares.
// A box whose content had its positioned layers taken off is held as a
// copy of its own: nothing outside the tree holds it.
struct box_ref {
  const pack::box* ptr = nullptr;
  std::shared_ptr<const pack::box> owned;
  static box_ref borrow(const pack::box& b) { return {&b, nullptr}; }
  static box_ref own(pack::box b) {
    auto p = std::make_shared<const pack::box>(std::move(b));
    return {p.get(), p};
  }
  const pack::box& operator*() const { return *ptr; }
  const pack::box* operator->() const { return ptr; }
};
struct blocklevel {
  box_ref box;
};
struct table_row {
  box_ref box;
  collapse_borders collapse = false;
};
struct table_cell {
  box_ref box;
  collapse_borders collapse = false;
};
struct inline_box {
  box_ref box;
};
struct linebox {
  const pack::linebox* line = nullptr;
};
struct spanbox {
  const pack::nested_spanbox* span = nullptr;
};
}  // namespace sc_node_box_alt
using sc_node_box = std::variant<sc_node_box_alt::blocklevel, sc_node_box_alt::table_row, sc_node_box_alt::table_cell,
                                 sc_node_box_alt::inline_box, sc_node_box_alt::linebox, sc_node_box_alt::spanbox>;

struct sc_node;

struct sc_node_info {
  sc_node_box box;
  stacking_context::descendant_type descendant_type;
  std::vector<sc_node> subnodes;  // in painting order within the node; a line's or span's runs have none
  int_set sub_labels;             // the labels of the subnodes and of their subtrees
  int_set sub_levels;             // the stack levels of the subnodes and of their subtrees
  // Whether a float painted in a floats layer (a block beginning an
  // as-new context of its own) is among the subnodes or below them.
  bool floats_below = false;
  // Whether a node that may draw in a backgrounds layer (see
  // may_paint_in_backgrounds_layer) is among the subnodes or below them.
  bool backgrounds_below = false;
  // Whether the node's box is a paragraph whose every item is a plain line
  // (and so has no subnodes but its positioned boxes), as the build found.
  bool lines_all_plain = false;

  // The box is taken where it was made: every node's went through two
  // further moves (and destructions of what they left) on its way here.
  sc_node_info(sc_node_box&& b, stacking_context::descendant_type d);
  sc_node_info(sc_node_info&&) noexcept;
  sc_node_info& operator=(sc_node_info&&) noexcept;
  sc_node_info(const sc_node_info&) = delete;
  sc_node_info& operator=(const sc_node_info&) = delete;
  // Frees the subtree with a loop, whatever its depth.
  ~sc_node_info();
};

struct sc_node {
  sc_label label = 0;  // the context the node paints in
  sc_node_type type;
  sc_node_info info;

  sc_node(sc_label l, sc_node_type t, sc_node_info i) : label(l), type(t), info(std::move(i)) {}
  // A node whose record is made where it is kept, not moved into place.
  sc_node(sc_label l, sc_node_type t, sc_node_box&& b, stacking_context::descendant_type d)
      : label(l), type(t), info(std::move(b), d) {}
};

// Whether a span begins no context of its own and holds nothing but runs
// of characters (or nothing at all), and so gets no node of its own.
bool is_plain_span(const pack::nested_spanbox& s);
// Whether a line holds nothing but runs and plain spans (or nothing at
// all), and so gets no node of its own.
bool is_plain_line(const pack::linebox& l);

// An item of a line or span as painting walks it: a run of characters,
// read where the line holds it, a plain span or a paragraph's plain line
// with the context it paints in, or the node of any other item.
struct inline_item {
  const pack::charsbox* chars = nullptr;       // set for a run
  const sc_node* node = nullptr;               // set for anything else
  const pack::linebox* line = nullptr;         // set for a plain line
  const pack::nested_spanbox* span = nullptr;  // set for a plain span
  sc_label label = 0;                          // the context a plain line or span paints in
};
// The items of a node in the order given: for a line or span, its content,
// its spans that are not plain and its atomic inlines standing as their
// subnodes; for a box of paragraph content, its lines and floats, the lines
// that are not plain and the floats standing as their subnodes, then any
// further subnodes (its positioned boxes); for any other node, its
// subnodes.
std::vector<inline_item> inline_items(const sc_node& n, pack::content_order order);
// The same items, held in place when there are few: a line or span has a
// handful, and every one painted took a list on the heap for them.
class inline_item_list {
 public:
  inline_item_list(const sc_node& n, pack::content_order order);
  // The items of a plain line's or plain span's content, whose plain spans
  // paint in `label`.
  inline_item_list(const pack::spanboxes& content, pack::content_order order, sc_label label);
  inline_item_list(const inline_item_list&) = delete;
  inline_item_list& operator=(const inline_item_list&) = delete;
  std::span<const inline_item> items() const { return {many_.empty() ? few() : many_.data(), size_}; }

 private:
  inline_item* room(std::size_t n);
  void finish(inline_item* out, pack::content_order order);

  inline_item* few() { return std::launder(reinterpret_cast<inline_item*>(few_)); }
  const inline_item* few() const { return std::launder(reinterpret_cast<const inline_item*>(few_)); }

  // Room for a few items, left as it is until they are written: a list is
  // made for every line and span painted, and setting all its room first
  // cost as much as writing its items.
  static constexpr std::size_t few_count = 8;
  alignas(inline_item) unsigned char few_[few_count * sizeof(inline_item)];
  std::vector<inline_item> many_;
  std::size_t size_ = 0;
};

// The stack level a node contributes to its ancestors' summaries: its z-index
// for a positioned node, 0 for one forced into a context, none otherwise.
std::optional<sc_level> level_of(const descendant_type& d);

// Whether a node is painted in its context's floats layer: a float that
// begins an as-new context of its own. The painter's floats pass and the
// summaries' floats_below both read this one test.
bool paints_in_floats_layer(const sc_node& s);

// Whether a node may draw in its context's in-flow backgrounds layer: an
// in-flow block that draws_no_background does not rule out. The painter's
// backgrounds pass and the summaries' backgrounds_below both read this one
// test.
bool may_paint_in_backgrounds_layer(const sc_node& s);

// How a computed style places its box among the layers of its context; none
// when the box makes no context of its own.
std::optional<descendant_type> descendant_type_of_style(const css::style::style& s);

// The tree of one top-level box of a page: the label of the context the root
// begins, and the root's record (the root itself paints in context 0).
// The root is borrowed, so it must outlive the tree: a page's boxes are
// painted while the page lives, and copying each top box copied every
// handle it holds.
std::pair<sc_label, sc_node_info> make_stacking_context_borrowing(const pack::box& root);

// The computed style of a node's box: blocks, rows, cells and atomic inlines
// have their box's, spans theirs; lines have none.
const css::style::style* sc_node_style(const sc_node_box& b);

// The boxes directly inside a content, in painting order: the rows' boxes
// of a table (head, body, foot), the marker and content of a list item, the
// boxes of every column, the items of every flex line, the children of a
// box list, the cells' boxes of a row, the content's boxes followed by the
// positioned ones for a content with positioned boxes; none for paragraphs,
// drawings, images and form controls.
std::vector<const pack::box*> content_child_boxes(const pack::box_content& c);

}  // namespace zelvar::writepdf::stacking_context
