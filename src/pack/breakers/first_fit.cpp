#include "pack/breakers/first_fit.h"

#include <cmath>
#include <memory>
#include <optional>
#include <utility>

#include "base/abort.h"
#include "pack/knuth/hyphenate.h"
#include "pack/knuth/line_ends.h"
#include "pack/knuth/overflow_wrap.h"

namespace zelvar::pack::first_fit {

using namespace knuth;
using namespace line_scan;

namespace {

// What a line's scan evaluates items with: it meets out-of-flow blocks
// unpacked.
eval_in scan_eval_args(const line_args& a) {
  eval_in in{a.n, a.used_height, a.direction, a.container_width};
  in.outflow_unpacked = true;
  return in;
}

// What a scan through a plain run does next.
enum class at_edge { read_on, again, ends };

// The scan from the first cell of a plain run (set as its rest's stop):
// it packs the run's items, boxes that never break, until the edge, where
// the run's end is known to overflow and the line goes as it would from
// there, with the run's rest unread (`last` ends the line on
// at_edge::ends); or, where the run ends first or the cut would read past
// what was scanned, reads on as it would have. Out of line: a scan meets
// it only at such runs, which every other line would pay for in the loop.
[[gnu::cold, gnu::noinline]] at_edge through_run(const services& sv, const line_args& a, const eval_in& in, const page_info& pi,
                                      real w_line, scan_state& st, scan_rest& rest, break_point* last,
                                      int& wrap_restarts, bool hyphen_held) {
  const bool words_cut = rest.stop_cuts_words();
  const bool narrows = rest.stop_narrows();
  const borrowed_items entered(rest.list());
  rest.set_stop({});
  while (!rest.empty() && pack::knuth::in_run_cell(rest.head())) {
    const std::optional<real> back = run_back(sv, narrows, rest, st);
    if (back && at_run_edge(sv, a.n, st, w_line, words_cut, false, *back)) {
      take_state(*last, st);
      const bool cuts = std::abs(w_line - a.container_width) <= 1e-4 && last->empty && !hyphen_held;
      std::optional<open_cut> cut;
      if (cuts && wrap_restarts < max_line_restarts)
        cut = cut_open_line(sv, a.n, st, rest.list(), w_line, words_cut, entered.list(), narrows);
      if (cuts && !cut) return at_edge::read_on;
      if (a.hyphenate) {
        // Where the run's words may be cut, the walk reads on past the
        // edge as it did when the line had been read to the run's end.
        std::size_t word_at = 0;
        if (auto hy = hyphenate_after_break(a.n, *st.pi.general, last->state.packed, a.before_line, last->remain,
                                            words_cut ? static_cast<std::size_t>(-1) : packed_since(st, *last),
                                            &word_at)) {
          const run_met on = words_cut ? note_words_run_on(sv, last->remain, word_at, entered) : run_met{};
          assign_state(st, last->state);
          last->remain = *hy;
          rest.take(std::move(*hy));
          set_stop(rest, on);
          return at_edge::again;
        }
      }
      if (!cuts) return at_edge::ends;
      ++wrap_restarts;
      const std::size_t kept = cut->skip;
      items again = take_open_cut(sv, std::move(*cut));
      st = start_state(pi);
      *last = initial_break(st, again);
      rest.take(std::move(again));
      set_stop(rest, run_start(sv, a.n, pi, rest.list(), kept));
      return at_edge::again;
    }
    eval_result ev = eval_run_item(sv, in, st, rest);
    if (ev.ev.pi) take_state(*last, st);
    pack_run_item(std::move(ev), st, rest);
  }
  // A run that ends at a hyphen may be followed, past the word's pieces,
  // by the rest of a run whose words may be cut.
  if (!rest.empty()) set_stop(rest, run_start(sv, a.n, st.pi, rest.list(), 1));
  return at_edge::read_on;
}

// Scans one line from page state pi and points[0], the point at its start
// (initial_break at pi), and gives the point that ends it, one of the two,
// or none where an out-of-flow block stops the scan (reads.stop then says
// where, unless the placer placed it: its taken). A block the placer
// places where the scan may read on past it is not a stop.
// The points are the caller's: the one chosen is finished where it lies
// rather than moved out, and both go with the caller's frame.
// On a line that may not be hyphenated (the run of hyphenated lines before
// it is as long as the style allows), a break at a hyphen that fits is
// held in `hyphen_fit` rather than taken as the last fit: the line ends
// there only where no other break that fits leaves anything on the line,
// as a line cut by overflow wrap, set overfull or moved below a float
// would be worse than one more hyphen (the rest of a word cut on the line
// before, too wide for the line, still ends at one of its hyphens).
break_point* scan(const services& sv, const line_args& a, const items& start_items, const page_info& pi,
                  real w_line, break_point (&points)[2], made_later<break_point>& hyphen_fit,
                  outflow_read_on& reads) {
  const eval_in in = scan_eval_args(a);
  // The line's start state is made again on the rare restart or cut rather
  // than kept beside the scan's own: each copy holds the page state's handles.
  // It is the scan's own, not the caller's: held in the frame, its fields
  // stay apart from what the scan's calls may write.
  scan_state st = start_state(pi);
  // The last break that fits and the one weighed now, in two points whose
  // roles swap when the one weighed fits: no point is made or moved anew at
  // each break. Most points are passed by the next break that fits, so a
  // point takes the scan's handles (take_state) only once it is used, or
  // before an item moves the page state it was made in.
  break_point* last = &points[0];
  break_point* weighed = &points[1];
  scan_rest rest(start_items);
  int changed_restarts = 0, wrap_restarts = 0;
  // A noted run the line meets is gone through apart, from its first cell.
  set_stop(rest, run_start(sv, a.n, pi, start_items));
  hyphen_fit.reset();
  // The last fit, or the hyphen held where the last fit leaves nothing.
  const auto ends_at = [&](break_point* p) { return p->empty && hyphen_fit ? &*hyphen_fit : p; };
  while (true) {
    if (rest.at_end_or_stop()) {
      if (rest.empty()) {
        take_state(*last, st);
        return ends_at(last);
      }
      const at_edge e = through_run(sv, a, in, reads.line_pi(pi), w_line, st, rest, last, wrap_restarts,
                                    bool(hyphen_fit));
      if (e == at_edge::ends) return ends_at(last);
      continue;
    }
    scan_step stp = next_step(sv, in, st, pi, rest, changed_restarts, w_line, reads.stop);
    if (stp.kind == step::restarted) {
      reads.restarted(st, pi);
      *last = initial_break(st, rest.list());
      hyphen_fit.reset();
      continue;
    }
    if (stp.kind == step::outflow) {
      // A held hyphen is a break taken: the line is set again after the
      // block, as it would be after any other.
      if (!hyphen_fit && reads.read_on(sv, st, *last, rest, stp.after, stp.ev.rewritten.has_value())) continue;
      return nullptr;
    }
    if (stp.kind == step::held_back) continue;
    // The evaluated item goes into the line as it is: packing takes it.
    const bool forced = std::holds_alternative<knuth_alt::forced_break>(stp.ev.ev.item());
    const page_info* moved = stp.ev.ev.pi ? &*stp.ev.ev.pi : nullptr;
    if (moved) take_state(*last, st);
    if (!pack_and_break(sv, a.n, st, std::move(stp.ev.ev.cell), moved, stp.after.list(), *weighed, true)) {
      move_past(rest, stp);
      continue;
    }
    break_point& g = *weighed;
    if (fits(g.measure.width, w_line)) {
      if (forced) {
        take_state(g, st);
        return &g;
      }
      if (!a.hyphenate && g.type == break_type::hyphen) [[unlikely]] {
        take_state(g, st);
        hyphen_fit.emplace(g);
        move_past(rest, stp);
        continue;
      }
      std::swap(last, weighed);
      move_past(rest, stp);
      continue;
    }
    reads.settle_and_close(*last);
    take_state(*last, st);
    // Overflow: more breaks from hyphenation, else the last fit, else a cut.
    // The overflowing point is read only for a cut or when it stands as the
    // line, and takes the scan's handles only then: st is the same until
    // there, and most lines end at their last fit.
    if (a.hyphenate) {
      std::size_t word_at = 0;
      if (auto hy = hyphenate_after_break(a.n, *st.pi.general, last->state.packed, a.before_line, last->remain,
                                          static_cast<std::size_t>(-1), &word_at)) {
        const run_met on = note_words_run(sv, a.n, st, rest, *last, stp.after.list(), word_at);
        assign_state(st, last->state);
        last->remain = *hy;
        rest.take(std::move(*hy));
        set_stop(rest, on);
        continue;
      }
    }
    // The break already knows whether its finished line holds anything:
    // the line is made once, by the caller.
    if (last->empty && hyphen_fit) return &*hyphen_fit;
    if (std::abs(w_line - a.container_width) > 1e-4 || !last->empty) return last;
    take_state(g, st);
    if (wrap_restarts < max_line_restarts) {
      if (auto again = cut_overflow(sv, a.n, g, w_line)) {
        ++wrap_restarts;
        // The cut's kept items start at the line's start, so the line is
        // set again from its start.
        st = start_state(reads.line_pi(pi));
        *last = initial_break(st, *again);
        rest.take(std::move(*again));
        set_stop(rest, run_start(sv, a.n, reads.line_pi(pi), rest.list()));
        continue;
      }
    }
    return &g;
  }
}

// What a line goes on from once out-of-flow blocks are placed before it.
struct after_outflows {
  line_args args;
  rest_after_blocks rest;
  page_info pi;
  areas::areas areas;
};

// One line's search: the out-of-flow blocks its scans stop at are placed
// before the line (the placer, outflow_placer, the scans call where they
// may read on past a block), and the line is searched again after them.
// Nearly every line meets no out-of-flow block: the arguments are read
// where they lie, and copied only once one is placed before the line, into
// a record made then (optionals of them, made empty, GCC clears whole at
// every line).
class line_search final : public line_search_base<line_args> {
 public:
  line_search(const services& sv, const line_args& args, const items& its, const page_info& pi,
              const areas::areas& ars)
      : line_search_base(args, its, pi, ars), sv_(sv) {}
  breaker_out run();
  placed place(outflow_stop& stop, bool may_read_on) override;
  const items& line_items() override { return moved_ ? moved_->rest.get() : its_; }
  eval_result evaluate_again(const items& at) override { return sv_.eval(scan_eval_args(*a_), *cur_pi_, at); }

