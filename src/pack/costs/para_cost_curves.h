#pragma once
// The cost functions of line breaking over the cost block: what an adjustment
// ratio costs, what the shape of a paragraph's last line costs, runs of
// hyphenated lines, a line that opens with a dash or an ellipsis, and a lone
// line carried to another page. Each reads the words it needs from the block
// (one lock per word) and keeps nothing, or, given a call's words, from
// those.
//
// Internal errors only for broken arguments: a ramp whose bounds are the
// wrong way round ("R7315", or "R1803" for the eased ramp), which only a
// negative em gives. No division meets a zero divisor for non-negative
// widths: every ramp tests its bounds before it divides.
#include <cstdint>
#include <optional>

#include "prepack/used_indent.h"
#include "pack/costs/adj_ratio.h"
#include "pack/costs/para_costs.h"

namespace zelvar::para_cost_curves {

// 0 up to t = 0, 1 from t = 1, 3t² − 2t³ between.
double smoothstep(double t);
// 0 up to t = 0, 2t² to t = 0.5, 1 − 2(1 − t)² to t = 1, then 1.
double ease2(double t);
// 0 at or below lower, 1 at or above upper, smoothstep between; "R7315" when
// lower > upper.
double ramp3(double lower, double upper, double x);
// The same ramp over ease2; "R1803" when lower > upper.
double ease_ramp(double lower, double upper, double x);

// The cost of a line's ratio: 10000 for an infinity; otherwise the shrink or
// stretch curve (the _de pair when use_de) by the piece the ratio falls in,
// 10000 at or below the shrink limit. The first line of a paragraph (n = 1)
// weighs a finite ratio's cost, the limit's 10000 included, by its
// first-line factor.
double ratio_cost(std::int64_t line_number, bool use_de, const adj_ratio::adjustment_ratio& ratio);

// The cost of a paragraph's last line of natural width w in the measure W:
// too short for the measure, nearly full (full_check), not longer than the
// indent, and very short against the em.
double last_line_cost(bool use_de, bool full_check, const used_style::used_indent& indent,
                      double available_width, double em, double natural_width);

// The cost of a lone line of width x carried to another page or column of
// width W: the base widow cost, plus the short-line cost in full for a line
// at most 40% full (a narrow measure counts as if padded to 144 points).
double widow_cost(double line_width, double available_width);

// The cost of a run of n hyphenated lines: nothing for fewer than two; n
// lines' cost, plus the limit cost once the run exceeds the limit.
double hyphen_lines_cost(std::optional<std::int64_t> limit, std::int64_t run_length);

// The cost of a line's start, given the first code point of its first text
// box when the line opens with a word or non-word box of non-empty text, and
// whether that box stands alone (the only item, or followed by a forced
// break). The breakers turn their items into these two facts.
double line_start_cost(std::optional<char32_t> first_code_point, bool stands_alone);
// Whether a line opening with this code point can cost anything: an en or
// em dash or an ellipsis. Every other start costs 0, which a caller pricing
// many lines knows without asking.
inline bool costly_line_start(char32_t c) { return c == U'\u2013' || c == U'\u2014' || c == U'\u2026'; }

namespace detail {

inline constexpr double k_infinite_cost = 10000;

// How a price reads the words a call has all of: straight, without asking.
struct known_words {
  const para_costs::call_words& w;
  double operator()(int i) const { return w.known(i); }
};

// The piece whose three coefficients start at word `at`, at x: as
// call_words::curve_coefficient lays them out.
template <bool Shrink, class Words>
[[gnu::always_inline]] inline double piece_cost(const Words& word, int at, double x) {
  const double p0 = word(at);
  const double p1 = word(at + 1);
  const double p2 = word(at + 2);
  return Shrink ? p0 - p1 * x + p2 * x * x : p0 + p1 * x + p2 * x * x;
}

// A finite ratio's cost before the first line's weight: the shrink or
// stretch curve (the _de pair with De) by the piece x falls in, 10000 at or
// below the shrink limit. Words reads word i of the block.
// The piece is picked by selects, not a branch per knot: the lines a break
// weighs fall on one piece or another in no order a predictor learns, and
// pricing waited on the branches it missed (with selects the line-breaking
// benchmark's total fit ran some 2% faster). The first knot that holds
// picks the piece, as a chain of tests would, in whatever order a patched
// block holds them.
template <bool De, class Words>
[[gnu::always_inline]] inline double curve_cost(const Words& word, double x) {
  namespace ix = para_costs::word_index;
  using para_costs::curve;
  if (x < 0) {
    constexpr int at = 12 * static_cast<int>(De ? curve::shrink_de : curve::shrink);
    int piece = x > word(ix::shrink_limit) ? 3 : 4;
    piece = x > word(ix::shrink_knot3) ? 2 : piece;
    piece = x > word(ix::shrink_knot2) ? 1 : piece;
    piece = x > word(ix::shrink_knot1) ? 0 : piece;
    if (piece == 4) [[unlikely]]
      return k_infinite_cost;
    return piece_cost<true>(word, at + 3 * piece, x);
  }
  constexpr int at = 12 * static_cast<int>(De ? curve::stretch_de : curve::stretch);
  int piece = x < word(ix::stretch_knot3) ? 2 : 3;
  piece = x < word(ix::stretch_knot2) ? 1 : piece;
  piece = x < word(ix::stretch_knot1) ? 0 : piece;
  return piece_cost<false>(word, at + 3 * piece, x);
}

// The words the curve of a ratio's sign may read: its twelve coefficients,
// and `knots` knots from `first_knot`.
constexpr std::uint64_t curve_words(para_costs::curve c, int first_knot, int knots) {
  return (std::uint64_t{0xfff} << (12 * static_cast<int>(c))) | (((std::uint64_t{1} << knots) - 1) << first_knot);
}

// curve_cost for a call that lacks some of `words`, the words a curve may
// read: those it lacks are read first, under one hold of the lock, and the
// price is then read straight, as every later price on that curve is.
// Asking for each word as the price reads it kept a call on this path for
// as long as its lines had not fallen on every piece of the curve, which
// many paragraphs' lines never do.
double curve_cost_reading(para_costs::call_words& w, bool de, std::uint64_t words, double x);

template <bool De>
[[gnu::always_inline]] inline double finite_ratio_cost(para_costs::call_words& w, bool first, double x) {
  namespace ix = para_costs::word_index;
  using para_costs::curve;
  constexpr std::uint64_t shrink_words = curve_words(De ? curve::shrink_de : curve::shrink, ix::shrink_knot1, 4);
  constexpr std::uint64_t stretch_words = curve_words(De ? curve::stretch_de : curve::stretch, ix::stretch_knot1, 3);
  const bool shrink = x < 0;
  // A call has read every word of a curve from its first price on it:
  // from then on the words are read straight, here, and reading them (and
  // the call) is left to that first price.
  const std::uint64_t words = shrink ? shrink_words : stretch_words;
  const double cost = w.have_all(words) ? curve_cost<De>(known_words{w}, x) : curve_cost_reading(w, De, words, x);
  if (!first) return cost;
  if (shrink) return cost * (De ? w.first_line_shrink_weight_de() : w.first_line_shrink_weight());
  return cost * (De ? w.first_line_stretch_weight_de() : w.first_line_stretch_weight());
}

}  // namespace detail

// The same costs priced from the words of one call (para_costs::call_words)
// in place of the block read anew at every use. The ratio's cost is here,
// so that a breaker pricing every line it weighs asks without a call.
[[gnu::always_inline]] inline double ratio_cost(para_costs::call_words& w, std::int64_t line_number, bool use_de,
                                                const adj_ratio::adjustment_ratio& ratio) {
  const auto* r = adj_ratio::as_ratio(ratio);
  if (!r) return detail::k_infinite_cost;
  const bool first = line_number == 1;
  return use_de ? detail::finite_ratio_cost<true>(w, first, r->value)
                : detail::finite_ratio_cost<false>(w, first, r->value);
}
double last_line_cost(para_costs::call_words& w, bool use_de, bool full_check, const used_style::used_indent& indent,
                      double available_width, double em, double natural_width);
// Here, so that total fit, which asks for every line it prices (nearly
// always for no hyphen and so for 0), asks without a call.
[[gnu::always_inline]] inline double hyphen_lines_cost(para_costs::call_words& w, std::optional<std::int64_t> limit,
                                                       std::int64_t run_length) {
  const double n = static_cast<double>(run_length);
  if (limit && *limit < run_length) return n * w.hyphen_line_cost() + w.hyphen_limit_cost();
  if (run_length < 2) return 0;
  return n * w.hyphen_line_cost();
}
double line_start_cost(para_costs::call_words& w, std::optional<char32_t> first_code_point, bool stands_alone);

}  // namespace zelvar::para_cost_curves
