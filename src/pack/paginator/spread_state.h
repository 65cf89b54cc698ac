#pragma once
// The spread logic between the page packer and the search queue. It judges
// each packed page by the white space at its foot: a verso with a small gap
// is held while its recto is packed towards the same gap; when the two still
// differ too much the verso is packed again shorter and the two spreads
// compete by cost; a lone recto or any page with a big gap pays a penalty.
//
// It also numbers the search nodes: a node is 2k + s, k the position in the
// document in line units, s set for the short variant of a position, so that
// a page packed shorter does not collide with the full one in the closed
// set.
//
// Every value is immutable; held pages and saved inputs are shared handles.
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <variant>

#include "base/rlist.h"
#include "pack/common/range_arith.h"
#include "pack/paginator/pack.h"
#include "pack/paginator/pagn_types.h"

namespace zelvar::pack::spread_state {

using range_arith::range;
using page_pair = shared<annotated_packed_page>;
using page_list = rlist::rlist<page_pair>;  // newest last added
using spread = std::pair<page_pair, page_pair>;  // verso, recto

namespace spread_state_alt {
struct init {
  ZELVAR_PACK_ORDER(init)
};
// The recto after a verso that was kept.
struct final_recto {
  bool from_alternative = false;
  range verso_gap;
  ZELVAR_PACK_ORDER(final_recto)
};
// The recto after a held verso.
struct do_full_recto {
  shared<page_inputs> verso_inputs;
  std::int64_t verso_node = 0;  // the short variant of the node before the verso
  page_pair verso_page;
  real verso_cost = 0;
  range verso_gap;
  ZELVAR_PACK_ORDER(do_full_recto)
};
// The verso packed again shorter.
struct do_verso_shorter {
  range verso_gap;
  pack::spread_state::spread spread;
  real spread_cost = 0;
  shared<page_outputs> recto_outputs;
  std::int64_t recto_node = 0;  // the node after the recto
  ZELVAR_PACK_ORDER(do_verso_shorter)
};
// A page packed again shorter, as a queued alternative.
struct shorter_alt {
  range gap;
  ZELVAR_PACK_ORDER(shorter_alt)
};
// The recto after the shorter verso.
struct do_short_recto {
  pack::spread_state::spread spread;
  real spread_cost = 0;
  shared<page_outputs> recto_outputs;
  std::int64_t recto_node = 0;
  page_pair short_verso;
  real short_verso_cost = 0;
  range short_verso_gap;
  ZELVAR_PACK_ORDER(do_short_recto)
};
}  // namespace spread_state_alt
using spread_state =
    std::variant<spread_state_alt::init, spread_state_alt::final_recto, spread_state_alt::do_full_recto,
                 spread_state_alt::do_verso_shorter, spread_state_alt::shorter_alt, spread_state_alt::do_short_recto>;

// A queued alternative: pack the page from `inputs` again shorter.
struct alt_arc {
  range gap;
  shared<page_inputs> inputs;
  std::int64_t node = 0;
  page_list pages;  // before that page
  real cost = 0;              // before that page
  ZELVAR_PACK_ORDER(alt_arc)
};

namespace opt_dest_alt {
// Continue at once.
struct internal {
  pagn_types::pack_dest dest;
  spread_state next;
  ZELVAR_PACK_ORDER(internal)
};
// Submit a path that advances after these outputs, maybe with an alternative.
struct enqueue {
  shared<page_outputs> outputs;
  std::optional<alt_arc> alt;
  ZELVAR_PACK_ORDER(enqueue)
};
// Abandon the followed path.
struct dead_end {
  ZELVAR_PACK_ORDER(dead_end)
};
}  // namespace opt_dest_alt
using opt_dest = std::variant<opt_dest_alt::internal, opt_dest_alt::enqueue, opt_dest_alt::dead_end>;

// ---- Search nodes ----
inline std::int64_t node_of_index(std::int64_t k) { return 2 * k; }
inline std::int64_t node_index(std::int64_t node) { return node >> 1; }
inline bool node_is_short(std::int64_t node) { return (node & 1) != 0; }
inline std::int64_t short_node(std::int64_t node) { return node | 1; }
inline constexpr std::int64_t first_node = 0;
std::string node_text(std::int64_t node);  // 7 gives "3Sh", 6 "3Fl"

// ---- One step ----

// A packed page with what the step needs of it.
struct step_input {
  shared<page_inputs> inputs;  // what the page was packed from
  spread_state state;
  page_pair page;
  shared<page_outputs> outputs;
  std::optional<range> gap;  // white space at the page's foot
  real line_height = 0;      // of the document's root element
  real used_height = 0;
  real cost = 0;             // the page's fragmentation cost
  page_list pages;  // so far
  real path_cost = 0;         // of the followed path before this page
  std::int64_t node = 0;      // of the followed path before this page
};

struct step_result {
  opt_dest verdict;
  page_list pages;
  real cost = 0;
  std::int64_t node = 0;
};

step_result spread_step(const step_input& in);

// The position after a page of used height u from node n, h the root line
// height. Raises an internal error for a height that is no finite number.
std::int64_t next_node(std::int64_t n, double h, double u);

pagn_types::goal_gap page_goal(const spread_state& s);

// The pages with a page the spread logic still holds put in front.
page_list flush_pending(const spread_state& s, const page_list& p);

// The least difference of the two gaps and the cost of the mismatch; r is
// the gap of the page already laid, g that of the page just packed.
std::pair<double, double> gap_mismatch(const range& r, const std::optional<range>& g, double z);

double big_gap_penalty(double z, double x);
double recto_gap_penalty(const range& g, double z);

// The two search costs, read under the process-wide lock on each use.
double spread_penalty();
double gap_mismatch_weight();

}  // namespace zelvar::pack::spread_state
