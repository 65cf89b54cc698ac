#pragma once
// Total fit: breaks a whole paragraph at once. One walk over the items keeps
// the feasible break points met so far, each with a few competing partial
// solutions (ways to break the paragraph up to there) and their accumulated
// demerits, and at the end takes the cheapest solution's lines.
//
// Beyond the classic active-point method: the goal taken from the style
// judges lines (justified, or one of four ragged goals); items are evaluated
// as the walk reaches them and a word is hyphenated only when a line could
// end inside it; solutions with different line counts or hyphen runs
// survive side by side at one point, so that a fixed or changed line count
// and a page change inside the paragraph can be priced; and where no
// feasible break exists the walk forces one instead of failing.
//
// All records are immutable once made, but a node's line, made once,
// early. Lists of items are persistent lists;
// "reversed" means latest first. The break points and path nodes of a call
// live in the call's own store and are dropped with it, all at once: their
// handles are plain pointers, valid while the call runs. Nothing is kept
// between calls. Costs come from the cost block: a call reads each word it
// prices with once, under the lock, and keeps it, every word of a ratio's
// curve at the call's first price on that curve; a patch applied meanwhile
// reaches the words a call has read from the next call on.
//
// Internal errors (program errors whose text is a short code) mark broken
// invariants, never bad input: a line width that is not a number ("R2336",
// "R3336", "R2573"; a negative one is taken as 0), break points out of order
// or without solutions, a negative cost.
#include <cstdint>
#include <concepts>
#include <functional>
#include <memory>
#include <optional>
#include <type_traits>
#include <utility>
#include <span>
#include <string>
#include <vector>

#include "prepack/used_indent.h"
#include "pack/costs/adj_ratio.h"
#include "pack/knuth/eval.h"
#include "pack/knuth/knuth.h"
#include "pack/knuth/line_ends.h"
#include "pack/knuth/line_store.h"
#include "pack/knuth/measure.h"
#include "pack/paginator/page_state.h"
#include "pack/totalfit/exact_demerits.h"

