#include "pack/breakers/best_fit.h"

#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <memory>
#include <optional>
#include <utility>

#include "base/abort.h"
#include "base/canon.h"
#include "css/style/compute_lengths.h"
#include "pack/knuth/hyphenate.h"
#include "pack/knuth/line_store.h"
#include "pack/knuth/line_ends.h"
#include "pack/knuth/overflow_wrap.h"
#include "pack/totalfit/total_fit.h"

namespace zelvar::pack::best_fit {

using namespace knuth;
using namespace line_scan;

namespace {

const css::style::style& para_style(const line_args& a) {
  if (!a.style.ptr()) abort::abort("best_fit_line: paragraph without a style");
  return *a.style;
}

eval_in eval_args(const line_args& a) {
  return eval_in{a.n, a.used_height, css::style::direction(para_style(a)), a.container_width};
}

// The same for a line's scan, which meets out-of-flow blocks unpacked.
eval_in scan_eval_args(const line_args& a) {
  eval_in in = eval_args(a);
  in.outflow_unpacked = true;
  return in;
}

// The services a line is found with, read where their owner holds them:
// a paragraph finds all its lines with the same ones, and a copy made for
// each line copied every function in them.
struct used_services {
  const line_scan::services& scan;
  const total_fit_fn& total_fit;
};

// The best break so far: one of the scan's points, shared with the last
// break while it is that one, so a candidate taken is never copied.
struct candidate {
  const break_point* bp = nullptr;      // none yet
  std::optional<badness::badness> bad;  // computed once a second candidate arrives
};

// The scan's break points: the last break, the one weighed now and the
// best so far live in three slots; the one weighed is always one that
// neither of the others holds.
class scan_points {
 public:
  // A scan starts from the point `first()` makes, made in its slot: a
  // point moved in would be made, cleared and destroyed once more a line.
  template <class F>
  explicit scan_points(F&& first) : slots_{first(), break_point{}, break_point{}} {}
  scan_points(const scan_points&) = delete;  // it points into itself
  scan_points& operator=(const scan_points&) = delete;
  break_point& last() { return *last_; }
  break_point& weighed() { return *weighed_; }
  candidate& best() { return best_; }
  // The break weighed becomes the last one, and the best too when it
  // `took` it.
  void advance(bool took) {
    break_point* freed = last_;
    if (took) best_.bp = weighed_;
    last_ = weighed_;
    // The old last is free unless it is still the best; the third slot is
    // then, the one neither the last nor the best holds.
    if (freed == best_.bp) freed = third(last_, freed);
    weighed_ = freed;
  }
  void reset_best() { best_ = {}; }
  // The last and the best take the scan's handles (take_state): before
  // either is used past the measure, or an item moves the page state.
  // Inline: the scan calls it at every break that overflows and every
  // item that moves the page state, and out of line it cost each a call.
  [[gnu::always_inline]] void take_states(const scan_state& st) {
    for (auto& s : slots_)
      if (&s == last_ || &s == best_.bp) take_state(s, st);
  }
  // The scan ends with a point in its slot, where its caller reads it
  // rather than moved out.
  break_point& chosen_best() { return chosen(*best_.bp); }
  break_point& chosen(const break_point& p) {
    for (auto& s : slots_)
      if (&s == &p) return s;
    abort::abort("best_fit_line: a chosen break is in no slot");
  }
  // The other points let go of the line they share with `p`.
  void keep_only(const break_point& p) {
    for (auto& s : slots_)
      if (&s != &p) drop_line(s);
  }
  // The last break, to change: first parted from the best candidate when
  // that is the same point.
  break_point& last_apart_from_best() {
    if (last_ == best_.bp) {
      *weighed_ = *last_;
      last_ = weighed_;
      weighed_ = third(last_, best_.bp);
    }
    return *last_;
  }

 private:
  // The slot that is neither a nor b (two different slots).
  break_point* third(const break_point* a, const break_point* b) {
    return &slots_[3 - (a - slots_) - (b - slots_)];
  }

