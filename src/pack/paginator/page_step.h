#pragma once
// What one page step of the driver starts from and what it leaves: the
// sections still to pack, the values carried for running content, the
// per-pass accumulators and the page state. The search keeps these records
// in its queue and returns to them when it packs a page again, so they are
// immutable and shared: a section's remaining blocks and the rest of the
// sections are handles, never copied per page.
#include <compare>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "pack/paginator/page_state.h"
#include "prepack/prepack.h"
#include "prepack/running_values.h"
#include "prepack/targets.h"

namespace zelvar::prepack {
struct page_desc;  // a page section's page settings, from box preparation
}
namespace zelvar::prepack::bookmarks {
struct pre_bookmark;
}

namespace zelvar::pack {

// The blocks of a section still to pack: the rests of blocks broken on the
// last page (`front`), then the section's own list from `from` on. The list
// is shared by every page of the section, so a long section never copies
// what is left of it page after page.
struct block_tail {
  prepack::blocks front;
  prepack::blocks list;
  std::int64_t from = 0;
  ZELVAR_PACK_ORDER(block_tail)
};
bool tail_empty(const block_tail& t);
std::int64_t tail_size(const block_tail& t);
// The first block, if any.
const prepack::block* tail_first(const block_tail& t);
// The blocks as one new list (only where a whole list is needed).
prepack::blocks tail_blocks(const block_tail& t);

// A page section: its settings and the blocks still to pack. The settings'
// order travels with them from the stage that makes them.
struct section {
  prepack::opaque<prepack::page_desc> desc;
  block_tail blocks;
  ZELVAR_PACK_ORDER(section)
};

// Page sections, the current one first. The list shares its tail: taking
// the head off or putting a section in front makes one cell, never a copy
// of the sections after it, so a page costs nothing per section still to
// come.
//
// Each cell also knows how far it is to the next section of each kind that
// takes the page it comes to (no count of pages to wait), so that a run of
// sections that would all be deferred is seen at once rather than walked
// before every page.
class sections {
 public:
  // Cells from the head to the first section with no count of pages to
  // wait, by the side it asks for; `none` where no such section follows.
  struct reach {
    static constexpr std::int64_t none = INT64_MAX;
    std::int64_t either = none, left = none, right = none;
  };
  sections() = default;
  explicit sections(const std::vector<section>& in_order);  // head first
  bool empty() const { return cells_.is_empty(); }
  const section& front() const;  // raises on an empty list
  sections rest() const;         // empty for an empty list
  sections with_front(section s) const;
  std::vector<section> to_vector() const;  // head first; walks the whole list
  reach reach_from_front() const;  // all `none` for an empty list
  friend bool operator==(const sections&, const sections&) = default;
  friend auto operator<=>(const sections&, const sections&) = default;

 private:
  struct cell {
    section s;
    reach r;  // from this cell on; follows from the sections, so never compared
    friend bool operator==(const cell& a, const cell& b) { return a.s == b.s; }
    // Not deduced: clang checks the defaulted order of `sections` before it
    // has read this body, and would find no order for a cell.
    friend std::compare_three_way_result_t<section> operator<=>(const cell& a, const cell& b) { return a.s <=> b.s; }
  };
  rlist::rlist<cell> cells_;  // the head is the last cell added
};

// Sections set aside until their count of pages has passed and a page of
// the side they ask for comes. Each keeps the number of pages passed at
// which it comes due rather than a count run down on every page, in a heap
// of its side ordered by that number, so that a page looks only at the
// sections it gives back. The heaps share their cells as `sections` does.
//
// Equality and order are those of the list of sections, newest first, each
// with its count as the pages passed have run it down.
class deferred_sections {
 public:
  deferred_sections() = default;
  bool empty() const { return s_->size == 0; }
  // The section waits as the newest, for the count its settings ask for.
  deferred_sections with_newest(section s) const;
  // A page passes, a right one or a left: the sections that come due on it,
  // oldest first, each with no count left, and those that still wait.
  std::pair<std::vector<section>, deferred_sections> pass_page(bool right) const;
  std::vector<section> to_vector() const;  // newest first; walks them all
  // Whether some section still has pages of its count to pass, rather
  // than waiting only for its side; walks them all.
  bool counting_down() const;
  friend bool operator==(const deferred_sections& a, const deferred_sections& b);
  friend std::weak_ordering operator<=>(const deferred_sections& a, const deferred_sections& b);