 private:
  const services& sv_;
  std::unique_ptr<after_outflows> moved_;
};

outflow_placer::placed line_search::place(outflow_stop& stop, bool may_read_on) {
  auto done = place_block(sv_, stop, a_->direction);
  if (!done) return placed::failed;
  if (!moved_) moved_ = std::make_unique<after_outflows>(after_outflows{args_, {}, {}, {}});
  moved_->pi = std::move(done->pi);
  moved_->areas = std::move(done->areas);
  // Where the scan may read on, its line's start drops nothing: the rest
  // is the stop's whole, joined only when read.
  if (may_read_on) moved_->rest.set_later(std::move(stop.packed), std::move(stop.floats), std::move(stop.after));
  else moved_->rest.set(drop_leading_discardables_after(moved_->rest.get(), stop.rest()));
  moved_->args.indent.indent_amount = 0;  // an indent box already among the items stays
  moved_->args.before_line = nullptr;     // the line goes on after the blocks placed
  a_ = &moved_->args;
  cur_pi_ = &moved_->pi;
  cur_areas_ = &moved_->areas;
  if (!may_read_on) return placed::set_again;
  // The scan goes on at the same area, bit for bit, or the line is set
  // again there.
  return same_line_area(areas::next_line_area(*cur_areas_)) ? placed::read_on : placed::set_again;
}

breaker_out line_search::run() {
  while (true) {
    h_ = areas::next_line_area(*cur_areas_);
    real w_line = areas::area_width(h_);
    items start = moved_ ? moved_->rest.get() : its_;
    if (auto ind = indent_item(a_->indent, a_->n)) start = cons(*ind, start);
    break_point points[2] = {initial_break(*cur_pi_, start), {}};
    made_later<break_point> hyphen_fit;
    // First fit keeps an indent box in the items it sets again.
    outflow_read_on reads(any_placed_ ? this : nullptr, true);
    break_point* chosen = scan(sv_, *a_, start, *cur_pi_, w_line, points, hyphen_fit, reads);
    if (!chosen) {
      const placed p = taken ? *taken : place(*reads.stop, false);
      taken.reset();
      if (p == placed::failed) {
        if (!any_placed_) return {std::nullopt, its_, pi_, ars_};
        return {line_result{boxes_, std::nullopt}, line_items(), *cur_pi_, *cur_areas_};
      }
      continue;
    }
    // The scan read on past a block to the line's end: its start point's
    // items are the line's now.
    reads.settle_chosen(*chosen);
    // The chosen line is turned round in its own cells only where the
    // point alone holds them: the other points (a hyphen held aside among
    // them) let go of their lines first (one holds the chosen line whole,
    // under an overflow).
    for (break_point& p : points)
      if (&p != chosen) drop_line(p);
    if (hyphen_fit && &*hyphen_fit != chosen) [[unlikely]]
      drop_line(*hyphen_fit);
    break_point& bp = *chosen;
    items line = take_finished_line(sv_, a_->n, bp);
    items remaining = reverse_onto(bp.state.delay_floats, bp.remain);
    if (!line.empty()) {
      return {line_result{std::move(boxes_), line_out{std::move(line), bp.measure.width, bp.type}},
              std::move(remaining), std::move(bp.state.pi), *cur_areas_};
    }
    if (bp.remain.empty())
      return {line_result{std::move(boxes_), std::nullopt}, std::move(remaining), std::move(bp.state.pi), *cur_areas_};
    if (!any_placed_) return {std::nullopt, its_, pi_, ars_};
    return {line_result{std::move(boxes_), std::nullopt}, line_items(), *cur_pi_, *cur_areas_};
  }
}

}  // namespace

breaker_out first_fit_line_with(const services& sv, const line_args& args, const items& its, const page_info& pi,
                                const areas::areas& ars) {
  return line_search(sv, args, its, pi, ars).run();
}

breaker_out first_fit_line(const line_args& a, const items& its, const page_info& pi, const areas::areas& ars) {
  product_services ps(pi);
  return first_fit_line_with(ps.get(), a, its, pi, ars);
}

}  // namespace zelvar::pack::first_fit
