#pragma once
// Packing a paragraph block: the one entry through which block layout sets
// a paragraph into the areas of a page or column. The paragraph becomes
// items, is broken whole by total fit (justified and look-ahead text in a
// single area) or line by line by best fit or first fit, its lines are
// packed, orphans and widows choose where it splits, and the cost of a
// break inside it joins the areas' fragmentation cost.
//
// The result carries the packed lines, the rest of the paragraph for the
// next page or column (with the items or lines already computed, so they
// are not made again), and a cookie with which block layout may ask the
// same paragraph to end one line earlier: a line count for the line-by-line
// breakers, the older split points of a total-fit packing.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "pack/block/block.h"
#include "pack/block/stages.h"
#include "pack/para/para_lines.h"

namespace zelvar::pack::para_main {

// The cookie of a total-fit packing: its split points, oldest first, and
// the boxes of every line, held with the content they went into rather than
// copied for the points. The points are kept as the packing made them, the
// one taken (after the last line) last: a retry chooses among the older
// ones, `older_points`, and the list is neither copied nor moved point by
// point into one of its own.
struct total_fit_choices {
  paraboxes boxes;
  split_points points;
  friend bool operator==(const total_fit_choices&, const total_fit_choices&) = default;
};
// The points older than the one taken, oldest first (none in an empty cookie).
split_points older_points(const total_fit_choices& c);

using packed_para = block::packed<block::bcontent_res>;

// The style is the paragraph block's handle: its items share it.
packed_para pack_para(const style_ref& s, const used_style::used_style_ptr& used,
                      const used_style::used_indent& indent, const block::pack_less& cookie, const prepack::para& para,
                      const page_info& pi, const areas::areas& a);
packed_para pack_para_with(const para_services& sv, const css::style::style& s, const used_style::used_style_ptr& used,
                           const used_style::used_indent& indent, const block::pack_less& cookie,
                           const prepack::para& para, const page_info& pi, const areas::areas& a);

// Orphans and widows: how many of the newest points are dropped (by
// choose_by_orphans_widows in packing, by `choose_split` in tests), or none
// when the paragraph must move whole.
std::optional<std::ptrdiff_t> split_dropped(const page_info& pi, std::int64_t orphans, std::int64_t widows,
                                            std::int64_t count, std::int64_t lines_left, std::size_t size);
// Orphans and widows: the points kept (a prefix of `points`), or none when
// the paragraph must move whole; the copying form, kept for tests.
std::optional<split_points> choose_split(const page_info& pi, std::int64_t orphans, std::int64_t widows,
                                         std::int64_t count, std::int64_t lines_left, const split_points& points);
// What splitting after the chosen points costs in a measure of width w.
double split_cost(const split_points& chosen, std::optional<double> rerun_cost, double width);

// A paragraph's (min-content, max-content) widths in a containing width x:
// the widest piece between break opportunities, the widest line between
// forced breaks (a leader counting at least x). The style is the paragraph
// block's handle, which the items made to measure share.
stages::para_widths para_min_max(const page_info& pi, const style_ref& s, const prepack::para& p, double x);
stages::para_widths para_min_max_with(const line_scan::services& scan, const page_info& pi, const style_ref& s,
                                      const prepack::para& p, double x);

// What the measure takes as a line's width: `lead` (when given) and then
// the line's items in reading order trimmed at their end as trim_line_end
// trims a line, measured as line_width measures (with a floor, as
// line_width_leader_floor does, a leader counting at least the floor).
// Read where the items lie: only those past the last word are copied for
// the trimming.
double trimmed_line_width(std::span<const knuth::knuth> line, const knuth::knuth* lead,
                          std::optional<double> leader_floor);

// For tests: the items the test for inline floats has read on this thread
// in lists that hold one, all told.
std::int64_t float_test_items_read();
// For tests: off, the float test on this thread reads every list to its
// first float, keeping no marks of the lists read before.
void set_float_marks(bool on);
// For tests: the same two for the footnote test of a paragraph whose notes
// stay with it.
std::int64_t footnote_test_items_read();
void set_footnote_marks(bool on);
// For tests, on this thread: off, the table of long paragraphs' walk
// trails keeps each trail until the entry is overwritten, whether or not
// a walk can still read it. And the most trails it held at once since the
// last call, which starts the count again.
void set_dropping_trails(bool on);
std::size_t most_trails_kept();
// Whether the rest of a paragraph still holds content in flow.
bool para_has_inflow(const prepack::para& para, bool every_block_counts);
// Whether every block out of flow in the rest of a paragraph (a float met
// after its last line, the rest of one it cut) passes `test`.
bool para_outflow_all(const prepack::para& para, const std::function<bool(const prepack::block&)>& test);

// Puts pack_para, para_min_max, para_has_inflow, para_outflow_all and the
// strut baseline into the stage table; the start-up wiring calls it once
// before any job runs.
void register_stages(stages::registry& r);

}  // namespace zelvar::pack::para_main
