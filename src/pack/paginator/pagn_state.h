#pragma once
// The page-break search: a best-first search over page-break paths. Each
// packed page goes through the spread logic, which either continues at once,
// files a path in a queue ordered by accumulated cost, or abandons the page;
// the search then follows the cheapest acceptable path. Paths are accepted
// at most once per search node (the closed set), and queued paths that fall
// more than 16 pages behind the furthest page reached are dropped unseen.
//
// When nothing in the queue is acceptable, or the queue is empty, the search
// resumes from the furthest advance path. Every step counts as one packing;
// past a budget of 4 packings per page of the document plus 64 a step
// advances from the page just packed without searching, so a document whose
// pages keep falling back to the same place still ends.
//
// The state is threaded through the driver's loop; pass it by value (moved)
// so the closed set grows in place instead of being copied per page.
#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <tuple>
#include <variant>

#include "pack/common/checked_heap.h"
#include "pack/paginator/spread_state.h"

namespace zelvar::pack::pagn_state {

using spread_state::page_pair;
using spread_state::page_list;
using search_node = std::int64_t;

namespace search_arc_alt {
// Pack again from `inputs`, shorter than the page that left gap `gap`;
// `cost` is the path's cost before that page, without the queue penalty.
struct backtrack_shorter {
  range_arith::range gap;
  shared<page_inputs> inputs;
  real cost = 0;
  ZELVAR_PACK_ORDER(backtrack_shorter)
};
struct advance {
  shared<page_outputs> outputs;
  ZELVAR_PACK_ORDER(advance)
};
}  // namespace search_arc_alt
using search_arc = std::variant<search_arc_alt::backtrack_shorter, search_arc_alt::advance>;

struct path {
  real lb_fragmn_cost = 0;  // a lower bound of any complete layout through it
  search_node node = 0;
  search_arc arc;
  page_list pages;  // newest last added
  ZELVAR_PACK_ORDER(path)
};
inline real get_key(const path& p) { return p.lb_fragmn_cost; }
inline bool has_priority_over(const path& a, const path& b) { return a.lb_fragmn_cost < b.lb_fragmn_cost; }

using priority_queue = checked_heap::checked_heap<path>;
using closed_set = std::set<search_node>;

struct furthest {
  std::int64_t page_num = 0;
  pagn_state::path path;
  ZELVAR_PACK_ORDER(furthest)
};

struct pagn_state {
  spread_state::spread_state spread = spread_state::spread_state_alt::init{};
  priority_queue queue;
  std::shared_ptr<const closed_set> closed = std::make_shared<const closed_set>();
  std::optional<zelvar::pack::pagn_state::furthest> furthest;
  real cost = 0;
  search_node node = 0;
  std::int64_t packings = 0;  // search steps taken, against the budget
};

pagn_state initial_state();

// The page number a path would pack next (advance) or again (backtrack).
std::int64_t path_page_num(const path& p);

pagn_types::goal_gap page_goal(const pagn_state& s);

struct page_step {
  shared<page_inputs> inputs;
  page_pair page;
  shared<page_outputs> outputs;
  std::optional<range_arith::range> gap;
  page_list pages;  // so far
  real line_height = 0;
  real used_height = 0;
  real cost = 0;
};

struct step_result {
  pagn_types::pack_dest dest;
  page_list pages;
  pagn_state state;
};

step_result search_step(const page_step& page, pagn_state s);

// The pages with a page the spread logic still holds added.
page_list flush_pending(const pagn_state& s, const page_list& p);

// A blank page meets only the plain state and has no gap: raises "L9882"
// otherwise.
void check_plain_state(const pagn_state& s, const std::optional<range_arith::range>& gap);

// The number of packings after which a document's search stops searching.
std::int64_t packing_budget(std::int64_t document_page_num);

}  // namespace zelvar::pack::pagn_state