  break_point slots_[3];  // the first made by the constructor
  break_point* last_ = &slots_[0];
  break_point* weighed_ = &slots_[1];
  candidate best_;
};

// Where a line's scan makes its points, for its caller to read the chosen
// one after: made only once the scan has its start state.
using points_place = made_later<scan_points>;

// Whether a break's finished line starts with a forced break, read from
// the line's view: a shrinking justified line asks this at every break
// past the measure, and the line itself is made only once it is chosen.
bool finished_starts_forced(const items& line_reversed, finished_view& v) {
  view_finished(line_reversed, static_cast<std::size_t>(-1), v);
  if (v.parts.empty()) return false;
  const finished_view::part& p = v.parts.front();
  return p.to - p.from == 1 && std::holds_alternative<knuth_alt::forced_break>(*v.order[p.from]);
}

// Whether the break nb (weighed now) is a better line than the best so
// far; the first candidate always is.
bool better_candidate(const badness::goal_params& goal, std::int64_t n, candidate& best, const break_point& nb,
                      real w) {
  if (!best.bp) {
    best.bad.reset();
    return true;
  }
  return badness::better_line(goal, n, *best.bp, best.bad, nb, w);
}

// What a scan through a plain run does next: read on, start again from
// the rest it set, or end the line with `chosen`.
struct at_edge {
  enum { read_on, again, ends } kind = read_on;
  break_point* chosen = nullptr;
};

// The scan from the first cell of a plain run (set as its rest's stop):
// it packs the run's items, boxes that never break, until the edge (for a
// justified line, the edge it cannot shrink back from: past the measure
// it may still shrink), where the run's end is known to overflow and the
// line goes as it would from there, with the run's rest unread; or, where
// the run ends first or the cut would read past what was scanned, reads
// on as it would have. Out of line: a scan meets it only at such runs,
// which every other line would pay for in the loop.
[[gnu::cold, gnu::noinline]] at_edge through_run(const line_scan::services& sv, const line_args& a, const eval_in& in,
                                      const page_info& pi, real w_line, bool hyphenate, scan_state& st,
                                      scan_rest& rest, scan_points& pts, int& wrap_restarts) {
  const bool words_cut = rest.stop_cuts_words();
  const bool narrows = rest.stop_narrows();
  const borrowed_items entered(rest.list());
  rest.set_stop({});
  const candidate& best = pts.best();
  while (!rest.empty() && pack::knuth::in_run_cell(rest.head())) {
    const std::optional<real> back = run_back(sv, narrows, rest, st);
    if (back && at_run_edge(sv, a.n, st, w_line, words_cut, a.goal.justified, *back)) {
      pts.take_states(st);
      const bool cuts = !best.bp && std::abs(w_line - a.container_width) <= 1e-4;
      std::optional<open_cut> cut;
      if (cuts && wrap_restarts < max_line_restarts)
        cut = cut_open_line(sv, a.n, st, rest.list(), w_line, words_cut, entered.list(), narrows);
      if (cuts && !cut) return {};
      if (hyphenate) {
        // Where the run's words may be cut, the walk reads on past the
        // edge as it did when the line had been read to the run's end.
        break_point& last = pts.last();
        std::size_t word_at = 0;
        if (auto hy = hyphenate_after_break(a.n, *last.state.pi.general, last.state.packed, a.before_line,
                                            last.remain,
                                            words_cut ? static_cast<std::size_t>(-1) : packed_since(st, last),
                                            &word_at)) {
          const run_met on = words_cut ? note_words_run_on(sv, last.remain, word_at, entered) : run_met{};
          break_point& again = pts.last_apart_from_best();
          assign_state(st, again.state);
          again.remain = *hy;
          rest.take(std::move(*hy));
          set_stop(rest, on);
          return {at_edge::again};
        }
      }
      if (best.bp) return {at_edge::ends, &pts.chosen_best()};
      if (!cuts) return {at_edge::ends, &pts.last()};
      ++wrap_restarts;
      const std::size_t kept = cut->skip;
      items again = take_open_cut(sv, std::move(*cut));
      st = start_state(pi);
      pts.reset_best();
      pts.last() = initial_break(st, again);
      rest.take(std::move(again));
      set_stop(rest, run_start(sv, a.n, pi, rest.list(), kept));
      return {at_edge::again};
    }
    eval_result ev = eval_run_item(sv, in, st, rest);
    if (ev.ev.pi) pts.take_states(st);
    pack_run_item(std::move(ev), st, rest);
  }
  // A run that ends at a hyphen may be followed, past the word's pieces,
  // by the rest of a run whose words may be cut.
  if (!rest.empty()) set_stop(rest, run_start(sv, a.n, st.pi, rest.list(), 1));
  return {};
}

// At a break that overflows: the line set again from its last break, with
// the first word after it cut at hyphens, if there is one to cut. Out of
// line, as it runs at most once a line: in the scan's loop its code made
// the compiler inline less of the rest.
[[gnu::noinline]] bool hyphenate_after_last(const line_scan::services& sv, const line_args& a, scan_state& st,
                                            scan_rest& rest, scan_points& pts, const items& after) {
  break_point& last = pts.last();
  std::size_t word_at = 0;
  auto hy = hyphenate_after_break(a.n, *last.state.pi.general, last.state.packed, a.before_line, last.remain,
                                  static_cast<std::size_t>(-1), &word_at);
  if (!hy) return false;
  const run_met on = note_words_run(sv, a.n, st, rest, last, after, word_at);
  // The best candidate keeps the rest it was found with.
  break_point& again = pts.last_apart_from_best();
  assign_state(st, again.state);
  again.remain = *hy;
  rest.take(std::move(*hy));
  set_stop(rest, on);
  return true;
}

// The chosen break, in one of the scan's points; none where the scan
// stopped at an out-of-flow block, made in reads.stop then, unless the
// placer placed it (its taken). A block the placer places where the scan may read
// on past it is not a stop. Out of line: set into its one caller, the
// scan's loop took about 1% more instructions.
[[gnu::noinline]] break_point* find_best_break(const used_services& bs, const line_args& a, const items& start_items,
                             const page_info& pi, real w_line, bool hyphenate, points_place& points,
                             outflow_read_on& reads) {
  const line_scan::services& sv = bs.scan;
  const eval_in in = scan_eval_args(a);
  // The line's start state is made again on the rare restart or cut rather
  // than kept beside the scan's own: each copy holds the page state's handles.
  scan_state st = start_state(pi);
  // No point is made, moved or copied anew at each break, and most take
  // the scan's handles only when used (take_states).
  scan_points& pts = points.emplace([&] { return initial_break(st, start_items); });
  candidate& best = pts.best();
  scan_rest rest(start_items);
  int changed_restarts = 0, wrap_restarts = 0;
  // Made at the first justified break past the measure (ragged lines never
  // read it), then kept for the others.
  made_later<finished_view> view;
  // A noted run the line meets is gone through apart, from its first cell.
  set_stop(rest, run_start(sv, a.n, pi, start_items));
  while (true) {
    if (rest.at_end_or_stop()) {
      if (rest.empty()) {
        pts.take_states(st);
        return best.bp ? &pts.chosen_best() : &pts.last();
      }
      const at_edge e = through_run(sv, a, in, reads.line_pi(pi), w_line, hyphenate, st, rest, pts, wrap_restarts);
      if (e.kind == at_edge::ends) return e.chosen;
      continue;
    }
    scan_step stp = next_step(sv, in, st, pi, rest, changed_restarts, w_line, reads.stop);
    if (stp.kind == step::restarted) {
      reads.restarted(st, pi);
      pts.reset_best();
      pts.last() = initial_break(st, rest.list());
      continue;
    }
    if (stp.kind == step::outflow) {
      if (!reads.read_on(sv, st, pts.last(), rest, stp.after, stp.ev.rewritten.has_value())) return nullptr;
      continue;
    }
    if (stp.kind == step::held_back) continue;
    // The evaluated item goes into the line as it is: packing takes it.
    const bool forced = std::holds_alternative<knuth_alt::forced_break>(stp.ev.ev.item());
    break_point& g = pts.weighed();
    const page_info* moved = stp.ev.ev.pi ? &*stp.ev.ev.pi : nullptr;
    if (moved) pts.take_states(st);
    if (!pack_and_break(sv, a.n, st, std::move(stp.ev.ev.cell), moved, stp.after.list(), g, true)) {
      move_past(rest, stp);
      continue;
    }
    if (fits(g.measure.width, w_line)) {
      if (forced) {
        take_state(g, st);
        return &g;
      }
      pts.advance(better_candidate(a.goal, a.n, best, g, w_line));
      move_past(rest, stp);
      continue;
    }
    reads.settle_and_close(pts.last());
    pts.take_states(st);
    take_state(g, st);
    if (hyphenate && hyphenate_after_last(sv, a, st, rest, pts, stp.after.list())) continue;
    if (a.goal.justified) {
      auto r = adjustment_ratio(w_line, g.measure.width, g.measure.stretch, g.measure.shrink);
      if (auto* ratio = adj_ratio::as_ratio(r); ratio && ratio->value > -1) {
        const bool took = better_candidate(a.goal, a.n, best, g, w_line);
        const break_point& chosen = took ? g : *best.bp;
        if (finished_starts_forced(line_of(chosen), view ? *view : view.emplace()))
          return &pts.chosen(chosen);
        rest.take(g.remain);
        pts.advance(took);
        continue;
      }
    }
    if (best.bp) return &pts.chosen_best();
    if (std::abs(w_line - a.container_width) > 1e-4) return &pts.last();
    if (wrap_restarts < max_line_restarts) {
      if (auto again = cut_overflow(sv, a.n, g, w_line)) {
        ++wrap_restarts;
        // The cut's kept items start at the line's start, so the line is
        // set again from its start.
        st = start_state(reads.line_pi(pi));
        pts.reset_best();
        pts.last() = initial_break(st, *again);
        rest.take(std::move(*again));
        set_stop(rest, run_start(sv, a.n, reads.line_pi(pi), rest.list()));
        continue;
      }
    }
    return &g;
  }
}

// ---- The line cache ----

struct use_line {
  items replayed;  // latest first, the indent box (if any) at the end
  break_type type;
  page_info pi;
  items following;
};
enum class verdict { use_best_fit, refresh, use_line };

verdict check_cached_line(const used_services& bs, const line_args& a, const badness::line_cache& cache,
                          const page_info& pi, bool accept_changes, use_line& out) {
  const knuth_line& l = cache.lines.front();
  const std::int64_t start = cache.lines.front_start_index(), end = cache.lines.front_end_index();
  if (end < start) abort::abort("R6077");
  eval_in in = eval_args(a);
  items its = cache.items;
  items replayed;
  if (auto ind = indent_item(a.indent, a.n)) replayed = cons(*ind, replayed);
  page_info page = pi;
  for (std::int64_t i = start; i < end; ++i) {
    if (its.empty()) abort::abort("R4426");
    const pack::knuth::knuth& item = its.head();
    if (is_outflow_inline_block(item)) return verdict::use_best_fit;
    eval_result ev = bs.scan.eval(in, page, its);
    if (ev.changed() && !accept_changes) return verdict::refresh;
    ev.ev.cell.link_onto(replayed);
    if (ev.ev.pi) page = std::move(*ev.ev.pi);
    its = ev.rewritten ? std::move(*ev.rewritten) : its.tail();
  }
  break_type t = l.break_type;
  if (t == break_type::other_break_type_zero_width && drops_real_glue(its))
    t = break_type::other_break_type_nonzero_width;
  out = use_line{replayed, t, page, its};
  return verdict::use_line;
}

real line_height_of(const css::style::style& s) {
  return css::style::compute_vals::line_height_points(css::style::line_height(s), util::font_size(s));
}

// Whether a line at width w with `height` left can start a cache.
bool starts_cache(const line_args& a, const items& its, real w, real height) {
  return !(its.empty() || height < 1.1 * line_height_of(para_style(a)) || !(w > 0) ||
           is_outflow_inline_block(its.head()));
}

// Whether total fit looks ahead for the paragraph's lines.
bool looks_ahead(const css::style::style& s) {
  return total_fit::total_fit_style_test(s) && css::text::white_space_collapses(css::style::white_space(s));
}

// Whether a cache records that total fit gave up at its width (see
// lines_of): it holds neither items nor lines, where a walk that stopped
// before its first line (at an inline float) keeps its items.
bool gave_up_record(const badness::line_cache& c) { return c.lines.empty() && c.items.empty(); }

// What a line starts from when total fit looks ahead: a fresh cache for
// width w, or none for this call.
badness::maybe_line_cache compute_cache(const used_services& bs, const line_args& a, const items& its, const page_info& pi,
                                        real w, real height) {
  if (!starts_cache(a, its, w, height)) return std::nullopt;
  if (!bs.total_fit) abort::abort("best_fit_line: total-fit line breaking is not built yet");
  total_fit_lines tf = bs.total_fit(a, its, pi, w);
  return badness::line_cache{w, std::move(tf.para), badness::cached_lines(std::move(tf.lines))};
}

// One line's search: the out-of-flow blocks its scans stop at are placed
// before the line (the placer, outflow_placer, the scans call where they
// may read on past a block), and the line is searched again after them.
// The line's arguments, items, page state and areas are read where the
// caller holds them; only an out-of-flow block placed before the line
// (seldom) gives it its own, kept here and made only then (optionals of
// them, made empty, GCC clears whole at every line). The areas are copied
// once, into the result.
class line_search final : public line_search_base<line_args> {
 public:
  line_search(const used_services& bs, const line_args& args, const items& its,
              const badness::maybe_line_cache& cache_in, const page_info& pi, const areas::areas& ars)
      : line_search_base(args, its, pi, ars), bs_(bs), cache_(cache_in ? &*cache_in : nullptr),
        ahead_(looks_ahead(para_style(args))) {}
  best_fit_out run();
  placed place(outflow_stop& stop, bool may_read_on) override;
  const items& line_items() override { return rest(); }
  items line_start_items() override;
  eval_result evaluate_again(const items& at) override { return bs_.scan.eval(scan_eval_args(*a_), *cur_pi_, at); }

