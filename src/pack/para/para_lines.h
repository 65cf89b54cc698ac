#pragma once
// Line packing: a paragraph's lines placed one below the other into the
// available areas, stopping at the first line that does not fit. The line
// loop asks best fit or first fit for each next line; the total-fit
// sequence packs the lines total fit chose and breaks the rest again when a
// line evaluates differently from what the breaker assumed (a page number's
// width, a narrower area), at most three times per line. Floats and
// positioned boxes met in a line are placed through pack_outflow, and the
// footnotes and floats a line brings in are fitted after it.
//
// Every call is a function of its inputs; the page state and areas thread
// through and come back. Placing the page's pending footnotes and floats is
// the paginator's, reached through the registered stages; a line that
// brings some in while that stage is missing stops with a message naming it.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <variant>
#include <vector>

#include "pack/breakers/badness.h"
#include "pack/breakers/best_fit.h"
#include "pack/breakers/line_scan.h"
#include "pack/breakers/outflow.h"
#include "pack/para/line_run.h"
#include "pack/para/para_line.h"
#include "pack/totalfit/total_fit.h"
#include "prepack/used_indent.h"
#include "prepack/used_style.h"

namespace zelvar::pack::para_main {

// Which line-by-line breaker chooses the lines.
struct first_fit_method {
  friend bool operator==(const first_fit_method&, const first_fit_method&) = default;
  friend auto operator<=>(const first_fit_method&, const first_fit_method&) = default;
};
struct best_fit_method {
  best_fit::badness::goal_params goal;
  friend bool operator==(const best_fit_method&, const best_fit_method&) = default;
  friend auto operator<=>(const best_fit_method&, const best_fit_method&) = default;
};
using pack_method = std::variant<first_fit_method, best_fit_method>;

enum class handle_pre_space { ignore_pre_space, eval_pre_space };

// Total fit's walk: its arguments, the start index and the line count.
using total_fit_fn = std::function<total_fit::total_fit_result(const total_fit::total_fit_args&,
                                                               std::int64_t start_index, std::int64_t line_count)>;

// Everything line packing calls beyond its inputs: the breakers' services
// (evaluation, fonts, pack_outflow), total fit, and the line box services.
struct para_services {
  line_scan::services scan;
  line_services line;
  total_fit_fn total_fit;
  best_fit::total_fit_fn best_fit_total_fit;
};

// The product's services for a page state: the job's fonts, item evaluation,
// total fit and pack_outflow. Holds the measurer the services point to.
class product_para_services {
 public:
  explicit product_para_services(const page_info& pi);
  const para_services& get() const { return s_; }

