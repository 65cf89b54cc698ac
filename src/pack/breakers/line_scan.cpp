#include "pack/breakers/line_scan.h"

#include "base/abort.h"
#include "pack/knuth/line_ends.h"

namespace zelvar::pack::line_scan {

using namespace knuth;

product_services::product_services(const page_info& pi) {
  const auto& f = pi.general->fonts.ptr();
  if (!f) abort::abort("line breaking: the page state has no font context");
  m_ = std::make_unique<font_measurer>(*f, page_log_context(pi));
  s_.eval = eval_knuth;
  s_.measurer = m_.get();
  s_.log = pi.general->log.ptr().get();
  s_.place_outflow = [](const outflow_request&) -> std::optional<outflow_placed> {
    abort::abort("pack_outflow: placing floats and positioned boxes met in a line is not built yet");
  };
}

bool fits(real a, real b) { return a <= b + 1e-4; }

scan_state start_state(const page_info& pi) {
  scan_state s;
  s.pi = pi;
  return s;
}

namespace {

bool is_seam(const knuth::knuth& k) { return is_soft_penalty(k) || is_wrap_opportunity(k); }

// What an item adds to its finished line: inside the run at the line's
// start, dropped items add nothing.
line_measure contribution(const knuth::knuth& k, bool at_start) {
  if (at_start && leading_kind(k) == leading::drop) return {};
  line_measure m{item_line_width(k, false), 0, 0};
  if (!std::holds_alternative<knuth_alt::box>(k)) {
    auto ss = item_stretch_shrink(k);
    m.stretch = ss.stretch;
    m.shrink = ss.shrink;
  }
  return m;
}

void add(line_measure& a, const line_measure& b, double sign = 1) {
  a.width += sign * b.width;
  a.stretch += sign * b.stretch;
  a.shrink += sign * b.shrink;
}

bool at_line_start(const scan_state& s, std::size_t index) { return !s.lead_end || index < *s.lead_end; }

}  // namespace

scan_state pack_item(const scan_state& s, const knuth::knuth& c, const page_info& pi) {
  scan_state r = s;
  real w = item_width_in_line(c);
  r.xpos += w;
  r.width += w;
  auto ss = item_stretch_shrink(c);
  r.stretch += ss.stretch;
  r.shrink += ss.shrink;
  r.packed = cons(c, s.packed);
  r.pi = pi;
  if (!r.lead_end && leading_kind(c) == leading::stop) r.lead_end = r.count;
  add(r.finished_sum, contribution(c, at_line_start(r, r.count)));
  ++r.count;
  if (is_seam(c)) ++r.seams;
  return r;
}

break_point initial_break(const scan_state& s, const items& remain) {
  return break_point{s, s.packed, {}, remain, break_type::other_break_type_zero_width};
}

items finished_line(const services& sv, std::int64_t n, const break_point& bp) {
  return finish_line(n, *sv.measurer, bp.line_reversed);
}

line_measure finished_measure_slow(const services& sv, std::int64_t n, const break_point& bp) {
  return line_measures(finished_line(sv, n, bp));
}

namespace {

// The finished line's measures from the running sums: take back what the
// trimmed end contributed and add what the trim keeps, continuing the
// line-start rule when the whole line so far is at its start.
line_measure finished_measure_fast(const scan_state& s, const items& line_reversed, real joiner_delta) {
  line_measure m = s.finished_sum;
  trimmed_end t = trim_line_end_parts(line_reversed);
  std::size_t idx = s.count;
  std::size_t i = 0;
  for (items l = line_reversed; i < t.scanned; l = l.tail(), ++i) {
    --idx;
    add(m, contribution(l.head(), at_line_start(s, idx)), -1);
  }
  // idx is now the index of the first item the trim left alone, if any.
  bool stop_at_start = t.rest.empty() || at_line_start(s, idx - 1);
  bool open = stop_at_start;
  for (auto it = t.kept.rbegin(); it != t.kept.rend(); ++it) {
    if (open) {
      leading kind = leading_kind(*it);
      if (kind == leading::drop) continue;
      if (kind == leading::stop) open = false;
    }
    add(m, contribution(*it, false));
  }
  if (t.kept.empty() && !t.rest.empty() && !stop_at_start &&
      std::holds_alternative<knuth_alt::penalty>(t.rest.head()))
    m.width += item_width(t.rest.head());  // the hyphen at the end of the line
  m.width += joiner_delta;
  return m;
}

}  // namespace

break_point make_break(const services& sv, std::int64_t n, const scan_state& after_c, const items& before_c,
                       const knuth::knuth& c, const items& after, break_type type) {
  break_added added = add_break_item(*sv.measurer, n, before_c, c, after);
  break_point bp{after_c, added.line_reversed, {}, added.after, type};
  if (after_c.seams > 0) {
    bp.measure = finished_measure_slow(sv, n, bp);
  } else {
    real delta = 0;
    if (!before_c.empty() && !added.line_reversed.tail().empty())
      delta = item_width(added.line_reversed.tail().head()) - item_width(before_c.head());
    bp.measure = finished_measure_fast(after_c, added.line_reversed, delta);
  }
  return bp;
}

items line_then_floats(const scan_state& s, const items& tail) {
  return reverse_onto(s.packed, reverse_onto(s.delay_floats, tail));
}

}  // namespace zelvar::pack::line_scan