namespace zelvar::pack::total_fit {

using knuth::break_type;
using knuth::items;

enum class goal_type { justify, body, pie_crust, heading, title };

struct goal_params {
  total_fit::goal_type goal_type = goal_type::justify;
  bool use_de = false;             // lines judged by the _de curves and costs
  double wide_r_per_em = 0.5;      // how much a ragged line's spare room counts
  std::optional<std::int64_t> max_hyphen_lines;
  friend bool operator==(const goal_params&, const goal_params&) = default;
};

inline bool is_ragged(const goal_params& g) { return g.goal_type != goal_type::justify; }

struct fbp;
struct path_node;

// The lines of a solution, last line first: a null pointer never occurs
// in a walk; the chain ends in a start node holding the first line number.
using line_path = const path_node*;

struct soln {
  std::int64_t consec_hyphens = 0;     // hyphenated lines in a row ending here
  std::int64_t nlines_till_change = 0; // 0: not tracked; n > 0: lines left before
                                       // the change point; below 0: lines after it
  exact_demerits demerits{};  // summed exactly (see exact_demerits)
  line_path path = nullptr;  // every member has an initialiser, as fbp's do
};

// A feasible break point: where the next line starts and the solutions
// that end here (never empty). Every member has an initialiser: the call's
// store makes these by default initialisation, not zeroed.
struct fbp {
  std::int64_t index = 0;        // the first item after the break
  std::int64_t next_line_i = 1;  // 1 only at the paragraph's start
  // The item at which the previous line ended, on top of the list it was
  // evaluated into (which the point shares instead of copying the item).
  items prev;
  break_type fbp_break_type = break_type::other_break_type_zero_width;
  bool prepend_zwj = false;      // the next line's first text needs a joiner
  // Set once the walk's running sums could not tell that a line from here
  // is too loose: the walk then measures the lines from here without asking.
  mutable bool sums_inconclusive = false;
  // next_line_i clamped to 0..2, set with it: the walk reads the next
  // line's indent by it at nearly every line it weighs, where clamping the
  // number each time cost more than the rest of the lookup.
  std::uint8_t line_slot = 1;
  std::span<const soln> solns;   // in the call's store, like the point itself
  // Where measuring the lines from here left off: the walk's scratch, kept
  // with the point so that finding it costs nothing. Last: what the walk
  // reads of a point at every break (the fields above and the front's)
  // then lies in the record's first three cache lines.
  mutable knuth::measure_resume resume;
  const knuth::knuth& prev_knuth() const { return prev.head(); }
};
using fbp_ref = const fbp*;

// The joiners a line only measured takes when it is made (line_joiners):
// in front of its first word's text, and after the text of the word before
// its break; `joined_alone`: that word stands alone, so the joiner only
// goes into its text (as the point builder adds it) and the line measured
// is the line without it; `remapped_alone`: that word stands alone and is
// mapped again with its joiner (as the head builder adds it), so the line
// made maps it so too.
namespace line_joiner {
constexpr std::uint8_t in_front = 1, at_break = 2, joined_alone = 4, remapped_alone = 8;
}  // namespace line_joiner

// Every member has an initialiser, as for fbp.
struct path_node {
  bool is_start = false;
  // The line's joiners when it is made (line_joiner's bits; see made_from).
  // In the padding after is_start.
  std::uint8_t joiners = 0;
  // Set with in_place: the line read in place ends with the items its
  // trimmed end keeps, made anew (knuth::finished_kept_end). In the
  // padding after is_start.
  bool in_place_kept = false;
  // Set when the walk found, while the line's items were fresh, that the
  // end reads the line in place (see made_from): how many of its items it
  // reads then. In the padding after is_start.
  std::uint32_t in_place = 0;
  std::int64_t first_line = 1;       // start nodes only
  fbp_ref start = nullptr;           // line nodes: where the line starts
  items line;                        // the line's items in reading order
  double slack = 0;                  // line width less natural width
  adj_ratio::adjustment_ratio ratio;
  std::optional<double> art;         // the largest ratio the line tolerates when set again
  double cost = 0;                   // local demerits plus the extras of extending
  double local = 0;                  // the local demerits alone
  line_path prev = nullptr;
  // Set when `line` is not made yet: it is the first `made_from_count`
  // items of made_from_list() (reversed, the break item on top), with the
  // joiners `joiners` names added, finished.
  // The walk may make `line` from them early (it keeps them): a line that
  // every solution left shares is made while its items are fresh.
  items made_from;
  std::int64_t made_from_count = 0;
  // Or, with made_from empty, the list is this point's `prev`: the point
  // where the line ends, which holds the very list the line was taken from
  // (nearly every line the walk keeps). The node then holds no count of
  // its own on the list.
  fbp_ref made_from_end = nullptr;
  const items& made_from_list() const { return made_from_end ? made_from_end->prev : made_from; }
};

struct test_line {
  fbp_ref start = nullptr;
  items line;  // reading order, indent box included; see made_from
  // A line only measured is made when a solution that ends with it is
  // taken: then `line` is empty and these say what to finish. The list is
  // the walk's own, which stays as it is while the test line is weighed:
  // a path node that keeps the line shares it then.
  const items* made_from = nullptr;
  std::int64_t made_from_count = 0;
  double slack = 0;
  double natural_width = 0;
  adj_ratio::adjustment_ratio ratio;
  std::optional<double> art;
  break_type testline_break_type = break_type::other_break_type_zero_width;
  // A line only measured that takes joiners when it is made: line_joiner's
  // bits. In the padding after the break type.
  std::uint8_t joiners = 0;
  // The break item, in the list the line was taken from (which outlives
  // the test line): weighing a line copies no item.
  const knuth::knuth* last_knuth = nullptr;
  double local_demerits = 0;
};

using knuth::knuth_line;

// ---- What the walk asks of the item layer ----
//
// The operations of item evaluation, layout-time hyphenation, overflow wrap
// and line ends that the walk calls. The product's entry points bind them
// to the item layer, measuring through the page state's font context, once
// per call; tests may pass honest doubles over items that are already
// measured.
struct evaluated {
  // The item as later lines set it, made in a list cell of its own that
  // the walk links in front of its evaluated items, and the page state
  // only where the item moved it: nearly every item leaves it alone, and
  // then nothing of it is copied. The evaluation is made straight in here.
  knuth::eval_cell_out other;
  // As the paragraph's first line sets it, in a cell of its own; one item
  // when asked for, else none, or none when first_as_other is set.
  knuth::plist_builder<knuth::knuth> first_line;
  // Asked for the first line, the item comes out as `other` holds it (no
  // first-line styles set it apart): the walk's first-line list may then
  // share `other`'s cell instead of a copy of its own.
  bool first_as_other = false;
  // The item as the first line sets it, when asked for.
  const knuth::knuth& first_item() const { return first_as_other ? other.item() : first_line.back(); }

