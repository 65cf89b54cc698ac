/*
 * Scores a candidate line so that best fit can compare breaks, lower being better. The style is
 * first reduced to a goal, which selects one of two formulas in weigh: stretch and shrink for
 * justified text, leftover space for ragged text. A default badness, very_bad set, stands for a
 * break with no usable score, and better_line ranks those by width instead.
 */
#include "pack/breakers/badness.h"

#include <algorithm>
#include <cmath>

namespace zelvar::pack::best_fit::badness {

using knuth::real;

goal_params style_goal_params(const css::style::style& s) {
  using lbc = css::text::line_break_choices;
  // Justified text whose white space doesn't collapse is weighed as ragged.
  bool justified = css::style::text_align_all(s) == css::text::text_align::justify &&
                   css::text::white_space_collapses(css::style::white_space(s));
  real weight = 30;
  switch (css::style::line_break_choices(s)) {
    case lbc::heading_lookahead:
    case lbc::heading_greedy: weight = 5; break;
    case lbc::title_page_lookahead:
    case lbc::title_page_greedy: weight = 2; break;
    default: weight = 30; break;
  }
  return {justified, weight};
}

bool is_justified(const goal_params& g) { return g.justified; }

namespace {

// Best fit weighs every break that fits against the best so far: the two
// weighings of better_line are made in place, where a call cost nearly as
// much as the sums.
[[gnu::always_inline]] inline badness weigh(const goal_params& g, std::int64_t n, const line_scan::break_point& bp,
                                            real w) {
  if (bp.empty) return {};
  const knuth::items& packed = line_scan::packed_of(bp);
  real cost = packed.empty() ? real(0) : knuth::item_cost(packed.head());
  const auto& m = bp.measure;
  if (g.justified) {
    auto r = knuth::adjustment_ratio(w, m.width, m.stretch, m.shrink);
    auto* ratio = adj_ratio::as_ratio(r);
    if (!ratio || ratio->value < -1) return {};
    // The first line counts half: a ratio of -0.5 gives 100 * 0.125 + 0.5 = 13, or 6.5 when n is
    // 1, before the item cost.
    double f = n == 1 ? 0.5 : 1.0;
    double a = std::abs(static_cast<double>(ratio->value));
    return {false, (100 * a * a * a + 0.5) * f + cost};
  }
  if (!line_scan::fits(m.width, w)) return {};
  // Starting from weight 8 and sum 128 pulls the mean towards 16: sizes of weight 8 and sum 80
  // give 208 / 16 = 13.
  double weight = 8 + bp.sizes.weight, sum = 128 + bp.sizes.size_sum;
  double mean = weight < 1 ? 16 : sum / weight;
  double em = std::max(3.0, mean);
  double k = w / em, t, allowance;
  if (k <= 5) {
    t = 0;
    allowance = 0.5;
  } else if (k >= 20) {
    t = 1;
    allowance = 1.5;
  } else {
    double u = (k - 5) / 15;
    // Eases from 0 to 1 without a jump at either limit: k = 12.5 gives u = 0.5, t = 0.5 and an
    // allowance of 1.
    t = 3 * u * u - 2 * u * u * u;
    allowance = 0.5 + t;
  }
  return {false, g.weight * (2 - t) * std::max(0.0, (w - m.width) / em - allowance) + cost};
}

}  // namespace

badness line_badness(const goal_params& g, std::int64_t n, const line_scan::break_point& bp, real w) {
  return weigh(g, n, bp, w);
}

bool better_line(const goal_params& g, std::int64_t n, const line_scan::break_point& best,
                 std::optional<badness>& best_bad, const line_scan::break_point& nb, real w) {
  if (!best_bad) best_bad = weigh(g, n, best, w);
  const badness nbad = weigh(g, n, nb, w);
  const badness& old = *best_bad;
  bool take;
  // When neither is usable, the new break wins only if it fits and is at least as wide as the
  // best.
  if (!old.very_bad && !nbad.very_bad)
    take = old.value >= nbad.value;  // ties go to the later, longer line
  else if (old.very_bad && !nbad.very_bad)
    take = true;
  else if (old.very_bad && nbad.very_bad)
    take = w >= nb.measure.width && nb.measure.width >= best.measure.width;
  else
    take = false;
  if (take) best_bad = nbad;
  return take;
}

}  // namespace zelvar::pack::best_fit::badness