 private:
  line_scan::product_services base_;
  para_services s_;
};

// The paragraph-wide settings both forms of packing share.
struct para_setting {
  std::optional<real> used_height;
  style_ref style;
  used_style::used_style_ptr used;
  std::optional<style_ref> first_line;
  metrics strut;
  used_style::used_indent indent;
};

struct lines_in {
  pack_method method;
  std::optional<std::int64_t> budget;  // line boxes still allowed
  std::int64_t n = 1;
  bool force = false;
  std::vector<knuth::knuth> open_tags;
  items para;
  best_fit::badness::maybe_line_cache cache;
  // The text hyphen `para` starts right after (best_fit::line_args's
  // before_line), as a list of that one item; empty for none.
  items hyphen_before{};
};
struct lines_out {
  std::vector<knuth::knuth> open_tags;
  items rest;
  best_fit::badness::maybe_line_cache cache;
  std::vector<parabox> boxes;
  page_info pi;
  areas::areas areas;
  // The same for the rest: what its first line is cut after, on this page
  // or the next.
  items hyphen_before{};
};
lines_out pack_lines(const para_services& sv, const para_setting& p, const lines_in& in, const page_info& pi,
                     const areas::areas& a);
// Whether a line that ends at `end`, after `before` (null: nothing), ends at
// a hyphen of the text: a soft penalty, or the hard penalty of a
// hyphen-minus, which has a cost or follows a word ending in one. The
// hard penalty of cost 0 that an overflow cut puts at a line's end only
// forces the break there.
bool ends_at_text_hyphen(const knuth::knuth* before, const knuth::knuth& end);

// The state after one line of a total-fit paragraph.
struct split_state {
  std::vector<knuth::knuth> open_tags;
  page_info pi;
  areas::areas areas;
  items para;     // the items the lines index into
  line_run rest;  // lines still to pack
  friend bool operator==(const split_state&, const split_state&) = default;
  // Field by field: a swap of whole states moved each three times through
  // a temporary that was then destroyed. The binding names every field, so
  // that one added stops the build here, to be swapped too.
  friend void swap(split_state& x, split_state& y) noexcept {
    using std::swap;
    auto& [tags, page, room, list, left] = x;
    swap(tags, y.open_tags);
    swap(page, y.pi);
    swap(room, y.areas);
    swap(list, y.para);
    swap(left, y.rest);
  }
};
struct split_point {
  // How many of the packing's boxes lie up to this line and with it: the
  // boxes stay in one list that the content and the older points share.
  std::size_t boxes_end = 0;
  split_state state;
  friend bool operator==(const split_point&, const split_point&) = default;
  friend void swap(split_point& x, split_point& y) noexcept {
    using std::swap;
    auto& [end, at] = x;
    swap(end, y.boxes_end);
    swap(at, y.state);
  }
};
using split_points = std::vector<split_point>;  // oldest first

// The lines of a total-fit paragraph as packed: their boxes in line order
// (one a line, none for an empty line), and a split point after each line.
struct total_fit_packing {
  std::vector<parabox> boxes;
  split_points points;  // oldest first
};

// The lines come shared: the split points share them too, so a solution
// held already (a paragraph's rest, a break just made) is packed without a
// copy of its lines.
using shared_lines = std::shared_ptr<const knuth::line_store>;
// A walk over a paragraph's rest from `start` (an index into args.para)
// at a measure of at most `widest`, where the lines `before` it may end
// early within that measure (knuth::line_store::ends_early_within) and
// count at least `unmet_needed` walks unmet (knuth::line_store::
// walks_unmet; 0: whatever they count): it then ends once the lines the
// next pages take are settled (as far as settled_span tells from
// `page_lines`), and `lines` is a store of those that
// makes the walk to the end when read past them. Otherwise `lines` holds
// the walk's own, marked for the walks after it where they may end early
// (and count as many). Either counts the walks unmet on from `before`'s.
// `store_of` makes a whole walk's store of its
// result (taking its lines); it holds nothing, as the walk to the end may
// be made long after. Where the walk gave up, `lines` is null.
using store_of_walk = knuth::line_store (*)(total_fit::total_fit_result&);
// How far past its start break_rest's walk goes before it may end at the
// settled lines (and how soon a walk that meets one must meet it to count
// as met): 4096 items, or as many lines as dense as the first few of
// `before` as twice `page_lines` (the lines of `before` the page before
// took) and 8 more, or 128 where that is not known (0), whichever is
// more.
std::int64_t settled_span(const knuth::line_store& before, std::size_t page_lines);
struct rest_break {
  total_fit::total_fit_result walk;  // its lines taken into `lines`
  shared_lines lines;
};
rest_break break_rest(const total_fit_fn& walk, total_fit::total_fit_args args, std::int64_t start, double widest,
                      const knuth::line_store& before, std::size_t page_lines, std::int64_t unmet_needed,
                      store_of_walk store_of);

std::optional<total_fit_packing> pack_total_fit_lines(const para_services& sv, const para_setting& p,
                                                 const std::vector<knuth::knuth>& open_tags, std::int64_t n,
                                                 const page_info& pi, const areas::areas& a, const items& para,
                                                 line_run lines);

// A total-fit line's items evaluated, its out-of-flow blocks placed. The
// items may share cells with the line's: the measured ones after the last
// item evaluated or placed, and the rest a changed item rewrote.
struct outflows_out {
  page_info pi;
  knuth::items items;
  bool changed = false;
  // The items' measure as knuth::line_measures gives it, summed in the same
  // walk; none where an evaluation rewrote the rest (changed).
  std::optional<knuth::line_measure> measure;
};
outflows_out eval_line_outflows(const para_services& sv, std::int64_t n, std::optional<real> used_height,
                                css::box::direction dir, const page_info& pi, const areas::areas& a,
                                real container_width, const items& line);

// Whether every item of a total-fit line evaluates to itself (its text
// measured already, and read from neither the page nor the line's number),
// and if so the line's measure as knuth::line_measures gives it, in one
// pass over the line; false, with `m` left partial, at the first item that
// does not.
bool measure_as_broken(const knuth::line_items& line, knuth::line_measure& m);

// Whether a list holds at least n items.
bool has_at_least(const items& l, std::int64_t n);

items eval_line_items(const knuth::text_measurer& m, std::int64_t n, handle_pre_space pre, const items& line);

}  // namespace zelvar::pack::para_main