  // Constructors, not an aggregate: GCC zero-fills an aggregate that holds
  // the optional page state (over 500 bytes here) before building it, and
  // one is made for every item the walk evaluates.
  evaluated(knuth::eval_item_out o, std::optional<knuth::knuth> first)
      : other(std::move(o.item), std::move(o.pi)) {
    if (first) first_line.push_back(std::move(*first));
  }
  // The evaluation `make` returns, made straight in here.
  template <class Make>
    requires std::same_as<std::invoke_result_t<Make&>, knuth::eval_cell_out>
  explicit evaluated(Make&& make) : other(make()) {}
};
struct flagged_line {
  items line_reversed;  // the break item on top
  bool joiner_before = false;
  bool joiner_after = false;
};
struct overflow_cut {
  items stay_reversed;  // what stays on the line
  items cut_reversed;   // what goes to the next line
  knuth::knuth break_item;
};
struct item_ops {
  // The head of `rest` evaluated for the line modes asked; the walk goes on
  // with the rest's tail. Evaluating a break item (glue, penalty, forced
  // break) again with the same arguments must give the same item and page
  // state: the walk takes the one it has when it looks at a break again.
  std::function<evaluated(const page_info& pi, std::optional<double> used_height, css::box::direction dir,
                          double container_width, bool want_first, bool want_other, const items& rest)>
      evaluate;
  // The rest after the checkpoint with its next word hyphenated, or nothing;
  // the same arguments give the same answer, so the walk does not ask again
  // about a checkpoint whose word was declined.
  std::function<std::optional<items>(std::int64_t next_line_i, const page_info& pi, const items& done_reversed,
                                     const items& rest)>
      hyphenate_next_word;
  // A cut of an overfull line (reversed, its break item on top), or nothing.
  std::function<std::optional<overflow_cut>(const page_info& pi, std::int64_t next_line_i,
                                            const items& line_reversed, double width_left, double width_so_far)>
      overflow_wrap;
  // The line of the first `count` items of a reversed list (its break item
  // on top), trimmed and in reading order.
  std::function<items(std::int64_t n, const page_info& pi, const items& line_reversed, std::int64_t count)>
      finish_line;
  std::function<flagged_line(std::int64_t n, const page_info& pi, const items& line_reversed,
                             const knuth::knuth& break_item, const items& after)>
      add_break_item_flags;
  std::function<std::pair<bool, bool>(const items& line_reversed, const knuth::knuth& break_item,
                                      const items& after)>
      joiners_needed;
  std::function<items(bool flag, const items& l)> append_joiner_if;
  std::function<items(bool flag, const items& l)> prepend_joiner_if;
  std::function<items(bool flag, const items& l)> prepend_joiner_reversed_if;
  // The measures of finish_line's line from the first `count` items of a
  // reversed list, with `lead` in front, without making it; with `resume`,
  // going on from where the last line from the same start left off. The
  // walk asks only for lines its own summing over the records declined.
  // Optional: a walk without it makes every line it weighs.
  std::function<knuth::finished_totals(std::int64_t n, const page_info& pi, const items& line_reversed,
                                       std::int64_t count, const knuth::knuth* lead, knuth::finished_view& scratch,
                                       knuth::joined_width_memo& memo, knuth::measure_resume* resume)>
      measure_finished;
};

// The item layer measuring through the given measurer (a test font, say),
// which must outlive the operations. Copies of the operations share one
// evaluation memo (the spaces and hyphens mapped so far), so they stay on
// one thread.
item_ops item_ops_with(const knuth::text_measurer& m);

// ---- Entry points ----

// What a walk over a long paragraph leaves for a later walk over the same
// items from one of its lines on: its live state now and then, and its
// lines' costs. A later walk that comes to the same state at the same item
// goes on as this one went, so it stops there and takes this one's lines.
struct walk_trail;

// The walk a trail names at another width for a later walk to meet (where
// page widths alternate), with its lines, while both are still held
// elsewhere; both null otherwise.
struct other_walk {
  std::shared_ptr<const walk_trail> trail;
  std::shared_ptr<const knuth::line_store> lines;
};
other_walk other_walk_of(const walk_trail& t);
// The older walks a trail names at its own width (see
// walk_trail::older), newest first, those still held elsewhere.
std::vector<other_walk> older_walks_of(const walk_trail& t);
// The trails t names that a walk may read through t, those still held,
// whether or not their lines are (a walk given t asks whether the one it
// names is gone). `given`: t is handed to the walk, which reads the walks
// t names (walk_trail::other, older); else t was reached through another
// trail's other, and a walk reads on from it only to the walk t names at
// the other width, and only where t cut nothing (walker::find_families).
// The trail table lets go of every trail this does not lead to: a walk
// that comes to read trails some other way must be told here too, or its
// lines would change.
std::vector<const walk_trail*> trails_read_through(const walk_trail& t, bool given);

struct total_fit_args {
  pack::page_info page_info;
  std::optional<double> used_height;
  style_ref style;
  std::int64_t hyphenated_lines_before = 0;
  used_style::used_indent indent;
  std::int64_t first_line_number = 1;
  double container_width = 0;
  double line_width = 0;
  bool leading_joiner = false;
  items para;
  // The walk whose lines `para` holds, with those lines, and the line the
  // walk starts at (in them): a walk given these stops where it meets that
  // walk and takes its lines from there. Optional.
  std::shared_ptr<const walk_trail> trail{};
  std::shared_ptr<const knuth::line_store> trail_lines{};
  std::size_t trail_from = 0;
  // The index in the trail's items of `para`'s first: a rest broken in a
  // list of its own starts that far into them.
  std::int64_t trail_at = 0;
  // `para` from the start index on, where the caller has it at hand: the
  // walk then need not pass the items before. Optional.
  std::optional<items> para_from{};
  // The items handed over instead of `para` (left empty then), by a caller
  // that keeps no other handle on their cells: a walk from the first item,
  // with no walk before to meet, takes them and lets go of those it has
  // passed as it goes, so that a long paragraph is not held whole twice
  // over, as given and as evaluated, to the walk's end. Any other walk
  // reads them where they lie. Optional.
  items* lent_para = nullptr;
  // The result may read the lines of the walk it met in that walk's store
  // (total_fit_result::tail) instead of holding copies of them.
  bool share_tail = false;
  // The hyphen (a penalty) right before the walk's first item, where it
  // starts a page's or a line's rest after one, as a list of that one item:
  // the first word is cut as after it inside a walk. Optional.
  items hyphen_before{};
  // Where set (an item index, from the walk's start), the walk may end
  // once the lines every live solution shares reach that item, with those
  // lines alone (total_fit_result::settled_only): they are the lines the
  // walk to the end would choose there. The caller makes that walk for
  // the rest. Not for a line count; a walk given a trail ends so only
  // before it meets the trail. Optional.
  std::int64_t settled_stop = -1;
};

struct total_fit_result {
  items worked_on;  // the items as evaluated, then those not reached
  std::vector<knuth_line> lines;
  // Where asked (total_fit_args::share_tail), the lines after `lines`: a
  // walk that met the walk before ends in that walk's lines from
  // `tail_from` on, read in its store. Null for most.
  std::shared_ptr<const knuth::line_store> tail{};
  std::size_t tail_from = 0;
  // How far the indices of the tail's lines are ahead of this walk's: a
  // rest broken in a list of its own numbers its items from its first.
  std::int64_t tail_shift = 0;
  pack::page_info page_info;
  // Left by a walk over a long paragraph, for a later walk over its rest
  // (see total_fit_args::trail); null for most.
  std::shared_ptr<const walk_trail> trail{};
  // Set when the walk gave up: more break points stayed live at once than
  // it weighs lines from (a measure that holds hundreds of breaks, or a
  // line that never grows). Then `lines` is empty, `worked_on` the items
  // as given and nothing else is set: the caller sets the lines one at a
  // time, as where nothing looks ahead.
  bool gave_up = false;
  // Set when the walk ended early at total_fit_args::settled_stop: `lines`
  // are the first lines of the walk to the end, each but its cost to the
  // end (counted here to the last of them), and `worked_on` holds the items
  // past them as given. No trail is left.
  bool settled_only = false;
};
// For tests, on this thread: the items walks have passed, all told (each
// walk from its start to where it stopped), how many walks met the walk
// before, and of those how many with demerits moved by some amount, how
// many by the lines alone (with other hyphen runs, past the walk before's
// last choice) and how many took its lines after their states had stayed
// apart from its by the same few amounts for a long stretch.
struct walk_counts {
  std::int64_t items = 0, met = 0, met_moved = 0, met_by_lines = 0, met_apart = 0;
  // Of the met, how many were moved by several amounts, the least where
  // the walk before's lines pass.
  std::int64_t met_covered = 0;
  // Of the met, how many over items that read the page, where every read
  // and close choice past the mark came out alike from their own state.
  std::int64_t met_exact = 0;
  // The lines met walks copied from the walk before into their results.
  std::int64_t lines_copied = 0;
  // The records of the walks met (marks, the points and solutions at
  // them, line costs) that later walks' trails copied into their own.
  std::int64_t records_copied = 0;
  // The running sums or item records of its later lines (the more of the
  // two) that the latest walk held as it ended.
  std::int64_t kept_at_end = 0;
  // The items before their start that walks made again in front of their
  // results.
  std::int64_t made_before_start = 0;
  // Of the met, how many met a walk at their width older than the walk
  // before (see older_walks_of).
  std::int64_t met_older = 0;
  // The totals walks summed along the chosen lines of the walks they
  // would meet to weigh those walks' ties.
  std::int64_t tie_totals_summed = 0;
  // The ties of those walks they weighed, and of those how many alone,
  // not in a group told from one bound.
  std::int64_t ties_weighed = 0, ties_weighed_alone = 0;
  // The nodes walks went back over, one by one, from their ties' sides
  // toward their chosen lines.
  std::int64_t tie_nodes_walked = 0;
  // What those sides decided: the ties noted, those left unnoted, the
  // ties marked needed by a side, and the noted ties' distances back to
  // where their sides came through, summed.
  std::int64_t ties_noted = 0, ties_unnoted = 0, ties_needed = 0, tie_backs_summed = 0;
};
walk_counts walk_counts_now();
// For tests: off, no walk on this thread meets the walk before; each goes
// to the end of its items.
void set_meeting(bool on);
// For tests: off, a walk on this thread over a paragraph of any length
// keeps the running sums and item records of all its items to its end.
void set_sliding(bool on);
// For tests: off, a walk on this thread meets the walk before alone, never
// an older walk at its width (see older_walks_of).
void set_meeting_older(bool on);
// For tests: off, a walk on this thread takes each tie's side back node by
// node, never passing at once the nodes a side that failed went over.
void set_tie_runs(bool on);
// For tests: on, a walk on this thread that notes its ties meets plainly
// at the last mark of a walk before that noted none, as at any other mark,
// instead of going on to the end.
void set_plain_meeting_at_last_mark(bool on);

total_fit_result total_fit(const total_fit_args& a);
// Where a list of its own may start for a walk from `start_index` of a
// longer one and come to the same result: at or before the item before the
// start, which callers read, and on a step of the walks' marks, so that a
// walk without a trail to follow marks the same items in both lists.
std::int64_t own_list_from(std::int64_t start_index);
// Whether no walk over `rest` can hold more live points than it weighs
// lines from (and so give up), whatever page its items are evaluated on,
// where no line is wider than `widest`. False where that is not shown.
bool never_gives_up(const items& rest, double widest);
// From the start index (earlier items pass through untouched), with the
// number of lines that fit before the change point (0: none).
total_fit_result total_fit_from(const total_fit_args& a, std::int64_t start_index, std::int64_t line_count);
total_fit_result total_fit_from(const item_ops& ops, const total_fit_args& a, std::int64_t start_index,
                                std::int64_t line_count);
// For tests only: the same walk with every break weighed by the general
// loop, never by the one for plain breaks (justified, no joiner, neither
// forced nor short), so that a test can hold the two to one result.
total_fit_result total_fit_from_general(const item_ops& ops, const total_fit_args& a, std::int64_t start_index,
                                        std::int64_t line_count);
// When the walk makes the lines every live solution shares: from `from`
// items past the start index on, and again after each `stride` more; the
// product's are 2048 and 256, and the largest std::int64_t is never. Each
// time, finding where the live paths meet walks them back; the next time
// then comes no sooner than `per_step` items for every step walked, so
// that paths that stay apart for thousands of lines cost the walk a fixed
// share, not a walk back over the whole paragraph at every stride (the
// product's is 1; 0 settles at every stride whatever the walk back cost).
struct settle_options {
  std::int64_t from;
  std::int64_t stride;
  std::int64_t per_step = 0;
};
// For tests only: the walk settling as told, with how many lines it made
// before its end and how many steps back along the paths it took to find
// where they meet.
struct settle_counts {
  std::int64_t made_early = 0;
  std::int64_t walked_back = 0;
};
total_fit_result total_fit_settling(const item_ops& ops, const total_fit_args& a, std::int64_t start_index,
                                    std::int64_t line_count, settle_options settling, settle_counts& counts);

// ---- The pieces, for the other breakers and for tests ----

goal_params style_goal_params(const css::style::style& s);
bool total_fit_style_test(const css::style::style& s);

// A line's em: its text boxes' font sizes weighted by their widths, 16
// for a line without text.
double line_em(const items& line);
adj_ratio::adjustment_ratio ragged_ratio(const goal_params& g, const items& line,
                                         double width, double natural_width);
adj_ratio::adjustment_ratio line_ratio(const goal_params& g, break_type t, const items& line,
                                       double width, double natural_width, double stretch, double shrink);
// The same for a chosen line, read where its items lie.
adj_ratio::adjustment_ratio line_items_ratio(const goal_params& g, break_type t, const knuth::line_items& line,
                                             double width, double natural_width, double stretch, double shrink);
// For tests only: the same ratio as the walk makes it in place, in the
// slot of a line it only measures.
adj_ratio::adjustment_ratio line_ratio_made_in_place(const goal_params& g, break_type t, const items& line,
                                                     double width, double natural_width, double stretch,
                                                     double shrink);
// For tests only: the ratio the walk's loop for plain breaks gives a
// justified line that ends in no short forced break, in a measure `width`
// that is a number and not negative (the walk's own).
adj_ratio::adjustment_ratio plain_line_ratio(double width, double natural_width, double stretch, double shrink);
bool exceeds_art(const adj_ratio::adjustment_ratio& r, std::optional<double> art);
bool is_overfull(const adj_ratio::adjustment_ratio& r);
bool too_loose(const goal_params& g, const adj_ratio::adjustment_ratio& r);
bool overfull_for(const goal_params& g, const adj_ratio::adjustment_ratio& r);

// The cost of a line's start: an en or em dash, or an ellipsis, opening it.
double line_start_cost(const items& line);

// Local demerits of a line ending in a short forced break, and of any other.
struct line_context {
  const goal_params* goal;
  std::int64_t next_line_i;
  const knuth::knuth* prev_knuth;  // where the line starts
  const used_style::used_indent* indent;
  double width;
};
double last_line_demerits(const line_context& c, const items& line_without_indent,
                          double natural_width, const adj_ratio::adjustment_ratio& ratio);
double line_demerits(const line_context& c, const items& line, break_type t,
                     const knuth::knuth& break_item, const adj_ratio::adjustment_ratio& ratio);

// Extends a solution of the test line's start point by the line.
struct extend_context {
  const goal_params* goal;
  int page_side = 0;
  bool n_lines_auto = true;
};
// The new path node is made in `node`, which must outlive the solution.
soln extend_soln(const extend_context& c, const soln& s, const test_line& t, path_node& node);

// Items the careless-break check has read on this thread, for tests that
// bound its work.
std::size_t careless_items_read();

// The pruning pass; the kept solutions come back in reverse order.
std::vector<soln> prune_solns(const std::vector<soln>& in, double tolerance);
// The walk's pruning at a break over the solutions in the order it gathered
// them: prune_solns over them reversed, and again over what that keeps,
// made without turning anything round; of more than 16 kept, the 16
// cheapest, ties in that order: the solutions the walk keeps at a break.
std::vector<soln> prune_gathered(std::vector<soln> gathered, double tolerance);
// What a plain break at a hyphen keeps of solutions that count no lines,
// offered in the order gathered with their hyphen runs (one at least) as
// it prices its lines, in the order its point holds them: none when it
// leaves them to the pruning instead (a cost that is not a number, or a
// run longer than it keeps apart).
std::optional<std::vector<soln>> keep_by_run(const std::vector<soln>& gathered);

// The trace line of a finished call (without the line feed's write).
std::string cost_trace(const goal_params& g, const std::vector<knuth_line>& lines, double demerits);

}  // namespace zelvar::pack::total_fit