  // Heap cells made or looked at since the thread began, for tests.
  static std::int64_t cells_visited();

  struct waiting {
    section s;             // with its settings as they were when it was set aside
    std::int64_t since;    // pages passed when it was set aside
    std::int64_t due;      // pages passed from which its count has run down
    std::int64_t seq;      // the order it was set aside in
  };
  struct node;
  using heap = prepack::shared<node>;  // an empty heap reads as a node of rank 0

 private:
  struct state {
    heap heaps[3];  // by the side asked for: either, left, right
    std::int64_t passed = 0, next_seq = 0, size = 0;
  };
  // One handle, so that a page's inputs copy the list as cheaply as an
  // empty one.
  prepack::shared<state> s_;
};

struct deferred_sections::node {
  std::int64_t rank = 0;  // 0 for the empty heap
  waiting w;
  heap left, right;
};

// What the pass gathers page by page. The lists grow by a cell per entry,
// sharing what the pages before found, so a page never copies them.
struct misc_accum {
  grow_list<std::pair<std::int64_t, std::optional<page_label>>> page_labels;  // in page order
  grow_list<destination> destinations;                                       // in the order found
  // The link targets, a table a page in page order, each holding only the
  // names that page met first among its own: the pass's table is folded
  // from them once, at its end (the first page to name a target keeps it),
  // so that a page never copies the targets of the pages before it.
  grow_list<shared<prepack::targets::target_page_nums>> target_page_nums;
  grow_list<prepack::opaque<prepack::bookmarks::pre_bookmark>> pre_bookmarks;  // in the order found
  ZELVAR_PACK_ORDER(misc_accum)
};

// The pass's link targets: each name where the first page to meet it put it.
prepack::targets::target_page_nums pass_target_page_nums(const misc_accum& m);

struct prev_page_values {
  list_of<std::pair<std::string, static_flow_entry>> prev_flows;
  prepack::carried_cvalues prev_cvalues;
  prepack::carried_tvalues prev_tvalues;
  bool prev_first_page = true;  // the next page is the first of the first document
  prepack::strings_mark prev_strings_mark;  // what the walks recorded of the strings so far
  ZELVAR_PACK_ORDER(prev_page_values)
};

// Progress logging only: content done, each section's count, the total.
// The counts of what remains of the current section are kept by the driver
// (its shared lists summed once each), so that a page finds what is left of
// a long section without counting it again.
struct progress_suffix;
struct progress_stats {
  std::int64_t done = 0;
  list_of<std::int64_t> section_counts;  // every section's, in order
  std::int64_t section = 0;              // the current section's place in them
  std::int64_t total = 0;
  held<progress_suffix> counted;  // of the lists the current section's blocks come from
  ZELVAR_PACK_ORDER(progress_stats)
};

struct page_inputs {
  pack::sections sections;           // the head is the current section
  pack::deferred_sections deferred_sections;
  std::int64_t group_page_num = 1;
  pack::prev_page_values prev_page_values;
  std::optional<progress_stats> progress;
  page_info input_page_info;
  pack::misc_accum misc_accum;
  std::optional<real> shrink_scale;
  ZELVAR_PACK_ORDER(page_inputs)
};

struct page_outputs {
  // The settings of the section the page was packed from, and whether it
  // was a blank page: the search may go on from an older page than the
  // last one packed.
  prepack::opaque<prepack::page_desc> section_desc;
  bool blank = false;
  std::optional<progress_stats> progress;
  block_tail remaining_blocks;  // of the current section
  pack::sections rest_sections;
  pack::deferred_sections deferred_sections;
  shared<prepack::page_cvalues> page_cvalues;
  shared<prepack::page_tvalues> page_tvalues;
  std::int64_t group_page_num = 1;
  pack::prev_page_values prev_page_values;
  page_info output_page_info;
  pack::misc_accum misc_accum;
  std::optional<real> shrink_scale;
  ZELVAR_PACK_ORDER(page_outputs)
};

}  // namespace zelvar::pack
