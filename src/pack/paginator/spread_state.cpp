/*
 * Decides for each packed page whether it stands, waits for its facing page, is packed again with
 * a larger gap, or is given up. spread_step chooses by the current state, the page's side and its
 * gap, and returns a verdict with the page list, path cost and node to go on with. An internal
 * verdict carries the next state, which page_goal turns into the aim for the next packing; an
 * enqueue verdict hands a path to the search queue. A page held back is in the state alone, not in
 * the page list or path cost, until its spread is settled.
 */
#include "pack/paginator/spread_state.h"

#include <algorithm>
#include <cmath>
#include <type_traits>

#include "base/abort.h"
#include "css/page/page.h"
#include "pack/costs/break_tuning.h"

namespace zelvar::pack::spread_state {

namespace {

namespace alt = spread_state_alt;
namespace dest = opt_dest_alt;

// Bounds the divisor of the gap and height ratios to 6 to 72, so a zero or tiny line height cannot
// blow them up.
double line_unit(double h) { return std::max(6.0, std::min(h, 72.0)); }

// 0 for q <= 0, 2q² up to 0.5, 1 − 2(1 − q)² above.
double s_curve(double q) {
  if (q <= 0) return 0;
  if (q <= 0.5) return 2 * q * q;
  return 1 - 2 * (1 - q) * (1 - q);
}

page_list plus(page_list p, const page_pair& x) { return rlist::snoc(p, x); }

pagn_types::pack_dest advance(const shared<page_outputs>& po) { return pagn_types::pack_dest_alt::advance{po}; }

}  // namespace

// The search's cost block keeps the two as its words 93 and 94.
double spread_penalty() { return break_tuning::page_search_cost(); }
double gap_mismatch_weight() { return break_tuning::spread_cost(); }

std::string node_text(std::int64_t node) {
  return std::to_string(node_index(node)) + (node_is_short(node) ? "Sh" : "Fl");
}

// Advances the node by the used height in line units, where an excess of an eighth of a unit or
// more counts as one more. With h = 12, a height of 600 moves it by 50 and 601.5 by 51.
std::int64_t next_node(std::int64_t n, double h, double u) {
  const double z = line_unit(h);
  const double steps = std::floor(u / z + 0.875);
  // Must come before the clamp: a NaN passes through std::clamp, and converting it to an integer
  // is undefined.
  if (!std::isfinite(steps)) abort::abort("spread_step: used height is not a finite number");
  // A page never moves the position back; the bound keeps the sum in range
  // for any height a page can have.
  const auto k = static_cast<std::int64_t>(std::clamp(steps, 0.0, 1e15));
  return node_of_index(node_index(n) + k);
}

double big_gap_penalty(double z, double x) {
  double a;
  if (x <= 1.875 * z) {
    a = 0;
  } else if (x >= 2.5 * z) {
    a = 1;
  } else {
    const double t = (2.5 * z - x) / (1.5 * z);
    a = 1 - 0.5 * t * t;
  }
  return 4 * spread_penalty() * a;
}

// Judges the recto by its smallest possible gap. Two arcs meet at b = 0.5 when the gap is one
// unit: with z = 12, a gap of 9 gives 0, 10.5 gives 0.125, 12 gives 0.5 and 18 gives 1.
double recto_gap_penalty(const range& g, double z) {
  const double x = g.min;
  double b;
  if (x <= 0.75 * z) {
    b = 0;
  } else if (x >= 1.5 * z) {
    b = 1;
  } else if (x <= z) {
    const double t = (x - 0.75 * z) / (0.25 * z);
    b = 0.5 * t * t;
  } else {
    const double t = (1.5 * z - x) / (0.5 * z);
    b = 1 - 0.5 * t * t;
  }
  return 0.625 * spread_penalty() * b;
}

namespace {
double gap_pen(double s, double z) {
  if (s <= 0.9 * z) return 0;
  if (s <= 1.9 * z) return spread_penalty();
  return big_gap_penalty(z, s);
}
}  // namespace

// Returns the distance between the two gaps and the cost of the pair. Without a second gap the
// distance is 0, so distance tests in spread_step cannot fire, but the first gap is still charged
// for its size.
std::pair<double, double> gap_mismatch(const range& r, const std::optional<range>& g, double z) {
  if (!g) return {0.0, gap_pen(r.min, z)};
  const range d = range_arith::abs_range(range_arith::difference(*g, r));
  const double dmin = d.min;
  double shared_gap;
  // The gap both pages could show: for ranges that do not meet, the upper end of the smaller one,
  // otherwise the least value common to both. For 10 to 14 against 20 to 25 it is 14; against 12
  // to 20 it is 12.
  if (g->min > r.max)
    shared_gap = r.max;
  else if (g->max < r.min)
    shared_gap = g->max;
  else
    shared_gap = std::max(r.min, g->min);
  double q = dmin / z;
  // Softens distances under one unit: a quarter unit weighs 0.125, three quarters 0.875. The curve
  // reaches 1 at q = 1, where the linear part takes over without a jump.
  if (q < 1) q = s_curve(q);
  return {dmin, gap_mismatch_weight() * q + gap_pen(shared_gap, z)};
}

step_result spread_step(const step_input& in) {
  const double h = in.line_height;
  const double z = line_unit(h);
  // These limits use the line height itself, not the bounded unit. For h = 12 they are 22.8, 10.8
  // and 10.8; for h = 8 the floors 19, 10 and 9 apply.
  const double t19 = std::max(19.0, 1.9 * h);
  const double t10 = std::max(10.0, 0.9 * h);
  const double t9 = std::max(9.0, 0.9 * h);
  const std::int64_t newnode = next_node(in.node, h, in.used_height);
  const auto& g = in.gap;
  const general& gen = *in.inputs->input_page_info.general;
  const bool verso = css::page::page_side(gen.document_progression_flags, gen.pdf_page_num) == 1;
  const page_list& ps = in.pages;
  const double c = in.cost, cc = in.path_cost;

  return std::visit(
      [&](const auto& s) -> step_result {
        using S = std::decay_t<decltype(s)>;
        if constexpr (std::is_same_v<S, alt::init>) {
          if (!g) return {dest::internal{advance(in.outputs), alt::init{}}, plus(ps, in.page), cc + c, newnode};
          if (g->min >= t19)
            return {dest::enqueue{in.outputs, std::nullopt}, plus(ps, in.page), cc + c + big_gap_penalty(z, g->min),
                    newnode};
          if (verso && g->min >= t10)
            return {dest::internal{advance(in.outputs), alt::final_recto{false, *g}}, plus(ps, in.page), cc + c,
                    newnode};
          // The verso is held back: pages and path cost return unchanged, and its page and cost
          // travel in the state until the recto is known.
          if (verso)
            return {dest::internal{advance(in.outputs),
                                   alt::do_full_recto{in.inputs, short_node(in.node), in.page, c, *g}},
                    ps, cc, newnode};
          const double pen = recto_gap_penalty(*g, z);
          if (g->min >= t10) return {dest::enqueue{in.outputs, std::nullopt}, plus(ps, in.page), cc + c + pen, newnode};
          // The alternative restarts before this page, so it takes the old page list and path
          // cost, under the short node.
          return {dest::enqueue{in.outputs, alt_arc{*g, in.inputs, short_node(in.node), ps, cc}}, plus(ps, in.page),
                  cc + c + pen, newnode};
        } else if constexpr (std::is_same_v<S, alt::final_recto>) {
          const auto [d, m] = gap_mismatch(s.verso_gap, g, z);
          // A shorter verso was packed to improve the spread, so a recto that still misses its gap
          // ends the path.
          if (s.from_alternative && d >= t9) return {dest::dead_end{}, ps, cc, in.node};
          return {dest::enqueue{in.outputs, std::nullopt}, plus(ps, in.page), cc + c + m, newnode};
        } else if constexpr (std::is_same_v<S, alt::do_full_recto>) {
          const auto [d, m] = gap_mismatch(s.verso_gap, g, z);
          // With h = 12, goes back at once when the gaps differ by at least 10.8 and the recto's
          // gap is at most 50. Both pages and their joint cost are kept so this spread can be
          // restored.
          if (g && d >= 0.9 * h && d >= 7 && g->max <= std::max(3.5 * h, 50.0))
            return {dest::internal{pagn_types::pack_dest_alt::backtrack{s.verso_inputs},
                                   alt::do_verso_shorter{s.verso_gap, {s.verso_page, in.page}, c + s.verso_cost + m,
                                                         in.outputs, newnode}},
                    ps, cc, s.verso_node};
          return {dest::enqueue{in.outputs, alt_arc{s.verso_gap, s.verso_inputs, s.verso_node, ps, cc}},
                  plus(plus(ps, s.verso_page), in.page), cc + c + s.verso_cost + m, newnode};
        } else if constexpr (std::is_same_v<S, alt::do_verso_shorter>) {
          if (!g) return {dest::internal{advance(in.outputs), alt::init{}}, plus(ps, in.page), cc + c, newnode};
          // The verso came out far too short, so the first spread is restored and the path
          // continues from its recto's outputs, not from this page's.
          if (g->min > s.verso_gap.max + t19)
            return {dest::enqueue{s.recto_outputs, std::nullopt}, plus(plus(ps, s.spread.first), s.spread.second),
                    cc + s.spread_cost, s.recto_node};
          return {dest::internal{advance(in.outputs), alt::do_short_recto{s.spread, s.spread_cost, s.recto_outputs,
                                                                           s.recto_node, in.page, c, *g}},
                  ps, cc, newnode};
        } else if constexpr (std::is_same_v<S, alt::shorter_alt>) {
          if (!g) return {dest::internal{advance(in.outputs), alt::init{}}, plus(ps, in.page), cc + c, newnode};
          if (g->min >= t19) return {dest::dead_end{}, ps, cc, in.node};
          if (verso)
            return {dest::internal{advance(in.outputs), alt::final_recto{true, *g}}, plus(ps, in.page), cc + c,
                    newnode};
          return {dest::enqueue{in.outputs, std::nullopt}, plus(ps, in.page), cc + c + recto_gap_penalty(*g, z),
                  newnode};
        } else {
          static_assert(std::is_same_v<S, alt::do_short_recto>);
          const double m2 = gap_mismatch(s.short_verso_gap, g, z).second;
          // Both sides leave out the path cost, so only the two spreads are compared; a tie keeps
          // the first. A recto without a gap skips the comparison and the new spread wins.
          if (g && c + s.short_verso_cost + m2 >= s.spread_cost)
            return {dest::enqueue{s.recto_outputs, std::nullopt}, plus(plus(ps, s.spread.first), s.spread.second),
                    cc + s.spread_cost, s.recto_node};
          return {dest::enqueue{in.outputs, std::nullopt}, plus(plus(ps, s.short_verso), in.page),
                  cc + c + s.short_verso_cost + m2, newnode};
        }
      },
      in.state);
}

// A page packed again must leave at least 7 more than the largest gap it had: after a gap of 2 to
// 5 the goal is 12.
pagn_types::goal_gap page_goal(const spread_state& s) {
  using namespace pagn_types::goal_gap_alt;
  return std::visit(
      [](const auto& x) -> pagn_types::goal_gap {
        using S = std::decay_t<decltype(x)>;
        if constexpr (std::is_same_v<S, alt::init>) return ge{0.0};
        else if constexpr (std::is_same_v<S, alt::final_recto> || std::is_same_v<S, alt::do_full_recto>)
          return near{x.verso_gap};
        else if constexpr (std::is_same_v<S, alt::do_verso_shorter>) return ge{x.verso_gap.max + 7};
        else if constexpr (std::is_same_v<S, alt::shorter_alt>) return ge{x.gap.max + 7};
        else return near{x.short_verso_gap};
      },
      s);
}

page_list flush_pending(const spread_state& s, const page_list& p) {
  if (const auto* f = std::get_if<alt::do_full_recto>(&s)) return plus(p, f->verso_page);
  if (const auto* r = std::get_if<alt::do_short_recto>(&s)) return plus(p, r->short_verso);
  // This state holds a whole spread and its cost, which a page list alone cannot settle, so
  // callers must resolve it first, as search_step does when out of budget.
  if (std::holds_alternative<alt::do_verso_shorter>(s)) abort::abort("backtracked to different state");
  return p;
}

}  // namespace zelvar::pack::spread_state

namespace zelvar::pack::pagn_types {

real packer_gap_goal(const goal_gap& g) {
  if (const auto* ge = std::get_if<goal_gap_alt::ge>(&g)) return ge->value;
  // A facing gap of 14 to 20 gives a goal of 4; one starting below 10 gives 0, never a negative
  // goal.
  return std::max<double>(0.0, std::get<goal_gap_alt::near>(g).gap.min - 10);
}

}  // namespace zelvar::pack::pagn_types
