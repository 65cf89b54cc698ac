#include "pack/breakers/first_fit.h"

#include <cmath>

#include "pack/knuth/hyphenate.h"
#include "pack/knuth/line_ends.h"
#include "pack/knuth/overflow_wrap.h"

namespace zelvar::pack::first_fit {

using namespace knuth;
using namespace line_scan;

namespace {

struct outflow_stop {
  real x = 0;
  knuth::knuth item;
  items rest;
};

struct scan_out {
  std::optional<break_point> line;
  std::optional<outflow_stop> outflow;
};

bool only_indent_packed(const scan_state& s) {
  return s.count == 1 && box_as<box_alt::indent>(s.packed.head());
}

scan_out scan(const services& sv, const line_args& a, const items& start_items, const page_info& pi, real w_line) {
  eval_in in{a.n, a.used_height, a.direction, a.container_width};
  const scan_state init = start_state(pi);
  scan_state st = init;
  break_point last = initial_break(init, start_items);
  items rest = start_items;
  int changed_restarts = 0, wrap_restarts = 0;
  while (true) {
    if (rest.empty()) return {last, {}};
    const knuth::knuth& s = rest.head();
    eval_out ev = sv.eval(in, st.pi, s, rest.tail());
    if (ev.changed && changed_restarts < max_line_restarts) {
      ++changed_restarts;
      rest = line_then_floats(st, cons(ev.item, ev.after));
      st = init;
      last = initial_break(init, rest);
      continue;
    }
    const knuth::knuth& c = ev.item;
    if (auto* ib = box_as<box_alt::inline_block>(c); ib && is_outflow_inline_block(c)) {
      bool is_float = ib->block_style.ptr() && style_is_float(*ib->block_style);
      if (!is_float || (st.delay_floats.empty() &&
                        (st.width <= 0 || fits(ib->width, w_line - st.width) || only_indent_packed(st))))
        return {{}, outflow_stop{st.xpos, s, line_then_floats(st, ev.after)}};
      st.delay_floats = cons(s, st.delay_floats);
      rest = ev.after;
      continue;
    }
    items before_c = st.packed;
    st = pack_item(st, c, ev.pi);
    auto bt = break_type_at(before_c, c);
    if (!bt) {
      rest = ev.after;
      continue;
    }
    if (*bt == break_type::other_break_type_zero_width && drops_real_glue(ev.after))
      bt = break_type::other_break_type_nonzero_width;
    break_point g = make_break(sv, a.n, st, before_c, c, ev.after, *bt);
    if (fits(g.measure.width, w_line)) {
      if (std::holds_alternative<knuth_alt::forced_break>(c)) return {g, {}};
      last = g;
      rest = ev.after;
      continue;
    }
    // Overflow: more breaks from hyphenation, else the last fit, else a cut.
    if (a.hyphenate) {
      auto hy = hyphenate_next_word(a.n, *st.pi.general, last.state.packed, last.remain);
      if (hy.changed) {
        st = last.state;
        last.remain = hy.result;
        rest = hy.result;
        continue;
      }
    }
    if (std::abs(w_line - a.container_width) > 1e-4 || !finished_line(sv, a.n, last).empty()) return {last, {}};
    if (wrap_restarts < max_line_restarts) {
      if (auto cut = do_overflow_wrap(sv.log, *sv.measurer, a.n, g.state.packed, w_line, g.state.width)) {
        ++wrap_restarts;
        // The cut's kept items start at the line's start, so the line is
        // set again from its start.
        items again = reverse_onto(
            cut->stay_reversed,
            cons(knuth_alt::penalty{penalty_alt::hard{}, 0.0},
                 reverse_onto(cut->cut_reversed,
                              reverse_onto(g.state.delay_floats, cons(cut->break_item, g.remain)))));
        st = init;
        last = initial_break(init, again);
        rest = again;
        continue;
      }
    }
    return {g, {}};
  }
}

}  // namespace

breaker_out first_fit_line_with(const services& sv, const line_args& args, const items& its, const page_info& pi,
                                const areas::areas& ars) {
  line_args a = args;
  items rest = its;
  page_info cur_pi = pi;
  areas::areas cur_areas = ars;
  std::vector<parabox> placed;
  bool any_placed = false;
  while (true) {
    areas::area h = areas::next_line_area(cur_areas);
    real w_line = areas::area_width(h);
    items start = rest;
    if (auto ind = indent_item(a.indent, a.n)) start = cons(*ind, start);
    scan_out so = scan(sv, a, start, cur_pi, w_line);
    if (so.outflow) {
      real x = a.direction == css::box::direction::rtl ? h.right - so.outflow->x : h.left + so.outflow->x;
      auto done = sv.place_outflow(outflow_request{x, so.outflow->item, a.used_height, a.direction, cur_pi, cur_areas,
                                                   a.container_width});
      if (!done) {
        if (!any_placed) return {std::nullopt, its, pi, ars};
        return {line_result{placed, std::nullopt}, rest, cur_pi, cur_areas};
      }
      placed.insert(placed.end(), done->boxes.begin(), done->boxes.end());
      any_placed = true;
      cur_pi = done->pi;
      cur_areas = done->areas;
      rest = drop_leading_discardables(so.outflow->rest);
      a.indent.indent_amount = 0;  // an indent box already among the items stays
      continue;
    }
    const break_point& bp = *so.line;
    items line = finished_line(sv, a.n, bp);
    items remaining = reverse_onto(bp.state.delay_floats, bp.remain);
    if (!line.empty()) {
      return {line_result{placed, line_out{line, bp.measure.width, bp.type}}, remaining, bp.state.pi, cur_areas};
    }
    if (bp.remain.empty()) return {line_result{placed, std::nullopt}, remaining, bp.state.pi, cur_areas};
    if (!any_placed) return {std::nullopt, its, pi, ars};
    return {line_result{placed, std::nullopt}, rest, cur_pi, cur_areas};
  }
}

breaker_out first_fit_line(const line_args& a, const items& its, const page_info& pi, const areas::areas& ars) {
  product_services ps(pi);
  return first_fit_line_with(ps.get(), a, its, pi, ars);
}

}  // namespace zelvar::pack::first_fit
