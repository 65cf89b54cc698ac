/*
 * Prices last lines, line starts and widows by turning a position between two bounds into a weight
 * from 0 to 1 that scales a cost word. Last-line and line-start prices take their words from a
 * call_words, the caller's or a fresh one, and both entry points share one body; widow_cost reads
 * through break_tuning instead.
 */
#include "pack/costs/para_cost_curves.h"

#include <algorithm>
#include <cstdint>
#include <variant>

#include "base/abort.h"
#include "pack/costs/break_tuning.h"
#include "pack/costs/para_costs.h"

namespace zelvar::para_cost_curves {

// Clamped at both ends, so callers may pass any quotient; 0.25 gives 0.15625.
double smoothstep(double t) {
  if (t <= 0) return 0;
  if (t >= 1) return 1;
  return t * t * (3 - 2 * t);
}

// Two parabolas that meet at 0.5: 0.25 gives 0.125 and 0.75 gives 0.875.
double ease2(double t) {
  if (t <= 0) return 0;
  if (t <= 0.5) return 2 * t * t;
  if (t < 1) return 1 - 2 * (1 - t) * (1 - t);
  return 1;
}

namespace {

// Crossed bounds abort with the caller's code. Equal bounds make a step, because an early return
// is taken before the division could see a zero width.
template <class F>
double ramp(double lower, double upper, double x, const char* code, F&& shape) {
  if (lower > upper) abort::abort(code);
  if (x <= lower) return 0;
  if (x >= upper) return 1;
  return shape((x - lower) / (upper - lower));
}

template <class W>
double last_line_cost_in(W& words, bool use_de, bool full_check, const used_style::used_indent& indent,
                         double available_width, double em, double natural_width) {
  const double w = natural_width;
  const double big_w = available_width;
  double total = 0;
  // The floor of 16 keeps the divisor positive. At 400 available the charge fades out at 150, and
  // a width of 75 pays half.
  if (!use_de)
    total += words.short_fill_last_line_cost() * smoothstep(1 - w / std::max(0.375 * big_w, 16.0));
  // With 400 available and an em of 10, the charge climbs between 387.5 and 400.
  if (!use_de && full_check)
    total += words.full_last_line_cost() * ramp3(big_w - 1.25 * em, big_w, w);
  const double amount = indent.indent_amount;
  // Both strict bounds can hold only for a positive em, so the division is sound. With em 10 and
  // indent 20, the charge starts below 22.5 and is full at 17.5.
  if (indent.indent_type == used_style::indent_type::indent && 0.875 * em < amount &&
      amount < 3.125 * em)
    total += words.last_line_indent_cost() * smoothstep((0.25 * em + amount - w) / (0.5 * em));
  // ease2((4em − w) / 4em), as a ramp so that an em of 0 never divides.
  const double c = use_de ? words.short_last_line_cost_de() : words.short_last_line_cost();
  total += c * ease_ramp(0, 4 * em, 4 * em - w);
  return total;
}

template <class W>
double line_start_cost_in(W& w, std::optional<char32_t> first_code_point, bool stands_alone) {
  // The cases are the starts costly_line_start names: a start added here
  // goes there too, or total fit never asks for its cost.
  if (!first_code_point) return 0;
  // Only the dashes depend on stands_alone; an ellipsis costs the same either way.
  switch (*first_code_point) {
    case U'\u2013':
    case U'\u2014':
      return stands_alone ? w.lone_dash_line_cost() : w.dash_line_start_cost();
    case U'\u2026':
      return w.ellipsis_line_start_cost();
    default:
      return 0;
  }
}

}  // namespace

double ramp3(double lower, double upper, double x) {
  return ramp(lower, upper, x, "R7315", smoothstep);
}

double ease_ramp(double lower, double upper, double x) {
  return ramp(lower, upper, x, "R1803", ease2);
}

double detail::curve_cost_reading(para_costs::call_words& w, bool de, std::uint64_t words, double x) {
  w.read_missing(words);
  return de ? curve_cost<true>(known_words{w}, x) : curve_cost<false>(known_words{w}, x);
}

double ratio_cost(std::int64_t line_number, bool use_de, const adj_ratio::adjustment_ratio& ratio) {
  // A caller without a call's own words reads the block as it is now.
  para_costs::call_words w;
  return ratio_cost(w, line_number, use_de, ratio);
}

double last_line_cost(bool use_de, bool full_check, const used_style::used_indent& indent,
                      double available_width, double em, double natural_width) {
  para_costs::call_words w;
  return last_line_cost_in(w, use_de, full_check, indent, available_width, em, natural_width);
}
double last_line_cost(para_costs::call_words& w, bool use_de, bool full_check, const used_style::used_indent& indent,
                      double available_width, double em, double natural_width) {
  return last_line_cost_in(w, use_de, full_check, indent, available_width, em, natural_width);
}

double widow_cost(double line_width, double available_width) {
  // Below 144 half the missing width counts as filled, which also avoids dividing by a zero width:
  // 50 in 100 gives 0.5. The two formulas agree at 144.
  const double fill = available_width < 144 ? ((144 - available_width) * 0.5 + line_width) / 144
                                            : line_width / available_width;
  double s;
  if (fill >= 1) s = 0;
  else if (fill <= 0.4) s = 1;
  else s = smoothstep((1 - fill) / 0.6);
  return break_tuning::widow_base_cost() + s * break_tuning::widow_short_cost();
}

double hyphen_lines_cost(std::optional<std::int64_t> limit, std::int64_t run_length) {
  para_costs::call_words w;
  return hyphen_lines_cost(w, limit, run_length);
}

double line_start_cost(std::optional<char32_t> first_code_point, bool stands_alone) {
  para_costs::call_words w;
  return line_start_cost_in(w, first_code_point, stands_alone);
}
double line_start_cost(para_costs::call_words& w, std::optional<char32_t> first_code_point, bool stands_alone) {
  return line_start_cost_in(w, first_code_point, stands_alone);
}

}  // namespace zelvar::para_cost_curves