 private:
  const items& rest() { return own_rest_used_ ? own_rest_.get() : its_; }
  [[gnu::always_inline]] areas::areas areas_out() {
    if (own_areas_) return std::move(*own_areas_);
    return ars_;
  }
  // The height left at the line's area.
  real height_at(const areas::areas& ars) const {
    return ars.available.empty() ? areas::container_height(ars) : areas::area_height(ars.available.front());
  }
  // Seldom made: out of line, so that the line's own result is made in
  // place as it was.
  [[gnu::noinline]] best_fit_out nothing();

  const used_services& bs_;
  made_later<line_args> own_args_;
  rest_after_blocks own_rest_;
  bool own_rest_used_ = false;
  made_later<page_info> own_pi_;
  made_later<areas::areas> own_areas_;
  real height_ = 0;  // left at the line's area, as the search is set there now
  // The cache is read where it lies until a line makes it afresh: it holds
  // the rest of the paragraph's lines, and one line takes only the first.
  badness::maybe_line_cache made_;
  const badness::line_cache* cache_;
  // Without total fit's look-ahead the cache made afresh holds no lines,
  // and only a line that comes to nothing hands it on: then it is made,
  // from the width and height the line was searched at.
  const bool ahead_;
  std::optional<std::pair<real, real>> unmade_;  // the width and height
  int refreshes_ = 0;
  // Whether the cache must be made anew for this line: once a cached line
  // is refreshed, or after an out-of-flow block is placed.
  bool fresh_ = false;
};

items line_search::line_start_items() {
  if (auto ind = indent_item(a_->indent, a_->n)) return cons(*ind, rest());
  return rest();
}

best_fit_out line_search::nothing() {
  badness::maybe_line_cache kept;
  if (cache_) kept = *cache_;
  else if (unmade_ && starts_cache(*a_, rest(), unmade_->first, unmade_->second))
    kept = badness::line_cache{unmade_->first, {}, {}};
  if (!any_placed_) return {std::nullopt, its_, pi_, ars_, std::move(kept)};
  return {line_result{std::move(boxes_), std::nullopt}, rest(), *cur_pi_, areas_out(), std::move(kept)};
}

outflow_placer::placed line_search::place(outflow_stop& stop, bool may_read_on) {
  auto done = place_block(bs_.scan, stop, css::style::direction(para_style(*a_)));
  if (!done) return placed::failed;
  cur_pi_ = &own_pi_.emplace(std::move(done->pi));
  cur_areas_ = &own_areas_.emplace(std::move(done->areas));
  // Where the scan may read on, its line's start drops nothing: the rest
  // is the stop's whole but for an indent box the search put in front,
  // joined only when read.
  if (may_read_on) {
    own_rest_.set_later(std::move(stop.packed), std::move(stop.floats), std::move(stop.after),
                        indent_item(a_->indent, a_->n).has_value());
  } else {
    // The line is packed again from its start: its indent box goes back
    // in front of it with the next search, so the one it held is dropped
    // here rather than the indent itself.
    items r = drop_leading_discardables_after(own_rest_.get(), stop.rest());
    if (!r.empty() && box_as<box_alt::indent>(r.head())) r = r.tail();
    own_rest_.set(std::move(r));
  }
  own_rest_used_ = true;
  if (!own_args_) own_args_.emplace(args_);
  own_args_->before_line = nullptr;  // the line goes on after the blocks placed
  a_ = &*own_args_;
  fresh_ = true;
  if (!may_read_on || ahead_) return placed::set_again;
  // The search goes on at the same area and height, bit for bit, or the
  // line is set again there.
  if (!same_line_area(areas::next_line_area(*cur_areas_)) ||
      std::bit_cast<std::uint64_t>(height_at(*cur_areas_)) != std::bit_cast<std::uint64_t>(height_))
    return placed::set_again;
  // As the search set again would start without look-ahead.
  cache_ = nullptr;
  unmade_.emplace(areas::area_width(h_), height_);
  fresh_ = false;
  return placed::read_on;
}

best_fit_out line_search::run() {
  while (true) {
    h_ = areas::next_line_area(*cur_areas_);
    real w_line = areas::area_width(h_);
    height_ = height_at(*cur_areas_);
    // A record that total fit gave up at this width stands after an
    // out-of-flow block is placed too: walked again, the rest would go as
    // far again before giving up, block after block.
    const bool given_up = ahead_ && cache_ && gave_up_record(*cache_);
    if ((fresh_ && !given_up) || !cache_ || std::abs(cache_->width - w_line) > 1e-4) {
      if (ahead_) {
        made_ = compute_cache(bs_, *a_, rest(), *cur_pi_, w_line, height_);
        cache_ = made_ ? &*made_ : nullptr;
      } else {
        cache_ = nullptr;
        unmade_.emplace(w_line, height_);
      }
    }
    if (cache_ && !cache_->lines.empty()) {
      use_line u;
      verdict v = check_cached_line(bs_, *a_, *cache_, *cur_pi_, refreshes_ >= max_line_restarts, u);
      if (v == verdict::refresh) {
        ++refreshes_;
        fresh_ = true;
        continue;
      }
      items line;
      if (v == verdict::use_line) line = finish_line(a_->n, *bs_.scan.measurer, u.replayed);
      // Total fit lets a line overflow where nothing breaks within its
      // width. Beside a float the line can go lower, where it is wider,
      // rather than run into the float or off the page: the search below
      // gives that line up, as it does for one it finds itself.
      if (v == verdict::use_line && std::abs(w_line - a_->container_width) > 1e-4 &&
          overfull(line_measures(line), w_line,
                   css::style::text_align_all(para_style(*a_)) == css::text::text_align::justify))
        v = verdict::use_best_fit;
      if (v == verdict::use_line) {
        const real width = line_width(line);
        badness::maybe_line_cache next;
        if (cache_->lines.size() > 1) next = badness::line_cache{w_line, u.following, cache_->lines.after_front()};
        return {line_result{std::move(boxes_), line_out{std::move(line), width, u.type}}, u.following, std::move(u.pi),
                areas_out(), std::move(next)};
      }
    }
    fresh_ = false;
    const css::style::style& s = para_style(*a_);
    auto limit = css::style::hyphenate_lines(s);
    bool hyphenate = !limit || a_->hyphenated_before < *limit;
    items start = rest();
    bool indent_led = false;
    if (auto ind = indent_item(a_->indent, a_->n)) {
      start = cons(*ind, start);
      indent_led = true;
    }
    points_place pts;  // the chosen line is read where the scan left it
    // Setting the line again after a block drops an indent box at its
    // start: the next search puts back the one it put there, but not one
    // the items came with.
    outflow_read_on reads(any_placed_ ? this : nullptr,
                          indent_led || start.empty() || !box_as<box_alt::indent>(start.head()));
    break_point* chosen = find_best_break(bs_, *a_, start, *cur_pi_, w_line, hyphenate, pts, reads);
    if (!chosen) {
      const placed p = taken ? *taken : place(*reads.stop, false);
      taken.reset();
      if (p == placed::failed) return nothing();
      fresh_ = true;
      continue;
    }
    // The scan read on past a block to the line's end: its start point's
    // items are the line's now.
    reads.settle_chosen(*chosen);
    break_point& bp = *chosen;
    pts->keep_only(bp);
    items line = take_finished_line(bs_.scan, a_->n, bp);
    items remaining = reverse_onto(bp.state.delay_floats, bp.remain);
    // Where total fit gave up at this width, the next line is not offered
    // to it again: each walk would go as far again before giving up, line
    // after line.
    badness::maybe_line_cache after;
    if (ahead_ && cache_ && gave_up_record(*cache_)) after = *cache_;
    if (!line.empty())
      return {line_result{std::move(boxes_), line_out{std::move(line), bp.measure.width, bp.type}},
              std::move(remaining), std::move(bp.state.pi), areas_out(), std::move(after)};
    if (bp.remain.empty())
      return {line_result{std::move(boxes_), std::nullopt}, std::move(remaining), std::move(bp.state.pi), areas_out(),
              std::move(after)};
    return nothing();
  }
}

best_fit_out one_line(const used_services& bs, const line_args& args, const items& its,
                      const badness::maybe_line_cache& cache_in, const page_info& pi, const areas::areas& ars) {
  return line_search(bs, args, its, cache_in, pi, ars).run();
}

}  // namespace

namespace {

total_fit::total_fit_args look_ahead_args(const line_args& a, const items& its, const page_info& pi,
                                          real line_width) {
  total_fit::total_fit_args ta;
  ta.page_info = pi;
  ta.used_height = a.used_height;
  ta.style = a.style;
  ta.hyphenated_lines_before = a.hyphenated_before;
  ta.indent = a.indent;
  ta.first_line_number = a.n;
  ta.container_width = a.container_width;
  ta.line_width = line_width;
  ta.para = its;
  if (a.before_line) ta.hyphen_before = *a.before_line;
  return ta;
}

// What the line cache keeps of a look-ahead: the items it worked on and
// its lines, in one store with those of the walk it met, where it asked
// to share them; nothing of a walk that gave up, so that the cache
// records that nothing looks ahead at this width.
total_fit_lines lines_of(total_fit::total_fit_result r) {
  if (r.gave_up) return {};
  std::shared_ptr<const line_store> lines =
      r.tail ? std::make_shared<const line_store>(std::move(r.lines), r.tail, r.tail_from, r.tail_shift)
             : std::make_shared<const line_store>(std::move(r.lines));
  return {std::move(r.worked_on), std::move(lines)};
}

}  // namespace

total_fit_fn total_fit_with(const total_fit::item_ops& ops) {
  return [ops](const line_args& a, const items& its, const page_info& pi, real line_width) {
    return lines_of(total_fit::total_fit_from(ops, look_ahead_args(a, its, pi, line_width), 0, 0));
  };
}

namespace {

// The last two look-ahead walks of a paragraph set line by line (one that
// holds floats), with the items they worked on and their lines, where they
// left a trail (a long paragraph's). Each page's first line looks ahead
// again from there, as does the line after a float's strip: that walk is
// given the walk whose lines the rest starts at, and meets it (or, at
// alternating widths, the one that walk names at this width) instead of
// going on to the next float or the paragraph's end.
struct look_ahead_table final : canon::table_base {
  struct entry {
    items worked_on;
    std::shared_ptr<const line_store> lines;
    std::shared_ptr<const total_fit::walk_trail> trail;
  };
  std::array<entry, 2> entries;
  std::size_t newest = 0;
  std::unique_ptr<canon::table_base> clone() const override { return std::make_unique<look_ahead_table>(); }
};

// How far into a walk's items the rest is looked for: a page's lines, or
// a strip's, lie well inside it; past it the walk is walked again whole.
constexpr std::int64_t k_look_ahead_reach = 16384;

// Where `its` starts a line of e's walk: that line's index, or none. The
// rest is the walk's own items from there, cell for cell.
std::optional<std::size_t> line_starting(const look_ahead_table::entry& e, const items& its) {
  if (!e.trail || its.empty()) return std::nullopt;
  items at = e.worked_on;
  std::int64_t index = 0;
  for (std::size_t j = 0; j < e.lines->size(); ++j) {
    const std::int64_t start = e.lines->start_index(j);
    if (start < index || start > k_look_ahead_reach) return std::nullopt;
    for (; index < start; ++index) {
      if (at.empty()) return std::nullopt;
      at = at.tail();
    }
    if (at.same(its)) return j;
  }
  return std::nullopt;
}

total_fit_lines look_ahead_for_layout(const line_args& a, const items& its, const page_info& pi, real line_width) {
  total_fit::total_fit_args ta = look_ahead_args(a, its, pi, line_width);
  look_ahead_table& t = canon::side_table<look_ahead_table>();
  std::optional<std::size_t> by;
  for (std::size_t k = 0; k < t.entries.size() && !by; ++k) {
    const std::size_t at = (t.newest + t.entries.size() - k) % t.entries.size();
    const look_ahead_table::entry& e = t.entries[at];
    if (const std::optional<std::size_t> j = line_starting(e, its)) {
      ta.trail = e.trail;
      ta.trail_lines = e.lines;
      ta.trail_from = *j;
      ta.trail_at = e.lines->start_index(*j);
      by = at;
    }
  }
  // The lines past a meeting are read in the store of the walk met, which
  // the entry below holds: copied, every page's look-ahead copied the rest
  // of the lines to the float or the paragraph's end, twice over.
  ta.share_tail = true;
  total_fit::total_fit_result r = total_fit::total_fit_from(ta, 0, 0);
  // The walk given and this one are kept: the next walk is given this
  // one, and at alternating widths meets the one this one names. A walk
  // over other items starts afresh, so that no paragraph's entry is looked
  // through by the walks of the paragraphs after it.
  if (!by) t.entries = {};
  t.newest = by ? 1 - *by : 0;
  std::shared_ptr<const total_fit::walk_trail> trail = std::move(r.trail);
  total_fit_lines out = lines_of(std::move(r));
  if (out.lines && trail)
    t.entries[t.newest] = {out.para, out.lines, std::move(trail)};
  else
    t.entries[t.newest] = {};
  return out;
}

}  // namespace

// The product's entry binds the item layer to the page state once a call.
total_fit_fn total_fit_for_layout() { return look_ahead_for_layout; }

best_fit_out best_fit_line_with(const line_scan::services& scan, const total_fit_fn& total_fit, const line_args& a,
                                const items& its, const badness::maybe_line_cache& cache, const page_info& pi,
                                const areas::areas& ars) {
  return one_line(used_services{scan, total_fit}, a, its, cache, pi, ars);
}

best_fit_out best_fit_line_with(const services& sv, const line_args& a, const items& its,
                                const badness::maybe_line_cache& cache, const page_info& pi,
                                const areas::areas& ars) {
  return best_fit_line_with(sv.scan, sv.total_fit, a, its, cache, pi, ars);
}

best_fit_out best_fit_line(const line_args& a, const items& its, const badness::maybe_line_cache& cache,
                           const page_info& pi, const areas::areas& ars) {
  product_services ps(pi);
  return best_fit_line_with(ps.get(), total_fit_for_layout(), a, its, cache, pi, ars);
}

}  // namespace zelvar::pack::best_fit
