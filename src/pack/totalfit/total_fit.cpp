#include "pack/totalfit/total_fit.h"

#include <unistd.h>

#include <algorithm>
#include <array>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <memory>
#include <new>
#include <span>
#include <type_traits>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "base/abort.h"
#include "base/flat_table.h"
#include "base/utf8.h"
#include "css/page/page.h"
#include "log/log.h"
#include "pack/costs/break_tuning.h"
#include "pack/costs/para_cost_curves.h"
#include "pack/costs/para_costs.h"
#include "pack/costs/style_access.h"
#include "pack/block/util.h"
#include "pack/knuth/block_pool.h"
#include "pack/knuth/eval.h"
#include "pack/knuth/eval_inline.h"
#include "pack/knuth/hyphenate.h"
#include "pack/knuth/line_ends.h"
#include "pack/knuth/overflow_wrap.h"
#include "pack/knuth/tail_count.h"
#include "pack/paginator/costs_trace.h"
#include "pack/totalfit/quotient.h"

namespace zelvar::pack::total_fit {

namespace kn = pack::knuth;

namespace {

using kn::knuth;
namespace ka = kn::knuth_alt;

// Read once at start-up.
const bool g_show_costs = costs_traced();

constexpr double k_width_tolerance = 1e-4;
constexpr std::size_t k_max_solutions = 16;
constexpr std::size_t k_most_active = 512;
constexpr std::size_t k_gathered_room = 32;
constexpr std::size_t k_records_grown = 4096;  // items of a paragraph whose item records grow as they go
constexpr std::size_t k_sums_first_room = 512;  // sums entries made room for before any item is counted
// A walk over more items than this keeps the sums and the item records of
// the items its live points' lines can still reach, in a window of at
// least k_slide_room entries, rather than those of every item to the end.
constexpr std::size_t k_slide_from = std::size_t{1} << 16;
constexpr std::size_t k_slide_room = std::size_t{1} << 15;
// Lines every live solution shares are made as the walk goes from this
// many items on (a shorter paragraph's items stay in the cache to its
// end), and looked for again after each stretch of as many more.
constexpr std::int64_t k_settle_from = 2048;
constexpr std::int64_t k_settle_stride = 256;
constexpr std::int64_t k_settle_per_step = 1;
// The largest ratio a line set again tolerates, for the lines the walk
// builds itself. Handed on by reference from here: a temporary made at each
// call was stored in two halves and copied whole as a stacked argument, a
// load the processor cannot forward from two stores, which stalled the walk
// at every head line it built.
constexpr std::optional<double> k_art{2.0};
// No such ratio (a break whose line is too loose, or forced), handed on by
// reference as k_art is: a break the walk accepts takes one of the two.
// Made at each break, the optional was stored in two halves and loaded
// whole as the break loop's argument, which stalled every break accepted.
constexpr std::optional<double> k_no_art{};
// An index `by` items past `at`; a stride too large for the index type
// (a test's "never") stays at the largest one.
std::int64_t past(std::int64_t at, std::int64_t by) {
  return by > std::numeric_limits<std::int64_t>::max() - at ? std::numeric_limits<std::int64_t>::max() : at + by;
}

bool is_penalty(const knuth& k) { return std::holds_alternative<ka::penalty>(k); }
bool is_glue(const knuth& k) { return std::holds_alternative<ka::glue>(k); }
bool is_forced_break(const knuth& k) { return std::holds_alternative<ka::forced_break>(k); }
bool is_short_forced_break(const knuth& k) {
  const auto* f = std::get_if<ka::forced_break>(&k);
  return f && f->kind == css::text::zelvar_forced_breaks::short_;
}

double number_of(const adj_ratio::adjustment_ratio& r) {
  const auto* x = adj_ratio::as_ratio(r);
  if (!x) abort::abort("R4462");
  return x->value;
}

bool n_lines_is_auto(const css::style::style& s) {
  return std::holds_alternative<css::text::n_lines_auto>(s.misc_uninh_props->mu_n_lines.v);
}

bool lang_starts(const std::string& tag, std::string_view two) {
  return tag.size() >= 2 && tag.compare(0, 2, two) == 0 && (tag.size() == 2 || tag[2] == '-');
}

// The last item of a non-empty list.
const knuth& last_of(const items& l) {
  const knuth* last = nullptr;
  for (const auto& k : l) last = &k;
  return *last;
}

// The first n items of a list, as their own list in the same order: one
// copy and one cell per item.
items take(const items& l, std::int64_t n) {
  std::vector<const knuth*> first;
  first.reserve(static_cast<std::size_t>(std::max<std::int64_t>(n, 0)));
  auto it = l.begin();
  for (std::int64_t i = 0; i < n && it != l.end(); ++i, ++it) first.push_back(&*it);
  items out;
  for (auto p = first.rbegin(); p != first.rend(); ++p) out = cons(**p, out);
  return out;
}

items drop(items l, std::int64_t n) {
  for (std::int64_t i = 0; i < n && !l.empty(); ++i) l = l.tail();
  return l;
}

// Whether a line after a cursive break can take its joiner: the joiner goes
// into the text of the line's first item, and where overflow wrap cut the
// first word that item is a piece of the word's graphemes, which has no text.
// Such a line starts without the joiner. Asked only where a joiner is due.
bool takes_joiner(const items& line_reversed) {
  return !line_reversed.empty() && kn::is_word_or_non_word(last_of(line_reversed));
}
bool takes_leading_joiner(const items& line) { return !line.empty() && kn::is_word_or_non_word(line.head()); }

}  // namespace

// ---- Goals ----

goal_params style_goal_params(const css::style::style& s) {
  goal_params g;
  if (css::style::text_align_all(s) == css::text::text_align::justify) {
    g.goal_type = goal_type::justify;
  } else {
    using lbc = css::text::line_break_choices;
    switch (s.misc_inh_props->mi_line_break_choices) {
      case lbc::body_greedy:
      case lbc::body_lookahead:
      case lbc::fast: g.goal_type = goal_type::body; break;
      case lbc::heading_lookahead:
      case lbc::heading_greedy: g.goal_type = goal_type::heading; break;
      case lbc::title_page_lookahead:
      case lbc::title_page_greedy: g.goal_type = goal_type::title; break;
      case lbc::pie_crust: g.goal_type = goal_type::pie_crust; break;
    }
  }
  const std::string tag = style_access::lang_string(s);
  g.use_de = lang_starts(tag, "de") || lang_starts(tag, "it") || lang_starts(tag, "ru") || lang_starts(tag, "uk");
  double factor = 1.0;
  if (lang_starts(tag, "de")) factor = 1.3;
  else if (lang_starts(tag, "ja")) factor = 0.6;
  else if (lang_starts(tag, "zh")) factor = 0.5;
  const double base = g.goal_type == goal_type::title ? 1.0 / 30 : g.goal_type == goal_type::heading ? 1.0 / 12 : 0.5;
  g.wide_r_per_em = base * factor;
  g.max_hyphen_lines = s.misc_inh_props->mi_hyphenate_lines;
  return g;
}

bool total_fit_style_test(const css::style::style& s) {
  using lbc = css::text::line_break_choices;
  const auto c = s.misc_inh_props->mi_line_break_choices;
  return css::style::text_align_all(s) == css::text::text_align::justify || c == lbc::body_lookahead ||
         c == lbc::heading_lookahead || c == lbc::title_page_lookahead || c == lbc::pie_crust;
}

// ---- Ratios ----

namespace {
template <class Line>
double em_of(const Line& line) {
  double sum_w = 0, sum_sw = 0;
  for (const auto& k : line) {
    const auto* t = kn::text_box_fields(k);
    if (!t) continue;
    const double wt = t->width > 0 ? static_cast<double>(t->width) : 1.0;
    const double size = t->style().ptr() ? static_cast<double>(t->style()->font_size.value) : 16.0;
    sum_w += wt;
    sum_sw += size * wt;
  }
  return (128 + sum_sw) / (8 + sum_w);
}
}  // namespace

double line_em(const items& line) { return em_of(line); }

namespace {

adj_ratio::adjustment_ratio ragged_ratio_em(const goal_params& g, double em, double width, double natural_width) {
  const double e = std::max(3.0, em);
  const double r = para_cost_curves::ramp3(5, 20, width / e);
  const double allowance = (0.5 + r) * e;
  const double gap = width - natural_width - allowance;
  if (gap <= 0) return adj_ratio::ratio{gap / allowance};
  return adj_ratio::ratio{(2 - r) * g.wide_r_per_em * gap / e};
}

}  // namespace

adj_ratio::adjustment_ratio ragged_ratio(const goal_params& g, const items& line, double width,
                                         double natural_width) {
  return ragged_ratio_em(g, line_em(line), width, natural_width);
}

namespace {

// A line's ratio given its em (asked for ragged goals only).
// line_ratio_em_into and adjustment_ratio_into below repeat these steps in
// place, and the loop for plain breaks (justified, no short forced break,
// the walk's own width) takes their last: a change here is a change there.
template <class Em>
[[gnu::always_inline]] inline adj_ratio::adjustment_ratio line_ratio_em(const goal_params& g, break_type t, const Em& em,
                                                                        double width, double natural_width,
                                                                        double stretch, double shrink) {
  if (std::isnan(width)) abort::abort("R2573");
  // An auto-width block or margins wider than the container leave a
  // negative measure: nothing fits, which a measure of 0 says as well.
  width = std::max(width, 0.0);
  if (t == break_type::forced_short_break && natural_width <= width + k_width_tolerance)
    return adj_ratio::ratio{1 - (natural_width + 1) / (width + 1)};
  if (is_ragged(g)) return ragged_ratio_em(g, em(), width, natural_width);
  return kn::adjustment_ratio(width, natural_width, stretch, shrink);
}

// kn::adjustment_ratio's ratio, made straight in `to`, alternative by
// alternative. A ratio made apart and then copied in is read back whole
// from the two stores that made it (its number and its index byte), a load
// the processor cannot forward from two stores: the head line's measure
// waited on two such copies at every break.
// LineRatiosMadeInPlaceAreTheItemLayers holds the two to one result.
// The target is a number (line_ratio_em_into makes it so), so the width's
// test against it is the plain comparison, which the reals' order answers
// alike: that order's call, out of line where the head line is measured,
// cost one at every break.
[[gnu::always_inline]] inline void adjustment_ratio_into(adj_ratio::adjustment_ratio& to, double target,
                                                         kn::real width, kn::real stretch, kn::real shrink) {
  const double d = target - width;
  if (std::abs(d) <= 0.0001) to.emplace<adj_ratio::ratio>(0.0);
  else if (static_cast<double>(width) < target) {
    if (stretch >= kn::unlimited_stretch) to.emplace<adj_ratio::ratio>(0.0);
    else if (stretch > 0) to.emplace<adj_ratio::ratio>(d / stretch);
    else to.emplace<adj_ratio::positive_infinite>();
  } else if (shrink > 0) {
    to.emplace<adj_ratio::ratio>(d / shrink);
  } else {
    to.emplace<adj_ratio::negative_infinite>();
  }
}

// line_ratio_em's ratio, made straight in `to` as above; its steps are
// line_ratio_em's, which the general path and the plain breaks' loop take.
template <class Em>
[[gnu::always_inline]] inline void line_ratio_em_into(adj_ratio::adjustment_ratio& to, const goal_params& g,
                                                      break_type t, const Em& em, double width, double natural_width,
                                                      double stretch, double shrink) {
  if (std::isnan(width)) abort::abort("R2573");
  width = std::max(width, 0.0);
  if (t == break_type::forced_short_break && natural_width <= width + k_width_tolerance)
    to.emplace<adj_ratio::ratio>(1 - (natural_width + 1) / (width + 1));
  else if (is_ragged(g))
    to = ragged_ratio_em(g, em(), width, natural_width);
  else
    adjustment_ratio_into(to, width, natural_width, stretch, shrink);
}

// kn::adjustment_ratio's ratio for a target that is a number, as the
// walk's width is (walk makes it so): the width's test against it is then
// the plain comparison, which the reals' order (a NaN after every number)
// answers alike, without its tests for a NaN at every line the loop for
// plain breaks weighs. Its other steps are kn::adjustment_ratio's: a change
// there is a change here.
[[gnu::always_inline]] inline adj_ratio::adjustment_ratio number_target_ratio(double target, kn::real width,
                                                                              kn::real stretch, kn::real shrink) {
  const double d = target - width;
  if (std::abs(d) <= 0.0001) return adj_ratio::ratio{0.0};
  if (static_cast<double>(width) < target) {
    if (stretch >= kn::unlimited_stretch) return adj_ratio::ratio{0.0};
    if (stretch > 0) return adj_ratio::ratio{d / stretch};
    return adj_ratio::positive_infinite{};
  }
  if (shrink > 0) return adj_ratio::ratio{d / shrink};
  return adj_ratio::negative_infinite{};
}

}  // namespace

adj_ratio::adjustment_ratio line_ratio(const goal_params& g, break_type t, const items& line,
                                       double width, double natural_width, double stretch, double shrink) {
  return line_ratio_em(g, t, [&] { return line_em(line); }, width, natural_width, stretch, shrink);
}

adj_ratio::adjustment_ratio line_items_ratio(const goal_params& g, break_type t, const kn::line_items& line,
                                             double width, double natural_width, double stretch, double shrink) {
  return line_ratio_em(g, t, [&] { return em_of(line); }, width, natural_width, stretch, shrink);
}

adj_ratio::adjustment_ratio line_ratio_made_in_place(const goal_params& g, break_type t, const items& line,
                                                     double width, double natural_width, double stretch,
                                                     double shrink) {
  adj_ratio::adjustment_ratio r;
  line_ratio_em_into(r, g, t, [&] { return line_em(line); }, width, natural_width, stretch, shrink);
  return r;
}

adj_ratio::adjustment_ratio plain_line_ratio(double width, double natural_width, double stretch, double shrink) {
  return number_target_ratio(width, natural_width, stretch, shrink);
}

bool exceeds_art(const adj_ratio::adjustment_ratio& r, std::optional<double> art) {
  if (!art) return false;
  if (std::holds_alternative<adj_ratio::positive_infinite>(r)) return true;
  if (std::holds_alternative<adj_ratio::negative_infinite>(r)) return false;
  return adj_ratio::as_ratio(r)->value > *art;
}

bool is_overfull(const adj_ratio::adjustment_ratio& r) {
  if (std::holds_alternative<adj_ratio::negative_infinite>(r)) return true;
  const auto* x = adj_ratio::as_ratio(r);
  return x && x->value < -1;
}

namespace {

// too_loose, inline where the walk weighs its lines; Justified: the goal is
// known to be justify (the walk's loop for plain breaks).
template <bool Justified = false>
[[gnu::always_inline]] inline bool too_loose_as(const goal_params& g, const adj_ratio::adjustment_ratio& r) {
  if (std::holds_alternative<adj_ratio::positive_infinite>(r)) return true;
  const auto* x = adj_ratio::as_ratio(r);
  return x && x->value > (!Justified && is_ragged(g) ? 2.0 : 10.0);
}

}  // namespace

bool too_loose(const goal_params& g, const adj_ratio::adjustment_ratio& r) { return too_loose_as(g, r); }

bool overfull_for(const goal_params& g, const adj_ratio::adjustment_ratio& r) {
  if (std::holds_alternative<adj_ratio::negative_infinite>(r)) return true;
  const auto* x = adj_ratio::as_ratio(r);
  if (!x) return false;
  return is_ragged(g) ? x->value + 1e-4 < -1 : x->value < -3;
}

// ---- Local demerits ----

namespace {

double start_cost(para_costs::call_words& w, const kn::line_start& s) {
  // Nearly every line starts with a letter, which costs nothing.
  // measure_plain_inline makes this same first test in place before calling.
  if (s.empty || !s.text || !para_cost_curves::costly_line_start(s.first)) return 0;
  return para_cost_curves::line_start_cost(w, s.first, s.alone);
}

// What the last line's demerits ask of the line, measured or read off it.
struct line_facts {
  double start_cost = 0;
  double em = 16;
  bool any_glue = false;
};

double last_line_demerits_of(const line_context& c, para_costs::call_words& w, const line_facts& f,
                             double natural_width, const adj_ratio::adjustment_ratio& ratio);
// What line_demerits_of reads of a justified line's break alone, the same
// for every line that ends there: the loop for plain breaks reads it once a
// break (it prices the lines of several points at each) instead of once a
// line. The general loop reads it line by line; the two are held to one
// result by PlainBreaksWeighAsTheGeneralLoopDoes.
struct break_costs {
  double line_cost = 0;            // w.line_cost_body()
  double item_cost_first = 0;      // kn::item_cost of the break item as the first line's list holds it
  double item_cost_later = 0;      // and as the later lines' list holds it
  double hyphen_cost_none = 0;     // hyphen_lines_cost for a line that ends no hyphen run
};
// Inlined where the walk prices the lines it weighs (several at every break
// it accepts): called, its prologue and the calls under it were half of
// what a price cost. Justified: the goal is known to be justify, so the
// goal's tests fold away (the walk's loop for plain breaks).
// `known`, when given (Justified only), holds what the break's own terms
// come to.
template <bool Justified = false>
[[gnu::always_inline]] inline double line_demerits_of(const line_context& c, para_costs::call_words& w, double start,
                                                      break_type t, const knuth& break_item,
                                                      const adj_ratio::adjustment_ratio& ratio,
                                                      const break_costs* known = nullptr);

}  // namespace

double line_start_cost(const items& line) {
  para_costs::call_words w;
  return start_cost(w, kn::line_start_of(line));
}

double last_line_demerits(const line_context& c, const items& line, double natural_width,
                          const adj_ratio::adjustment_ratio& ratio) {
  para_costs::call_words w;
  const line_facts f{start_cost(w, kn::line_start_of(line)), line_em(line),
                     std::any_of(line.begin(), line.end(), is_glue)};
  return last_line_demerits_of(c, w, f, natural_width, ratio);
}

namespace {

double last_line_demerits_of(const line_context& c, para_costs::call_words& w, const line_facts& f,
                             double natural_width, const adj_ratio::adjustment_ratio& ratio) {
  const goal_params& g = *c.goal;
  const std::int64_t n = c.next_line_i;
  if (n <= 0) abort::abort("R4248");
  double d = 0;
  if (is_penalty(*c.prev_knuth) && !g.use_de) {
    d = w.hyphen_before_last_line_cost();
    if (kn::is_soft_penalty(*c.prev_knuth) && !f.any_glue) d += w.hyphen_tail_last_line_cost();
  }
  const double e = f.start_cost;
  const bool full_check = n != 1 && (g.goal_type == goal_type::justify || g.goal_type == goal_type::body ||
                                     g.goal_type == goal_type::pie_crust);
  double l = para_cost_curves::last_line_cost(w, g.use_de, full_check, *c.indent, c.width, f.em, natural_width);
  if (is_ragged(g)) l *= 0.75;
  double m = 0;
  if (natural_width > c.width + k_width_tolerance) {
    if (is_ragged(g)) {
      const double x = number_of(ratio);
      m = x < -1.0001 ? (0.75 - 0.25 * x) * w.overfull_ragged_cost() : x > 0 ? 60 * x : 0;
    } else {
      m = para_cost_curves::ratio_cost(w, n, g.use_de, ratio);
    }
  }
  const double sum = d + e + l + m;
  if (sum < 0) abort::abort("L0886");
  return sum;
}

template <bool Justified>
inline double line_demerits_of(const line_context& c, para_costs::call_words& w, double start, break_type t,
                               const knuth& break_item, const adj_ratio::adjustment_ratio& ratio,
                               const break_costs* known) {
  const goal_params& g = *c.goal;
  const std::int64_t h = t != break_type::hyphen ? 0 : is_penalty(*c.prev_knuth) ? 2 : 1;
  const double line_cost = Justified && known                  ? known->line_cost
                           : Justified                         ? w.line_cost_body()
                           : g.goal_type == goal_type::heading ? w.line_cost_heading()
                           : g.goal_type == goal_type::title   ? w.line_cost_title()
                                                               : w.line_cost_body();
  double fit;
  if (Justified || g.goal_type == goal_type::justify) {
    fit = para_cost_curves::ratio_cost(w, c.next_line_i, g.use_de, ratio);
  } else {
    const double x = number_of(ratio);
    const double overfull = (0.75 - 0.25 * x) * w.overfull_ragged_cost();
    if (g.goal_type == goal_type::pie_crust)
      fit = x + 0.0001 < -1 ? overfull : x <= 0 ? -x * x : 200 * x * x + 20 * x;
    else
      fit = x < -1.0001 ? overfull : x > 0 ? 60 * x : 0;
  }
  const double item = Justified && known ? (c.next_line_i == 1 ? known->item_cost_first : known->item_cost_later)
                                         : static_cast<double>(kn::item_cost(break_item));
  const double hyphens = Justified && known && h == 0 ? known->hyphen_cost_none
                                                      : para_cost_curves::hyphen_lines_cost(w, g.max_hyphen_lines, h);
  const double sum = start + line_cost + fit + item + hyphens;
  if (sum < 0) abort::abort("L0492");
  return sum;
}

}  // namespace

double line_demerits(const line_context& c, const items& line, break_type t,
                     const knuth& break_item, const adj_ratio::adjustment_ratio& ratio) {
  para_costs::call_words w;
  return line_demerits_of(c, w, start_cost(w, kn::line_start_of(line)), t, break_item, ratio);
}

// ---- Solutions ----

namespace {

// A solution extended by a line, before its path node is made. Pruning
// reads only its numbers, and most extended solutions are pruned: the node
// is made only for the ones a break point keeps.
struct soln_draft {
  std::int64_t consec_hyphens = 0;
  std::int64_t nlines_till_change = 0;
  exact_demerits demerits{};
  double cost = 0;
  const test_line* line = nullptr;  // outlives the draft
  const line_path* prev = nullptr;  // the extended solution's path
};

// Whether a ragged line of this ratio is loose enough that the line after
// it is checked for a careless break: only then does its slack matter.
bool loose_for_careless(const goal_params& g, const adj_ratio::adjustment_ratio& ratio) {
  double x = number_of(ratio);
  if (x > 0) x = x / g.wide_r_per_em / 1.5;
  return x >= 0.75;
}

// What of a solution's last line the next line's price reads, for ragged
// lines: the slack of a line loose enough for the check, else nothing.
std::optional<double> careless_slack(const goal_params& g, const soln& x) {
  if (!is_ragged(g) || !x.path || x.path->is_start || !loose_for_careless(g, x.path->ratio)) return std::nullopt;
  return x.path->slack;
}

thread_local std::size_t t_careless_read = 0;

// How wide the first words of a line from r are, up to its first break
// as cheap as the one it starts after, as a loose line before would have
// had to hold them, fed the line's items in reading order. Whether an item
// is a break reads only the item before it.
class first_words_scan {
 public:
  explicit first_words_scan(const fbp& r)
      : u_(kn::item_cost(r.prev_knuth())), v_(is_penalty(r.prev_knuth()) ? 0 : 4) {}
  // False once the words end at k: nothing after it is read.
  bool see(const knuth& k) {
    ++read_;
    if (kn::break_type_after(before_, k) && kn::item_cost(k) <= u_) {
      stopped_ = true;
      return false;
    }
    v_ += kn::item_width_in_line(k);
    before_ = &k;
    soft_ = false;
    if (const auto* p = std::get_if<ka::penalty>(&k))
      if (const auto* soft = std::get_if<kn::penalty_alt::soft>(&p->p)) {
        soft_ = true;
        soft_width_ = soft->penalty_width;
      }
    return true;
  }
  // The last item seen, ending the line unstopped at a soft hyphen, adds
  // the hyphen's width: read as it was seen, so that the item itself may
  // be gone by now.
  double width() {
    t_careless_read += read_;
    if (!stopped_ && soft_) v_ += soft_width_;
    return v_;
  }

 private:
  double u_, v_;
  const knuth* before_ = nullptr;  // alive while the next item is seen
  double soft_width_ = 0;
  bool soft_ = false;
  bool stopped_ = false;
  std::size_t read_ = 0;
};

double first_words_width(const test_line& t) {
  first_words_scan f(*t.start);
  for (const auto& k : t.line)
    if (!f.see(k)) break;
  return f.width();
}

// The first words of a line only measured, read from its finished items
// without making it: `read(state, scan)` feeds them to the scan, which
// it returns the width of.
struct unmade_words {
  double (*read)(const void* state, first_words_scan& scan) = nullptr;
  const void* state = nullptr;
};

// A line's first-words width, read once however many solutions are
// extended by the line: it depends on the line alone.
class first_words {
 public:
  explicit first_words(const test_line& t, unmade_words u = {}) : t_(t), unmade_(u) {}
  double width() {
    if (!v_) {
      if (unmade_.read) {
        first_words_scan f(*t_.start);
        v_ = unmade_.read(unmade_.state, f);
      } else {
        v_ = first_words_width(t_);
      }
    }
    return *v_;
  }
  const test_line& line() const { return t_; }

 private:
  const test_line& t_;
  unmade_words unmade_;
  std::optional<double> v_;
};

// What a ragged line that looks like a careless break adds to its cost.
constexpr double k_careless_break_extra = 32;

// Whether a line after a loose ragged line `prev` starts with words that
// would have fitted on that one: read item by item, so kept apart from the
// drafting every extension does.
[[gnu::noinline]] bool careless_break(const goal_params& g, const path_node& prev, first_words& t) {
  return loose_for_careless(g, prev.ratio) && t.width() < 1.1 * prev.slack;
}

// What a run of `run` hyphenated lines in a row adds to its last line's
// cost, for a run past two lines.
[[gnu::always_inline]] inline double hyphen_run_extra(para_costs::call_words& w, const goal_params& g,
                                                      std::int64_t run) {
  const double more = para_cost_curves::hyphen_lines_cost(w, g.max_hyphen_lines, run) -
                      para_cost_curves::hyphen_lines_cost(w, g.max_hyphen_lines, 2);
  if (more < 0) abort::abort("L7793");
  return more;
}

// Inlined into the walk's loop over a point's solutions: called out of
// line, passing the draft back through memory cost as much as making it.
// Justified: the goal is known to be justify (no careless-break check).
// add_break_point_as's single-draft loop repeats what this makes of a
// solution that counts no lines and has no hyphen run, on a line that is
// not a hyphen's, and its loop by runs what it makes of one that counts no
// lines on a hyphen's line: a change here is a change there.
template <bool Justified = false>
[[gnu::always_inline]] inline void draft_extension_into(soln_draft& to, const extend_context& c,
                                                        para_costs::call_words& w, const soln& s, const test_line& t,
                                                        first_words& fw) {
  const goal_params& g = *c.goal;
  const std::int64_t run = t.testline_break_type == break_type::hyphen ? s.consec_hyphens + 1 : 0;
  double extra = 0;
  if (s.nlines_till_change == 1) {
    const double cost = kn::item_cost(*t.last_knuth);
    const bool soft = kn::is_soft_penalty(*t.last_knuth);
    if (g.use_de)
      extra = 2 * cost + (c.page_side == 0 && soft ? w.page_end_hyphen_cost_de() : 0.0);
    else if (c.page_side == 1)
      extra = 8 * cost;
    else
      extra = 6 * cost + (soft ? w.page_end_hyphen_cost() : 0.0);
    if (extra < 0) abort::abort("L8335");
  }
  if (run >= 3) extra += hyphen_run_extra(w, g, run);
  // A loose ragged line followed by a line whose first words would have
  // fitted on it looks like a careless break.
  if (!Justified && is_ragged(g) && s.path && !s.path->is_start &&
      t.start->fbp_break_type != break_type::forced_short_break)
    if (careless_break(g, *s.path, fw)) extra += k_careless_break_extra;
  std::int64_t counter;
  if (s.nlines_till_change == 0) counter = 0;
  else if (s.nlines_till_change == 1 && !c.n_lines_auto) counter = -1;
  else counter = s.nlines_till_change - 1;
  const std::int64_t consec = s.nlines_till_change == 1 && run > 0 ? 1 : run;
  const double cost = t.local_demerits + extra;
  // Written member by member where the draft lies: made whole and then
  // copied there, its fields were stored apart and read back in pairs,
  // which the processor cannot forward from the stores, and the wait came
  // at every point weighed (a wide justified page weighs a hundred and
  // more at each break).
  to.consec_hyphens = consec;
  to.nlines_till_change = counter;
  to.demerits = s.demerits + cost;
  to.cost = cost;
  to.line = &t;
  to.prev = &s.path;
}

template <bool Justified = false>
[[gnu::always_inline]] inline soln_draft draft_extension(const extend_context& c, para_costs::call_words& w,
                                                         const soln& s, const test_line& t, first_words& fw) {
  soln_draft d;
  draft_extension_into<Justified>(d, c, w, s, t, fw);
  return d;
}

// The path node of a draft's line, written over a node made by default
// (in its store, where a break's point keeps it) and inlined there: the
// plain fields are stored once (the defaults they replace die), and the
// lists, which nearly every node leaves empty, are taken only where the
// line has them. Made whole in an initialiser instead, the node was
// cleared first, for the lists' copies in it, and then written again.
// `end`, when given, is the point the line ends at, made already: a line
// taken from the very list that point holds shares the point's handle.
// `ended` is the list that point holds, or is to hold once its record is
// written: then the point's own handle need not be set yet.
[[gnu::always_inline]] inline void fill_node(path_node& n, const soln_draft& d, fbp_ref end, const items* ended) {
  const test_line& t = *d.line;
  const bool shares_end = end && t.made_from && t.made_from->same(*ended);
  // Binds every member, so a member added or removed breaks the build
  // here (a size check alone misses one that fits in padding).
  auto& [is_start, joiners, in_place_kept, in_place, first_line, start, line, slack, ratio, art, cost, local, prev,
         made_from, made_from_count, made_from_end] = n;
  is_start = false;
  joiners = t.joiners;
  in_place_kept = false;
  in_place = 0;
  first_line = 1;
  start = t.start;
  slack = t.slack;
  ratio = t.ratio;
  art = t.art;
  cost = d.cost;
  local = t.local_demerits;
  prev = *d.prev;
  made_from_count = t.made_from_count;
  made_from_end = shares_end ? end : nullptr;
  if (!t.line.empty()) line = t.line;
  if (!shares_end && t.made_from) made_from = *t.made_from;
}
[[gnu::always_inline]] inline void fill_node(path_node& n, const soln_draft& d, fbp_ref end) {
  fill_node(n, d, end, end ? &end->prev : nullptr);
}

soln soln_of(const soln_draft& d, const path_node& node) {
  return soln{d.consec_hyphens, d.nlines_till_change, d.demerits, &node};
}

}  // namespace

std::size_t careless_items_read() { return t_careless_read; }

soln extend_soln(const extend_context& c, const soln& s, const test_line& t, path_node& node) {
  para_costs::call_words w;
  first_words fw(t);
  const soln_draft d = draft_extension(c, w, s, t, fw);
  node = path_node{};
  fill_node(node, d, nullptr);
  return soln_of(d, node);
}

namespace {

// Whether q goes in a pruning pass, against the n solutions the pass has
// kept so far: one of them is no dearer and has no longer hyphen run,
// unless it counts lines to the change point otherwise and q is within
// the tolerance of it. Solutions and their drafts prune alike.
// keep_at_break's one-scan case assumes this rule for drafts that count no
// lines and share one hyphen run, and kept_by_run for drafts that count no
// lines over several runs: a change here is a change there too.
// The tolerance comes converted: a pass weighs it against every pair.
template <class S>
[[gnu::always_inline]] inline bool pruned_by(const S& q, const S* kept, std::size_t n, exact_demerits tolerance) {
  for (std::size_t j = 0; j < n; ++j) {
    const S& r = kept[j];
    if (q.demerits < r.demerits || q.consec_hyphens < r.consec_hyphens) continue;
    const bool spared = r.nlines_till_change != 0 && q.nlines_till_change != r.nlines_till_change &&
                        q.demerits - r.demerits < tolerance;
    if (!spared) return true;
  }
  return false;
}

// One pruning pass over v, in place: the kept solutions in reverse order.
template <class S>
void prune_in_place(std::vector<S>& v, double tolerance) {
  const std::size_t n = v.size();
  if (n < 2) return;  // nothing to remove, nothing to reverse
  S* const a = v.data();
  std::size_t kept = 0;  // a[0, kept) holds the kept ones, in order
  for (std::size_t i = 0; i < n; ++i) {
    if (pruned_by(a[i], a, kept, tolerance)) continue;
    if (kept != i) a[kept] = std::move(a[i]);
    ++kept;
  }
  v.resize(kept);
  std::reverse(v.begin(), v.end());
}

// Two pruning passes over a[0, n) as prune_in_place makes them over the
// list in reverse, without turning anything round: the first pass reads
// from the back and keeps its solutions at the back, where they stand in
// the order the second pass reads them; that one keeps its own at the
// front. The kept ones are the first `count` from `first`, in reverse
// order. A walk prunes at every break it accepts, and turning its drafts
// round twice there cost a good part of what the passes did.
struct pruned {
  std::size_t first, count;
};
// pruned_by's answer from the least demerits of the solutions kept so far
// by their counts and hyphen runs, instead of from every one of them: a
// walk that counts lines gathers dozens of drafts at a break and keeps most
// of them apart by their counts, so that each pass weighed every draft
// against some twenty kept. Of the kept ones no dearer than q and with no
// longer run, one prunes q where it counts no lines or as many as q, or
// where q is at least the tolerance dearer: the cheapest of those no
// longer run does wherever any does (a difference from a smaller amount is
// never smaller, rounded too). Only for demerits that are numbers, short
// runs and counts within a few of one another; anything else takes the
// plain scan.
template <class S>
class prune_index {
 public:
  static constexpr std::size_t k_runs = 8, k_counts = 16;
  // False where the plain scan must weigh a[0, n).
  bool set_up(const S* a, std::size_t n) {
    if (n == 0) return false;
    lo_ = a[0].nlines_till_change;
    std::int64_t hi = lo_;
    for (std::size_t i = 0; i < n; ++i) {
      const S& x = a[i];
      if (x.demerits.is_nan() || x.consec_hyphens < 0 || x.consec_hyphens >= static_cast<std::int64_t>(k_runs))
        return false;
      lo_ = std::min(lo_, x.nlines_till_change);
      hi = std::max(hi, x.nlines_till_change);
    }
    // Told apart by their distance from the least: the counts at one break
    // lie within a few lines of one another. Unsigned, the distance cannot
    // overflow.
    const std::uint64_t span = static_cast<std::uint64_t>(hi) - static_cast<std::uint64_t>(lo_);
    if (span >= k_counts) return false;
    slots_ = static_cast<std::size_t>(span) + 1;
    zero_ = lo_ <= 0 && hi >= 0 ? slot_of(0) : k_counts;
    return true;
  }
  // Forgets the kept ones, for another pass over the same solutions.
  void clear() {
    for (std::size_t c = 0; c < slots_; ++c) least_[c].fill(k_none);
    least_any_.fill(k_none);
  }
  bool pruned(const S& q, exact_demerits tolerance) const {
    const auto run = static_cast<std::size_t>(q.consec_hyphens);
    const std::size_t own = slot_of(q.nlines_till_change);
    for (std::size_t r = 0; r <= run; ++r) {
      if (least_[own][r] <= q.demerits) return true;
      if (zero_ != k_counts && least_[zero_][r] <= q.demerits) return true;
      const exact_demerits m = least_any_[r];
      if (m <= q.demerits && !(q.demerits - m < tolerance)) return true;
    }
    return false;
  }
  void keep(const S& r) {
    const auto run = static_cast<std::size_t>(r.consec_hyphens);
    lower(least_[slot_of(r.nlines_till_change)][run], r.demerits);
    lower(least_any_[run], r.demerits);
  }

 private:
  // Compares false with everything: no kept solution there.
  static inline const exact_demerits k_none{std::numeric_limits<double>::quiet_NaN()};
  static void lower(exact_demerits& m, exact_demerits d) {
    if (!(m <= d)) m = d;
  }
  std::size_t slot_of(std::int64_t count) const {
    return static_cast<std::size_t>(static_cast<std::uint64_t>(count) - static_cast<std::uint64_t>(lo_));
  }
  std::int64_t lo_ = 0;
  std::size_t slots_ = 0, zero_ = k_counts;
  std::array<std::array<exact_demerits, k_runs>, k_counts> least_;
  std::array<exact_demerits, k_runs> least_any_;
};

// Below this many drafts the plain scan costs less than the index's set-up.
constexpr std::size_t k_indexed_prune_from = 12;

template <class S>
pruned prune_twice(S* a, std::size_t n, double tolerance_as_double) {
  const exact_demerits tolerance = tolerance_as_double;  // converted once for every comparison below
  prune_index<S> index;
  const bool indexed = n >= k_indexed_prune_from && index.set_up(a, n);
  if (indexed) index.clear();
  std::size_t w = n;  // a[w, n) holds the first pass's kept ones, the latest first
  for (std::size_t i = n; i-- > 0;) {
    if (indexed ? index.pruned(a[i], tolerance) : pruned_by(a[i], a + w, n - w, tolerance)) continue;
    if (indexed) index.keep(a[i]);
    if (--w != i) a[w] = std::move(a[i]);
  }
  S* const b = a + w;
  const std::size_t m = n - w;
  if (indexed) index.clear();
  std::size_t kept = 0;
  for (std::size_t i = 0; i < m; ++i) {
    if (indexed ? index.pruned(b[i], tolerance) : pruned_by(b[i], b, kept, tolerance)) continue;
    if (indexed) index.keep(b[i]);
    if (kept != i) b[kept] = std::move(b[i]);
    ++kept;
  }
  return {w, kept};
}

// The one draft a break keeps of drafts that count no lines to a change
// point and share one hyphen run, offered in the order they were gathered:
// the latest of the cheapest, but the last if its cost is not a number.
// That is what the pruning passes keep of such drafts, read from the back:
// the last stays unless an earlier one is strictly cheaper, and nothing is
// cheaper than a NaN nor a NaN than anything. Read from the front, "no
// dearer takes over" is not the same rule: of cheap, NaN and dear it keeps
// dear, where the passes keep cheap. keep_at_break's one scan and
// add_break_point_as's single-draft loop both choose through this.
template <class D>
class one_kept {
  // The two places start as bare room: zeroing both drafts at every break
  // the plain loop weighs was a string store each time. offer alone writes
  // them, and only with a whole draft, so kept() never hands out one left
  // partly unwritten.
  static_assert(std::is_trivially_copyable_v<D> && std::is_trivially_destructible_v<D>);

 public:
  // Keeps the draft `make()` builds for these demerits if it is the one to
  // keep (so far), and says so; `make` is called only then, so a draft
  // never kept is never built.
  template <class F>
  [[gnu::always_inline]] bool offer(exact_demerits demerits, F&& make) {
    static_assert(std::is_same_v<std::invoke_result_t<F&&>, D>);
    D* to;
    if (demerits.is_nan()) [[unlikely]] {
      last_nan_ = true;
      to = nan_place();
    } else {
      last_nan_ = false;
      if (cheapest_ < demerits) return false;
      cheapest_ = demerits;
      have_number_ = true;
      to = number_place();
    }
    *to = std::forward<F>(make)();
    return true;
  }
  // The kept draft, or null if none was offered.
  D* kept() { return last_nan_ ? nan_place() : have_number_ ? number_place() : nullptr; }

 private:
  D* number_place() { return std::launder(reinterpret_cast<D*>(number_)); }
  D* nan_place() { return std::launder(reinterpret_cast<D*>(nan_)); }
  alignas(D) unsigned char number_[sizeof(D)], nan_[sizeof(D)];
  exact_demerits cheapest_ = std::numeric_limits<double>::infinity();
  bool have_number_ = false, last_nan_ = false;
};

// The drafts a hyphen's break keeps of drafts that count no lines to a
// change point, offered in the order they are gathered, when every cost is
// a number: the pruning passes then drop a draft for another, before or
// after it, that is no dearer with no longer a hyphen run and differs from
// it in one of the two, or for a later one the same in both. What stays is
// the latest of the cheapest of each run that is cheaper than every draft
// of a shorter run, in the order gathered; KeepingByRunKeepsWhatThePruningKeeps
// holds the two to one result. A break of justified prose at a hyphen
// gathers some seven drafts of two or three runs, and the passes over them
// cost more than pricing the lines did; kept by run, a draft is built only
// while it is the cheapest of its run so far. A draft whose cost is not a
// number, or a run longer than the runs held, leaves the break to the
// general drafting (declined()).
template <class D>
class kept_by_run {
  static_assert(std::is_trivially_copyable_v<D> && std::is_trivially_destructible_v<D>);

 public:
  static constexpr std::int64_t k_runs = 8;
  // As one_kept::offer, for a draft of `run` (one at least).
  template <class F>
  [[gnu::always_inline]] bool offer(std::int64_t run, exact_demerits demerits, F&& make) {
    const std::size_t seq = offered_++;
    if (demerits.is_nan() || run < 1 || run > k_runs) [[unlikely]] {
      declined_ = true;
      return false;
    }
    const auto i = static_cast<std::size_t>(run - 1);
    const unsigned bit = 1u << i;
    entry& e = place(i);
    if ((held_ & bit) && e.demerits < demerits) return false;
    held_ |= bit;
    e.demerits = demerits;
    e.seq = seq;
    e.draft = std::forward<F>(make)();
    return true;
  }
  bool declined() const { return declined_; }
  // Writes the kept drafts to `out` (room for k_runs) in the order offered
  // and returns their count.
  std::size_t take(D* out) {
    const entry* kept[k_runs];
    std::size_t n = 0;
    exact_demerits cheapest = std::numeric_limits<double>::infinity();
    // The runs held, shortest first.
    for (unsigned left = held_; left; left &= left - 1) {
      const entry& e = place(static_cast<std::size_t>(std::countr_zero(left)));
      if (!(e.demerits < cheapest)) continue;
      cheapest = e.demerits;
      std::size_t at = n++;
      for (; at > 0 && kept[at - 1]->seq > e.seq; --at) kept[at] = kept[at - 1];
      kept[at] = &e;
    }
    for (std::size_t i = 0; i < n; ++i) out[i] = kept[i]->draft;
    return n;
  }

 private:
  struct entry {
    exact_demerits demerits;
    std::size_t seq;
    D draft;
  };
  // Bare room, as one_kept's: offer alone writes an entry, whole.
  entry& place(std::size_t i) { return *std::launder(reinterpret_cast<entry*>(room_ + i * sizeof(entry))); }
  alignas(entry) unsigned char room_[k_runs * sizeof(entry)];
  unsigned held_ = 0;
  std::size_t offered_ = 0;
  bool declined_ = false;
};

// The solutions a break keeps of those gathered for it, in the order its
// point holds them: what the two pruning passes keep and, of more than
// k_max_solutions, the cheapest, ties in that order. make_fbp makes a
// point's solutions from it and prune_gathered hands the same to the tests,
// so what they check is the walk's own keeping. The passes leave the kept
// ones turned round: read through `reversed` rather than turned back, but
// before the cut, which sorts them and seldom happens.
template <class S>
struct kept_solutions {
  S* first;
  std::size_t count;
  bool reversed;
  S& operator[](std::size_t i) const { return first[reversed ? count - 1 - i : i]; }
};
template <class S>
kept_solutions<S> keep_at_break(S* a, std::size_t n, double tolerance) {
  // Nearly every break gathers solutions that count no lines to a change
  // point and share one hyphen run (any break but a hyphen's): then a
  // solution goes only for one no dearer, so the first pass keeps the
  // strictly cheaper ones as it reads from the back and the second keeps
  // the last of those alone. One scan finds it (one_kept); a solution of
  // any other kind sends the break through the passes, which this scan has
  // not disturbed. PruningAtABreakIsTwoPlainPasses holds the two to one
  // result. add_break_point_as's single-draft loop repeats this choice
  // through one_kept, and its loop by runs the passes' choice through
  // kept_by_run: a change here is a change there.
  if (n > 0) {
    const std::int64_t run = a[n - 1].consec_hyphens;
    one_kept<std::size_t> one;
    bool plain = true;
    for (std::size_t i = 0; plain && i < n; ++i) {
      if (a[i].nlines_till_change != 0 || a[i].consec_hyphens != run) plain = false;
      else one.offer(a[i].demerits, [i] { return i; });
    }
    if (plain) return {a + *one.kept(), 1, true};
  }
  const pruned p = prune_twice(a, n, tolerance);
  S* const first = a + p.first;
  if (p.count <= k_max_solutions) return {first, p.count, true};
  std::reverse(first, first + p.count);
  std::stable_sort(first, first + p.count, [](const S& x, const S& y) { return x.demerits < y.demerits; });
  return {first, k_max_solutions, false};
}

}  // namespace

std::vector<soln> prune_solns(const std::vector<soln>& in, double tolerance) {
  std::vector<soln> out = in;
  prune_in_place(out, tolerance);
  return out;
}

std::vector<soln> prune_gathered(std::vector<soln> gathered, double tolerance) {
  const auto kept = keep_at_break(gathered.data(), gathered.size(), tolerance);
  std::vector<soln> out;
  for (std::size_t i = 0; i < kept.count; ++i) out.push_back(kept[i]);
  return out;
}

std::optional<std::vector<soln>> keep_by_run(const std::vector<soln>& gathered) {
  kept_by_run<soln> runs;
  for (const soln& x : gathered) runs.offer(x.consec_hyphens, x.demerits, [&x] { return x; });
  if (runs.declined()) return std::nullopt;
  soln kept[kept_by_run<soln>::k_runs];
  // Held by the point turned round, as the passes' are.
  const kept_solutions<soln> k{kept, runs.take(kept), true};
  std::vector<soln> out;
  for (std::size_t i = 0; i < k.count; ++i) out.push_back(k[i]);
  return out;
}

// ---- Trace ----

namespace {

std::string fixed3(double x) {
  char buf[64];
  auto r = std::to_chars(buf, buf + sizeof buf, x, std::chars_format::fixed, 3);
  return std::string(buf, r.ptr);
}

std::string general6(double x) {
  char buf[64];
  auto r = std::to_chars(buf, buf + sizeof buf, x, std::chars_format::general, 6);
  return std::string(buf, r.ptr);
}

}  // namespace

std::string cost_trace(const goal_params& g, const std::vector<knuth_line>& lines, double demerits) {
  std::string out = "Found para solution of " + std::to_string(lines.size()) + " lines, at cost " +
                    general6(demerits) + ": ";
  bool first = true;
  for (const auto& line : lines) {
    if (!first) out += ' ';
    first = false;
    out += '{';
    const kn::shared_text* text = nullptr;
    for (const auto& k : line.line_content)
      if ((text = kn::word_text(k))) break;
    if (text) {
      out += '"';
      for (char32_t c : text->str()) utf8::append_encoded(out, c);
      out += '"';
    } else {
      out += "(empty)";
    }
    out += ' ';
    const auto& r = line.adjustment_ratio;
    if (std::holds_alternative<adj_ratio::positive_infinite>(r)) {
      out += "S=inf";
    } else if (std::holds_alternative<adj_ratio::negative_infinite>(r)) {
      out += "S=-inf";
    } else {
      const double x = adj_ratio::as_ratio(r)->value;
      if (is_ragged(g))
        out += "R=" + fixed3(x);
      else if (x >= 0 && !line.line_content.empty() && is_short_forced_break(last_of(line.line_content)))
        out += "F=" + fixed3(1 - x);
      else
        out += "S=" + fixed3(x >= 0 ? 1 + x / 2 : 1 + x / 6);
    }
    out += '}';
  }
  out += ".\n";
  return out;
}

namespace {

// A result's trace, its lines read on into the store it ends in. Apart
// and cold: grown into finish, it changed what the compiler inlined in
// the walk's hot loop.
[[gnu::noinline, gnu::cold]] std::string cost_trace_of(const goal_params& g, const total_fit_result& r,
                                                      double demerits) {
  if (!r.tail) return cost_trace(g, r.lines, demerits);
  std::vector<knuth_line> lines = r.lines;
  lines.insert(lines.end(), r.tail->at(r.tail_from), r.tail->end());
  return cost_trace(g, lines, demerits);
}

}  // namespace

// ---- The walk ----

// A walk's live state at the first break point it adds past each multiple
// of k_mark_step items (at most one a step), from some way into a long
// paragraph: its points and their solutions, with the one the chosen lines
// pass through. What a walk does from a break depends on the items from
// there, the live points (their places, line numbers, break kinds and
// joiners) and their solutions' hyphen runs, line counters and demerits,
// and on nothing of the paths before but, for ragged lines, each
// solution's last line: the next line's price asks whether its first words
// would have fitted on that one, where it was loose (careless_break), and
// reads its slack then. So a solution's mark holds that slack too. Demerits only
// ever meet demerits in differences and comparisons, so a later walk over
// the same items whose live state at the same break is this one's with
// every solution's demerits moved by one common amount makes the same
// choices from there on, and its best lines from there are this walk's.
// Such a walk started later (a page end priced on its way, or other lines
// chosen before the page end) carries that amount for good, so it is
// allowed for. The totals are exact (exact_demerits): the amount is common
// to the last bit or not at all, and a choice between two totals, ties
// included, comes out from here as it came out in this walk.
//
// A hyphen run's price grows with the run's length, so two states whose
// runs differ price every later hyphenated line apart and may choose
// apart: such states do not meet that way. But from a mark past which
// the walk never chose (every point it made was made from one point with
// one solution, which a text whose lines can only be cut where they
// overflow makes), the lines are fixed by the items and the points alone,
// whatever the runs and demerits; a later walk in that structure at the
// mark, each point with one solution and no line counted, takes the same
// lines and prices them again for its own run, from their local demerits.
//
// A cut at overflow that falls between items changes none, and the walk
// goes on over the same items as before. One that splits an item in two
// puts a piece of its own in the list and moves every later item one
// place on, in this walk's items and in the list it hands on: the walk
// then keeps only the marks it takes after its last such cut, whose items
// from there to the end are the ones its lines are placed by and its
// marks' states were reached over. A later walk holds its items at
// indices moved on by the pieces that it, and any walk between the two,
// split off, which this walk never held: it meets this one only from a
// live point whose break item lies past all of those (walker::ref_from_).
// A word cut at hyphens where this one left it whole, by the later walk
// or by any walk between the two, moves the items after it on the same
// way, by the pieces and penalties the cut added, and the later walk
// meets this one only past the pieces. A walk that cuts one with a walk
// before to meet marks at the moved steps from there: its own marks
// before the cut all lie before the word and stand, and a walk after it
// marks at the steps past the last such cut (walk_trail::phase). A walk
// with none to meet moves only its offsets against the other width's
// walk, not its steps: the next walk's marks past the cut may then miss
// that walk's, and it meets it later or not at all, since a mark is met
// only at the very index (same_places).
// A trail's records in order: its own, then runs of the records of the
// trails it met, read in place where those lie, each run with an adjustment
// that turns them into this trail's (see knuth::line_store, which shares a
// walk's lines the same way and for the same reason). Past a meeting a
// walk goes as the walk before went, so its records from there are that
// walk's: copied, every page's walk copied those of the paragraph's rest,
// and at alternating widths its walk meets the walk two pages back far
// before that walk's end. A run of under half its array is copied (once
// per array, as the array halves), and a view that would hold more than a
// few runs copies all but the last into its own.
//
// `Block` holds records and gives size(), an `adjust` with then(inner,
// outer), and append(to, from, first, last, adjust): the records copied
// adjusted, returning how many records it copied.
thread_local std::int64_t t_records_copied = 0;

template <class Block>
class record_runs {
 public:
  using adjust = typename Block::adjust;
  struct found {
    const Block* of;
    std::size_t i;
    adjust adj;
  };
  record_runs() = default;
  explicit record_runs(Block own) : own_(std::make_shared<const Block>(std::move(own))), size_(own_->size()) {}
  // `own`, then the records of `tail` from `from` on, adjusted by `adj`
  // after their own adjustment.
  record_runs(Block own, const record_runs& tail, std::size_t from, const adjust& adj) {
    if (from < tail.size()) {
      const std::size_t first = tail.own_->size();
      if (from < first) {
        take_run({tail.own_, from, first, adj});
        from = 0;
      } else {
        from -= first;
      }
      for (const part& p : tail.tail_) {
        const std::size_t n = p.to - p.from;
        if (from >= n) {
          from -= n;
          continue;
        }
        take_run({p.of, p.from + from, p.to, Block::then(p.adj, adj)});
        from = 0;
      }
      if (tail_.size() > k_max_parts) {
        for (auto p = tail_.begin(); p + 1 != tail_.end(); ++p)
          t_records_copied += static_cast<std::int64_t>(Block::append(own, *p->of, p->from, p->to, p->adj));
        tail_.erase(tail_.begin(), tail_.end() - 1);
      }
    }
    own_ = std::make_shared<const Block>(std::move(own));
    size_ = own_->size();
    for (const part& p : tail_) size_ += p.to - p.from;
  }
  std::size_t size() const { return size_; }
  found find(std::size_t i) const {
    if (i < own_->size()) [[likely]]
      return {own_.get(), i, adjust{}};
    i -= own_->size();
    for (const part& p : tail_) {
      if (i < p.to - p.from) return {p.of.get(), p.from + i, p.adj};
      i -= p.to - p.from;
    }
    return {own_.get(), own_->size(), adjust{}};  // past the end
  }
  // f(block, first, last) for each run of the records from `from` to `to`
  // (not included), in order: where they lie in each block.
  template <class F>
  void each_run(std::size_t from, std::size_t to, F&& f) const {
    std::size_t at = 0;  // the run's first record, in this view
    const auto run = [&](const Block& b, std::size_t first, std::size_t last) {
      const std::size_t lo = std::max(from, at), hi = std::min(to, at + (last - first));
      if (lo < hi) f(b, first + (lo - at), first + (hi - at));
      at += last - first;
    };
    run(*own_, 0, own_->size());
    for (const part& p : tail_) {
      if (at >= to) break;
      run(*p.of, p.from, p.to);
    }
  }

 private:
  static constexpr std::size_t k_max_parts = 8;
  struct part {
    std::shared_ptr<const Block> of;
    std::size_t from = 0, to = 0;
    adjust adj{};
  };
  void take_run(part p) {
    if (2 * (p.to - p.from) < p.of->size()) {
      Block b;
      t_records_copied += static_cast<std::int64_t>(Block::append(b, *p.of, p.from, p.to, p.adj));
      p = {std::make_shared<const Block>(std::move(b)), 0, p.to - p.from, adjust{}};
    }
    tail_.push_back(std::move(p));
  }
  // Held apart, so that a later view's run keeps these records alive, not
  // this view's own runs of views before it, and so on down the chain.
  std::shared_ptr<const Block> own_ = std::make_shared<const Block>();
  std::vector<part> tail_;
  std::size_t size_ = 0;
};

// A column of per-line records: a line's cost, or its local demerits.
struct cost_column {
  struct adjust {};
  std::vector<double> v;
  std::size_t size() const { return v.size(); }
  static adjust then(adjust, adjust) { return {}; }
  static std::size_t append(cost_column& to, const cost_column& from, std::size_t first, std::size_t last,
                            const adjust&) {
    to.v.insert(to.v.end(), from.v.begin() + static_cast<std::ptrdiff_t>(first),
                from.v.begin() + static_cast<std::ptrdiff_t>(last));
    return last - first;
  }
};

// The lines' costs, with their running sum in long double from the
// column's first line, kept at every k_step-th line: a later walk reads
// the sum of any of its runs in a few additions, and from that bounds
// where its own totals, summed in doubles from another start, come out
// far on (walker::tie_decided), where summing them would cost it the
// distance at every mark it weighs ties from.
struct summed_costs {
  struct adjust {};
  static constexpr std::size_t k_step = 16;
  std::vector<double> v;
  std::vector<long double> sums;  // entry k: v's first k * k_step summed in order
  long double sum = 0;            // all of v summed in order
  // Every cost a finite number, none below zero: only then do the sums
  // bound the totals.
  bool plain = true;
  summed_costs() = default;
  explicit summed_costs(std::vector<double> c) : v(std::move(c)) { sum_from(0); }
  std::size_t size() const { return v.size(); }
  // v's first i summed in order, as sum_from summed them.
  long double sum_to(std::size_t i) const {
    if (i == v.size()) return sum;
    long double x = sums[i / k_step];
    for (std::size_t j = i - i % k_step; j < i; ++j) x += v[j];
    return x;
  }
  static adjust then(adjust, adjust) { return {}; }
  static std::size_t append(summed_costs& to, const summed_costs& from, std::size_t first, std::size_t last,
                            const adjust&) {
    const std::size_t had = to.v.size();
    to.v.insert(to.v.end(), from.v.begin() + static_cast<std::ptrdiff_t>(first),
                from.v.begin() + static_cast<std::ptrdiff_t>(last));
    to.sum_from(had);
    return last - first;
  }

 private:
  // Every walk over a long paragraph sums its lines so: kept in locals,
  // not read back from the record at each line.
  void sum_from(std::size_t i) {
    sums.resize((v.size() + k_step - 1) / k_step);
    long double x = sum;
    bool finite_up = plain;
    for (; i < v.size(); ++i) {
      if (i % k_step == 0) sums[i / k_step] = x;
      finite_up &= v[i] >= 0 && v[i] <= std::numeric_limits<double>::max();
      x += v[i];
    }
    sum = x;
    plain = finite_up;
  }
};

struct walk_trail {
  struct point_mark {
    std::int64_t index = 0, next_line_i = 0;
    std::uint32_t solns = 0;
    break_type type = break_type::other_break_type_zero_width;
    bool zwj = false;
  };
  struct soln_mark {
    std::int64_t consec_hyphens = 0, nlines_till_change = 0;
    exact_demerits demerits{};
    // See careless_slack.
    std::optional<double> careless_slack;
    // How much dearer than the walk's chosen lines, at the least, any lines
    // through this solution to the paragraph's end come out (see
    // walker::margins_at_end and margins_at_meeting); 0 where the walk did
    // not find it.
    double margin = 0;
  };
  struct mark {
    std::int64_t index = 0;
    std::uint32_t points_from = 0, points_to = 0, solns_from = 0;
    // The live point and solution the chosen lines pass through (-1: none
    // found), and how many of the walk's lines come before that point.
    std::int32_t on_point = -1, on_soln = -1;
    std::int64_t lines_before = 0;
    // The walk made no choice past the mark (see above).
    bool no_choice_after = false;
    // Justified walks that note their ties: how far the demerits of a walk
    // that meets this one here may stray from this one's (but for the
    // common amount) and still come to every choice this one made after
    // the mark between solutions that go on apart, and the most lines
    // summed to such a choice (see walker::note_close_calls). A walk with
    // no such choice after the mark has infinite room. A walk that notes
    // none leaves its own marks no room (0); marks taken over from a walk
    // met keep what that walk set. Only the meeting that takes the
    // families moved least reads the room (close_trail hands a met walk's
    // on to this walk's own marks), and it takes no ragged walk.
    double close_room = 0;
    std::int64_t close_lines = 0;
    // The solutions held are the walk's own: false for a mark taken over
    // from a walk before that this one met by its lines alone, whose runs
    // and demerits were that walk's.
    bool solns_held = true;
    // The solutions' margins hold for a walk over these very items: false
    // for a mark taken over from a walk two pages back that this one met,
    // which went over items as another width's walk left them.
    bool margins_held = true;
    // The page state's footnote counter at the mark.
    std::int64_t footnote_counter = 0;
  };
  // The walk's own marks as it makes them, each with its points and their
  // solutions.
  std::vector<mark> marks;
  std::vector<point_mark> points;
  std::vector<soln_mark> solns;
  // Marks, points and solutions as a later walk reads them: the item
  // indices of those read in a trail met are ahead of this trail's by
  // `index`, its line counts behind by `lines`; `not_held` for those met by
  // their lines alone, `no_margins` for those met two pages back.
  struct records {
    struct adjust {
      std::int64_t index = 0, lines = 0;
      bool not_held = false, no_margins = false;
    };
    std::vector<mark> marks;
    std::vector<point_mark> points;
    std::vector<soln_mark> solns;
    std::size_t size() const { return marks.size(); }
    static adjust then(const adjust& a, const adjust& b) {
      return {a.index + b.index, a.lines + b.lines, a.not_held || b.not_held, a.no_margins || b.no_margins};
    }
    static std::size_t append(records& to, const records& from, std::size_t first, std::size_t last,
                              const adjust& adj);
  };
  // A mark as this trail reads it, with the records its points and
  // solutions lie in and how far their indices are ahead of this trail's.
  struct mark_read {
    mark m;
    const records* of = nullptr;
    std::int64_t shift = 0;
  };
  record_runs<records> read;
  mark_read read_mark(std::size_t i) const {
    const auto [of, at, adj] = read.find(i);
    mark_read r{of->marks[at], of, adj.index};
    r.m.index -= adj.index;
    r.m.lines_before += adj.lines;
    if (adj.not_held) r.m.solns_held = false;
    if (adj.no_margins) r.m.margins_held = false;
    return r;
  }
  std::int64_t mark_index(std::size_t i) const {
    const auto [of, at, adj] = read.find(i);
    return of->marks[at].index - adj.index;
  }
  // Per line of the walk's result, the line's cost, and its local demerits
  // (its cost without what the solution it extended added).
  record_runs<summed_costs> costs;
  record_runs<cost_column> locals;
  template <class Column>
  static double at(const record_runs<Column>& c, std::size_t i) {
    const auto f = c.find(i);
    return f.of->v[f.i];
  }
  // What the walk was given, that a later walk must be given too.
  const void* style = nullptr;
  double width = 0, container_width = 0;
  std::optional<double> used_height;
  used_style::used_indent indent;
  held<fonts::fonts> fonts;
  // The walk evaluated nothing that reads the page state or the container
  // (see kn::context_items_evaluated), nor did the walk it met: its lines
  // then hold for a walk over the same items on another page.
  bool plain = false;
  // A plain walk that evaluated inline blocks reading the page only
  // through a key (see kn::keyed_items_evaluated), or met one that did:
  // its lines hold only for a walk on a page of the same key.
  bool keyed = false;
  kn::page_key key;
  // Some keyed block, its own or the met walk's, may have read the page
  // side (see kn::sided_items_evaluated): else a page of either side holds.
  bool sided = false;
  // What the walk read of its page, if more than the above, was its
  // footnote counter alone (see kn::numbered_items_evaluated), nor did
  // the walk it met read more: from a mark where another walk's counter
  // stands where this one's stood (mark::footnote_counter), its lines
  // hold for that walk.
  bool numbered = false;
  // Every line past any of its marks is the one a walk to the end from
  // the state there chooses: the walk met none, or met, at one exact
  // amount (plainly or holding its ties), a walk of which this holds. A
  // walk may then go on past its last mark instead of meeting it plainly
  // there and come to the same lines (walker::declines_plain_at_last_mark).
  bool lines_as_walked = true;
  // Where the walk started in its items, and the page state it was given:
  // a walk that read more of its page holds for a later walk over the same
  // items only where that one starts there too, under the very same state.
  std::int64_t start = 0;
  page_info given;
  // Records by item index, each read in place as record_runs reads them:
  // R gives its `adjust`, then() and shift(record, adjust), and `index`.
  template <class R>
  struct indexed {
    using adjust = typename R::adjust;
    std::vector<R> v;
    std::size_t size() const { return v.size(); }
    static adjust then(const adjust& a, const adjust& b) { return R::then(a, b); }
    static std::size_t append(indexed& to, const indexed& from, std::size_t first, std::size_t last,
                              const adjust& adj) {
      for (std::size_t i = first; i < last; ++i) {
        to.v.push_back(from.v[i]);
        R::shift(to.v.back(), adj);
      }
      return last - first;
    }
  };
  template <class R>
  static R record_at(const record_runs<indexed<R>>& runs, std::size_t i) {
    const auto [of, at, adj] = runs.find(i);
    R r = of->v[at];
    R::shift(r, adj);
    return r;
  }
  // The position of the first record past item `index`.
  template <class R>
  static std::size_t records_past(const record_runs<indexed<R>>& runs, std::int64_t index) {
    std::size_t lo = 0, hi = runs.size();
    while (lo < hi) {
      const std::size_t mid = lo + (hi - lo) / 2;
      // Read in place: a copy would take a tie's handle on its walk's
      // costs and its sides for each record looked at.
      const auto [of, at, adj] = runs.find(mid);
      if (of->v[at].index - adj.index <= index) lo = mid + 1;
      else hi = mid;
    }
    return lo;
  }
  // Each item the walk evaluated that read its page, all of them moving
  // the page state (counter boxes, footnote calls and inline blocks, whose
  // packing evaluates the items inside them anew), as its measures
  // came out: a later walk on another page whose own evaluation of each
  // of these past a mark, in order from its state there, comes out alike
  // goes on from the mark as this one went, for past the mark nothing else
  // reads the page and only these move its state. `reads_kept`: every
  // such item the walk evaluated, and every one the walk it met did past
  // the meeting, is here.
  struct page_read {
    std::int64_t index = 0;
    items at;  // the item unevaluated, at the head of the rest
    kn::item_record made;
    css::box::direction dir = css::box::direction::ltr;
    bool first_line = false;  // evaluated for the first line too
    struct adjust {
      std::int64_t index = 0;
    };
    static adjust then(const adjust& a, const adjust& b) { return {a.index + b.index}; }
    static void shift(page_read& r, const adjust& a) { r.index -= a.index; }
  };
  // Where the walk kept or dropped a draft of a break for another whose
  // demerits came within a hair of it: a walk from another start sums the
  // same costs onto other totals and may round the two the other way.
  // Either side's demerits are a chosen line's (`line_a`, `line_b`, of the
  // chosen lines) with the costs its lines added after it, the draft's own
  // last: a later walk sums them from its own totals and compares them as
  // this walk did (`rule`, what this one found of a and b). Only those
  // whose sides go back to the chosen lines: another, and one whose sides
  // went through such a choice, leaves its marks before no room.
  // `ties_kept`: the walk noted every one from its start, as did the walk
  // it met past the meeting. `ties_to`: every one up to that item (in
  // this trail's indices) is noted, and past it none is, nor needs to
  // be; the largest index where ties_kept, -1 where neither holds. A
  // ragged walk notes none and nothing reads its ties, yet sets both as a
  // justified walk would (ties_to at its meeting where it met plainly a
  // walk noting none): the walks after it try the meetings they would try
  // after one that noted them.
  enum class tie_rule : std::uint8_t {
    b_not_below,  // b is no cheaper than a
    a_below,      // a is cheaper than b
    b_below,      // b is cheaper than a
  };
  // The costs of the nodes that one walk's tie sides go back through,
  // each held once: the sides of nearby ties run back through mostly the
  // same nodes to the chosen lines, and a copy for each side made the
  // records grow with the square of the text. Each entry names the one
  // before it (nearer the chosen lines), or none.
  // The live solution a side's node is at a mark it passes (see
  // tie::passing), in the noting walk's indices: `from` the point's, the
  // marks up to `span` items past it. `stop`: the node's point is none,
  // and reading a side's passes stops here (the nodes before it are left
  // out).
  struct node_pass {
    enum class state : std::uint8_t { none, held, stop };
    std::int64_t from = 0;
    std::uint32_t span = 0;
    std::uint16_t soln = 0, costs_held = 0;
    state st = state::none;
  };
  struct cost_tree {
    static constexpr std::uint32_t k_none = std::numeric_limits<std::uint32_t>::max();
    std::vector<double> cost;
    std::vector<std::uint32_t> before;
    // What the node before each entry (one in the tree, or the chosen one)
    // passes, up to where the entry's own line ends.
    std::vector<node_pass> before_passes;
  };
  // Per entry of a walk's tree, the costs of its chain from the entry
  // nearest the chosen lines up to its own, summed in that order in long
  // double from 0 (as a side's sum takes them), and whether each of them
  // is a finite number at or above zero. Only the walk that made the tree
  // reads them, as it weighs its own ties (weigh_apart) before handing its
  // trail on; every later reader takes the bounds found then. So they are
  // held beside the tree, not in it, and go with the walk: in the tree
  // they were a third of its size, kept for trail after trail.
  struct tree_sums {
    std::vector<long double> summed;
    std::vector<char> plain;
  };
  // A side's costs, in the order they are summed: its nodes' from the
  // chosen line on (`last` the latest, k_none where it has none), then
  // the draft's own. `size` counts them all. `first`: what its latest
  // node passes, up to the tie's break.
  struct side_costs {
    std::uint32_t last = cost_tree::k_none;
    std::uint32_t size = 0;
    double own = 0;
    node_pass first;
  };
  struct tie {
    std::int64_t index = 0;  // the break's
    std::int64_t line_a = 0, line_b = 0;
    std::shared_ptr<const cost_tree> tree;
    side_costs side_a, side_b;
    // Side s's costs in order, laid out in `out`.
    std::span<const double> costs(const side_costs& s, std::vector<double>& out) const {
      out.resize(s.size);
      if (s.size == 0) return out;
      out[s.size - 1] = s.own;
      std::uint32_t k = s.last;
      for (std::size_t i = s.size - 1; i-- > 0;) {
        out[i] = tree->cost[k];
        k = tree->before[k];
      }
      return out;
    }
    // How far before the break lies the earliest break of another tie
    // whose kept node side a, or b, goes back through (-1: none): a walk
    // that meets this one past that break decides the other itself,
    // unweighed. Kept for each side alone: a side summed from a live
    // solution it passes at the mark (see passing) is that walk's own
    // before it, and only its later nodes count.
    std::int64_t through_back_a = -1, through_back_b = -1;
    std::int64_t through_back() const { return std::max(through_back_a, through_back_b); }
    // What the sides come to apart whatever total they go on from: the
    // chosen lines' costs between line_a and line_b and the sides' own.
    // `apart`: a bound from below on how far b's exact sum lies from a's,
    // 0 where none is known (a cost that is not a finite number at or
    // above zero, or sums that lie too close); `b_above`: on which side.
    // `side_most`: the larger of the sums of the two sides' costs, from
    // above. Made with the tie from its trail's costs, which a later
    // trail that takes the tie takes along with it for the same lines.
    double apart = 0, side_most = 0;
    bool b_above = false;
    // Beside b_above, so that the two take one word of padding, not one
    // each: a trail holds some hundred thousand ties.
    tie_rule rule = tie_rule::b_not_below;
    // A side that leaves the chosen lines before a mark passes one of the
    // live solutions there: a later walk that meets at the mark sums that
    // side from its own solution's demerits, as it would have. For each
    // of the walk's own marks a side passes so, the point (`back` items
    // before the tie's break) that holds the marks up to `span` items past
    // it, the solution's place among its solutions there, and how many of
    // the side's costs that solution holds already. Laid out from the
    // tree (node_pass) where a side is read, as its costs are.
    struct passing {
      std::uint32_t back = 0, span = 0;
      std::uint16_t soln = 0, costs_held = 0;
    };
    // The break's index in the walk that noted the tie, whose indices the
    // passes hold, and the least point's index there of a pass a copy
    // keeps.
    std::int64_t noted_index = 0;
    std::int64_t pass_floor = std::numeric_limits<std::int64_t>::min();
    // Side s's passes, from the chosen lines on, laid out in `out`.
    std::span<const passing> passes(const side_costs& s, std::vector<passing>& out) const {
      out.clear();
      const auto take = [&](const node_pass& p) {
        if (p.st != node_pass::state::held || p.from < pass_floor) return;
        const std::int64_t back = noted_index - p.from;
        if (back >= 0 && static_cast<std::uint64_t>(back) <= std::numeric_limits<std::uint32_t>::max())
          out.push_back({static_cast<std::uint32_t>(back), p.span, p.soln, p.costs_held});
      };
      take(s.first);
      if (s.first.st != node_pass::state::stop)
        for (std::uint32_t k = s.last; k != cost_tree::k_none; k = tree->before[k]) {
          take(tree->before_passes[k]);
          if (tree->before_passes[k].st == node_pass::state::stop) break;
        }
      std::reverse(out.begin(), out.end());
      return out;
    }
    static constexpr std::int64_t k_no_passing_bound = std::numeric_limits<std::int64_t>::min() / 4;
    struct adjust {
      std::int64_t index = 0, lines = 0;
      // The marks before this index are another walk's than the one that
      // noted the tie (past it, a trail's marks hold that walk's states):
      // what a side passes there says nothing of them.
      std::int64_t passing_from = k_no_passing_bound;
    };
    static adjust then(const adjust& a, const adjust& b) {
      return {a.index + b.index, a.lines + b.lines, std::max(a.passing_from - b.index, b.passing_from)};
    }
    static void shift(tie& r, const adjust& a) {
      r.index -= a.index;
      r.line_a += a.lines;
      r.line_b += a.lines;
      // A copy keeps only the passes whose point lies past the bound, so
      // that each holds for the marks it is read with; one whose point lies
      // before the bound and reaches past it is dropped too, which only
      // makes that tie refuse.
      if (a.passing_from > k_no_passing_bound)
        r.pass_floor = std::max(r.pass_floor, a.passing_from + (r.noted_index - r.index));
    }
  };
  // Whether sides that sum to a and b come out as the rule says.
  static bool comes_out(tie_rule r, double a, double b) {
    return r == tie_rule::b_not_below ? !(b < a) : r == tie_rule::a_below ? a < b : b < a;
  }
  // Sets x's apart, side_most and b_above from the costs of the chosen
  // lines its sides go back to and the sums of its tree's entries.
  static void weigh_apart(tie& x, const tree_sums& sums, const record_runs<summed_costs>& costs);
  // Held only by the walks that read their page, which note them.
  struct exact_records {
    record_runs<indexed<page_read>> reads;
    record_runs<indexed<tie>> ties;
    bool reads_kept = false, ties_kept = false;
    std::int64_t ties_to = -1;
  };
  std::shared_ptr<const exact_records> exact;
  bool exact_kept() const { return exact && exact->reads_kept && exact->ties_kept; }
  // The last walk over these items at another width, with its lines, that
  // this walk was given and could not meet, and the index there of this
  // walk's first item: where page widths alternate (left and right pages),
  // every other page is broken at that width, and its walk meets the one
  // two pages back. Weak, so that no trail holds a chain of those before
  // it: the caller keeps the last few walks' lines and trails.
  std::weak_ptr<const walk_trail> other;
  std::weak_ptr<const pack::knuth::line_store> other_lines;
  std::int64_t other_at = 0;
  // The index here from which other_at holds: before it, the pieces of
  // items split at overflow and of words cut at hyphens, by this walk or
  // by one before it at this width, which `other` never held.
  std::int64_t other_from = 0;
  // Older walks over these items at this width, newest first, each of
  // lines other than those of the walks after it (but, justified, the one
  // whose lines this walk took: see close_trail): a text that repeats
  // itself keeps a few families of lines apart to the paragraph's end, and
  // a page's walk, priced apart from the walk before by its own page end,
  // may come to the very state of a walk some pages back, which went on
  // in another family. Each with the index there of this walk's item 0
  // and the index here from which that holds (see other_at, other_from).
  // Weak, as `other` is: the caller holds those the newest trail names.
  struct older_walk {
    std::weak_ptr<const walk_trail> trail;
    std::weak_ptr<const pack::knuth::line_store> lines;
    std::int64_t at = 0, from = 0;
  };
  std::vector<older_walk> older;
  // Added to an index here, the index in the items of the first walk
  // over them: marks are made at the steps of that one's indices, so that
  // walks over a rest in a list of its own mark at the same items. It
  // holds past the last item this walk split, or word it cut at hyphens
  // where the walk before held it whole.
  std::int64_t phase = 0;
  // The walk cut no word at hyphens and split no item at overflow: the
  // items it hands on are the ones it was given.
  bool cut_nothing = false;
  // A walk whose lines are counted (a line count other than auto): its
  // solutions at the paragraph's end, each count less the one its chosen
  // lines end at. A walk that meets it counts from another start, all its
  // counts moved by one amount, and seeks a count of its own: it chooses
  // alike where that is the chosen lines' count, or one no solution has
  // while the cheapest are chosen.
  struct counted_end {
    std::int64_t best = 0;  // the cheapest solution's
    std::vector<std::int64_t> counts;  // every solution's, sorted, once each
    // No solution had the count sought: the cheapest was kept.
    bool failed = false;
  };
  std::optional<counted_end> counted;
};

void walk_trail::weigh_apart(tie& x, const tree_sums& sums, const record_runs<summed_costs>& costs) {
  x.apart = x.side_most = 0;
  const auto n = static_cast<std::int64_t>(costs.size());
  if (std::min(x.line_a, x.line_b) < 0 || std::max(x.line_a, x.line_b) > n) return;
  // b less a in long double, from the chosen lines' costs term by term
  // and each side's sum, which its tree holds up to the draft's own cost.
  // However its q terms are grouped, a sum of them lies within q 2^-64 of
  // the magnitudes summed from the exact one (no term goes through more
  // than q additions); taken four times over. Each side's sum takes its
  // terms in order from 0, so side_most is what summing them one by one
  // gives.
  long double d = 0, magnitude = 0;
  std::size_t q = 0;
  bool plain = true;
  const auto take = [&](double c, bool add) {
    plain = plain && std::isfinite(c) && c >= 0;
    d += add ? c : -static_cast<long double>(c);
    magnitude += c;
    ++q;
  };
  const bool b_longer = x.line_b > x.line_a;
  for (std::int64_t i = std::min(x.line_a, x.line_b); i < std::max(x.line_a, x.line_b); ++i)
    take(at(costs, static_cast<std::size_t>(i)), b_longer);
  const auto side_sum = [&](const side_costs& s) {
    if (s.size == 0) return 0.0L;
    const bool none_before = s.last == cost_tree::k_none;
    plain = plain && (none_before || sums.plain[s.last]) && std::isfinite(s.own) && s.own >= 0;
    q += s.size;
    return (none_before ? 0.0L : sums.summed[s.last]) + s.own;
  };
  const long double sum_b = side_sum(x.side_b), sum_a = side_sum(x.side_a);
  d += sum_b;
  d -= sum_a;
  magnitude += sum_b;
  magnitude += sum_a;
  if (!plain || !(magnitude < 0x1p1000L)) return;
  const long double sure =
      std::fabs(d) - 2 * static_cast<long double>(q) * magnitude * std::numeric_limits<long double>::epsilon();
  // As doubles, apart rounded down and side_most up.
  if (sure > 0) {
    x.apart = static_cast<double>(sure * (1 - 0x1p-50L));
    x.b_above = d > 0;
  }
  x.side_most = static_cast<double>(std::max(sum_a, sum_b) * (1 + 0x1p-50L));
}

std::size_t walk_trail::records::append(records& to, const records& from, std::size_t first, std::size_t last,
                                        const adjust& adj) {
  std::size_t copied = 0;
  for (std::size_t i = first; i < last; ++i) {
    mark m = from.marks[i];
    const auto points_from = static_cast<std::uint32_t>(to.points.size());
    const auto solns_from = static_cast<std::uint32_t>(to.solns.size());
    to.points.insert(to.points.end(), from.points.begin() + m.points_from, from.points.begin() + m.points_to);
    for (std::size_t j = points_from; j < to.points.size(); ++j) to.points[j].index -= adj.index;
    m.index -= adj.index;
    std::size_t n = 0;
    for (std::uint32_t j = m.points_from; j < m.points_to; ++j) n += from.points[j].solns;
    to.solns.insert(to.solns.end(), from.solns.begin() + m.solns_from, from.solns.begin() + m.solns_from + n);
    m.points_to = points_from + (m.points_to - m.points_from);
    m.points_from = points_from;
    m.solns_from = solns_from;
    m.lines_before += adj.lines;
    if (adj.not_held) m.solns_held = false;
    if (adj.no_margins) m.margins_held = false;
    to.marks.push_back(m);
    copied += 1 + (m.points_to - m.points_from) + n;
  }
  return copied;
}

other_walk other_walk_of(const walk_trail& t) {
  other_walk o{t.other.lock(), t.other_lines.lock()};
  if (!o.trail || !o.lines) return {};
  return o;
}

std::vector<other_walk> older_walks_of(const walk_trail& t) {
  std::vector<other_walk> out;
  for (const walk_trail::older_walk& w : t.older)
    if (other_walk o{w.trail.lock(), w.lines.lock()}; o.trail && o.lines) out.push_back(std::move(o));
  return out;
}

namespace {

constexpr std::int64_t k_mark_step = 128;
// An index bound that bounds nothing, far enough from the type's least that
// the few steps it is moved by do not wrap.
constexpr std::int64_t k_no_bound = std::numeric_limits<std::int64_t>::min() / 4;
// One that bounds off every index.
constexpr std::int64_t k_all_bound = std::numeric_limits<std::int64_t>::max() / 4;
// Whether a walk's trail names a walk at the other width that a later walk
// may read on through it (walker::find_families): it cut and split nothing,
// and its other_at holds for all its items.
bool uncut_trail(const walk_trail& x) { return x.cut_nothing && x.other_from <= k_no_bound / 2; }
// A paragraph shorter than this is walked again whole: marks would cost
// more than they save.
constexpr std::int64_t k_mark_from = 2048;
// The marks in a row (k_mark_from's items) whose states another walk's
// kept apart by the same few amounts, after which a walk takes that
// walk's lines (walker::stays_apart).
constexpr int k_apart_marks = k_mark_from / k_mark_step;
// The older walks a trail names (walk_trail::older): four long words over
// and over on A5 come back to a family some seven families of walks back,
// and at 11pt some ten families take turns, each coming back some
// eighteen pages on. Five long words at 10pt bring a family back some
// thirty-five pages on, and each of its walks went to the paragraph's end
// while a trail named sixteen.
constexpr std::size_t k_older_walks = 48;
// The items a walk passes before that bound may end it: a paragraph's
// lines on a page are chosen as a walk to the end would choose them for
// every page that has fewer than this many items after it, so that only
// paragraphs of thousands of words, and only their later choices, can
// come out otherwise.
constexpr std::int64_t k_apart_from = 4 * k_mark_from;

thread_local walk_counts t_counts;
thread_local bool t_meeting = true;
thread_local bool t_meeting_older = true;
thread_local bool t_sliding = true;
thread_local bool t_tie_runs = true;
thread_local bool t_last_mark_plain = false;

// The walk's stores (break points, path nodes, solutions, running sums,
// gathered drafts, line slots, the measuring scratch and memo) keep their
// memory for the next walk on the same thread: made afresh, they took
// some twenty blocks from the heap at every walk and gave them back at its
// end, each new block cold in the cache. The memory of all of them is one
// set (walk_memory), which a walk takes whole as it starts and gives back
// whole as it ends; its stores work on the set's memory in place. A walk
// within a walk (a footnote's body or a table cell broken while a
// paragraph's walk runs) finds that set taken and takes another, so no two
// walks ever share a store. A few sets are kept, each store's memory no
// larger than `k_kept_bytes` once given back (a paragraph of thousands of
// items leaves no more than that behind), so the memory kept stays as
// large as that of the few largest walks and no larger.
//
// Under the sanitizers nothing is kept, as the list cells' pool keeps
// nothing there: every store comes from the heap and goes back to it, so
// that a record read after its walk ended is still caught.
constexpr bool k_keep_stores = kn::pool_detail::k_pooling;
constexpr std::size_t k_kept_sets = 4;
constexpr std::size_t k_kept_bytes = std::size_t{256} << 10;

// Uninitialised blocks of records of one type, made and destroyed by their
// user: a store's memory. Freed together when the set is destroyed.
template <class T>
class raw_blocks {
 public:
  struct block {
    T* data;
    std::size_t size;
  };
  raw_blocks() = default;
  raw_blocks(raw_blocks&& o) noexcept : v_(std::exchange(o.v_, {})) {}
  raw_blocks& operator=(raw_blocks&& o) noexcept {
    std::swap(v_, o.v_);
    return *this;
  }
  ~raw_blocks() { free_from(0); }
  std::size_t count() const { return v_.size(); }
  bool empty() const { return v_.empty(); }
  const block& operator[](std::size_t i) const { return v_[i]; }
  // A new block of `size` records, last.
  const block& add(std::size_t size) {
    v_.reserve(v_.size() + 1);  // first: a failed growth leaks no block
    v_.push_back(block{std::allocator<T>{}.allocate(size), size});
    return v_.back();
  }
  // Block i made over with room for `size` records, its first `keep` moved
  // over (trivially copyable records only).
  const block& regrow(std::size_t i, std::size_t size, std::size_t keep) {
    static_assert(std::is_trivially_copyable_v<T>);
    T* d = std::allocator<T>{}.allocate(size);
    std::uninitialized_copy_n(v_[i].data, keep, d);
    std::allocator<T>{}.deallocate(v_[i].data, v_[i].size);
    v_[i] = block{d, size};
    return v_[i];
  }
  // Lets go of the blocks past the first `k_kept_bytes`, for a set about
  // to be kept.
  void trim() {
    std::size_t bytes = 0;
    for (std::size_t n = 0; n < v_.size(); ++n)
      if ((bytes += v_[n].size * sizeof(T)) > k_kept_bytes) return free_from(n);
  }

 private:
  void free_from(std::size_t n) {
    for (std::size_t i = n; i < v_.size(); ++i) std::allocator<T>{}.deallocate(v_[i].data, v_[i].size);
    v_.resize(n);
  }
  std::vector<block> v_;
};

// The records of one call that solutions point at (break points, path
// nodes): made in chunks that grow, destroyed together with the call, never
// one by one. A walk makes a few per break it accepts, so keeping the dead
// ones costs little next to counting every handle up and down. The chunks
// are those a walk before let go of, then new ones.
template <class T>
class call_store {
 public:
  // Works on `chunks`, the walk's memory for these records.
  explicit call_store(raw_blocks<T>& chunks) : chunks_(chunks) {}
  call_store(const call_store&) = delete;
  call_store& operator=(const call_store&) = delete;
  ~call_store() { clear(); }
  // Drops every record at once: nothing may hold a handle to one past it.
  void clear() {
    if (in_use_ == 0) return;
    // The chunks before the last one in use are full.
    for (std::size_t i = 0; i + 1 < in_use_; ++i) std::destroy_n(chunks_[i].data, chunks_[i].size);
    std::destroy_n(chunks_[in_use_ - 1].data, free_ - chunks_[in_use_ - 1].data);
    in_use_ = 0;
    free_ = end_ = nullptr;
  }
  T& make() {
    if (free_ == end_) [[unlikely]]
      next_chunk();
    // Default-initialised, not value-initialised: the records' members all
    // start from their own initialisers, and zeroing a whole break point
    // first was a third of what making one cost. A kept chunk's records
    // were destroyed with the walk before: made over the same way.
    return *::new (static_cast<void*>(free_++)) T;
  }

 private:
  // Out of line, so that the slot's finding inlines where records are made.
  [[gnu::noinline]] void next_chunk() {
    if (in_use_ == chunks_.count())
      chunks_.add(in_use_ == 0 ? 16 : std::min<std::size_t>(chunks_[in_use_ - 1].size * 2, 1024));
    const auto& c = chunks_[in_use_++];
    free_ = c.data;
    end_ = c.data + c.size;
  }
  raw_blocks<T>& chunks_;
  std::size_t in_use_ = 0;  // chunks records are made in, the last one partly
  T* free_ = nullptr;       // the last chunk's first free slot, to end_
  T* end_ = nullptr;
};

// The solution lists of a call's break points: runs of a shared store,
// which a point's list never outgrows once made.
class soln_store {
 public:
  explicit soln_store(raw_blocks<soln>& chunks) : chunks_(chunks) {}
  soln_store(const soln_store&) = delete;
  soln_store& operator=(const soln_store&) = delete;
  // Made at every break the walk accepts: the chunk's making is kept out
  // of line, so that this inlines. The run is storage only: each caller
  // makes every solution in it (std::construct_at), written once.
  std::span<soln> make(std::size_t n) {
    if (static_cast<std::size_t>(end_ - free_) < n) [[unlikely]]
      grow(n);
    std::span<soln> out(free_, n);
    free_ += n;
    return out;
  }

 private:
  // The chunk's solutions are made as runs are handed out: made all at
  // once, a chunk's were written over twice as many as a short paragraph's
  // points ever hold, at every call.
  [[gnu::noinline]] void grow(std::size_t n) {
    if (n > k_chunk) abort::abort("total_fit: too many solutions at a break point");
    const auto& c = next_ < chunks_.count() ? chunks_[next_] : chunks_.add(k_chunk);
    ++next_;
    free_ = c.data;
    end_ = free_ + k_chunk;
  }
  static constexpr std::size_t k_chunk = 256;
  // Solutions are trivially destroyed: a chunk is let go of unmade.
  static_assert(std::is_trivially_destructible_v<soln>);
  raw_blocks<soln>& chunks_;
  std::size_t next_ = 0;    // the chunk to take next
  soln* free_ = nullptr;  // the current chunk's first free run, to end_
  soln* end_ = nullptr;
};

// The active points, the head first, by increasing index. The walk saves
// its state before every item and at every break it passes; the saved
// states share one list, which is copied only when a point is added while
// it is shared, so saving costs a handle, not a copy of every point.
// Dropping points from the front only moves this handle's start past them:
// a saved state that shares the list keeps them anyway, and a list of one
// handle lets them go a stretch at a time (see own).
// The lists are counted without atomics: they are one call's, on one
// thread, and the walk hands its handles on at nearly every break it
// accepts, where an atomic count cost more than the rest of the copy.
class active_points {
 public:
  active_points(std::initializer_list<fbp_ref> v) : b_(take_block()) {
    b_->v.assign(v);
    note_front();
  }
  active_points(const active_points& o) noexcept
      : b_(retain(o.b_)), from_(o.from_), wants_first_(o.wants_first_), wants_other_(o.wants_other_) {}
  active_points(active_points&& o) noexcept
      : b_(std::exchange(o.b_, nullptr)), from_(std::exchange(o.from_, 0)), wants_first_(o.wants_first_),
        wants_other_(o.wants_other_) {}
  active_points& operator=(const active_points& o) noexcept {
    block* b = retain(o.b_);  // first: o may be this
    drop(std::exchange(b_, b));
    from_ = o.from_;
    wants_first_ = o.wants_first_;
    wants_other_ = o.wants_other_;
    return *this;
  }
  active_points& operator=(active_points&& o) noexcept {
    if (this != &o) {
      drop(std::exchange(b_, std::exchange(o.b_, nullptr)));
      from_ = std::exchange(o.from_, 0);
      wants_first_ = o.wants_first_;
      wants_other_ = o.wants_other_;
    }
    return *this;
  }
  ~active_points() { drop(b_); }
  std::size_t size() const { return b_->v.size() - from_; }
  const fbp_ref& operator[](std::size_t i) const { return b_->v[from_ + i]; }
  const fbp_ref& front() const { return b_->v[from_]; }
  const fbp_ref& back() const { return b_->v.back(); }
  auto begin() const { return b_->v.cbegin() + static_cast<std::ptrdiff_t>(from_); }
  auto end() const { return b_->v.cend(); }
  std::span<const fbp_ref> all() const { return {b_->v.data() + from_, size()}; }
  bool same(const active_points& o) const { return b_ == o.b_ && from_ == o.from_; }
  bool released() const { return !b_; }
  [[gnu::always_inline]] void push_back(fbp_ref p) {
    own().push_back(p);
    note_front();
  }
  void erase_front(std::size_t n) {
    from_ += n;
    if (b_->refs == 1) own();
    note_front();
  }
  // Which lines the walk evaluates the next item for: the first line's
  // while the head is the paragraph's start, and the later lines' once a
  // line can start elsewhere. Asked at every item, and changed only as the
  // points do, at breaks: kept here, not read through the head's record.
  bool wants_first() const { return wants_first_; }
  bool wants_other() const { return wants_other_; }
  // Lets go of the list, for a state about to be overwritten: the list it
  // shared can then grow in place. Nothing may read it before that.
  void release() {
    drop(std::exchange(b_, nullptr));
    from_ = 0;
  }

 private:
  struct block {
    std::size_t refs;
    std::vector<fbp_ref> v;
  };
  static block* retain(block* b) {
    if (b) ++b->refs;
    return b;
  }
  static void drop(block* b) {
    if (b && --b->refs == 0) free_block(b);
  }
  // A walk makes a list at its start and another the first time a saved
  // state shares it, two heap blocks each, and frees them at its end: the
  // thread keeps the last two freed, their room with them, for the next
  // walk to take.
  struct spare_blocks {
    std::array<block*, 2> b{};
    std::size_t n = 0;
    spare_blocks() = default;
    spare_blocks(const spare_blocks&) = delete;
    spare_blocks& operator=(const spare_blocks&) = delete;
    ~spare_blocks() {
      for (std::size_t i = 0; i < n; ++i) delete b[i];
    }
  };
  static spare_blocks& spares() {
    thread_local spare_blocks s;
    return s;
  }
  // An empty list of one reference.
  static block* take_block() {
    spare_blocks& s = spares();
    if (s.n == 0) return new block{1, {}};
    block* b = s.b[--s.n];
    b->refs = 1;
    return b;
  }
  // Out of line, so that the count's step inlines wherever a handle goes.
  [[gnu::noinline]] static void free_block(block* b) {
    spare_blocks& s = spares();
    if (s.n == s.b.size()) {
      delete b;
      return;
    }
    b->v.clear();
    s.b[s.n++] = b;
  }
  // The list to change, this handle's alone. The points dropped from its
  // front stay in it until they are as many as the live ones: moved down
  // at every point added (the walk drops a point or two and adds one at
  // nearly every break it accepts), the live ones were most of what adding
  // a point cost; this way each is moved about once. Inline, with the
  // rare paths out of line: most calls now do nothing.
  [[gnu::always_inline]] std::vector<fbp_ref>& own() {
    if (b_->refs != 1) [[unlikely]]
      copy_live();
    else if (from_ && from_ >= size()) [[unlikely]]
      drop_dead();
    return b_->v;
  }
  [[gnu::noinline]] void copy_live() {
    block* mine = take_block();
    mine->v.assign(b_->v.begin() + static_cast<std::ptrdiff_t>(from_), b_->v.end());
    drop(std::exchange(b_, mine));
    from_ = 0;
  }
  [[gnu::noinline]] void drop_dead() {
    b_->v.erase(b_->v.begin(), b_->v.begin() + static_cast<std::ptrdiff_t>(from_));
    from_ = 0;
  }
  // Inline at every change of the points: out of line, as the compiler
  // left it once the walk's loop grew, its calls cost some 3 M instructions
  // in the line bench, more than the few loads and stores it makes.
  [[gnu::always_inline]] void note_front() {
    if (b_->v.size() == from_) return;  // no head: nothing reads these before the points change again
    const bool first = front()->next_line_i == 1;
    wants_first_ = first;
    wants_other_ = size() > 1 || !first;
  }
  block* b_;
  std::size_t from_ = 0;  // the points before it are dropped
  bool wants_first_ = false, wants_other_ = false;
};

// The items not evaluated yet, borrowed from the list the walker keeps
// (see walker::keep_rest).
using borrowed_items = kn::plist_borrowed<knuth>;

struct walk_state {
  pack::page_info pi;
  items normal;  // evaluated items, reversed, as later lines set them
  items first;   // the same for the first line, while it can still end
  std::int64_t index = 0;
  borrowed_items remain;
  active_points active;
  // Counts the cuts at overflow, which replace the lists above: a saved
  // state of another count borrows from lists that may be gone.
  std::uint64_t cuts = 0;
};

// The state the walk saved at the last break it passed, to go back to.
// Its evaluated lists are borrowed from the walk's own state: that one is
// never behind the saved one (it goes back one item at a time only past
// items evaluated since, and otherwise only to the saved state itself),
// so its lists hold every cell of the saved ones. A cut at overflow alone
// replaces the walk's lists, and saves the state right after, before the
// saved lists are read again: the count of cuts each holds checks that.
struct saved_state {
  pack::page_info pi;
  borrowed_items normal, first;
  std::int64_t index = 0;
  borrowed_items remain;
  active_points active;
  std::uint64_t cuts = 0;  // the walk's count when saved
};

// The walk saves its state at every break it accepts and goes back to it
// now and then. Most handles are then still the ones saved or restored last
// time: those are left alone instead of counted up and down again.
// Inline: the active points' copy, with the flags it carries, no longer
// inlined of itself, and each save called it.
template <class T>
[[gnu::always_inline]] inline void assign_if_other(T& to, const T& from) {
  if (!to.same(from)) to = from;
}
void save_state(saved_state& to, const walk_state& from) {
  kn::assign_page_info(to.pi, from.pi);
  to.normal = borrowed_items(from.normal);
  to.first = borrowed_items(from.first);
  to.index = from.index;
  to.remain = from.remain;
  assign_if_other(to.active, from.active);
  to.cuts = from.cuts;
}
void restore_state(walk_state& to, const saved_state& from) {
  kn::assign_page_info(to.pi, from.pi);
  assign_if_other(to.normal, from.normal.list());
  assign_if_other(to.first, from.first.list());
  to.index = from.index;
  to.remain = from.remain;
  assign_if_other(to.active, from.active);
}

// Running sums over the evaluated items, so that a line from an active
// point that is certainly too loose is known without building it. Finishing a line
// only removes items (trailing and leading space, breaks) and zeroes
// trailing spaces, unless it rejoins word pieces or adds joiners, which
// needs a soft penalty or a wrap opportunity in the line; with none, and no
// negative width or stretch, the finished line is no wider and stretches no
// more than the raw sums say, and its em is the same. Without this, a run
// of breaks that never fill a line (zero-width content) rebuilt a growing
// line at every break.
//
// The sums also tell most lines that are certainly overfull: a line that
// starts with a word and whose break is a space after a word is finished
// into exactly the items between (no trim reaches past a word, and without
// seams nothing is joined), so its measures are the sums' differences, up
// to rounding. The head line is overfull once at nearly every point, just
// before the point is dropped.
struct raw_sums {
  double width = 0, stretch = 0, shrink = 0, em_weight = 0, em_weighted_size = 0;
  // Compared for equality alone, and never near 2^31 (an item adds one at
  // most): 32 bits, with the flag after them, keep an entry to 48 bytes,
  // and the walk holds an entry for every item it evaluates.
  std::int32_t risky = 0;
  bool ends_in_word = false;  // the item this entry ends with is a word or non-word box
};
static_assert(sizeof(raw_sums) == 48, "a sums entry has grown");

// An item's record holds what the sums add, read as the general queries
// read it (its width within a line, its stretch and shrink, its text's
// em share, whether it is a seam): the walk's records are made for every
// item it evaluates, so the sums read each item's variant no second time.
[[gnu::always_inline]] inline void add(raw_sums& s, const kn::item_record& r) {
  const double w = r.width_mid, st = r.stretch, sh = r.shrink;
  s.width += w;
  s.stretch += st;
  s.shrink += sh;
  s.ends_in_word = r.word;
  // Items without text hold a zero share, which adds nothing.
  s.em_weight += r.em_weight;
  s.em_weighted_size += r.em_weighted_size;
  // A negative or NaN measure fails every comparison below.
  if (r.seam || !(w >= 0 && st >= 0 && sh >= 0)) ++s.risky;
}

// One list's running sums, entry k over the items from the start index to
// k past it (entry 0 the empty sums). A vector would do, but the walk adds
// an entry at every item it evaluates: a vector's push stayed a call even
// with the walk's own step inline, and copied the last entry whole before
// adding to it in memory. Here the new entry is the last one's sums plus
// the item's, made in registers and stored once.
class sums_table {
  static_assert(std::is_trivially_copyable_v<raw_sums> && std::is_trivially_destructible_v<raw_sums>);

 public:
  // The room a walk sees starts and grows as it would in a fresh block
  // (the walk counts its items left when the normal sums first outgrow
  // it); the block under it, a walk before's when kept, grows only when
  // that room outgrows it.
  explicit sums_table(raw_blocks<raw_sums>& block) : block_(block) {
    if (block_.count() == 0) block_.add(k_first_room);
    data_ = block_[0].data;
    room_ = k_first_room;
    std::construct_at(data_);
  }
  sums_table(const sums_table&) = delete;
  sums_table& operator=(const sums_table&) = delete;
  std::size_t size() const { return size_; }
  bool full() const { return size_ == room_; }
  const raw_sums& operator[](std::size_t i) const { return data_[i]; }
  const raw_sums& back() const { return data_[size_ - 1]; }
  // Room for n entries in all.
  void reserve(std::size_t n) {
    if (n > room_) regrow(n);
  }
  // Drops the entries from n on (n at most size()).
  void truncate(std::size_t n) { size_ = n; }
  // The item index entry 0 ends at: the walk's start index, or past it
  // once the first entries went (drop_front).
  std::int64_t from() const { return from_; }
  void start_at(std::int64_t index) { from_ = index; }
  // Drops the first n entries (fewer than size()), moving the rest down.
  void drop_front(std::size_t n) {
    std::copy(data_ + n, data_ + size_, data_);
    size_ -= n;
    from_ += static_cast<std::int64_t>(n);
  }
  // Adds the entry after the last, the last's sums with `extra` (which
  // takes a copy and changes it) applied.
  template <class F>
  [[gnu::always_inline]] void push_after_last(const F& extra) {
    if (size_ == room_) [[unlikely]]
      regrow(2 * room_);
    raw_sums next = data_[size_ - 1];
    extra(next);
    std::construct_at(data_ + size_, next);
    ++size_;
  }

 private:
  static constexpr std::size_t k_first_room = 8;
  [[gnu::noinline]] void regrow(std::size_t n) {
    if (n > block_[0].size) data_ = block_.regrow(0, n, size_).data;
    room_ = n;
  }
  raw_blocks<raw_sums>& block_;  // one block
  raw_sums* data_;
  std::size_t room_;
  std::size_t size_ = 1;
  std::int64_t from_ = 0;
};

enum class builder { head, point };

// A test line as built: measured, its local demerits not yet reckoned.
// Most lines weighed are never priced (too loose, overfull, or only
// probed), so the price waits for a line that extends solutions.
struct built_line {
  test_line line;
  bool joiner_before = false;
  bool joiner_after = false;
  bool priced = false;
  line_facts facts;         // a line ending in a short forced break: what its price reads
  double start_cost = 0;    // any other line: the cost of its start
};

// A slot made over for the line from r whose break item is k: `out` may
// hold a line weighed before, and every field starts again from its
// default: a field added to either record must be reset here too. Inline
// in both builders, so that the stores the measures write over go.
// Measured: a line's measure (measure_plain_inline) follows, which sets
// the measures and, of the start's cost and the facts, the one its price
// reads; the compiler cannot tell that those stores die, as the measure
// calls out in between.
template <bool Measured = false>
[[gnu::always_inline]] inline void reset_slot(built_line& out, fbp_ref r, const std::optional<double>& art, break_type t,
                                              const knuth& k) {
  // Field by field: a whole fresh slot moved in cost a fifth of weighing a
  // line. The sizes catch a new field that grows either record; a small one
  // that fits in padding they do not.
  static_assert(sizeof(test_line) == 96 + sizeof(items) &&
                    sizeof(built_line) == sizeof(test_line) + 8 + sizeof(line_facts) + 8,
                "reset_slot resets every field of built_line");
  test_line& l = out.line;
  // The line's list is kept only by lines made with joiners: most slots
  // have none to let go of.
  if (!l.line.empty()) l.line = items{};
  if (!Measured) {
    l.made_from = nullptr;
    l.made_from_count = 0;
    l.slack = 0;
    l.natural_width = 0;
    l.ratio = adj_ratio::adjustment_ratio{};
    out.facts = line_facts{};
    out.start_cost = 0;
  }
  l.local_demerits = 0;
  out.joiner_before = false;
  out.joiner_after = false;
  out.priced = false;
  out.line.start = r;
  out.line.art = art;
  out.line.testline_break_type = t;
  l.joiners = 0;
  out.line.last_knuth = &k;
}

// The drafts gathered at a break, read by make_fbp: scratch that keeps its
// room from break to break, so that gathering one is a store, with no
// check of room per draft.
class draft_buffer {
 public:
  // Works on `v`, the walk's memory for drafts.
  explicit draft_buffer(std::vector<soln_draft>& v) : v_(v), data_(v_.data()), room_(v_.size()) {}
  draft_buffer(const draft_buffer&) = delete;
  draft_buffer& operator=(const draft_buffer&) = delete;
  soln_draft* data() { return data_; }
  std::size_t size() const { return n_; }
  bool empty() const { return n_ == 0; }
  void clear() { n_ = 0; }
  // Room for `more` drafts after those held; `added` then counts them in.
  soln_draft* room(std::size_t more) {
    if (room_ - n_ < more) [[unlikely]]
      grow(n_ + more);
    return data_ + n_;
  }
  void added(std::size_t count) { n_ += count; }
  void reverse() { std::reverse(data_, data_ + n_); }

 private:
  [[gnu::noinline]] void grow(std::size_t need) {
    v_.resize(std::max({need, 2 * v_.size(), k_gathered_room}));
    data_ = v_.data();
    room_ = v_.size();
  }
  // Past n_, drafts of breaks before (a kept vector's, of a walk before):
  // each is written before it is counted in.
  std::vector<soln_draft>& v_;
  soln_draft* data_;  // v_.data(), kept: read where v_ would be read through its reference
  std::size_t n_ = 0;
  std::size_t room_;  // v_.size(), kept: the vector's size divides by a draft's size
};

// The lines the solutions gathered at a break read until the break point
// is made. The slots stay from break to break (each line is made over one
// weighed before), so weighing a line allocates nothing once a walk has
// as many as its widest break needed, and a slot never moves. Their chunks
// are kept for the next walk as the stores' memory is: made over the same
// way, a slot of a walk before is no different from one of this walk's
// last break.
class line_slots {
 public:
  using chunk_list = std::vector<std::unique_ptr<built_line[]>>;
  // Works on `chunks`, the walk's memory for slots.
  explicit line_slots(chunk_list& chunks) : chunks_(chunks), data_(chunks_.data()), made_(chunks_.size() * k_chunk) {}
  line_slots(const line_slots&) = delete;
  line_slots& operator=(const line_slots&) = delete;
  ~line_slots() { release(); }
  // The next free slot; it stays free until taken. Inline: the loop over a
  // break's points, which asks for one at nearly every break, called it.
  [[gnu::always_inline]] built_line& next() {
    if (used_ < made_) return data_[used_ / k_chunk][used_ % k_chunk];
    return grow();
  }
  void take() { ++used_; }
  void clear() { used_ = 0; }
  // Lets go of the lines the slots hold, and of the slots: their chunks are
  // left for the next walk (see trim). A slot keeps a list only for a line
  // made with joiners, whose cells are the walk's. Slots taken after this
  // start again from the first chunk.
  void release() noexcept {
    for (std::size_t c = 0; c < made_ / k_chunk; ++c)
      for (std::size_t i = 0; i < k_chunk; ++i)
        if (!data_[c][i].line.line.empty()) data_[c][i].line.line = items{};
    made_ = used_ = 0;
  }
  // Lets go of the chunks past `k_kept_bytes` of them, for a set about to
  // be kept: none holds a line's list once released.
  static void trim(chunk_list& chunks) noexcept {
    constexpr std::size_t kept_chunks = std::max<std::size_t>(1, k_kept_bytes / (k_chunk * sizeof(built_line)));
    if (chunks.size() > kept_chunks) chunks.resize(kept_chunks);
  }

 private:
  // Made a chunk at a time, not one by one: a walk needs a few dozen slots,
  // and one allocation each (and its release) cost as much as the lines
  // weighed in them the first time.
  static constexpr std::size_t k_chunk = 16;
  [[gnu::noinline]] built_line& grow() {
    // Default-initialised, as the call's stores make their records. A
    // chunk of a walk before (or of this one, before a release) is made
    // over slot by slot as it is taken.
    const std::size_t c = made_ / k_chunk;
    if (c == chunks_.size()) {
      chunks_.emplace_back(new built_line[k_chunk]);
      data_ = chunks_.data();
    }
    made_ += k_chunk;
    return data_[c][0];
  }
  chunk_list& chunks_;
  std::unique_ptr<built_line[]>* data_;  // chunks_.data(), kept as draft_buffer keeps its own
  std::size_t made_ = 0, used_ = 0;
};

// What a line's measures depend on in the page state: the fonts context
// and the page number, which the product's measurer is made from (a lent
// one reads nothing of it), and nothing else of the general part. The
// fonts are compared by address: whoever compares holds them (or the
// general part that does), so an address met again is the same context.
struct measured_under {
  const fonts::fonts* fonts;
  std::int64_t page;
  friend bool operator==(const measured_under&, const measured_under&) = default;
};
measured_under measured_under_of(const general& g) { return {g.fonts.ptr().get(), g.pdf_page_num}; }

// The product's measurer for one call of the walk: made from the page
// state's fonts and log context the first time it is asked for, and made
// again only for a page state whose fonts or page number differ (item
// evaluation leaves both alone, so in practice once a call). The fonts are
// held, so an address met again is the same context. What it measures
// depends on the general part alone: the evaluation memo (evaluate_with) keeps
// its mappings for as long as that part stays the same.
class layout_measurer {
 public:
  const kn::text_measurer& get(const page_info& pi) {
    // Asked for at every item evaluated and line measured: the test stays
    // small, and making one anew is kept apart.
    if (m_ && measured_under_of(*pi.general) == under_) return *m_;
    return make(pi);
  }
  // How many measurers have been made: while this stays, the one made
  // last answers for every general part it answered for.
  std::uint64_t made() const { return made_; }
  // Back to what a new one holds, the fonts let go of.
  void forget() {
    m_.reset();
    fonts_.reset();
    under_ = {};
    made_ = 0;
  }

 private:
  [[gnu::noinline]] const kn::text_measurer& make(const page_info& pi) {
    const auto& fonts = pi.general->fonts.ptr();
    if (!fonts) abort::abort("total_fit: the page state has no font context");
    m_.reset();
    fonts_ = fonts;
    under_ = measured_under_of(*pi.general);
    ++made_;  // first: a making that throws leaves no measurer to keep
    m_.emplace(*fonts_, page_log_context(pi));
    return *m_;
  }

  std::shared_ptr<const fonts::fonts> fonts_;  // held for under_'s address
  measured_under under_{};
  std::uint64_t made_ = 0;
  std::optional<kn::font_measurer> m_;
};

// The spaces and hyphens mapped for a walk, and what they were mapped
// under. The layout measurer is made anew only for another fonts context
// or page number, both read from the page state's general part: under the
// same measurer object and the same general part (held, so its address is
// not reused), every mapping comes out the same. A remade measurer lies
// where the one before it did, so the measurer check only catches another
// measurer object (another caller's); the general part check is what
// starts the memo again when the layout measurer is remade.
struct memo_under {
  kn::mapping_memo memo;
  const kn::text_measurer* measurer = nullptr;
  shared<general> general_part;
  // The lender's stamp when the measurer was last handed out (see
  // layout_with::kept).
  std::uint64_t stamp = 0;
};

// A paragraph's cells lie apart, and the walk reaches each long after the
// paragraph was made, when it has left the cache: evaluation waited on the
// item's cell at every item. The cell two items on (its link, and the
// item's end, where the variant keeps its kind) is fetched while this one
// is evaluated; its link came with the cell fetched a step ago.
[[gnu::always_inline]] inline void fetch_items_ahead(const items& rest) {
  borrowed_items ahead(rest);
  ahead.pop_front();
  if (ahead.empty()) return;
  ahead.pop_front();
  if (ahead.empty()) return;
  const char* cell = reinterpret_cast<const char*>(&ahead.head());
  __builtin_prefetch(cell - 1);
  __builtin_prefetch(cell + sizeof(knuth) - 1);
}

// The item layer's evaluation over the measurer that `with` lends (see
// make_ops). A named type, so that the walk finds it in the operations it
// is handed and calls it straight: through the std::function, the call and
// the copies of its arguments cost a third of what evaluating an item
// costs the walk besides the evaluation itself.
template <class With>
struct evaluate_with {
  With with;
  std::shared_ptr<memo_under> spaces;
  evaluated operator()(const page_info& pi, std::optional<double> used_height, css::box::direction dir,
                       double container_width, bool want_first, bool want_other, const items& rest) const {
    const kn::eval_in first{.n = 1,
                            .used_height = used_height ? std::optional<kn::real>(*used_height) : std::nullopt,
                            .direction = dir,
                            .container_width = container_width,
                            .quiet_floats_unpacked = true};
    kn::eval_in later = first;
    later.n = 2;
    return made(pi, first, later, want_first, want_other, rest);
  }
  // The same with the arguments that stay as they are through a walk made
  // once, for the first line (`first`) and a later one (`later`). Inline
  // where the walk calls it straight, once per item: called, its arguments,
  // prologue and epilogue were a third of its own instructions, and the
  // arguments made over at every item a good part of the rest.
  [[gnu::always_inline]] evaluated made(const page_info& pi, const kn::eval_in& first, const kn::eval_in& later,
                                        bool want_first, bool want_other, const items& rest) const {
    fetch_items_ahead(rest);
    // Later lines alone, nearly every item a walk evaluates (all past its
    // first line): the one evaluation, with nothing held across the call
    // but the record it is made in. The first line's ways are apart, so
    // that this one saves none of the registers they keep.
    if (!want_first) {
      const kn::text_measurer* kept = with.kept(*spaces, pi);
      const kn::text_measurer& m = kept ? *kept : lend(pi);
      return evaluated([&] { return kn::eval_item_cell(m, later, pi, rest, spaces->memo); });
    }
    return for_first_line(pi, first, later, want_other, rest);
  }

 private:
  // made's way when the first line is asked for, alone or with later ones.
  [[gnu::noinline]] evaluated for_first_line(const page_info& pi, const kn::eval_in& first,
                                             const kn::eval_in& later, bool want_other, const items& rest) const {
    // Nearly every item meets the measurer and general part the one before
    // it met: one test of the memo answers for both, and the lender is
    // asked only when it fails.
    const kn::text_measurer* kept = with.kept(*spaces, pi);
    const kn::text_measurer& m = kept ? *kept : lend(pi);
    // The walk does not know which line an item lands on: asked for the
    // first line, the item is evaluated for it, and asked for later lines
    // too, an item that has first-line styles is evaluated again for a
    // later line. The item for the first line is made in the record handed
    // back.
    evaluated e([&] { return kn::eval_item_cell(m, first, pi, rest, spaces->memo); });
    // The first line's item is the one made, and later lines get theirs
    // evaluated again only where first-line styles set it otherwise: the
    // first line's then takes the cell made first.
    if (want_other && kn::has_first_line_style(rest.head())) {
      e.first_line = std::move(e.other.cell);
      e.other.cell = std::move(kn::eval_item_cell(m, later, pi, rest, spaces->memo).cell);
    } else {
      e.first_as_other = true;
    }
    return e;
  }

  // The lender's measurer for pi, the memo started again when it is another
  // measurer or the general part another (what it maps depends on both).
  [[gnu::noinline]] const kn::text_measurer& lend(const page_info& pi) const {
    return *with(pi, [&](const kn::text_measurer& m) {
      if (spaces->measurer != &m || !spaces->general_part.same(pi.general)) {
        spaces->memo.clear();
        spaces->measurer = &m;
        spaces->general_part = pi.general;
      }
      spaces->stamp = with.stamp();
      return &m;
    });
  }
};

// The two measurers the item layer's operations are made over: the
// product's, made for the call from the page state, and one the caller
// lends (item_ops_with).
struct layout_with {
  layout_measurer* lm;
  template <class F>
  auto operator()(const page_info& pi, const F& f) const {
    return f(lm->get(pi));
  }
  // The measurer the memo was set under, when lm->get(pi) would hand back
  // that one: the general part is the one it was handed for (held by the
  // memo, so an address met again is the same part, and so the same fonts
  // and page number) and no measurer has been made since. Else null.
  const kn::text_measurer* kept(const memo_under& u, const page_info& pi) const {
    return u.general_part.same(pi.general) && u.stamp == lm->made() ? u.measurer : nullptr;
  }
  std::uint64_t stamp() const { return lm->made(); }
};
struct measurer_with {
  const kn::text_measurer* m;
  template <class F>
  auto operator()(const page_info&, const F& f) const {
    return f(*m);
  }
  // The lent measurer, when the memo was set under it and the general part.
  const kn::text_measurer* kept(const memo_under& u, const page_info& pi) const {
    return u.measurer == m && u.general_part.same(pi.general) ? m : nullptr;
  }
  std::uint64_t stamp() const { return 0; }
};

// The item layer's line ends over the measurer that `with` lends. A named
// type, so that the walk knows a line it makes early comes out as the one
// made at the end would: the measurer depends on the page state's fonts
// and page number alone (measured_under).
template <class With>
struct finish_line_with {
  With with;
  items operator()(std::int64_t n, const page_info& pi, const items& line_reversed, std::int64_t count) const {
    return with(pi, [&](const kn::text_measurer& m) {
      return kn::finish_line(n, m, line_reversed, static_cast<std::size_t>(std::max<std::int64_t>(count, 0)));
    });
  }
  // kn::see_finished over the same line.
  void see(std::int64_t n, const page_info& pi, const items& line_reversed, std::int64_t count,
           kn::joined_width_memo& memo, kn::front_joined& front, bool (*f)(void*, const knuth&), void* state) const {
    with(pi, [&](const kn::text_measurer& m) {
      kn::see_finished(n, m, line_reversed, static_cast<std::size_t>(std::max<std::int64_t>(count, 0)), memo, front,
                       f, state);
      return 0;
    });
  }
};

// The item layer's measures of a line the walk weighs, over the measurer
// that `with` lends. A named type, so that the walk finds it in the
// operations it is handed and calls it straight, as it does the
// evaluation: the walk asks for the lines its own summing declines (some
// 120 k lines on a long book), and the call through the std::function
// cost each some thirty instructions besides.
template <class With>
struct measure_finished_with {
  With with;
  kn::finished_totals operator()(std::int64_t n, const page_info& pi, const items& line_reversed, std::int64_t count,
                                 const knuth* lead, kn::finished_view& v, kn::joined_width_memo& memo,
                                 kn::measure_resume* resume) const {
    return with(pi, [&](const kn::text_measurer& m) {
      const auto c = static_cast<std::size_t>(count);
      if (resume) return kn::measure_finished_declined(n, m, line_reversed, c, lead, v, memo, *resume);
      kn::view_finished(line_reversed, c, v);
      return kn::measure_finished(n, m, v, lead, memo);
    });
  }
  // kn::with_joiner_remapped over the same measurer.
  items with_joiner_remapped(std::int64_t n, const page_info& pi, const items& line_reversed) const {
    return with(pi, [&](const kn::text_measurer& m) { return kn::with_joiner_remapped(m, n, line_reversed); });
  }
  // kn::measure_joined's measures of a line with joiners.
  bool joined(std::int64_t n, const page_info& pi, const items& line_reversed, std::int64_t count, const knuth* lead,
              kn::line_joiners& j, kn::finished_view& v, kn::joined_width_memo& memo, kn::finished_totals& out,
              const kn::measure_resume* from) const {
    return with(pi, [&](const kn::text_measurer& m) {
      return kn::measure_joined(n, m, line_reversed, static_cast<std::size_t>(count), lead, j, v, memo, out, from);
    });
  }
};

// The item layer's hyphenation of the word after a checkpoint. A named
// type, so that the walk finds it in the operations it is handed and calls
// it straight, as it does the evaluation: it is asked at nearly every
// break the walk accepts and nearly always declines, and the call through
// the std::function, with the answer handed back through it, cost some
// fifty instructions a time besides.
struct item_hyphenation {
  std::optional<items> operator()(std::int64_t n, const page_info& pi, const items& done_reversed,
                                  const items& rest) const {
    return kn::hyphenate_next_word(n, *pi.general, done_reversed, rest);
  }
};

// Whether the item layer's hyphenation surely declines the word after a
// checkpoint, told by the styles of the words it would look at: it passes
// the items the ask passes and stops where the ask stops, and a word whose
// style asks for no automatic hyphens (or that has no style) is never cut,
// nor is a word of the first line on line 1. In prose that is not
// hyphenated nearly every ask declines so, and the ask itself, a call into
// a flattened walk with its own set-up, cost several times these few
// loads. False where a word may be cut: the ask then tells. The loop and
// the word tests are hyphenate_next_word's and cut_word's first ones: keep
// them alike. Inline at both of the walk's asks: out of line, the call cost
// some ten instructions an ask, a fifth of the ask itself.
// `first_line_only`: whether only the words of the first line count, to
// tell whether the ask for a later line may answer otherwise than the one
// for line 1 did.
[[gnu::always_inline]] inline bool declines_by_style(std::int64_t n, const items& done_reversed, const items& rest,
                                                     bool first_line_only = false) {
  const knuth* before = done_reversed.empty() ? nullptr : &done_reversed.head();
  for (const knuth& h : rest) {
    if (std::holds_alternative<kn::knuth_alt::penalty>(h) || std::holds_alternative<kn::knuth_alt::forced_break>(h))
      return true;
    if (std::holds_alternative<kn::knuth_alt::glue>(h) && before && kn::glue_may_break_after(*before)) return true;
    if (const auto* w = kn::box_as<kn::box_alt::word>(h)) {
      const auto* s = w->t.style().ptr().get();
      const bool counts = first_line_only ? bool(w->t.first_line()) : !(n == 1 && w->t.first_line());
      if (s && counts && css::style::hyphens(*s) == css::text::hyphens::auto_) return false;
    }
    before = &h;
  }
  return true;
}

// Whether the first `count` items of `reversed` are boxes other than inline
// blocks: none is a break or a float.
bool boxes_alone(const items& reversed, std::int64_t count) {
  for (const knuth& k : reversed) {
    if (count-- <= 0) return true;
    if (!std::holds_alternative<ka::box>(k) || kn::box_as<kn::box_alt::inline_block>(k)) return false;
  }
  return count <= 0;
}

// Whether an item a line holds adds to its width, after any before it,
// no less than nothing: a word or an element's edge of a width in bounds,
// none of which moves the page state.
bool adds_width(const knuth& k) {
  if (!kn::is_word_or_non_word(k) && !kn::box_as<kn::box_alt::open>(k) && !kn::box_as<kn::box_alt::close>(k))
    return false;
  const double w = kn::item_width_in_line(k);
  return w >= 0 && w <= 1e7;
}

// Whether a break is an ordinary space.
bool at_plain_space(const knuth& k) {
  const auto* g = std::get_if<ka::glue>(&k);
  return g && std::holds_alternative<kn::glue_alt::glue>(g->g);
}

// boxes_alone, where each box also adds width.
bool widening_boxes_alone(const items& reversed, std::int64_t count) {
  for (const knuth& k : reversed) {
    if (count-- <= 0) return true;
    if (!adds_width(k)) return false;
  }
  return count <= 0;
}

// The item layer's joiner test. A named type, so that the walk knows it
// asks for joiners at joinable seams alone: the head's line at any other
// break (nearly every one) then needs neither the call nor the handle of
// its list's tail that the call reads.
struct item_joiners {
  std::pair<bool, bool> operator()(const items& line_reversed, const knuth& break_item, const items& after) const {
    const auto f = kn::joiners_needed(line_reversed, break_item, after);
    return std::pair(f.before, f.after);
  }
};

// Whether an item cut off line n in a run with no break stays in the run:
// it evaluates alike on every later line of the walk, where it moves the
// page state only as a footnote call or its number does, and a cut past
// the edge need not read it (kn::in_numbered_run). A text box's font size
// raises `font`, which bounds the em of any line of the run. `narrower`:
// text and footnote numbers narrower than nothing stay too
// (kn::in_numbered_run): the walk reads a run's lows only at the counts
// they were made at (walker::through_run), and tries it at no other.
bool stays_in_run(const kn::text_measurer& m, const knuth& k, std::int64_t n, const pack::general& g,
                  double& font, bool narrower = false) {
  if (!kn::in_numbered_run(m, k, n, g, narrower, narrower)) return false;
  if (const auto* t = kn::text_box_fields(k)) font = std::max(font, static_cast<double>(t->style()->font_size.value));
  return true;
}

// What the walk asks of overflow wrap where it cuts line after line in a
// run with no break (walker::through_run): the cut of a line it stopped
// past the edge, and whether the items a cut leaves stay in the run.
class run_cutting {
 public:
  virtual std::optional<kn::open_line_cut> open(const page_info& pi, std::int64_t n, const items& line_reversed,
                                                double width_left) const = 0;
  // Whether every item of `cut_reversed`, cut off line n, stays in the run
  // (stays_in_run). `narrows`: null, or where text narrower than nothing
  // stays too: set where some item is (left as it comes in, so a caller
  // may carry it over several cuts).
  virtual bool stay(const page_info& pi, std::int64_t n, const items& cut_reversed, double& font,
                    bool* narrows) const = 0;
  // The lows (kn::run_lows) of a run's cells, which `end` ends.
  virtual std::vector<double> lows(const page_info& pi, const std::vector<const knuth*>& cells,
                                   const knuth& end) const = 0;

 protected:
  ~run_cutting() = default;
};

// The item layer's overflow wrap over the measurer that `with` lends. A
// named type, so that the walk knows that a cut it makes of a line stopped
// short of its break is the one this makes at the break.
template <class With>
class overflow_wrap_with final : public run_cutting {
 public:
  explicit overflow_wrap_with(With w) : with_(w) {}
  std::optional<overflow_cut> operator()(const page_info& pi, std::int64_t n, const items& line_reversed,
                                         double width_left, double width_so_far) const {
    return with_(pi, [&](const kn::text_measurer& m) -> std::optional<overflow_cut> {
      if (auto c = kn::do_overflow_wrap(pi.general->log.ptr().get(), m, n, line_reversed, width_left, width_so_far))
        return overflow_cut{c->stay_reversed, c->cut_reversed, c->break_item};
      return std::nullopt;
    });
  }
  std::optional<kn::open_line_cut> open(const page_info& pi, std::int64_t n, const items& line_reversed,
                                        double width_left) const override {
    return with_(pi, [&](const kn::text_measurer& m) {
      return kn::overflow_wrap_open_line(m, n, line_reversed, width_left);
    });
  }
  bool stay(const page_info& pi, std::int64_t n, const items& cut_reversed, double& font,
            bool* narrows) const override {
    return with_(pi, [&](const kn::text_measurer& m) {
      for (const knuth& k : cut_reversed) {
        if (stays_in_run(m, k, n, *pi.general, font)) continue;
        if (!narrows || !stays_in_run(m, k, n, *pi.general, font, true)) return false;
        *narrows = true;
      }
      return true;
    });
  }
  std::vector<double> lows(const page_info& pi, const std::vector<const knuth*>& cells,
                           const knuth& end) const override {
    return with_(pi, [&](const kn::text_measurer& m) { return kn::run_lows(m, cells, end); });
  }

 private:
  With with_;
};

const run_cutting* run_cutting_of(const item_ops& o) {
  if (const auto* c = o.overflow_wrap.target<overflow_wrap_with<layout_with>>()) return c;
  if (const auto* c = o.overflow_wrap.target<overflow_wrap_with<measurer_with>>()) return c;
  return nullptr;
}

// A break point that keeps one solution, with that solution and its line's
// node, in one record: nearly every break of a walk keeps one. Made with
// one slot's finding instead of three, and written in one run, so that the
// walk, which reads a point's solutions right after the point at every
// break, finds the one after the point's own fields.
struct lone_point {
  fbp point;
  soln only;
  path_node node;
};

// The memory of one walk's stores, taken whole by a walk as it starts and
// given back whole as it ends (see the stores above), with its scratch for
// measuring lines and its memo of joined words' widths with the item
// records: a short paragraph's walk made and freed their room every time
// otherwise, several blocks from the heap for a handful of lines, and
// handing each store's memory over on its own cost every walk some
// thousands of instructions. Under the sanitizers every walk gets a set of
// its own, from the heap, and frees it.
struct walk_memory {
  raw_blocks<fbp> points;
  raw_blocks<lone_point> lone_points;
  raw_blocks<path_node> nodes;
  raw_blocks<soln> solns;
  raw_blocks<raw_sums> normal_sums, first_sums;
  std::vector<soln_draft> drafts;
  line_slots::chunk_list lines;
  kn::finished_view view;
  kn::joined_width_memo memo;

  // Takes back a walk's measuring scratch and memo (moved out of this set
  // as it started), emptied as made anew, their room kept, unless they
  // hold more than `k_kept_bytes`. Before the walk's other stores go: the
  // memo's records hold cells of the walk's lists.
  void keep_measuring(kn::finished_view& view, kn::joined_width_memo& memo) noexcept {
    if (!k_keep_stores) return;
    view.order.clear();
    view.kept.clear();
    view.parts.clear();
    view.latest_first.clear();
    view.records.clear();
    memo.reset();
    const std::size_t bytes = view.order.capacity() * sizeof(const knuth*) + view.kept.capacity() * sizeof(knuth) +
                              view.parts.capacity() * sizeof(kn::finished_view::part) +
                              view.latest_first.capacity() * sizeof(const knuth*) +
                              view.records.capacity() * sizeof(kn::item_record) + memo.room_bytes();
    if (bytes > k_kept_bytes) {
      // The set's own were moved from: made anew, for a table of its own.
      this->memo = kn::joined_width_memo{};
      return;
    }
    this->view = std::move(view);
    this->memo = std::move(memo);
  }
  // Lets go of what each store holds past `k_kept_bytes`, for a set about
  // to be kept. The stores are gone: nothing lives in their memory.
  void trim() noexcept {
    points.trim();
    lone_points.trim();
    nodes.trim();
    solns.trim();
    normal_sums.trim();
    first_sums.trim();
    if (drafts.capacity() * sizeof(soln_draft) > k_kept_bytes) std::vector<soln_draft>{}.swap(drafts);
    line_slots::trim(lines);
  }
};

// A walk's hold on a set: the thread's last one given back, else one made
// for it. A few sets are kept, for walks within walks.
class walk_memory_hold {
 public:
  walk_memory_hold() : m_(take()) {}
  walk_memory_hold(const walk_memory_hold&) = delete;
  walk_memory_hold& operator=(const walk_memory_hold&) = delete;
  ~walk_memory_hold() { give(m_); }
  walk_memory* operator->() const { return m_; }

 private:
  static walk_memory* take() {
    std::vector<std::unique_ptr<walk_memory>>& kept = sets();
    if (!k_keep_stores || kept.empty()) return new walk_memory;
    walk_memory* m = kept.back().release();
    kept.pop_back();
    return m;
  }
  static void give(walk_memory* m) noexcept {
    std::unique_ptr<walk_memory> held(m);
    if (!k_keep_stores) return;
    std::vector<std::unique_ptr<walk_memory>>& kept = sets();
    // Room for the sets was made as the first was kept: keeping one then
    // never allocates, so a walk that unwinds gives its memory back too.
    if (kept.capacity() < k_kept_sets) {
      try {
        kept.reserve(k_kept_sets);
      } catch (const std::bad_alloc&) {
        return;
      }
    }
    if (kept.size() == k_kept_sets) return;
    held->trim();
    kept.push_back(std::move(held));
  }
  static std::vector<std::unique_ptr<walk_memory>>& sets() {
    thread_local std::vector<std::unique_ptr<walk_memory>> kept;
    return kept;
  }
  walk_memory* m_;
};

class walker {
 public:
  walker(const item_ops& ops, const total_fit_args& a, double width, bool plain_loop, settle_options settling)
      : ops_(ops), a_(a), goal_(style_goal_params(*a.style)), width_(width), plain_loop_(plain_loop),
        settling_(settling),
        n_lines_auto_(n_lines_is_auto(*a.style)), direction_(a.style->misc_inh_props->mi_direction),
        indent_first_(kn::indent_item(a.indent, 1)),
        indent_later_(kn::indent_item(a.indent, 2)), indent_none_(kn::indent_item(a.indent, 0)),
        layout_evaluate_(ops.evaluate.target<evaluate_with<layout_with>>()),
        lent_evaluate_(ops.evaluate.target<evaluate_with<measurer_with>>()),
        first_in_{.n = 1,
                  .used_height = a.used_height ? std::optional<kn::real>(*a.used_height) : std::nullopt,
                  .direction = direction_,
                  .container_width = a.container_width,
                  .quiet_floats_unpacked = true},
        later_in_{.n = 2,
                  .used_height = first_in_.used_height,
                  .direction = direction_,
                  .container_width = a.container_width,
                  .quiet_floats_unpacked = true},
        layout_measure_(ops.measure_finished.target<measure_finished_with<layout_with>>()),
        lent_measure_(ops.measure_finished.target<measure_finished_with<measurer_with>>()),
        layout_finish_(ops.finish_line.target<finish_line_with<layout_with>>()),
        lent_finish_(ops.finish_line.target<finish_line_with<measurer_with>>()),
        settles_(layout_finish_ || lent_finish_) {
    for (std::int64_t n = 0; n < 3; ++n) {
      const auto& box = indent_of(n);
      indent_widths_[n] = box ? static_cast<double>(kn::item_width(*box)) : 0.0;
      leads_[n] = box ? &*box : nullptr;
    }
    // A break gathers a few solutions from each of a few points: room for
    // most breaks at once instead of growing at the first few.
    gathered_.room(k_gathered_room);
  }
  ~walker() { mem_->keep_measuring(view_, memo_); }
  // leads_ points into the walker's own indent boxes: a moved or copied
  // walker would read the boxes of the one it was made from.
  walker(walker&&) = delete;
  walker& operator=(walker&&) = delete;

  total_fit_result run(std::int64_t start_index, std::int64_t line_count);
  settle_counts settled_counts() const { return {made_early_, walked_back_}; }

 private:
  // The head of `rest` evaluated, as ops_.evaluate does it.
  [[gnu::always_inline]] evaluated evaluate(const page_info& pi, bool want_first, bool want_other,
                                            const items& rest) const {
    // The straight calls read the arguments made once from the very fields
    // the operations are handed here; EvaluationCalledStraightOrThroughTheOperationsAlike
    // holds the two to one result.
    if (layout_evaluate_) return layout_evaluate_->made(pi, first_in_, later_in_, want_first, want_other, rest);
    if (lent_evaluate_) return lent_evaluate_->made(pi, first_in_, later_in_, want_first, want_other, rest);
    return ops_.evaluate(pi, a_.used_height, direction_, a_.container_width, want_first, want_other, rest);
  }
  // Whether the line of `line_reversed` ending in `break_item` needs a
  // joiner before its break and the next line one in front, as
  // ops_.joiners_needed answers: the item layer's own test called straight.
  [[gnu::always_inline]] std::pair<bool, bool> joiners(const items& line_reversed, const knuth& break_item,
                                                       const items& after) const {
    if (item_joiners_) return item_joiners{}(line_reversed, break_item, after);
    return ops_.joiners_needed(line_reversed, break_item, after);
  }
  // joiners of a line whose break item is `list`'s head and whose n items
  // are `list`'s first. The item layer's joiners go only at a soft penalty
  // or a wrap opportunity, so its test is not asked elsewhere; the line is
  // borrowed from `list`, which the caller holds: a handle of the tail
  // counted up and down for one question cost as much as the answer.
  [[gnu::always_inline]] std::pair<bool, bool> head_joiners(const items& list, std::int64_t n,
                                                            const items& after) const {
    if (item_joiners_ && !kn::is_joinable_seam(list.head())) return {false, false};
    return asked_joiners(list, n, after);
  }
  // The same, asked of the test whatever the break item.
  [[gnu::always_inline]] std::pair<bool, bool> asked_joiners(const items& list, std::int64_t n,
                                                             const items& after) const {
    const knuth& k = list.head();
    borrowed_items before_break;
    if (n > 1) {
      before_break = borrowed_items(list);
      before_break.pop_front();
    }
    return joiners(before_break.list(), k, after);
  }
  // The measures of the line of the first n items of `list` from r, as
  // ops_.measure_finished makes them, going on from r's front.
  kn::finished_totals measure_line(const fbp& r, const page_info& pi, const items& list, std::int64_t n,
                                   const knuth* lead) const {
    auto call = [&](const auto& f) { return f(r.next_line_i, pi, list, n, lead, view_, memo_, &r.resume); };
    if (layout_measure_) return call(*layout_measure_);
    if (lent_measure_) return call(*lent_measure_);
    return call(ops_.measure_finished);
  }

  // The settled step again, for a line it found `width_unknown`, once the
  // joined word's width is measured through the item layer's measurer: the
  // step then sums the line, which measure_line would sum again from its
  // front. Other operations measure the line their own way (the step is
  // still width_unknown). Out of line: the first line through a joined
  // word in each walk comes here, and the step is inlined once.
  [[gnu::noinline]] kn::settled_step step_with_width(const fbp& r, const page_info& pi, const items& list,
                                                     std::size_t count, const knuth* lead) const {
    auto learn = [&](const auto& f) {
      return f.with(pi, [&](const kn::text_measurer& m) { return kn::learn_step_width(r.next_line_i, m, memo_); });
    };
    if (!(layout_measure_ ? learn(*layout_measure_) : lent_measure_ && learn(*lent_measure_)))
      return kn::settled_step::width_unknown;
    return kn::measure_settled_step(r.next_line_i, list, count, lead, memo_, r.resume, totals_);
  }

  int page_side(const walk_state& s) const {
    const auto& g = *s.pi.general;
    return css::page::page_side(g.document_progression_flags, g.pdf_page_num);
  }

  // The indent box of line n: the same for every line after the first.
  const std::optional<knuth>& indent_of(std::int64_t n) const {
    return n == 1 ? indent_first_ : n >= 2 ? indent_later_ : indent_none_;
  }
  // Lines 0, 1 and 2 on, as indexes of the tables below: a clamp, which
  // compiles to no branch (the measures ask for every line they weigh).
  // Inline: the sums' tests read the indent's width at nearly every break,
  // and a call there cost more than the load.
  [[gnu::always_inline]] static std::size_t line_slot(std::int64_t n) {
    return static_cast<std::size_t>(std::clamp<std::int64_t>(n, 0, 2));
  }
  [[gnu::always_inline]] double indent_width(std::int64_t n) const { return indent_widths_[line_slot(n)]; }
  // The same for the line from p, by the slot it keeps.
  [[gnu::always_inline]] double indent_width(const fbp& p) const { return indent_widths_[p.line_slot]; }
  // The indent box of line n, or null.
  const knuth* lead_of(std::int64_t n) const { return leads_[line_slot(n)]; }
  const knuth* lead_of(const fbp& p) const { return leads_[p.line_slot]; }
  // `measured`, when given, is the line from r to end that the point
  // builder measured: the head builder takes its measures over (in place,
  // when the point builder measured it into `out`).
  built_line build(const walk_state& s, const fbp_ref& r, const items& list, std::int64_t end, builder b,
                   const items& after, bool j1, const std::optional<double>& art, break_type t,
                   const built_line* measured = nullptr) const;
  // The same, made over `out`.
  void build_into(built_line& out, const walk_state& s, const fbp_ref& r, const items& list, std::int64_t end,
                  builder b, const items& after, bool j1, const std::optional<double>& art, break_type t,
                  const built_line* measured = nullptr) const;
  // The point builder's line from r, a later point than an overfull head's,
  // made over head_line_ with the usual art: build_into's, but for the line
  // only measured (nearly every such line) without its eleven arguments
  // and its head builder's branches.
  [[gnu::noinline]] void build_later(const walk_state& s, fbp_ref r, std::int64_t end, bool j1, break_type t);
  // build_into's line made with its joiners (or by operations that do not
  // measure), `n` items from r. Out of line: few lines weighed take it,
  // and its lists and calls cost every line built here the registers they
  // kept and the saves that entering and leaving build_into made for them.
  [[gnu::noinline]] void make_into(built_line& out, const walk_state& s, const fbp_ref& r, const items& list,
                                   std::int64_t n, builder b, const items& after, bool j1,
                                   const std::optional<double>& art, break_type t) const;
  // The same line measured without making it, where the item layer
  // measures it from the walk's records with its joiners
  // (kn::measure_joined): it is made with them if a solution takes it
  // (test_line::joiners). A line of word pieces joined without spaces,
  // made at each break, was mapped whole each time. `measured` as for
  // build_into. False, with the slot to be made over, where the line is
  // not measured so.
  [[gnu::noinline]] bool measure_joined_into(built_line& out, const walk_state& s, const fbp_ref& r,
                                             const items& list, std::int64_t n, builder b, const items& after,
                                             bool j1, const std::optional<double>& art, break_type t,
                                             const built_line* measured) const;
  // Whether a line from r is only measured, not made: the item layer
  // measures, no joiner goes in front of its first word, and
  // `joiner_before_break` (the point builder's joiner at the break) is
  // false. Both builders ask it, so the two agree on which lines they make.
  bool only_measured(const fbp& r, bool joiner_before_break) const {
    return measures_ && !r.prepend_zwj && !joiner_before_break;
  }
  // The point builder's line when it needs no joiner and is only measured
  // (the item layer measures, the line is made if it is taken): the path
  // nearly every line weighed takes, kept apart from the general builder.
  // Inlined into the general loop over a break's points (its one call site;
  // a plain break's own lines are weighed in that loop's plain copy):
  // called, the arguments, prologue and epilogue cost every line weighed
  // some thirty instructions.
  // `art` by reference: a copy made at every point was stored a byte at a
  // time and read back whole, which the processor cannot forward.
  [[gnu::always_inline]] void measure_into(built_line& out, const page_info& pi, const fbp_ref& r, const items& list,
                                           std::int64_t end, const std::optional<double>& art, break_type t) const;
  // Its measures, made over `out` once reset for the line of `n` items.
  void measure_plain(built_line& out, const page_info& pi, const fbp_ref& r, const items& list, std::int64_t n,
                     break_type t) const;
  // The head's line that the point builder's loop measured into the head
  // builder's slot, taken over as build_into takes it over: the same line
  // (start, count and break item), only measured, and no joiner before its
  // break; the joiner after it is the head builder's own. False, with
  // nothing changed, for any other line, which build_into then takes.
  // Apart from build_into, whose eleven arguments and saves cost more than
  // taking the line over (nearly every break whose head moved on comes
  // here), and out of the walk's loop, which its code made dearer. The item
  // layer's joiners go only at a joinable seam (see head_joiners), so most
  // lines are taken over here without a call; any other operations' test
  // is asked in retake_joined.
  // The line is head_line_, ending at s's newest item at a break of type
  // t, as the walk asks the head builder for it (its art the usual one).
  [[gnu::noinline]] bool retake_carried(const walk_state& s, const fbp& head, std::int64_t end, break_type t) {
    built_line& out = head_line_;
    const items& list = head.next_line_i == 1 ? s.first : s.normal;
    const std::optional<double>& art = k_art;
    const std::int64_t n = end - head.index;
    if (n <= 0 || list.empty() || !only_measured(head, false)) return false;
    const test_line& l = out.line;
    const knuth& k = list.head();
    // A line measured with joiners (test_line::joiners) is not taken over:
    // one with a joiner in front starts at a point only_measured refuses,
    // and one with a joiner at its break ends at a seam, where
    // retake_joined finds the head's joiner there too.
    if (l.made_from_count != n || l.start != &head || l.last_knuth != &k) return false;
    if (!item_joiners_ || kn::is_joinable_seam(k)) return retake_joined(out, list, n, s.remain.list(), art, t);
    take_carried(out, art, t, false);
    return true;
  }
  [[gnu::noinline]] bool retake_joined(built_line& out, const items& list, std::int64_t n, const items& after,
                                       const std::optional<double>& art, break_type t) const {
    const auto [before, after_joiner] = asked_joiners(list, n, after);
    if (before) return false;
    take_carried(out, art, t, after_joiner);
    return true;
  }
  [[gnu::always_inline]] static void take_carried(built_line& out, const std::optional<double>& art, break_type t,
                                                  bool joiner_after) {
    out.line.art = art;
    out.line.testline_break_type = t;
    out.priced = false;
    out.joiner_before = false;
    out.joiner_after = joiner_after;
  }
  // Before the head's line is measured: the head's front as it stood before
  // the last such measure is taken up again where that measure's front no
  // longer holds, else the front is kept as it stands. See kept_front_.
  void keep_head_front(const fbp& head, const items& list, std::int64_t n) const;
  // The same, inline in measure_into, by which most lines weighed come: a
  // call of its own cost each of them its prologue and epilogue.
  [[gnu::always_inline]] void measure_plain_inline(built_line& out, const page_info& pi, const fbp_ref& r,
                                                   const items& list, std::int64_t n, break_type t) const;
  // What measure_plain_inline writes to the slot of the line of `n` items
  // whose totals are f (its lead `lead`): its measures, ratio and what its
  // price reads of its start.
  [[gnu::always_inline]] void put_totals(built_line& out, const items& list, std::int64_t n, break_type t,
                                         const knuth* lead, const kn::finished_totals& f) const;
  // What measure_plain_inline reads of the line of `n` items from r, in
  // totals_: the settled step, else the sums, else the item layer's measure.
  [[gnu::always_inline]] const kn::finished_totals& line_totals(const page_info& pi, const fbp_ref& r,
                                                                const items& list, std::int64_t n,
                                                                const knuth* lead) const;
  // The measures of a line in its slot, but for its ratio.
  [[gnu::always_inline]] static void put_measures(test_line& tl, double width, const items& list, std::int64_t n,
                                                  const kn::finished_totals& f) {
    tl.made_from = &list;
    tl.made_from_count = n;
    tl.natural_width = f.measure.width;
    tl.slack = width - f.measure.width;
  }
  // With its ratio.
  [[gnu::always_inline]] static void put_measures(test_line& tl, double width, const items& list, std::int64_t n,
                                                  const kn::finished_totals& f, const adj_ratio::adjustment_ratio& r) {
    put_measures(tl, width, list, n, f);
    tl.ratio = r;
  }
  // The cost of a line's start, which its callers write to the slot where
  // its price reads that (any line but one ending in a short forced break).
  [[gnu::always_inline]] double plain_start_cost(const knuth* lead, const kn::finished_totals& f) const {
    // An indent box in front is no text; a letter costs nothing (start_cost's
    // test, without the call). The character first: it alone settles nearly
    // every line, and the other fields only matter for the few it does not.
    if (lead || !para_cost_curves::costly_line_start(f.start.first) || f.start.empty || !f.start.text) return 0;
    return start_cost(words_, f.start);
  }
  // Inlined into the loops that weigh lines, as line_demerits_of is. Plain:
  // the line is justified and ends in no short forced break.
  // `known`: the break's own terms, read once for a plain break.
  template <bool Plain = false>
  [[gnu::always_inline]] void price(built_line& b, const break_costs* known = nullptr) const;
  // Prunes `gathered` (left as scratch) into the new point's solutions;
  // pruning reads it from the back, the latest gathered first. `ended`
  // holds the break item on top.
  fbp_ref make_fbp(const walk_state& s, std::int64_t index, draft_buffer& gathered, const items& ended,
                   break_type t, bool j2) const;
  // The point of the drafts a break keeps, in the order it holds them.
  // Inline where a break's point is made: nearly every break keeps one
  // draft, whose point was made through a call with a loop around it.
  [[gnu::always_inline]] fbp_ref point_of(std::int64_t index, const kept_solutions<soln_draft>& drafts,
                                          const items& ended, break_type t, bool j2) const;
  // Inline where the walk looks at a break (see add_break_point_as).
  [[gnu::always_inline]] fbp_ref add_break_point(const walk_state& s, std::span<const fbp_ref> points,
                                                 std::int64_t end, break_type t, bool j1, bool j2,
                                                 const std::optional<double>& art, built_line* head_line = nullptr) const;
  // The same from every point but the start, at a hyphen no first line
  // ends at, with the break's joiners as the later lines' list has them.
  [[gnu::noinline, gnu::cold]] fbp_ref add_later_lines_break(const walk_state& s, std::int64_t end, break_type t,
                                                             const std::optional<double>& art) const;
  // Whether a plain break of type t keeps a single draft (see
  // add_break_point_as).
  bool single_break(break_type t) const { return t != break_type::hyphen && start_counter_ == 0; }
  // Whether a plain break of type t keeps its drafts by run (see
  // add_break_point_as).
  bool by_run_break(break_type t) const { return t == break_type::hyphen && start_counter_ == 0; }
  // Its loop, compiled three times: Plain for a break that add_break_point finds
  // plain (see there), whose tests of the goal, the art, the joiner before
  // the break and a forced break fold away; the general loop for any other.
  // A plain break's own lines take the block inside the loop instead of
  // measure_into and price; PlainBreaksWeighAsTheGeneralLoopDoes and
  // MeasuredLinesWeighWhatMadeLinesWeigh hold it to the general loop.
  // ByRun: a plain hyphen's break in a walk that counts no lines, which
  // keeps its drafts by run (kept_by_run) and drafts only those, as it may;
  // compiled apart, so that the loop of every other plain break stays as
  // it was. Out of line, each: add_break_point, which picks one, is then
  // inline where the walk looks at a break (with a loop inlined into it, it
  // was a call of its own, whose set-up cost every break some fifty
  // instructions).
  template <bool Plain, bool ByRun = false>
  [[gnu::noinline]] fbp_ref add_break_point_as(const walk_state& s, std::span<const fbp_ref> points,
                                               std::int64_t end, break_type t, bool j1, bool j2,
                                               const std::optional<double>& art, built_line* head_line) const;
  bool reads_first_words(const fbp& r, const test_line& t) const;
  // The first words of a line only measured, from r, read from the items
  // the product's line end would finish it with (see extend_all).
  struct unmade_reader {
    const walker* w;
    const page_info* pi;
    const fbp* r;
    const test_line* t;
    static double read(const void* state, first_words_scan& scan);
  };
  // Test line t from r made, kept in lines_ (see extend_all).
  const test_line& made_here(const walk_state& s, const fbp& r, const test_line& t) const;
  // Appends the solutions of r extended by t, on a page of the given side.
  // The drafts read `t` (or a line kept in lines_) until make_fbp is done.
  // Inlined into the loop over a break's points, which calls it for each.
  // Justified: the goal is known to be justify.
  template <bool Justified = false>
  [[gnu::always_inline]] void extend_all(const walk_state& s, int side, const fbp& r, const test_line& t,
                                         draft_buffer& out) const;
  // Ends the walk at f: the call's records are let go of before the
  // evaluated items go into the result, so that most of their cells are
  // only the walk's list's and are turned around, not copied.
  // `pick`, when given, is the solution taken at f; `met`, the mark of the
  // walk before (ref_) this walk met at f's break, whose lines from f on
  // are taken.
  total_fit_result finish(walk_state& s, saved_state& checkpoint, fbp_ref f, const items& rest,
                          const soln* pick = nullptr, const walk_trail::mark* met = nullptr);
  // Marks (see walk_trail): where they start, and at each the state kept
  // and compared with the walk before's. True when the walk meets it.
  void start_marks(std::int64_t start_index);
  [[gnu::noinline]] bool mark(const walk_state& s);
  bool meets(const walk_state& s, const walk_trail::mark& m) const;
  // Justified walks that note their ties: at a break, how close the
  // choice between drafts that go on apart came (drafts whose counts
  // differ). A walk from another start that meets this one sums the same
  // costs onto other totals, rounded otherwise: it makes this walk's
  // choices only where its demerits stray from these by less than such a
  // gap, so the marks before keep the least room left
  // (walk_trail::mark::close_room). Drafts of one count whose runs differ
  // are noted as ties instead (note_ties), and drafts of one run and count
  // go on alike whatever their last lines, so they make no close call,
  // but where a draft's demerits are NaN, which leaves no room.
  void note_close_calls(const soln_draft* d, std::size_t n, double tolerance) const;
  void note_close_call(double gap, std::int64_t lines, double most) const;
  void note_close_call(double gap, std::int64_t lines, double most, double& close_room,
                       std::int64_t& close_lines) const;
  // The room a close call of that gap leaves the marks before it.
  static double close_call_room(double gap, std::int64_t lines, double most);
  // A choice no later walk can weigh again, made after `marks_before`
  // marks: it leaves those marks no room.
  void note_no_room_after(std::size_t marks_before) const;
  bool meets_by_lines(const walk_state& s, const walk_trail::mark& m) const;
  // Whether the live points stand where the walk before's stood at m, at
  // the same index, with the same fonts and as many: each point at the
  // same place, line number, break kind and joiner (its solutions aside).
  bool same_places(const walk_state& s, const walk_trail::mark& m) const;
  static bool same_place(const fbp& p, const walk_trail::point_mark& q, std::int64_t shift) {
    return p.index + shift == q.index && p.next_line_i == q.next_line_i && p.fbp_break_type == q.type &&
           p.prepend_zwj == q.zwj;
  }
  // Whether the points at m are the walk before's, each solution with its
  // hyphen run and counter; `each` is asked of every pair of solutions,
  // this walk's and the walk before's, in order, and may say no.
  template <class F>
  bool same_points(const walk_state& s, const walk_trail::mark& m, F&& each) const;
  // Whether this walk meets the walk before at m holding its ties, its
  // solutions moved by several amounts: the least where the walk before's
  // lines pass, every other one well beyond it (see meets_apart_least).
  bool meets_apart_least(const walk_state& s, const walk_trail::mark& m);
  // Whether no line the walk weighs from here on can end at a hyphen: the
  // items left hold no penalty, nor a word that may be hyphenated as the
  // walk goes. The rest is read once per walk, at the first mark that
  // asks: `last_hyphen_item_` is then the last such item in it (-1: none),
  // read from item `hyphens_read_at_` on.
  bool no_hyphen_past(const walk_state& s);
  bool hyphens_read_ = false;
  std::int64_t last_hyphen_item_ = -1, hyphens_read_at_ = 0;
  // See k_apart_marks: true at the mark that ends such a stretch. `run`
  // is how many marks in a row before this one kept apart so.
  bool stays_apart(const walk_state& s, const walk_trail::mark& m, int run);
  // Whether the lines from m of the walk read there (the walk before, or
  // an older one) are this walk's though its solutions' demerits are
  // moved by more than one amount (see covers). Sets cover_soln_.
  // `strict`: every solution but the one those lines pass through must
  // come out dearer by a margin, none only as dear.
  bool covers(const walk_state& s, const walk_trail::mark& m, bool strict = false);
  // See margin_state.
  void margins_before(const soln_draft* d, std::size_t n) const;
  void margins_after(const fbp& p, const kept_solutions<soln_draft>& kept) const;
  void margins_at_end(const fbp& f, const soln& chosen);
  void margins_at_meeting(const soln& chosen);
  // The bounds margins_at_meeting reads, for a walk that met the walk
  // before by meets at its state s there.
  void bounds_at_meets(const walk_state& s);
  void solve_margins(double total);
  // Where, in the met walk's records, the solution lies that its lines
  // pass through at m.
  std::size_t chosen_soln_at(const walk_trail::mark& m) const;
  // The end of a walk that met the walk before at its mark ref_mark_.
  [[gnu::noinline]] total_fit_result finish_met(walk_state& s, saved_state& checkpoint);
  // The end of a walk that gave up (see total_fit_result::gave_up).
  [[gnu::noinline]] total_fit_result given_up(const walk_state& s);
  // Whether the evaluated items, from the start index on, are the given
  // list's from there, item for item.
  bool same_from_start(const items& evaluated) const;
  // Fills the trail's lines and marks once the chosen path is known (the
  // path's nodes still live), or lets it go; it takes the costs and
  // locals given, met, with the walk before's after them (its costs from
  // `costs_from` on).
  void close_trail(const walk_state& s, const soln& chosen, bool whole, const walk_trail::mark* met,
                   std::vector<double>& costs, std::vector<double>& locals, std::size_t costs_from);
  // A chosen line that is its items unchanged (finished_as_untouched): the
  // first `count` items of `from`, latest first, of which the line keeps
  // the `kept` deepest. `at` is the depth of its break item in the
  // evaluated list, then its first item's place once the list is turned
  // round.
  struct stretch_line {
    std::size_t line;  // in the lines made
    const items* from;
    std::size_t count, kept, at;
    std::int64_t line_i;
  };
  // finished_as_untouched of a line not made yet, read from the walk's
  // records where its start last found its first item among them.
  kn::untouched_line untouched_of(const path_node& p) const {
    const std::size_t count = static_cast<std::size_t>(p.made_from_count);
    const kn::measure_resume& r = p.start->resume;
    const kn::item_records& t = memo_.records[p.start->next_line_i == 1 ? 1 : 0];
    if (r.records_id == t.id && r.records_first != static_cast<std::size_t>(-1))
      return kn::finished_as_untouched(p.made_from_list(), count, t, r.records_first + count - 1);
    return kn::finished_as_untouched(p.made_from_list(), count);
  }
  void place_stretches(const walk_state& s, std::vector<knuth_line>& lines,
                       std::vector<stretch_line>& stretches) const;
  std::optional<std::size_t> records_place(const walk_state& s, const std::vector<knuth_line>& lines,
                                           std::vector<stretch_line>& stretches, std::size_t& size) const;
  static void read_stretches(const items& worked_on, std::size_t skipped, std::vector<knuth_line>& lines,
                             const std::vector<stretch_line>& stretches);
  // finish's rarer ways, out of its line: the walk before's lines from
  // line `from` on put after this walk's (last first), their cost to the
  // end returned; the costs and trail closed, the total to trace returned;
  // the result's list, the given one where the walk changed none of it
  // and went again over items a walk evaluated (`again`), `given` then
  // its list from the start index.
  // Met by the lines alone, they are priced for this walk's hyphen run,
  // which is `run` at the first of them. With `share`, the lines from
  // `kept_from` on (the store's size: none) are left in the walk before's
  // store, as they are there to the bit.
  [[gnu::noinline]] double take_lines_after(std::vector<knuth_line>& lines, std::size_t from, std::int64_t run,
                                            bool share, std::size_t& kept_from);
  [[gnu::noinline]] double trail_done(const walk_state& s, const soln& chosen, const items& rest,
                                      const walk_trail::mark* met, std::vector<double>& costs,
                                      std::vector<double>& locals);
  [[gnu::noinline]] items given_or_joined(items evaluated, bool again, items& given);
  // The records' tops brought up to s's lists, which the walk's records
  // follow (see kn::item_records::top_behind): before s lets go of any
  // cell of its lists.
  void hold_tops(const walk_state& s) const {
    kn::hold_top(2, memo_, s.normal);
    kn::hold_top(1, memo_, s.first);
  }
  // The line from `head` cut by overflow wrap: of its `n` items on top of
  // the walk's lists, `stay_reversed` stays and `cut_reversed` goes back
  // in front of `after`, to be walked again; the cut was made of the
  // `divided` items under the line's break item (all `n` where the line
  // has none). The line that stays costs nothing of its own; j2 is its
  // joiner after.
  [[gnu::noinline]] test_line take_cut(walk_state& s, fbp_ref head, std::int64_t n, std::int64_t divided,
                                       const items& stay_reversed, const items& cut_reversed, items after,
                                       bool& j2);
  // A cut that split the item before `second` (the index of its second
  // piece) in two: the items after the pieces move one place on, in this
  // walk's items and in the walk before's that they are held to.
  void note_split(std::int64_t second);
  // A word after the checkpoint at `at` cut at hyphens: `cut` is `before`
  // with the word's pieces and their penalties in its place, sharing its
  // cells from the item after the word on. Those items move on by the
  // items the cut added, against the walk before's and the other's (the
  // walk at the other width that the next walk meets) as well; where the
  // cells shared are not found, neither is met past the cut.
  [[gnu::noinline, gnu::cold]] void note_word_cut(std::int64_t at, const items& before, const items& cut);
  // The line taken from the head, made from `list`, ends at the walk's
  // index, whose point becomes the only one; the checkpoint is saved there.
  [[gnu::noinline]] void end_head_line(walk_state& s, saved_state& checkpoint, std::uint64_t& checkpoint_gen,
                                       const fbp& head, const items& list, const test_line& taken, bool j2);
  // After a cut whose cut-off items stay in a run with no break up to the
  // break that ends it: whether the walk may go through the run line by
  // line as through_run does, from the state the cut left.
  bool runs_cut_short(const walk_state& s) const;
  // Notes end_hyphen_at_ for the list just kept at the checkpoint, whose
  // items from there to a forced break (or, not `forced`, to a space, each
  // adding width) were boxes alone before one word among them was cut at
  // hyphens.
  void note_end_hyphen(const saved_state& checkpoint, bool forced);
  // Whether end_hyphen_at_ names a place in the list the walk holds now.
  bool end_hyphen_known(std::uint64_t cuts) const {
    return end_hyphen_at_ >= 0 && end_hyphen_rests_ == rests_kept_ && end_hyphen_cuts_ == cuts;
  }
  // After a cut at overflow made the list the walk holds now (its cuts
  // `cuts`), where the items from `first_after` on in the list before are
  // the cut's `after`, from one place past the items it cuts off on: a hyphen
  // noted among those cells is still there, one place on for every item
  // the cut hands back; one noted before them is gone.
  void carry_end_hyphen(std::uint64_t cuts, std::int64_t first_after, std::int64_t line_end, std::int64_t cut_off);
  // Whether the walk, at a break it has just saved as the checkpoint,
  // stands at the hyphen end_hyphen_at_ names in the list it holds.
  bool at_end_hyphen(const walk_state& s, const saved_state& checkpoint) const {
    return end_hyphen_at_ == s.index && end_hyphen_known(s.cuts) && checkpoint.index == s.index && !met_ &&
           !s.remain.empty();
  }
  // The line from `head` to the walk's index as the running sums give it,
  // where the item there is a text box with graphemes (a word, or, with
  // `pieces`, a piece an earlier cut left of one) and the sums reach it:
  // the sums at both ends, the line's width, and the margin the width must
  // pass the measure by to be past the edge whatever the sums' rounding.
  struct sums_to_here {
    const raw_sums* from;
    const raw_sums* to;
    double width, margin;
  };
  std::optional<sums_to_here> line_sums_to_here(const walk_state& s, const fbp& head, bool pieces) const;
  // Whether the line from `head` to the walk's index is past the edge so
  // far that the line to the run's end is overfull and a cut made here is
  // the one made there; `font` bounds the run's font sizes. `back`: how far
  // the items still to read may take the line back (0 or more); `narrowed`:
  // how many of the line's items are boxes of the run narrower than nothing
  // and odd in no other measure.
  bool past_run_edge(const walk_state& s, const fbp& head, double font, double back = 0,
                     std::int32_t narrowed = 0) const;
  // `narrows`: the run's text may be narrower than nothing (run_cutting::stay).
  [[gnu::noinline]] void through_run(walk_state& s, saved_state& checkpoint, std::uint64_t& checkpoint_gen,
                                     double font, bool narrows);
  // Inline where the walk evaluates an item, as the entry's making is.
  [[gnu::always_inline]] void push_sums(sums_table& sums, std::int64_t new_index, const kn::item_record& r);
  // The two below are inline where the walk calls them, at nearly every
  // break it reads: called, their prologues, epilogues and the registers
  // spilled around each call cost a fifth of what they did themselves.
  // `break_item` is the line's last item, as the line's list holds it.
  [[gnu::always_inline]] bool certainly_too_loose(const fbp& head, std::int64_t end, const knuth& break_item) const;
  // The line from r to end, without a joiner before its break, as either
  // builder makes it.
  [[gnu::always_inline]] bool certainly_overfull(const fbp& r, std::int64_t end, const knuth& break_item) const;
  // With `joiners` (line_joiner's bits), the line with those joiners added.
  items make_line(const page_info& pi, std::int64_t next_line_i, const items& from, std::int64_t count,
                  std::uint8_t joiners = 0) const;
  // make_line's line with joiners. Out of line: few lines take them, and
  // the lists and calls that add them cost every line made its registers.
  [[gnu::noinline]] items make_joined_line(const page_info& pi, std::int64_t next_line_i, const items& from,
                                           std::int64_t count, std::uint8_t joiners) const;
  // Makes the lines that every solution at the active points shares and
  // that are not made yet, for a state whose checkpoint holds the same
  // points; see settled_.
  void settle(const walk_state& s);
  // The node every live solution's lines pass through (the start node at
  // least), adding to `walked` the steps taken back along the paths.
  const path_node* common_node(const walk_state& s, std::int64_t& walked);
  // Where the lines every live solution shares reach total_fit_args::
  // settled_stop, the walk's result up to the end of the last of them;
  // else nothing, and the walk goes on.
  std::optional<total_fit_result> end_settled(walk_state& s, saved_state& checkpoint);
  static constexpr std::int64_t k_stop_check_step = 16;
  std::int64_t stop_check_at_ = 0;
  // Settled at the state just saved, the walk never goes back before its
  // items: where it was given them to keep, those passed are let go.
  [[gnu::noinline]] void let_go_passed(const walk_state& s) { rest_ = s.remain.list(); }
  // The given items from the start index on, the items before it noted.
  // Out of line: asked once a walk.
  [[gnu::noinline]] items given_from(std::int64_t start_index);
  // `rest` kept, and borrowed: the walk's state then steps from item to
  // item, and is saved and restored, without counting a cell up and down
  // at each. Every list the state's remaining items come from passes
  // through here first: the paragraph's own and each made with a word cut
  // at hyphens or a line cut at overflow, each sharing the later cells of
  // the one before, which nothing relinks while a count is held. Only the
  // newest is kept, so the pieces of older cuts go as the walk does: at
  // each cut both borrowers move onto the new list before either reads
  // again (after a hyphen cut the checkpoint takes it and the walk is
  // restored from it; after a cut at overflow the walk takes it and is
  // saved as the checkpoint at once), and the older heads are out of reach.
  borrowed_items keep_rest(items rest) {
    ++rests_kept_;
    rest_ = std::move(rest);
    return borrowed_items(rest_);
  }
  // Whether a walk that may end at its settled lines (end_settled) looks
  // for them here, where the state just saved is the current one, so that
  // the walk's end reads it as at any other end: where a break is added,
  // and where no line ends, which in a text whose lines cannot stretch is
  // nearly every break (its lines end where they overflow). A traced walk
  // goes to the end: the trace prints every solution to the paragraph's
  // end. A walk given a trail that has not met it yet ends as any other:
  // had it met the trail later, it would have taken the lines of one of
  // its live solutions to there, and every one of those holds the settled
  // lines. Two exceptions are known and accepted: past a line priced so
  // high that the totals are held as doubles, a met walk's totals round as
  // the walk it met rounded them (moved by the shift), not as its own
  // would, so exact ties there may fall otherwise; and a meeting through
  // stays_apart rests on a bound, not an exact match of states.
  bool settled_stop_due(const walk_state& s) const {
    return a_.settled_stop >= 0 && s.index >= a_.settled_stop && s.index >= stop_check_at_ && n_lines_auto_ &&
           !met_ && !g_show_costs;
  }
  // After the checkpoint is made the same as s: settles once the head has
  // moved (which is when solutions go: new ones only extend live ones),
  // and the walk has gone a stretch of items past the last time. Finding
  // the shared lines walks every live path back to where they meet, which
  // at every head cost more than making the lines did; a stretch of items
  // is still in the cache when its lines are made.
  void settle_if_moved(const walk_state& s) {
    if (s.index >= settle_at_ && s.active.front() != settled_head_) settle(s);
  }
  // The same where the walk adds a break point, where it also marks (see
  // mark). The walk asks once s.index reaches check_at_, which no
  // paragraph shorter than where both start does. Met, the items left are
  // put by, so that the walk goes to its end at once, where finish takes
  // the walk before's lines (no way out of the walk's loop of its own).
  [[gnu::noinline]] void settle_or_mark(walk_state& s) {
    if (s.index >= settle_at_ && s.active.front() != settled_head_) settle(s);
    mark_if_due(s);
  }
  // The marking alone, where the walk forces a break: it settles there as
  // it did before it marked there.
  void mark_if_due(walk_state& s) {
    if (s.index >= mark_at_ && mark(s)) {
      met_ = true;
      met_rest_ = s.remain.list();
      s.remain = {};
    }
    check_at_ = std::min(settle_at_, mark_at_);
  }
  // Whether the lines made so far come out as s would make them: the page
  // state has moved nothing its measures depend on.
  bool early_lines_hold(const walk_state& s) const {
    return measured_under_of(*settled_under_) == measured_under_of(*s.pi.general);
  }

  // The memory of the walk's stores: first, so that it is given back once
  // they are gone.
  walk_memory_hold mem_;
  const item_ops& ops_;
  // Whether the operations measure lines (ops_.measure_finished is set),
  // asked for the head's line at every break: read once.
  const bool measures_ = static_cast<bool>(ops_.measure_finished);
  // The operations' joiner test is the item layer's (see item_joiners).
  const bool item_joiners_ = ops_.joiners_needed.target<item_joiners>() != nullptr;
  // The operations' hyphenation is the item layer's (see item_hyphenation).
  const bool item_hyphenation_ = ops_.hyphenate_next_word.target<item_hyphenation>() != nullptr;
  // The operations' overflow wrap is the item layer's, which also cuts a
  // line the walk stopped short of its break (see through_run); else null.
  const run_cutting* const run_cuts_ = run_cutting_of(ops_);
  const total_fit_args& a_;
  goal_params goal_;
  double width_;
  // Plain breaks take their own loop (off: every break the general one,
  // as in a walk that notes its ties, which needs every draft).
  bool plain_loop_;
  settle_options settling_;
  bool n_lines_auto_;
  css::box::direction direction_;
  std::optional<knuth> indent_first_, indent_later_, indent_none_;
  // The item layer's own evaluation, when the operations hold it: called
  // straight, not through the std::function, with its arguments for the
  // first line and for later ones made once.
  const evaluate_with<layout_with>* layout_evaluate_;
  const evaluate_with<measurer_with>* lent_evaluate_;
  kn::eval_in first_in_, later_in_;
  // The same for its measures of lines.
  const measure_finished_with<layout_with>* layout_measure_;
  const measure_finished_with<measurer_with>* lent_measure_;
  // And for its line ends.
  const finish_line_with<layout_with>* layout_finish_;
  const finish_line_with<measurer_with>* lent_finish_;
  // Lines that every live solution shares are made as the walk goes, not
  // at its end: their items (and what the items hold) are then still in
  // the cache, which in a paragraph of thousands of words they are not by
  // the end. Only with the item layer's own line ends, whose lines depend
  // on the page state's fonts and page number alone: a made line is taken
  // at the end only when those are still the ones it was made under, and
  // made again otherwise.
  bool settles_;
  const path_node* settled_ = nullptr;  // the newest node whose lines up to it are made
  fbp_ref settled_head_ = nullptr;      // the head when last settled
  std::int64_t settle_at_ = 0;          // the index from which to settle next (never without settles_)
  shared<general> settled_under_;       // the general part the lines were made under (held for its fonts' address)
  std::int64_t made_early_ = 0;         // lines made by settle, for tests
  std::int64_t walked_back_ = 0;        // steps settle took back along the paths, for tests
  items rest_;                          // what walk states' remaining items borrow from
  // The items the walk was given.
  const items& para() const { return a_.lent_para ? *a_.lent_para : a_.para; }
  // The items before the start index, in reading order, in the caller's
  // list (which outlives the call): copied once, into the result.
  std::vector<const knuth*> prefix_;
  // The cell of the given list at the start index (the list holds it; read
  // only by a walk that meets another, which never lets go of its items).
  items::iterator start_at_;
  std::int64_t start_counter_ = 0;
  std::int64_t start_index_ = 0;
  // The marks this walk keeps, with each marked solution's path, and the
  // walk before's (given with the items), the next of them to compare.
  std::shared_ptr<walk_trail> trail_;
  std::vector<const path_node*> mark_paths_;
  const walk_trail* ref_ = nullptr;
  // ref_'s lines, and the index in its items of this walk's item 0.
  std::shared_ptr<const pack::knuth::line_store> ref_lines_;
  std::int64_t ref_at_ = 0;
  // ref_ when it is the walk before's other (walk_trail::other), held for
  // the walk; the one this walk's trail names so; and the count of items
  // that read the page or the container as the walk started.
  std::shared_ptr<const walk_trail> ref_held_;
  std::weak_ptr<const walk_trail> other_;
  std::weak_ptr<const pack::knuth::line_store> other_lines_;
  std::int64_t other_at_ = 0;
  // Whether an older walk's state at its mark at s's index is s's but for
  // one amount; met, it becomes ref_.
  [[gnu::noinline]] bool meets_older(const walk_state& s);
  // The walk before's marks against s, ref_ being the walk before.
  // Whether a walk that notes its ties passes up a plain meeting at the
  // last mark of a walk before that noted none. Met plainly, it hands the
  // walks after it no ties (walk_trail::ties_to), so the next walk at its
  // width can meet it only plainly as well: where families of lines stay
  // apart (one short word repeated) that is at its last mark again, and
  // every walk of the chain went to the end. Unmet, it has noted every tie
  // to its end, the next walk meets it holding them, as walks at the other
  // width met theirs, and the chain ends. At the last mark the meeting
  // saves the walk no more than the items to the paragraph's end, and the
  // walk to the end takes the lines the meeting would have: at one exact
  // amount every choice past the mark is the walk before's, where those
  // lines are that walk's own choices (walk_trail::lines_as_walked), not
  // taken from a walk it met by a bound.
  bool declines_plain_at_last_mark() const {
    return watch_ties_ && !t_last_mark_plain && ref_mark_ + 1 == ref_->read.size() && ref_->lines_as_walked;
  }
  bool meets_before(const walk_state& s, int apart_run);
  // Whether this walk, met at m, would come to the walk before's choice
  // at the end (see walk_trail::counted_end).
  bool counted_end_holds(const walk_state& s, const walk_trail::mark& m, const walk_trail& t,
                         const pack::knuth::line_store& lines) const;
  // Whether this walk's lines, ending at count `end` through the lines of
  // a walk that left e, are the ones it chooses at the end, and whether it
  // misses the count it seeks.
  struct counted_choice {
    bool holds = false, missed = false;
  };
  counted_choice choice_by(const walk_trail::counted_end& e, std::int64_t end) const;
  // The count the style's line count seeks at the end, given the cheapest
  // solution's count there; none for a change of count.
  std::optional<std::int64_t> counted_sought(std::int64_t best) const;
  // The warning of a line count not reached.
  void warn_count_missed(const walk_state& s) const;
  // Moves the index maps of the older walks and the walk before by a cut
  // that added `added` items, the last new one at `last_new`; with no
  // cut cells found, none of them is met any more.
  void move_older_refs(std::int64_t added, std::int64_t last_new);
  std::int64_t context_at_start_ = 0;
  std::int64_t keyed_at_start_ = 0;
  std::int64_t sided_at_start_ = 0;
  std::int64_t numbered_at_start_ = 0;
  // ref_ read its page's footnote counter: it is met only at a mark where
  // this walk's counter stands where that one's stood.
  bool ref_counts_ = false;
  // The walk's own page reads (walk_trail::page_read) as they stand, how
  // many evaluations it noted there and how many it made to compare
  // another walk's, and whether one was of a kind that reads more than
  // the page state it moves.
  // `made`: null where the item was evaluated for the first line alone.
  [[gnu::noinline]] void note_read(std::int64_t index, const items& at, const knuth* made, bool first_line);
  [[gnu::noinline]] bool reads_alike(const walk_state& s, std::int64_t mark_index);
  // A close choice as the break made it: each side a draft's line before
  // and its cost. Between drafts of one run and count, which go on alike
  // after either, it counts only where `kept`, the kept one's node, is on
  // the chosen lines.
  struct pending_tie {
    const path_node* kept = nullptr;
    const path_node* a = nullptr;
    const path_node* b = nullptr;
    // Where the drafts' lines start: the points a and b end at.
    fbp_ref a_from = nullptr, b_from = nullptr;
    double a_cost = 0, b_cost = 0;
    walk_trail::tie_rule rule = walk_trail::tie_rule::b_not_below;
    bool numbers = true;  // both costs are numbers
    std::int64_t index = 0;
    std::size_t marks_before = 0;
  };
  // What such a walk keeps for it, made only for one (exact_): its page
  // reads and the evaluations it noted and made, ties and the nodes they
  // kept, the drafts of the break being made as gathered (before the
  // pruning moves them), and at each mark the least room a choice not
  // noted as a tie can leave.
  // Walks at this width before ref_held_, every other walk back through
  // the walks' others, over the very items this walk goes over (no walk
  // from the first of them to this one cut any): a text that repeats
  // itself breaks into a few families of lines that never merge, and a
  // page's walk may go on in the lines of one of these, never in those of
  // the walk two pages back. Each with its lines, the index in its items
  // of this walk's item 0 and the next of its marks to look at. Met only
  // holding their ties, by a walk that notes its own (exact_state).
  struct family_walk {
    std::shared_ptr<const walk_trail> trail;
    std::shared_ptr<const pack::knuth::line_store> lines;
    std::int64_t at = 0;
    std::size_t mark = 0;
    // Met through its page reads: its first read found to come out
    // otherwise (see reads_differ_at_), in its indices.
    std::int64_t reads_differ_at = -1;
  };
  // reads_alike for a family's walk (ref_ for now), which keeps its own
  // first read that came out otherwise.
  bool family_reads_alike(const walk_state& s, family_walk& f);
  struct exact_state {
    std::vector<family_walk> families;
    std::vector<walk_trail::page_read> reads;
    std::int64_t reads_noted = 0, reads_compared = 0;
    bool reads_odd = false;
    std::vector<pending_tie> ties;
    std::vector<soln_draft> drafts;
    // note_ties's scratch: each draft's total as a double, and its
    // magnitude; the drafts in the order of their totals; the pairs that
    // may be close.
    std::vector<double> draft_values, draft_sizes;
    std::vector<std::pair<double, std::uint32_t>> draft_order;
    std::vector<std::pair<std::uint32_t, std::uint32_t>> draft_pairs;
    std::vector<double> mark_floor;
  };
  static constexpr double k_tie_share = 0x1p-20;
  // The largest total a meeting weighs, by state (meets,
  // meets_apart_least, stays_apart) or by solutions' bounds (covers):
  // 2^52, far beyond what the lines of a paragraph sum to but for lines
  // that can hardly stretch, and 2^10 times below where totals are held
  // as doubles.
  static constexpr double k_meeting_total_limit = 0x1p52;
  static bool weighed(const exact_demerits& d) { return std::abs(d.to_double()) < k_meeting_total_limit; }
  // How far back a tie's sides are followed to the chosen lines. A tie
  // not followed there leaves no room at any mark before it: one near the
  // end of a long paragraph keeps every later walk at its width from
  // meeting this one. Families of lines of a text that repeats itself stay
  // apart from the chosen ones for some hundreds of lines.
  static constexpr std::size_t k_tie_lines = 1024;
  [[gnu::noinline]] void keep_drafts(const soln_draft* d, std::size_t n) const { ex_->drafts.assign(d, d + n); }
  [[gnu::noinline]] void note_ties(const fbp& p, const kept_solutions<soln_draft>& kept) const;
  // Below this many drafts at a break, every pair of them is weighed.
  static constexpr std::size_t k_pairs_by_order = 12;
  const std::vector<std::pair<std::uint32_t, std::uint32_t>>& close_pair_candidates(
      const std::vector<soln_draft>& drafts, const std::vector<double>& values) const;
  // The ties whose sides go back to the chosen lines (on_path: each of
  // their nodes with the lines up to it); the others leave no room.
  // `weighed`: a later walk that meets this one weighs them (the walk
  // noted every tie past its marks); else each leaves no room before it.
  // `sums` gets the sums of the ties' tree, for weigh_apart.
  [[gnu::noinline]] std::vector<walk_trail::tie> resolve_ties(
      const flat_table::flat_table<const path_node*, std::int64_t>& on_path, bool weighed,
      walk_trail::tree_sums& sums) const;
  // Whether every tie of ref_'s past m comes out from this walk's totals
  // as ref_ decided it. Asked only by meets_apart_least, the one meeting
  // not at one exact amount: a tie's side that leaves the chosen lines
  // before the mark is summed from a live solution moved by more than the
  // least, so it is weighed here, not taken as decided. A tie whose sides
  // both go on from the chosen lines past the mark comes out as in ref_
  // (both moved by the least, exactly); summed in doubles here, from
  // bounds where that is cheaper, such a tie may only be refused, never
  // passed wrongly, which costs a meeting, not a line.
  [[gnu::noinline]] bool ties_hold(const walk_state& s, const walk_trail::mark& m) const;
  // A tie's side summed from the live solution at m that it passes (see
  // walk_trail::tie::passing) from the tie's break at `tie_index`, as this
  // trail reads it; nothing where the side's record does not name one.
  std::optional<double> passed_total(const walk_state& s, const walk_trail::mark& m,
                                     std::span<const walk_trail::tie::passing> passing, std::int64_t tie_index,
                                     std::int64_t passing_from, std::span<const double> costs) const;
  // How ref_'s tie x (its sides at lines line_a and line_b of ref_'s, as
  // read) comes out from this walk's totals, `own` at line `first`, where
  // that can be told without summing ref_'s lines to it; nothing where
  // its sides' sums lie too close to tell.
  std::optional<bool> tie_decided(const walk_trail::tie& x, std::int64_t line_a, std::int64_t line_b,
                                  std::int64_t first, double own) const;
  // How far past the totals ties_hold has summed a tie lies before it is
  // told from bounds first: nearer, summing on costs less.
  static constexpr std::int64_t k_tie_far = 64;
  // Whether every tie of a group whose sides lie at least least_apart
  // apart comes out by the sides' own costs from this walk's total `own`
  // at line `first`: their lines no further than `furthest`, their own
  // costs at most most_costs, summing to at most most_side.
  bool group_told(std::int64_t first, double own, std::int64_t furthest, std::int64_t most_costs, double most_side,
                  double least_apart) const;
  // How many such ties are weighed at once.
  static constexpr std::size_t k_tie_group = 32;
  // For each trail ties_hold weighed, the tie that last came out otherwise
  // there, by its place in the trail's records.
  struct failed_tie {
    const walk_trail* of = nullptr;
    std::size_t at = 0;
  };
  mutable std::vector<failed_tie> ties_failed_;
  // The totals ties_hold last summed along a trail's chosen lines, entry k
  // at line first + k. Each is the one before plus that line's cost, so a
  // later check whose own total at its mark's line is bit for bit the
  // entry there sums every entry past it alike, and reads them here: a
  // walk that follows the trail's lines from mark to mark would otherwise
  // sum them again at each, to the tie far on that keeps it from meeting.
  struct tie_totals {
    const walk_trail* of = nullptr;
    std::int64_t first = 0;
    std::vector<double> v;
  };
  mutable std::vector<tie_totals> tie_totals_;
  // Where the tie weighed lays out its sides' costs (walk_trail::tie::costs).
  mutable std::vector<double> side_held_a_, side_held_b_;
  mutable std::vector<walk_trail::tie::passing> passes_held_;
  std::int64_t phase_ = 0;  // see walk_trail::phase
  std::size_t ref_mark_ = 0;
  template <class F>
  void find_families(const walk_trail& between, F&& usable);
  bool meets_family(const walk_state& s);
  // ref_'s mark ref_mark_ as last looked at, where its records lie.
  walk_trail::mark_read ref_found_;
  std::int64_t mark_at_ = std::numeric_limits<std::int64_t>::max();  // the index from which to mark next
  // The first step past i in the first walk's indices. Items split at
  // overflow put the phase below zero, and with it i + phase_ for the
  // items before the splits: the step there is the floor of the quotient.
  // Rounded toward zero, each next mark lay a step too far, so marks came
  // every other step, often not on the walk before's, and a walk over a
  // word cut at every line met none of them until past the splits.
  std::int64_t next_mark_at(std::int64_t i) const {
    const std::int64_t x = i + phase_;
    const std::int64_t step = x / k_mark_step - (x % k_mark_step < 0 ? 1 : 0);
    return (step + 1) * k_mark_step - phase_;
  }
  std::int64_t check_at_ = 0;  // the lesser of settle_at_ and mark_at_
  bool met_ = false;           // the walk met the walk before at its mark ref_mark_
  bool ended_by_float_ = false;  // at an inline float, at the cheapest point before it
  bool lets_go_ = false;       // rest_ alone holds the given items: those passed go (see settle)
  bool met_by_lines_ = false;  // by its lines alone (meets_by_lines)
  bool met_apart_ = false;     // kept apart by the same amounts (stays_apart)
  bool met_covered_ = false;   // moved least where the walk before's lines pass (covers)
  std::size_t cover_soln_ = 0;  // then this walk's solution there
  // The page state before each item of the walk's list that moved it, by
  // the item's index, latest last: a cut hands the items past those it
  // keeps back to be evaluated again, and the state must then be the one
  // they found, or a footnote call among them was queued and numbered
  // once more at every cut.
  struct pi_change {
    std::int64_t index = 0;
    page_info before;
  };
  std::vector<pi_change> pi_changes_;
  // Out of the walk's loop, which meets them seldom: in it they made the
  // compiler lay out the walk's hot paths otherwise.
  [[gnu::noinline]] void note_pi_change(std::int64_t index, const page_info& before);
  // The same for the walk's own loop, which notes the item's page read
  // too (note_read): s as it stood when it evaluated the item at the head
  // of its rest into `ev`. What the read needs is taken from them here:
  // handed over apart, those values took registers the loop keeps its
  // own in at every item.
  [[gnu::noinline]] void note_pi_change(const walk_state& s, const page_info& before, const evaluated& ev);
  [[gnu::noinline]] void forget_pi_changes_from(std::int64_t index);
  // Those no cut or step back can reach: at or before the oldest live
  // point (oldest_live_index).
  void forget_dead_pi_changes();
  // The walk goes back to after item `index`: the state is the one before
  // the first later item that moved it.
  [[gnu::noinline]] void roll_back_pi(walk_state& s, std::int64_t index);
  // The marks in a row so far whose states the walk before's kept apart
  // by the same few amounts, and those amounts, least first.
  int apart_marks_ = 0;
  std::size_t apart_count_ = 0;
  std::array<exact_demerits, 4> apart_{};
  exact_demerits apart_on_{};  // the amount where the walk before's lines pass
  items met_rest_;             // the items left then
  // Points made from more than one solution so far (a choice at each), and
  // that count at each of the walk's marks.
  mutable std::int64_t choices_ = 0;
  std::vector<std::int64_t> mark_choices_;
  // Justified walks that note their ties (exact_, for meets_apart_least):
  // the room and lines of the close calls since the last mark
  // (note_close_calls), and of those before each mark, in order.
  bool watch_ties_ = false;
  mutable double close_room_ = std::numeric_limits<double>::infinity();
  mutable std::int64_t close_lines_ = 0;
  mutable std::vector<std::pair<double, std::int64_t>> close_before_mark_;
  // The runs of a break's drafts, as note_close_calls gathers them.
  mutable std::vector<std::int64_t> close_runs_;
  // Met by the lines alone, the costs of the walk before's lines as this
  // walk prices them, in order.
  std::vector<double> after_costs_;
  // Where in the walk before's lines those costs end: its own from there.
  std::size_t after_kept_from_ = 0;
  int rests_kept_ = 0;  // past one, the walk cut its items into a list of its own
  // Where a word was cut at hyphens for the checkpoint at a forced break
  // or a space reached through boxes alone, the index of the last hyphen
  // the cut made in the list then kept (rests_kept_ then, and the walk's
  // cuts): from that break to the forced one or the space the list holds
  // boxes alone (see at_end_hyphen). Carried across every cut at overflow, in a line or
  // through a run, that leaves those cells in place.
  std::int64_t end_hyphen_at_ = -1;
  int end_hyphen_rests_ = 0;
  std::uint64_t end_hyphen_cuts_ = 0;
  bool end_hyphen_forced_ = true;  // else the boxes run to a space
  bool cut_at_hyphens_ = false;  // of those, some at hyphens
  // Any item split at overflow or word cut at hyphens, even where the walk
  // went back before it (a cut between items changes none).
  bool cut_any_ = false;
  // Where this walk's items, from the index on, are the walk before's
  // (ref_'s) and other_'s at ref_at_ and other_at_ on: past the pieces
  // of every item cut in two at overflow and of every word cut at
  // hyphens, by this walk or by the walks between it and that one (the
  // walk between hands its own on in walk_trail::other_from), that the
  // other walk never held.
  std::int64_t ref_from_ = k_no_bound, other_from_ = k_no_bound;
  // The marks taken before the walk last split an item at overflow.
  std::size_t marks_before_split_ = 0;
  // Entry k: the sums over the items from the start index to k past it, as
  // the normal and the first-line lists hold them now. Going back in the
  // walk leaves later entries stale; each push truncates to its index.
  sums_table normal_sums_{mem_->normal_sums}, first_sums_{mem_->first_sums};
  // The walk's items left after the one being summed (its state's, set at
  // its start), to count when the normal sums first outgrow their room;
  // null once counted: the tables then grow by doubling.
  const borrowed_items* uncounted_ = nullptr;
  [[gnu::noinline]] void push_making_room(sums_table& sums, const kn::item_record& r);
  // Set once a walk counted more than k_slide_from items left; with the
  // walk's state and its checkpoint (whose points it may go back to),
  // named for the walk's length.
  bool sliding_ = false;
  std::size_t counted_ = 0;  // the entries to the end, as counted
  const walk_state* live_ = nullptr;
  const saved_state* saved_ = nullptr;
  bool slide(sums_table& sums);
  // The index of the oldest point the walk can still weigh a line from or
  // go back to (its own or its checkpoint's); none while the walk's state
  // is not known.
  std::optional<std::int64_t> oldest_live_index() const;
  void note_kept() const {
    const auto kept = static_cast<std::int64_t>(std::max(normal_sums_.size(), memo_.records[0].recs.size()));
    t_counts.kept_at_end = kept;
  }
  // Scratch for measuring lines, and the widths of joined words so far:
  // the walk's own (taken over from its set's, and handed back at its
  // end), since through a reference every store into them made the walk
  // read its own fields again.
  mutable kn::finished_view view_{std::move(mem_->view)};
  mutable kn::joined_width_memo memo_{std::move(mem_->memo)};
  mutable kn::finished_totals totals_;  // a line's measures, as measure_plain_inline takes them
  // The first joined word of the lines whose first words were read last
  // (see unmade_reader): this walk's own, as its fonts are.
  mutable kn::front_joined front_joined_;
  // The head's front before its line at the last break moved it on, and
  // whose it is. At a break where the head's line is first found to fit,
  // the walk may cut the word after its checkpoint at hyphens and go back
  // there: the records of that word are made again, and the front the
  // head's line just moved over it no longer holds. The head's next line
  // was then measured from scratch, a whole line's items (some 26 k lines
  // of 46 items on average over the book); the front from before the word
  // still holds, and the line goes on from there. Taking a front up is
  // never wrong, only slower: every measure checks the front it is handed
  // against the records again, and starts afresh from one that fails.
  mutable const fbp* kept_point_ = nullptr;
  mutable kn::measure_resume kept_front_;
  // The cost words this call has read.
  mutable para_costs::call_words words_;
  // Scratch for the solutions gathered at a break, and for the lines their
  // drafts read.
  mutable draft_buffer gathered_{mem_->drafts};
  mutable line_slots lines_{mem_->lines};
  // The line from the head at the break the walk looks at: made over at
  // every break instead of made and dropped (a line's record is a good
  // part of what looking at a break costs when its line is only measured).
  // An overfull head's lines from later points are made over it too: the
  // one that fits is then the new head's line where it stands, not copied
  // over from a slot of its own (the record was most of what taking it
  // over cost, some 86 k times over the book). It is read as such only
  // while `carried` (in run) is set, and build_into takes it only for the
  // same line (start, count and break item), so a line left over can
  // never stand for another.
  built_line head_line_;
  // The call's break points and path nodes.
  mutable call_store<fbp> points_{mem_->points};
  mutable call_store<lone_point> lone_points_{mem_->lone_points};
  mutable call_store<path_node> nodes_{mem_->nodes};
  mutable soln_store solns_{mem_->solns};
  double indent_widths_[3];  // of lines 0, 1 and 2 on
  const knuth* leads_[3];     // indent_of's boxes, by line_slot
  // Kept after the members the walk's hot paths read, whose places in
  // the walker they leave as they were.
  // ref_ holds for this walk wherever the counters agree (numbered, or
  // started as this one under the same state); and whether its page reads
  // and close choices are all kept, for it to be met elsewhere where its
  // reads, evaluated again under this walk's state, come out alike.
  bool ref_counted_ = false, ref_reads_ = false;
  // The index past which ref_'s reads last came out otherwise: from a mark
  // before it, they come out so again (the state there moved as they did).
  std::int64_t reads_differ_at_ = -1;
  // A walk over items that read the page, given a walk that read it too:
  // it notes its close choices between drafts (walk_trail::tie) and
  // drafts every break in full for it, so that a later page's walk may
  // meet it where its reads come out alike. The other walks pay nothing
  // for it.
  bool exact_ = false;
  // Met so: through the reads and close choices, not the counters.
  bool met_exactly_ = false;
  // Met by the room of the walk before's marks alone, that walk noting no
  // ties (meets_before).
  bool met_plainly_ = false;
  // See exact_state. Let go of out of line, not in the walk's own code.
  struct exact_free {
    [[gnu::noinline]] void operator()(exact_state* x) const { delete x; }
  };
  std::unique_ptr<exact_state, exact_free> ex_;
  // A walk that marks, over lines that are not ragged, finds for each
  // solution at its marks how much dearer than its chosen lines any lines
  // through it to the end come out, so that a later walk whose demerits
  // are moved by several amounts from this one's can tell that the
  // families moved least cannot win (see covers). Each solution kept at
  // a break past the first such mark, and each mark solution, is a node
  // that knows the node of the solution it extends (`from`, by its path
  // node); a draft a break drops for a kept one no dearer with no longer a
  // run, from another node, costs to the end at least the difference more
  // than the kept one's lines could (an `edge` to the kept one's node), and
  // one dropped with no such draft kept, or counting lines, leaves its node
  // no margin. Bounded per kept solution, not per mark solution: a family
  // dropped near the end for a draft of the chosen lines' mark solution
  // that is itself far dearer than those lines is then bounded by that
  // draft's lines, not by the chosen ones. Drafted in full at every break,
  // so that what each break drops is seen.
  struct margin_state {
    std::unordered_map<const path_node*, std::int32_t> from, at_mark;
    // Per node, in the order made: the node it extends, and the least
    // margin found so far of lines through it that end here or were
    // dropped. Every node comes after the one it extends and after the
    // nodes its drafts were dropped from, so one pass from the last node
    // back bounds each before it is read.
    std::vector<std::int32_t> parent;
    std::vector<double> base;
    // Per mark solution from `first` on, in the order of the walk's trail,
    // its node.
    std::vector<std::int32_t> of_soln;
    struct edge {
      std::int32_t a, b;
      double by;
    };
    std::vector<edge> edges;
    // At this break, the place in `edges` of each pair's: the least
    // difference is the one that bounds.
    std::unordered_map<std::uint64_t, std::size_t> edge_at;
    // At this break, the node of each kept solution.
    std::vector<std::int32_t> kept_node;
    struct seen {
      exact_demerits demerits;
      std::int64_t run, counting;
      const line_path* prev;
      const test_line* line;
      std::int32_t from;
      bool kept;
    };
    std::vector<seen> drafts;
    // A solution past the first mark went back to none: no margin holds.
    bool lost = false;
    // The trail's first solution and mark found so (each mark solution's
    // place here is its place in the trail less `first`).
    std::size_t first = 0, first_mark = 0;
    std::int32_t from_of(const path_node* n) const {
      const auto it = from.find(n);
      return it == from.end() ? -1 : it->second;
    }
  };
  std::unique_ptr<margin_state> mg_;
  bool margins_wanted_ = false;
  // Per solution at the mark where covers let the walk meet, how much
  // dearer than the lines taken there, at the least, its lines to the end
  // come out: how far it was moved past the chosen one plus its margin
  // before (see margins_at_meeting).
  struct cover_bound {
    const path_node* path;
    double by;
  };
  std::vector<cover_bound> cover_bounds_;
  // The older walks the walk before names (walk_trail::older) that hold
  // here, held for the walk, and the walk before itself where it went at
  // this width: each with the index there of this walk's item 0 and the
  // index here from which that holds, moved by this walk's cuts as ref_at_
  // and ref_from_ are. Met, an older walk becomes ref_, and the walk goes
  // on as after meeting the walk before: no walk between the two changed
  // an item past `from`, so the older walk's items from the live points on
  // are this walk's, and what it found dearer to the end holds here.
  struct older_ref {
    std::shared_ptr<const walk_trail> trail;
    std::shared_ptr<const pack::knuth::line_store> lines;
    std::int64_t at = 0, from = 0;
    std::size_t mark = 0;  // the next of its marks to compare, as ref_mark_
  };
  std::vector<older_ref> older_;
  older_ref before_;
  std::size_t older_met_ = 0;
  bool met_older_ = false;
};

// Brings the entries to `pos`, for a walk that did not go on from the
// last item.
[[gnu::noinline]] void align_sums(sums_table& sums, std::size_t pos) {
  if (static_cast<std::ptrdiff_t>(pos) < 0) abort::abort("total fit: an item summed before the sums' first entry");
  // Entries this list never had stay unusable: each counts as risky.
  while (sums.size() < pos) sums.push_after_last([](raw_sums& gap) { ++gap.risky; });
  sums.truncate(pos);
}

inline void walker::push_sums(sums_table& sums, std::int64_t new_index, const kn::item_record& r) {
  const auto pos = static_cast<std::size_t>(new_index - sums.from());
  // Nearly always the next entry: the walk goes on from the last item.
  if (sums.size() != pos) [[unlikely]] align_sums(sums, pos);
  // The same test as the push's own, which it then leaves out.
  if (sums.full()) [[unlikely]] return push_making_room(sums, r);
  sums.push_after_last([&r](raw_sums& next) { add(next, r); });
}

inline bool walker::certainly_too_loose(const fbp& head, std::int64_t end, const knuth& break_item) const {
  // Lines from one point only grow: once the sums cannot tell that the
  // line from a point is too loose, they will not tell it for a longer
  // one either, but in odd cases (a line that shrinks again when a break
  // trims it otherwise), and asking costs more than measuring those few.
  if (head.sums_inconclusive) return false;
  const auto inconclusive = [&] {
    head.sums_inconclusive = true;
    return false;
  };
  // A joiner in front of the line's first word shapes it anew: the sums
  // do not bound that word's width.
  if (head.prepend_zwj) return inconclusive();
  const auto& sums = head.next_line_i == 1 ? first_sums_ : normal_sums_;
  const auto pe = static_cast<std::size_t>(end - sums.from());
  const auto pr = static_cast<std::size_t>(head.index - sums.from());
  if (sums.size() != pe + 1 || pr > pe) return false;
  const raw_sums& a = sums[pr];
  // Finishing always drops a space the line ends at, so the sums before it
  // bound the line more closely; most lines that end too loose end there.
  const auto* g = std::get_if<ka::glue>(&break_item);
  const bool at_space = g && std::holds_alternative<kn::glue_alt::glue>(g->g) && pe > pr + 1;
  const raw_sums& b = sums[at_space ? pe - 1 : pe];
  if (b.risky != a.risky) return inconclusive();
  const double w = b.width - a.width + indent_width(head);
  const double margin = 1e-9 * (1 + std::abs(w) + width_);  // sums in another order round otherwise
  bool loose;
  if (is_ragged(goal_)) {
    const double em = (128 + (b.em_weighted_size - a.em_weighted_size)) / (8 + (b.em_weight - a.em_weight));
    const auto r = ragged_ratio_em(goal_, em, width_, w + margin);
    loose = adj_ratio::as_ratio(r) && adj_ratio::as_ratio(r)->value > 2 + 1e-9;
  } else {
    const double st = b.stretch - a.stretch;
    if (st >= 10000 || st < 0) loose = false;
    else if (st <= margin) loose = st == 0 && w + margin < width_ - 1e-4;
    else loose = quotient_above(width_ - w - margin, st, 10 + 1e-9);
  }
  return loose || inconclusive();
}

inline bool walker::certainly_overfull(const fbp& r, std::int64_t end, const knuth& break_item) const {
  // The ratio clamps a negative width (an auto-width block) to 0, which the
  // bounds below do not: such lines are measured.
  if (r.prepend_zwj || width_ <= 0) return false;
  const auto* g = std::get_if<ka::glue>(&break_item);
  if (!g || !std::holds_alternative<kn::glue_alt::glue>(g->g)) return false;
  const auto& sums = r.next_line_i == 1 ? first_sums_ : normal_sums_;
  const auto pe = static_cast<std::size_t>(end - sums.from());
  const auto pr = static_cast<std::size_t>(r.index - sums.from());
  if (sums.size() != pe + 1 || pr + 2 > pe) return false;
  const raw_sums& a = sums[pr];
  const raw_sums& b = sums[pe - 1];
  // The tests first that most lines asked about fail: a line of seams or
  // odd measures (hyphenated words cut into pieces fill most lines that
  // way), else one no wider than the target, which the justified bound
  // below never tells overfull (w_low is at most w, so d_high is at least
  // width_ - w, rounded, which is not negative; a NaN answers no either
  // way). The line's ends and the margins are looked at only past them.
  if (b.risky != a.risky) return false;
  const double w = b.width - a.width + indent_width(r);
  if (!is_ragged(goal_) && !(w > width_)) return false;
  // The line's first item and the one before its break are words.
  if (!sums[pr + 1].ends_in_word || !b.ends_in_word) return false;
  const double sh = b.shrink - a.shrink;
  // The differences of running sums round otherwise than sums from the
  // line's start: the margins cover the running sums' own size.
  const double margin = 1e-9 * (1 + std::abs(a.width) + std::abs(b.width) + std::abs(w) + width_);
  const double w_low = w - margin;
  if (is_ragged(goal_)) {
    const double em = (128 + (b.em_weighted_size - a.em_weighted_size)) / (8 + (b.em_weight - a.em_weight));
    const auto r = ragged_ratio_em(goal_, em, width_, w_low);
    const auto* x = adj_ratio::as_ratio(r);
    return x && x->value + 1e-4 < -1 - 1e-6;
  }
  const double d_high = width_ - w_low;
  if (!(d_high < -1e-4 - margin)) return false;
  const double sh_high = sh + 1e-9 * (1 + std::abs(a.shrink) + std::abs(b.shrink));
  // With no shrink the ratio is negative_infinite; with some, it is at most
  // d_high / sh_high.
  // The rounded quotient is below -L where its negation, rounded the same
  // way, is above L.
  return sh_high > 0 && quotient_above(-d_high, sh_high, 3 + 1e-9);
}

built_line walker::build(const walk_state& s, const fbp_ref& r, const items& list, std::int64_t end, builder b,
                         const items& after, bool j1, const std::optional<double>& art, break_type t,
                         const built_line* measured) const {
  built_line out;
  build_into(out, s, r, list, end, b, after, j1, art, t, measured);
  return out;
}

void walker::build_into(built_line& out, const walk_state& s, const fbp_ref& r, const items& list, std::int64_t end,
                        builder b, const items& after, bool j1, const std::optional<double>& art, break_type t,
                        const built_line* measured) const {
  const std::int64_t n = end - r->index;
  if (n <= 0 || list.empty()) abort::abort("R1591.ne");
  const knuth& k = list.head();
  // Most lines weighed here are never kept: without joiners, a line is
  // only measured, and made when a solution ending with it is taken. The
  // slot is reset on each path as far as that path does not set it anew.
  if (only_measured(*r, b == builder::point && j1)) {
    bool plain = true, joiner_after = false;
    if (b == builder::head) {
      const auto [before, after_joiner] = head_joiners(list, n, after);
      plain = !before;
      joiner_after = after_joiner;
    }
    if (plain && measured && measured->line.made_from_count == n && measured->line.start == r &&
        measured->line.last_knuth == &k) {
      // The same measures of the same line: only the joiner after it is the
      // head builder's own. (A line measured with joiners is none of
      // these: here no joiner goes in front, and the head's line needs
      // none before its break, which a joiner at the same break would.)
      if (measured != &out) out = *measured;
      out.line.art = art;
      out.line.testline_break_type = t;
      out.priced = false;
      out.joiner_before = false;
      out.joiner_after = joiner_after;
      return;
    }
    if (plain) {
      // The measure sets the measures and what the price reads of the
      // line's start (the facts for a short forced break, else its cost).
      reset_slot<true>(out, r, art, t, k);
      out.joiner_after = joiner_after;
      if (b == builder::head) keep_head_front(*r, list, n);
      measure_plain(out, s.pi, r, list, n, t);
      return;
    }
  }
  if (measure_joined_into(out, s, r, list, n, b, after, j1, art, t, measured)) return;
  make_into(out, s, r, list, n, b, after, j1, art, t);
}

bool walker::measure_joined_into(built_line& out, const walk_state& s, const fbp_ref& r, const items& list,
                                 std::int64_t n, builder b, const items& after, bool j1,
                                 const std::optional<double>& art, break_type t, const built_line* measured) const {
  if (!measures_ || !(layout_measure_ || lent_measure_)) return false;
  const knuth& k = list.head();
  kn::line_joiners j;
  j.in_front = r->prepend_zwj;
  bool joiner_after = false;
  if (b == builder::head) {
    // Its joiner before the break maps the word there again, as
    // add_break_item_flags does.
    const auto [before, after_joiner] = head_joiners(list, n, after);
    j.at_break = j.at_break_remapped = before;
    joiner_after = after_joiner;
  } else {
    j.at_break = j1;
  }
  // The point builder's measures of the same line, as build_into takes
  // them over: the joiner at the break the same, and not only in the text
  // of a word that the head builder maps again.
  if (measured && measured->line.made_from && measured->line.made_from_count == n && measured->line.start == r &&
      measured->line.last_knuth == &k && ((measured->line.joiners & line_joiner::at_break) != 0) == j.at_break &&
      !(j.at_break_remapped && (measured->line.joiners & line_joiner::joined_alone))) {
    if (measured != &out) out = *measured;
    out.line.art = art;
    out.line.testline_break_type = t;
    out.priced = false;
    out.joiner_before = b == builder::head && j.at_break;
    out.joiner_after = joiner_after;
    return true;
  }
  reset_slot<true>(out, r, art, t, k);
  const knuth* const lead = lead_of(*r);
  kn::finished_totals& f = totals_;
  // From the front of the start's lines without joiners, where it holds:
  // at negative letter spacing one line may hold the paragraph, and
  // measured from its start at every joining break it cost the square of
  // its pieces.
  const kn::measure_resume* const from = &r->resume;
  const bool done = layout_measure_
                        ? layout_measure_->joined(r->next_line_i, s.pi, list, n, lead, j, view_, memo_, f, from)
                        : lent_measure_->joined(r->next_line_i, s.pi, list, n, lead, j, view_, memo_, f, from);
  if (!done) return false;
  put_totals(out, list, n, t, lead, f);
  std::uint8_t joiners = j.in_front ? line_joiner::in_front : 0;
  if (j.at_break) joiners |= j.at_break_alone ? line_joiner::at_break | line_joiner::joined_alone : line_joiner::at_break;
  if (j.at_break_remapped_alone) joiners |= line_joiner::remapped_alone;
  out.line.joiners = joiners;
  out.joiner_before = b == builder::head && j.at_break;
  out.joiner_after = joiner_after;
  return true;
}

void walker::build_later(const walk_state& s, fbp_ref r, std::int64_t end, bool j1, break_type t) {
  const items& list = s.normal;
  if (!only_measured(*r, j1)) return build_into(head_line_, s, r, list, end, builder::point, s.remain.list(), j1, k_art, t);
  const std::int64_t n = end - r->index;
  if (n <= 0 || list.empty()) abort::abort("R1591.ne");
  reset_slot<true>(head_line_, r, k_art, t, list.head());
  measure_plain_inline(head_line_, s.pi, r, list, n, t);
}

void walker::make_into(built_line& out, const walk_state& s, const fbp_ref& r, const items& list, std::int64_t n,
                       builder b, const items& after, bool j1, const std::optional<double>& art, break_type t) const {
  const knuth& k = list.head();
  test_line& tl = out.line;
  reset_slot(out, r, art, t, k);
  items line_rev = take(list.tail(), n - 1);
  if (r->prepend_zwj && takes_joiner(line_rev)) line_rev = ops_.prepend_joiner_reversed_if(true, line_rev);
  items joined;
  if (b == builder::head) {
    auto flagged = ops_.add_break_item_flags(r->next_line_i, s.pi, line_rev, k, after);
    joined = flagged.line_reversed;
    out.joiner_before = flagged.joiner_before;
    out.joiner_after = flagged.joiner_after;
  } else {
    joined = cons(k, ops_.append_joiner_if(j1, line_rev));
  }
  const items finished = ops_.finish_line(r->next_line_i, s.pi, joined, n);
  // Looked up here, on the path that makes the line alone: nearly every
  // line weighed is only measured, and the measure reads its own lead.
  const std::optional<knuth>& indent = indent_of(r->next_line_i);
  const items with_indent = indent ? cons(*indent, finished) : finished;
  const auto m = kn::line_measures(with_indent);
  tl.line = with_indent;
  tl.natural_width = m.width;
  tl.slack = width_ - m.width;
  tl.ratio = line_ratio(goal_, t, tl.line, width_, m.width, m.stretch, m.shrink);
  if (t == break_type::forced_short_break)
    out.facts = line_facts{start_cost(words_, kn::line_start_of(finished)), line_em(finished),
                           std::any_of(finished.begin(), finished.end(), is_glue)};
  else
    out.start_cost = start_cost(words_, kn::line_start_of(tl.line));
}

inline void walker::put_totals(built_line& out, const items& list, std::int64_t n, break_type t, const knuth* lead,
                               const kn::finished_totals& f) const {
  const auto& m = f.measure;
  // Only ragged goals and a short forced break's price read the em.
  const auto em = [&f] { return (128 + f.em_weighted_size) / (8 + f.em_weight); };
  put_measures(out.line, width_, list, n, f);
  line_ratio_em_into(out.line.ratio, goal_, t, em, width_, m.width, m.stretch, m.shrink);
  if (t == break_type::forced_short_break)
    out.facts = line_facts{start_cost(words_, f.start), em(), f.any_glue};
  else
    out.start_cost = plain_start_cost(lead, f);
}

inline void walker::measure_plain_inline(built_line& out, const page_info& pi, const fbp_ref& r, const items& list,
                                         std::int64_t n, break_type t) const {
  // Most lines add a word and a space or two to the line measured from
  // the same start at the break before: those are summed here, without
  // the item layer's call.
  const knuth* const lead = lead_of(*r);
  put_totals(out, list, n, t, lead, line_totals(pi, r, list, n, lead));
}

inline const kn::finished_totals& walker::line_totals(const page_info& pi, const fbp_ref& r, const items& list,
                                                      std::int64_t n, const knuth* lead) const {
  // Every measure below sets all of it: the walk's scratch, not made anew
  // (and zeroed) for every line weighed.
  kn::finished_totals& f = totals_;
  const auto count = static_cast<std::size_t>(n);
  kn::settled_step step = kn::measure_settled_step(r->next_line_i, list, count, lead, memo_, r->resume, f);
  if (step == kn::settled_step::width_unknown) [[unlikely]]
    step = step_with_width(*r, pi, list, count, lead);
  if (step != kn::settled_step::summed &&
      (step == kn::settled_step::width_unknown ||
       !(count > kn::long_line_records
             ? kn::measure_finished_extend_long(r->next_line_i, list, count, lead, memo_, r->resume, f)
             : kn::measure_finished_extend(r->next_line_i, list, count, lead, memo_, r->resume, f))))
    f = measure_line(*r, pi, list, n, lead);
  return f;
}

inline void walker::measure_into(built_line& out, const page_info& pi, const fbp_ref& r, const items& list,
                                 std::int64_t end, const std::optional<double>& art, break_type t) const {
  const std::int64_t n = end - r->index;
  if (n <= 0 || list.empty()) abort::abort("R1591.mi");
  reset_slot(out, r, art, t, list.head());
  measure_plain_inline(out, pi, r, list, n, t);
}

void walker::measure_plain(built_line& out, const page_info& pi, const fbp_ref& r, const items& list, std::int64_t n,
                           break_type t) const {
  measure_plain_inline(out, pi, r, list, n, t);
}

void walker::keep_head_front(const fbp& head, const items& list, std::int64_t n) const {
  const auto count = static_cast<std::size_t>(n);
  const std::int64_t mode = head.next_line_i;
  if (kept_point_ == &head && !kn::front_holds(head.resume, mode, list, count, memo_) &&
      kn::front_holds(kept_front_, mode, list, count, memo_)) {
    head.resume = kept_front_;
    return;
  }
  // The front as it stands, for the head's next line (a stale one too,
  // which is then never taken up, as it does not hold).
  kept_point_ = &head;
  kept_front_ = head.resume;
}

template <bool Plain>
inline void walker::price(built_line& b, const break_costs* known) const {
  if (b.priced) return;
  test_line& tl = b.line;
  const fbp& r = *tl.start;
  // A context apiece: the one handed to the call out of line is made in
  // memory, and made before the branch it cost every price its stores.
  if (!Plain && tl.testline_break_type == break_type::forced_short_break) {
    const line_context c{&goal_, r.next_line_i, &r.prev_knuth(), &a_.indent, width_};
    tl.local_demerits = last_line_demerits_of(c, words_, b.facts, tl.natural_width, tl.ratio);
  } else {
    const line_context c{&goal_, r.next_line_i, &r.prev_knuth(), &a_.indent, width_};
    tl.local_demerits =
        line_demerits_of<Plain>(c, words_, b.start_cost, tl.testline_break_type, *tl.last_knuth, tl.ratio, known);
  }
  b.priced = true;
}

items walker::make_joined_line(const page_info& pi, std::int64_t next_line_i, const items& from, std::int64_t count,
                              std::uint8_t joiners) const {
  // As make_into adds them for the point builder; a word before the
  // break that the head builder maps again with its joiner is joined
  // into a run here, whose text is mapped again either way.
  items line_rev = take(from.tail(), count - 1);
  if (joiners & line_joiner::in_front) line_rev = ops_.prepend_joiner_reversed_if(true, line_rev);
  // Only the item layer's measure marks a word mapped again, and its
  // operations are the ones that mapped it where the line was built.
  if (joiners & line_joiner::remapped_alone) {
    line_rev = layout_measure_ ? layout_measure_->with_joiner_remapped(next_line_i, pi, line_rev)
                               : lent_measure_->with_joiner_remapped(next_line_i, pi, line_rev);
    return make_line(pi, next_line_i, cons(from.head(), line_rev), count);
  }
  const items joined = cons(from.head(), ops_.append_joiner_if((joiners & line_joiner::at_break) != 0, line_rev));
  return make_line(pi, next_line_i, joined, count);
}

items walker::make_line(const page_info& pi, std::int64_t next_line_i, const items& from, std::int64_t count,
                        std::uint8_t joiners) const {
  if (joiners) [[unlikely]]
    return make_joined_line(pi, next_line_i, from, count, joiners);
  auto call = [&](const auto& f) { return f(next_line_i, pi, from, count); };
  items finished = layout_finish_ ? call(*layout_finish_) : lent_finish_ ? call(*lent_finish_) : call(ops_.finish_line);
  const auto& indent = indent_of(next_line_i);
  if (!indent) return finished;
  return cons_taking(*indent, std::move(finished));
}

const test_line& walker::made_here(const walk_state& s, const fbp& r, const test_line& t) const {
  test_line& made = lines_.next().line;
  lines_.take();
  made = t;
  made.line = make_line(s.pi, r.next_line_i, *t.made_from, t.made_from_count, t.joiners);
  made.made_from = nullptr;
  made.made_from_count = 0;
  made.joiners = 0;
  return made;
}

double walker::unmade_reader::read(const void* state, first_words_scan& scan) {
  const unmade_reader& u = *static_cast<const unmade_reader*>(state);
  const walker& w = *u.w;
  const std::int64_t n = u.r->next_line_i;
  // The indent box leads the line, as make_line puts it in front.
  if (const auto& indent = w.indent_of(n); indent && !scan.see(*indent)) return scan.width();
  const auto see = [](void* x, const knuth& k) { return static_cast<first_words_scan*>(x)->see(k); };
  // The line ends at the break the walk stands at, whose items the
  // records hold: its front is read there.
  if (w.layout_finish_)
    w.layout_finish_->see(n, *u.pi, *u.t->made_from, u.t->made_from_count, w.memo_, w.front_joined_, see, &scan);
  else
    w.lent_finish_->see(n, *u.pi, *u.t->made_from, u.t->made_from_count, w.memo_, w.front_joined_, see, &scan);
  return scan.width();
}

// Whether drafting r's solutions along t reads t's first words, as
// draft_extension's careless-break check asks them.
inline bool walker::reads_first_words(const fbp& r, const test_line& t) const {
  if (t.start->fbp_break_type == break_type::forced_short_break) return false;
  for (const soln& x : r.solns)
    if (x.path && !x.path->is_start && loose_for_careless(goal_, x.path->ratio)) return true;
  return false;
}

template <bool Justified>
inline void walker::extend_all(const walk_state& s, int side, const fbp& r, const test_line& t,
                               draft_buffer& out) const {
  const extend_context c{&goal_, side, n_lines_auto_};
  const test_line* line = &t;
  // A ragged line is read item by item when it follows a loose line. Where
  // the product finishes lines, those are read off the finished items as
  // far as they go and nothing is made: in text of long hyphenated words
  // nearly every line weighed follows a loose one, and making each
  // (copying and mapping it whole, to free it again when its drafts were
  // pruned) was most of such a walk. The end makes the line from the list
  // its node keeps, as it makes any line only measured. Otherwise (other
  // operations, a line with joiners) the line is made here, and only then:
  // made for every line weighed, a line of one long joined word was mapped
  // whole again at every point that reached it. The end takes such a line
  // without settle's check (early_lines_hold): a line reads of the page
  // state only its fonts and page number, and no item a walk evaluates
  // moves either (the fonts are set once a document, the page number only
  // where the paginator starts the next page), so the state at any break
  // of the walk makes the lines the end would make.
  // The reader is set only where first words are read: most lines weighed
  // read none.
  unmade_reader reader;
  unmade_words unmade;
  if (!Justified && is_ragged(goal_) && t.made_from_count > 0 && reads_first_words(r, t)) {
    if (t.joiners == 0 && (layout_finish_ || lent_finish_)) {
      reader = {this, &s.pi, &r, &t};
      unmade = {&unmade_reader::read, &reader};
    } else {
      line = &made_here(s, r, t);
    }
  }
  first_words fw(*line, unmade);
  const std::size_t n = r.solns.size();
  soln_draft* to = out.room(n);
  // Most points hold one solution: that one is drafted without the loop,
  // whose set-up cost more than the draft.
  if (n == 1) [[likely]]
    draft_extension_into<Justified>(to[0], c, words_, r.solns[0], *line, fw);
  else
    for (std::size_t i = 0; i < n; ++i) draft_extension_into<Justified>(to[i], c, words_, r.solns[i], *line, fw);
  out.added(n);
}

fbp_ref walker::make_fbp(const walk_state& s, std::int64_t index, draft_buffer& gathered, const items& ended,
                         break_type t, bool j2) const {
  if (index < 0) abort::abort("R1154");
  double tolerance;
  if (!n_lines_auto_) tolerance = 999;
  else if (page_side(s) == 1) tolerance = goal_.use_de ? 200 : 800;
  else tolerance = goal_.use_de ? words_.page_end_hyphen_cost_de() + 200 : words_.page_end_hyphen_cost() + 600;
  const bool any = !gathered.empty();
  if (watch_ties_ && gathered.size() > 1) note_close_calls(gathered.data(), gathered.size(), tolerance);
  const bool ties = watch_ties_ && gathered.size() > 1;
  if (ties) [[unlikely]]
    keep_drafts(gathered.data(), gathered.size());
  if (mg_) [[unlikely]]
    margins_before(gathered.data(), gathered.size());
  const auto drafts = keep_at_break(gathered.data(), gathered.size(), tolerance);
  if (any && drafts.count == 0) abort::abort("E2951");
  const fbp_ref p = point_of(index, drafts, ended, t, j2);
  if (mg_) [[unlikely]]
    margins_after(*p, drafts);
  if (ties) [[unlikely]]
    note_ties(*p, drafts);
  gathered.clear();
  lines_.clear();
  return p;
}

inline fbp_ref walker::point_of(std::int64_t index, const kept_solutions<soln_draft>& drafts, const items& ended,
                         break_type t, bool j2) const {
  const std::size_t count = drafts.count;
  if (count == 1) {
    // Written in this order so that the compiler drops the record's
    // defaults that these lines write over: it keeps every store made
    // before a call (the list copies a node seldom takes) or an atomic
    // write (counting a list's cell up). So the point's list handle comes
    // last, copied in over the empty one rather than assigned (the
    // assignment is a call), and the node compares its list with `ended`,
    // which that handle is about to share.
    lone_point& c = lone_points_.make();
    fbp& p = c.point;
    const soln_draft& d = drafts[0];
    p.index = index;
    p.next_line_i = 2;
    p.line_slot = 2;
    p.fbp_break_type = t;
    p.prepend_zwj = j2;
    c.only = soln_of(d, c.node);
    p.solns = std::span<const soln>(&c.only, 1);
    fill_node(c.node, d, &p, &ended);
    std::destroy_at(&p.prev);
    std::construct_at(&p.prev, ended);
    return &p;
  }
  fbp& p = points_.make();
  p.index = index;
  p.next_line_i = 2;
  p.line_slot = 2;
  p.prev = ended;
  p.fbp_break_type = t;
  p.prepend_zwj = j2;
  const std::span<soln> kept = solns_.make(count);
  for (std::size_t i = 0; i < count; ++i) {
    const soln_draft& d = drafts[i];
    path_node& node = nodes_.make();
    fill_node(node, d, &p);
    std::construct_at(&kept[i], soln_of(d, node));
  }
  p.solns = kept;
  return &p;
}

inline fbp_ref walker::add_break_point(const walk_state& s, std::span<const fbp_ref> points, std::int64_t end,
                                       break_type t, bool j1, bool j2, const std::optional<double>& art,
                                       built_line* head_line) const {
  // A plain break: justified lines that may end too loose (so the scan
  // stops at the first), a break that is neither forced nor short, no
  // joiner before it, the item layer measuring, and the head's line at
  // hand. Nearly every break of justified prose is one.
  if (points.size() != 1 || points.front()->solns.size() != 1) ++choices_;
  const bool plain = plain_loop_ && head_line && art && !j1 && !is_ragged(goal_) && measures_ &&
                     t != break_type::forced_short_break && !is_forced_break(s.normal.head());
  if (plain && by_run_break(t)) return add_break_point_as<true, true>(s, points, end, t, false, j2, art, head_line);
  if (plain) return add_break_point_as<true>(s, points, end, t, false, j2, art, head_line);
  return add_break_point_as<false>(s, points, end, t, j1, j2, art, head_line);
}

fbp_ref walker::add_later_lines_break(const walk_state& s, std::int64_t end, break_type t,
                                      const std::optional<double>& art) const {
  const auto [j1, j2] = head_joiners(s.normal, end - s.active[1]->index, s.remain.list());
  return add_break_point(s, s.active.all().subspan(1), end, t, j1, j2, art);
}

template <bool Plain, bool ByRun>
fbp_ref walker::add_break_point_as(const walk_state& s, std::span<const fbp_ref> points, std::int64_t end,
                                   break_type t, bool j1, bool j2, const std::optional<double>& art,
                                   built_line* head_line) const {
  static_assert(Plain || !ByRun);
  draft_buffer& gathered = gathered_;
  gathered.clear();
  lines_.clear();
  // What a plain break is known to be: the tests below fold away with it.
  const bool forced = !Plain && is_forced_break(s.normal.head());
  const bool may_stop = Plain || art.has_value();
  if (Plain) j1 = false;
  // A plain break other than a hyphen's, in a walk that counts no lines to
  // a change point: every draft it gathers counts none and has no hyphen
  // run, so keep_at_break would keep one alone (its one scan, one_kept's
  // choice). That one is found as the lines are priced, through the same
  // one_kept, and no other is drafted: nearly every break of justified
  // prose keeps one of two or three. The general loop drafts them all;
  // PlainBreaksWeighAsTheGeneralLoopDoes and
  // PlainBreaksAtCostsThatAreNotNumbers hold the two to one result.
  const bool single = !ByRun && Plain && single_break(t);
  // A plain hyphen's break in the same walk (by_run_break): its drafts
  // count none either, but differ in their hyphen runs, and keep_at_break
  // would keep the cheapest of each run that is cheaper than every shorter
  // run's, which are found as the lines are priced (kept_by_run). Not for
  // a cost that is not a number, whose keeping that does not follow: the
  // break then starts again with the general drafting.
  // PlainBreaksWeighAsTheGeneralLoopDoes and
  // PlainBreaksAtCostsThatAreNotNumbers hold the two to one result.
  constexpr bool by_run = ByRun;
  // Read by the general drafting alone (extend_all), which a single-draft
  // break or one kept by run never reaches.
  const int side = single || by_run ? 0 : page_side(s);
  // Every plain break prices the head's line (it is neither too loose nor
  // overfull), so reading the break's terms first reads no word a line
  // would not have read.
  break_costs known;
  if (Plain) {
    known.line_cost = words_.line_cost_body();
    if (!s.first.empty()) known.item_cost_first = kn::item_cost(s.first.head());
    known.item_cost_later = kn::item_cost(s.normal.head());
    known.hyphen_cost_none = para_cost_curves::hyphen_lines_cost(words_, goal_.max_hyphen_lines, 0);
  }
  one_kept<soln_draft> best;
  kept_by_run<soln_draft> runs;
  // A break kept by run offers r's solutions extended by a line of cost
  // `local`, whose test line `line_of` gives when a draft takes it: as
  // draft_extension makes them of solutions that count no lines, on a
  // hyphen's line. Whether a draft took it.
  const auto offer_by_run = [&](const fbp& r, double local, const auto& line_of) __attribute__((always_inline)) {
    bool took = false;
    for (const soln& x : r.solns) {
      const std::int64_t run = x.consec_hyphens + 1;
      double extra = 0;
      if (run >= 3) extra += hyphen_run_extra(words_, goal_, run);
      const double cost = local + extra;
      const exact_demerits d = x.demerits + cost;
      if (runs.offer(run, d, [&] { return soln_draft{run, 0, d, cost, line_of(), &x.path}; })) took = true;
    }
    return took;
  };
  // Nothing in the loop moves the head line's start: read once, not
  // through head_line at every point.
  const fbp_ref head_start = Plain || head_line ? head_line->line.start : nullptr;
  for (const auto& r : points) {
    if (r->index >= end) abort::abort("R2777");
    if (r->solns.empty()) abort::abort("R9383");
    const items& list = r->next_line_i == 1 ? s.first : s.normal;
    if (list.empty()) abort::abort("R0886");
    // The running sums tell most lines that stop the scan without
    // measuring them (a forced break's line is judged by its fill). The
    // head's line is not asked again: the walk comes here only after the
    // sums could not tell it too loose, and nothing they read has moved
    // since. A point whose sums have once been inconclusive is not asked
    // either (certainly_too_loose would answer no at once): most points
    // are, after their first few lines, and the call cost more than that.
    const bool head = r == head_start;
    if (may_stop && !forced && !head && !r->sums_inconclusive && certainly_too_loose(*r, end, list.head())) break;
    // Without a joiner before the break both builders make the same line:
    // the head's is not built twice.
    built_line* line;
    const bool own = !(head && !j1);
    if (Plain && own && !r->prepend_zwj) {
      // A plain break's own line, measured as the item layer would, with
      // no joiner before its break or in front of it: weighed from its
      // measures alone, and written to a slot only where a draft may take
      // it. At a single-draft break that is only when a draft is kept so
      // far: a line no draft takes is never read again. The steps and the
      // order of the sums are measure_into's and price's, which every line
      // of the general loop goes through; PlainBreaksWeighAsTheGeneralLoopDoes
      // and MeasuredLinesWeighWhatMadeLinesWeigh (whose words led by an em
      // dash cost their start) hold the two to one result.
      const std::int64_t n = end - r->index;
      if (n <= 0) abort::abort("R1591.pl");
      const knuth* const lead = lead_of(*r);
      const kn::finished_totals& f = line_totals(s.pi, r, list, n, lead);
      const auto& m = f.measure;
      // line_ratio_em's ratio for a plain break, whose line reads no em;
      // the walk's width is a number and not negative (walk makes it so),
      // so its tests of the width are left out.
      const adj_ratio::adjustment_ratio ratio = number_target_ratio(width_, m.width, m.stretch, m.shrink);
      if (too_loose_as<true>(goal_, ratio)) break;
      const double start = plain_start_cost(lead, f);
      const line_context c{&goal_, r->next_line_i, &r->prev_knuth(), &a_.indent, width_};
      const double local = line_demerits_of<true>(c, words_, start, t, list.head(), ratio, &known);
      const auto fill = [&](built_line& slot) __attribute__((always_inline)) {
        reset_slot<true>(slot, r, art, t, list.head());
        put_measures(slot.line, width_, list, n, f, ratio);
        slot.start_cost = start;
        slot.line.local_demerits = local;
        slot.priced = true;
      };
      if (by_run) {
        // Written to a slot only once a draft takes it, as at a
        // single-draft break.
        built_line* slot = nullptr;
        offer_by_run(*r, local, [&] {
          if (!slot) {
            slot = &lines_.next();
            fill(*slot);
          }
          return &slot->line;
        });
        if (slot) lines_.take();
        if (runs.declined()) break;
        continue;
      }
      if (!single) {
        // Every draft reads its line until make_fbp.
        line = &lines_.next();
        fill(*line);
        lines_.take();
        extend_all<Plain>(s, side, *r, line->line, gathered);
        continue;
      }
      // draft_extension of such a solution: no extra, no count, no run.
      // The same offering as the single-draft one below, for a line built
      // or measured through the general path.
      const double cost = local + 0.0;
      const exact_demerits counted = cost;  // converted once, not per solution
      built_line* slot = nullptr;
      for (const soln& x : r->solns) {
        const exact_demerits d = x.demerits + counted;
        best.offer(d, [&] {
          if (!slot) {
            slot = &lines_.next();
            fill(*slot);
          }
          return soln_draft{0, 0, d, cost, &slot->line, &x.path};
        });
      }
      if (slot) lines_.take();
      continue;
    }
    if (!own) {
      line = head_line;
      line->line.art = art;
    } else {
      line = &lines_.next();
      // A plain break's own lines with no joiner in front are weighed above.
      if (!Plain && only_measured(*r, j1))
        measure_into(*line, s.pi, r, list, end, art, t);
      else
        build_into(*line, s, r, list, end, builder::point, s.remain.list(), j1, art, t);
    }
    if (may_stop && too_loose_as<Plain>(goal_, line->line.ratio)) break;
    price<Plain>(*line, Plain ? &known : nullptr);
    if (single) {
      // draft_extension of such a solution: no extra, no count, no run.
      // The same offering as the plain line's single-draft one above, which
      // writes its slot only once a draft takes it.
      const double cost = line->line.local_demerits + 0.0;
      const exact_demerits counted = cost;  // converted once, not per solution
      bool took = false;
      for (const soln& x : r->solns) {
        const exact_demerits d = x.demerits + counted;
        if (best.offer(d, [&] { return soln_draft{0, 0, d, cost, &line->line, &x.path}; })) took = true;
      }
      // Only the best draft's line is kept: a line no draft took is made
      // over for the next point.
      if (own && took) lines_.take();
      continue;
    }
    if (by_run) {
      const bool took = offer_by_run(*r, line->line.local_demerits, [&] { return &line->line; });
      // As at a single-draft break, a line no draft took is made over.
      if (own && took) lines_.take();
      if (runs.declined()) break;
      continue;
    }
    // The drafts read their line until make_fbp: one built here is kept.
    if (own) lines_.take();
    extend_all<Plain>(s, side, *r, line->line, gathered);
  }
  if (single) {
    // What make_fbp keeps of the one draft, without its pruning's set-up
    // (without one, make_fbp's point holds none, as the walk then finds).
    if (soln_draft* kept = best.kept()) {
      const fbp_ref p = point_of(end, kept_solutions<soln_draft>{kept, 1, false}, s.normal, t, j2);
      lines_.clear();
      return p;
    }
  }
  if (by_run) {
    // Weighed again, each line from where its measure's front has moved,
    // which gives the same sums to the bit.
    if (runs.declined()) return add_break_point_as<Plain, false>(s, points, end, t, j1, j2, art, head_line);
    // What make_fbp keeps of them, in the order the pruning passes leave
    // theirs (which the point holds turned round).
    soln_draft* kept = gathered.room(kept_by_run<soln_draft>::k_runs);
    if (const std::size_t n = runs.take(kept)) {
      const fbp_ref p = point_of(end, kept_solutions<soln_draft>{kept, n, true}, s.normal, t, j2);
      lines_.clear();
      return p;
    }
  }
  auto p = make_fbp(s, end, gathered, s.normal, t, j2);
  if (!art && p->solns.empty()) abort::abort("E8458");
  return p;
}

const path_node* walker::common_node(const walk_state& s, std::int64_t& walked) {
  const auto from = [](const path_node* n) { return n->is_start ? std::int64_t{-1} : n->start->index; };
  const path_node* common = nullptr;
  for (const fbp_ref p : s.active)
    for (const soln& x : p->solns) {
      const path_node* b = x.path;
      if (!common) {
        common = b;
        continue;
      }
      while (common != b) {
        if (from(common) >= from(b)) common = common->prev;
        else b = b->prev;
        ++walked;
      }
    }
  return common;
}

std::optional<total_fit_result> walker::end_settled(walk_state& s, saved_state& checkpoint) {
  std::int64_t walked = 0;
  const path_node* common = common_node(s, walked);
  // Paths that stay apart are walked back to the same node each time: as
  // in settle, the walk back's cost sets how long until the next look.
  stop_check_at_ = s.index + std::max(k_stop_check_step, walked);
  if (!common || common->is_start || common->start->index < a_.settled_stop) return std::nullopt;
  // The point the shared line ends at: a live point itself, where a
  // solution's lines end with that line, else where the line after it on
  // some solution's path starts.
  fbp_ref end = nullptr;
  for (const fbp_ref p : s.active) {
    for (const soln& x : p->solns) {
      if (x.path == common) {
        end = p;
        break;
      }
      const path_node* b = x.path;
      while (b && !b->is_start && b->prev != common) b = b->prev;
      if (b && !b->is_start) {
        end = b->start;
        break;
      }
    }
    if (end) break;
  }
  if (!end) return std::nullopt;
  const soln* pick = nullptr;
  for (const soln& x : end->solns)
    if (x.path == common) pick = &x;
  if (!pick) return std::nullopt;
  trail_.reset();  // a walk that ends early leaves nothing for a later walk to meet
  total_fit_result r = finish(s, checkpoint, end, s.remain.list(), pick);
  r.settled_only = true;
  return r;
}

void walker::settle(const walk_state& s) {
  if (lets_go_) let_go_passed(s);
  settled_head_ = s.active.front();
  settle_at_ = past(s.index, settling_.stride);
  if (settled_ && !early_lines_hold(s)) return;  // would be made again at the end
  // The node every live solution's lines pass through: the start node at
  // least, which all paths end in. Along a path the lines' starts only go
  // back: of two nodes, the one whose line starts later is not the other's
  // line or before it.
  std::int64_t walked = 0;
  const path_node* common = common_node(s, walked);
  // Paths that stay apart (text whose breaks fall into two families that
  // never meet) are walked back to the same old meeting point each time:
  // the walk back's cost then sets how long until the next.
  walked_back_ += walked;
  if (settling_.per_step > 0) {
    constexpr std::int64_t most = std::numeric_limits<std::int64_t>::max();
    const std::int64_t wait = walked > most / settling_.per_step ? most : walked * settling_.per_step;
    if (wait > settling_.stride) settle_at_ = past(s.index, wait);
  }
  // The lines from there back to the last made. A line made here that the
  // end does not take would only be work lost, never a wrong line: each
  // is its node's own line, made as the end makes it. A line the end reads
  // where its items lie (see finish) is not made but noted: its copy was
  // a fresh cell for every item (a fifth of the memory a long paragraph's
  // walk writes), for a line the end need not make. Found now, while the
  // items are in the cache; the end found it by reading them again once
  // they had left.
  for (const path_node* p = common; p && p != settled_ && !p->is_start; p = p->prev)
    if (p->made_from_count > 0 && p->line.empty() && p->in_place == 0) {
      if (!indent_of(p->start->next_line_i) && !p->joiners) {
        const kn::untouched_line u = untouched_of(*p);
        if (u.items > 0 && u.items <= std::numeric_limits<std::uint32_t>::max()) {
          const_cast<path_node&>(*p).in_place = static_cast<std::uint32_t>(u.items);
          const_cast<path_node&>(*p).in_place_kept = u.kept_end;
          continue;
        }
      }
      const_cast<path_node&>(*p).line =
          make_line(s.pi, p->start->next_line_i, p->made_from_list(), p->made_from_count, p->joiners);
      ++made_early_;
    }
  if (!settled_) settled_under_ = s.pi.general;
  settled_ = common;
}

// Each walk names the walk at the other width it was given (other), and
// that one the walk it was given at this width, and so on back while the
// trail table holds them. What this reads of them, trails_read_through
// must name, and so must any new way of reading on through a trail.
template <class F>
void walker::find_families(const walk_trail& between, F&& usable) {
  constexpr int k_most_families = 7;
  const auto uncut = uncut_trail;
  if (!ex_ || !uncut(between)) return;
  std::shared_ptr<const walk_trail> x = ref_held_;
  std::int64_t at = ref_at_;
  for (int n = 0; n < k_most_families && uncut(*x); ++n) {
    const std::shared_ptr<const walk_trail> y = x->other.lock();
    if (!y || !uncut(*y)) return;
    std::shared_ptr<const walk_trail> z = y->other.lock();
    std::shared_ptr<const pack::knuth::line_store> lines = y->other_lines.lock();
    if (!z || !lines) return;
    at += x->other_at + y->other_at;
    if (usable(*z, *lines)) ex_->families.push_back({z, std::move(lines), at, 0});
    x = std::move(z);
  }
}

void walker::start_marks(std::int64_t start_index) {
  // A walk counted toward a change point (a page that ends at a hyphen,
  // broken again) keeps marks as any other. Its counts are positive up to
  // the change point, and no state holding one meets (same_points); past
  // it, each line takes one off every count alike, and no line's price
  // reads its count, so from a mark where its state is another walk's,
  // counts moved by one amount and totals by another, the two go on
  // alike to the paragraph's end. Their choice there reads the counts
  // only against one another, or against the count the walk seeks, which
  // it reads from its first line's number and its starting count
  // (counted_sought, counted_end_holds).
  if (!settles_) return;
  watch_ties_ = false;
  const walk_trail* t = a_.trail.get();
  const auto* lines = a_.trail_lines.get();
  context_at_start_ = kn::context_items_evaluated();
  keyed_at_start_ = kn::keyed_items_evaluated();
  sided_at_start_ = kn::sided_items_evaluated();
  numbered_at_start_ = kn::numbered_items_evaluated();
  reads_differ_at_ = -1;
  hyphens_read_ = false;
  ref_counted_ = ref_reads_ = met_exactly_ = met_plainly_ = false;
  // The walk before read its page: this one likely reads its own. Where
  // page widths alternate, a justified walk's ties and close calls let a
  // later walk meet this one, or an earlier one at its width, without a
  // rounding deciding a tie of a repeating text the other way (see
  // meets_family). One that weighed its ties left them out of its marks'
  // room, so only a walk that holds them meets it: met plainly, a tie past
  // the mark that this walk's totals round the other way gave other lines
  // than a walk to the end. A ragged walk is exact on the same terms but
  // notes neither (below): its reads are kept, and the walks after it try
  // the meetings they would try after a justified one (walk_trail::ties_to).
  // Counted lines meet only at one exact amount, where no tie needs
  // weighing (see meets), and never by families: no counted walk reads the
  // ties and close calls, which weigh every pair of drafts at every break.
  exact_ = n_lines_auto_ && t &&
           (!t->plain || t->width != width_ || !t->other.expired() || (t->exact && t->exact->ties_to >= 0));
  if (exact_) {
    // The ties and close calls are read only by the meeting that takes
    // the families moved least (meets_apart_least), which never takes a
    // ragged walk: every other meeting is at one exact amount, where they
    // come out as in the walk met. A ragged walk notes none.
    watch_ties_ = !is_ragged(goal_);
    plain_loop_ = false;
    ex_.reset(new exact_state);
  }
  auto given_as_this = [&](const walk_trail& x, const pack::knuth::line_store& l) {
    return !a_.leading_joiner && x.costs.size() == l.size() && x.style == &*a_.style && x.width == width_ &&
           x.container_width == a_.container_width && x.used_height == a_.used_height && x.indent == a_.indent &&
           x.fonts.ptr().get() == a_.page_info.general->fonts.ptr().get() && t_meeting &&
           (n_lines_auto_ || x.counted);
  };
  // A walk that read nothing of its page (or read it through a key this
  // page shares) holds on any page; one that read its footnote counter
  // besides, from marks where the counters agree (ref_counts_). One that
  // read more holds only for a walk from its own start under the same page
  // state: a later page's walk over its items numbers pages otherwise, and
  // taking its lines there chose them for widths the items no longer have.
  const auto keyed_alike = [&](const walk_trail& x) {
    return !x.keyed || kn::keys_alike(x.key, kn::page_key_of(a_.page_info), x.sided);
  };
  const auto holds_on_this_page = [&](const walk_trail& x) { return x.plain && keyed_alike(x); };
  const auto started_as_this = [&](const walk_trail& x) {
    const page_info& g = x.given;
    const page_info& pi = a_.page_info;
    return x.start == start_index + a_.trail_at && g.general.same(pi.general) && g.accum.same(pi.accum) &&
           g.flags == pi.flags && g.packed_stuff.same(pi.packed_stuff);
  };
  if (t && lines && a_.trail_from < lines->size() &&
      lines->start_index(a_.trail_from) == start_index + a_.trail_at && given_as_this(*t, *lines) &&
      (holds_on_this_page(*t) || (t->numbered && keyed_alike(*t)) || started_as_this(*t) ||
       (t->exact_kept() && keyed_alike(*t)))) {
    ref_counts_ = !holds_on_this_page(*t);
    ref_counted_ = (t->numbered && keyed_alike(*t)) || started_as_this(*t);
    ref_reads_ = exact_ && t->exact_kept() && keyed_alike(*t);
    ref_ = t;
    ref_lines_ = a_.trail_lines;
    ref_at_ = a_.trail_at;
  } else if (t && lines && t->width != width_ && !a_.leading_joiner) {
    // The walk before went at another width: this walk's trail names it,
    // and the one it named, at this width, may be met instead. That one
    // went over these items from some other line on, on another page:
    // only a walk that read nothing of its page is taken.
    other_ = a_.trail;
    other_lines_ = a_.trail_lines;
    other_at_ = a_.trail_at;
    std::shared_ptr<const walk_trail> o = t->other.lock();
    std::shared_ptr<const pack::knuth::line_store> ol = t->other_lines.lock();
    // One that read more, its reads kept, holds where each read past a
    // mark comes out alike from this walk's state (see meets_before).
    const bool plain = o && holds_on_this_page(*o);
    const bool reads = o && exact_ && o->exact_kept() && keyed_alike(*o);
    if (o && ol && (plain || reads) && given_as_this(*o, *ol)) {
      ref_counts_ = ref_reads_ = !plain;
      ref_held_ = std::move(o);
      ref_ = ref_held_.get();
      ref_lines_ = std::move(ol);
      ref_at_ = t->other_at + a_.trail_at;
      ref_from_ = t->other_from - a_.trail_at;
      find_families(*t, [&](const walk_trail& z, const pack::knuth::line_store& l) {
        if (!given_as_this(z, l) || !z.exact || !z.exact->ties_kept) return false;
        return plain ? holds_on_this_page(z) : z.exact_kept() && keyed_alike(z);
      });
    }
  }
  if (t && lines && t->width == width_ && !a_.leading_joiner) {
    // Over the same items as the walk before, at its width: that walk's
    // other is this one's.
    other_ = t->other;
    other_lines_ = t->other_lines;
    other_at_ = t->other_at + a_.trail_at;
    other_from_ = t->other_from - a_.trail_at;
  }
  if (ref_ == t && t && !exact_ && holds_on_this_page(*t) && t_meeting_older && n_lines_auto_) {
    // A walk met nowhere else than where it holds on any page; so are the
    // older ones it names.
    before_ = {a_.trail, a_.trail_lines, ref_at_, ref_from_};
    for (const walk_trail::older_walk& w : t->older) {
      std::shared_ptr<const walk_trail> o = w.trail.lock();
      std::shared_ptr<const pack::knuth::line_store> ol = w.lines.lock();
      if (o && ol && holds_on_this_page(*o) && given_as_this(*o, *ol))
        older_.push_back({std::move(o), std::move(ol), w.at + a_.trail_at, w.from - a_.trail_at, 0});
    }
  }
  // Found by walks given a trail alone: a paragraph's first walk, often
  // the only one, pays nothing for them; the first walk broken again goes
  // on past the walk before, as without them, and leaves them for the next.
  margins_wanted_ = t && !exact_ && !is_ragged(goal_) && n_lines_auto_;
  const std::int64_t from = ref_ ? start_index : start_index + k_mark_from;
  if (t && !a_.leading_joiner) phase_ = t->phase + a_.trail_at;
  mark_at_ = next_mark_at(from);
}

bool walker::mark(const walk_state& s) {
  mark_at_ = next_mark_at(s.index);
  if (!trail_) trail_ = std::make_shared<walk_trail>();
  walk_trail& t = *trail_;
  walk_trail::mark m;
  m.index = s.index;
  m.footnote_counter = s.pi.general->footnote_counter;
  m.points_from = static_cast<std::uint32_t>(t.points.size());
  m.solns_from = static_cast<std::uint32_t>(t.solns.size());
  double least = std::numeric_limits<double>::infinity();
  // Only a page that ends at a hyphen has its paragraph broken again over
  // a plain walk's items: margins are found from the first mark where a
  // live solution ends a run of hyphens, and every break from there on is
  // drafted in full for them. A paragraph that never hyphenates pays
  // nothing.
  if (margins_wanted_ && !mg_)
    for (const fbp_ref p : s.active)
      for (const soln& x : p->solns)
        if (x.consec_hyphens > 0 && !mg_) {
          mg_ = std::make_unique<margin_state>();
          mg_->first = t.solns.size();
          mg_->first_mark = t.marks.size();
        }
  if (mg_) plain_loop_ = false;
  for (const fbp_ref p : s.active) {
    t.points.push_back({p->index, p->next_line_i, static_cast<std::uint32_t>(p->solns.size()), p->fbp_break_type,
                        p->prepend_zwj});
    for (const soln& x : p->solns) {
      if (mg_) {
        margin_state& g = *mg_;
        const std::int32_t up = g.from_of(x.path);
        if (up < 0 && t.marks.size() > g.first_mark) g.lost = true;
        g.at_mark.emplace(x.path, static_cast<std::int32_t>(g.base.size()));
        g.of_soln.push_back(static_cast<std::int32_t>(g.base.size()));
        g.parent.push_back(up);
        g.base.push_back(std::numeric_limits<double>::infinity());
      }
      t.solns.push_back({x.consec_hyphens, x.nlines_till_change, x.demerits, careless_slack(goal_, x)});
      mark_paths_.push_back(x.path);
      least = std::min(least, x.demerits.is_nan() ? 0.0 : std::abs(x.demerits.to_double()));
    }
  }
  // A choice not noted as a tie was decided by more than k_tie_share of
  // the kept draft's demerits, which are no less than the least here; an
  // eighth of that, as note_close_call leaves.
  if (watch_ties_) ex_->mark_floor.push_back(least * k_tie_share / 8);
  m.points_to = static_cast<std::uint32_t>(t.points.size());
  // Every live solution is a mark solution now: the nodes of the others
  // are never read again.
  if (mg_) {
    mg_->from.swap(mg_->at_mark);
    mg_->at_mark.clear();
  }
  t.marks.push_back(m);
  mark_choices_.push_back(choices_);
  // Kept apart only at marks in a row.
  const int apart_run = apart_marks_;
  apart_marks_ = 0;
  if (watch_ties_) {
    close_before_mark_.emplace_back(close_room_, close_lines_);
    close_room_ = std::numeric_limits<double>::infinity();
    close_lines_ = 0;
  }
  // A walk that split items at overflow or cut words at hyphens, or was
  // given items split so, meets only from a head whose break item lies
  // past the pieces.
  if (ref_ && s.active.front()->index - 1 >= ref_from_ && meets_before(s, apart_run)) return true;
  return !older_.empty() && meets_older(s);
}

std::optional<std::int64_t> walker::counted_sought(std::int64_t best) const {
  // The style's count may be any 64-bit value: the count sought stops at
  // the ends of the range, where no solution's count lies, rather than
  // wrap round to one that may.
  const auto less = [](std::int64_t a, std::int64_t b) {
    std::int64_t r = 0;
    if (__builtin_sub_overflow(a, b, &r)) return b < 0 ? std::numeric_limits<std::int64_t>::max()
                                                       : std::numeric_limits<std::int64_t>::min();
    return r;
  };
  const auto& nl = a_.style->misc_uninh_props->mu_n_lines.v;
  std::int64_t x = 0;
  if (const auto* rel = std::get_if<css::text::n_lines_relative>(&nl)) {
    x = less(less(best, rel->value), best >= 0 ? 1 : 0);
  } else if (const auto* abs = std::get_if<css::text::n_lines_absolute>(&nl)) {
    const std::int64_t y = a_.first_line_number + start_counter_ - (start_counter_ >= 0 ? 1 : 0);
    x = less(less(y, abs->value), 1);
  } else {
    return std::nullopt;
  }
  return x >= 0 ? less(x, -1) : x;
}

void walker::warn_count_missed(const walk_state& s) const {
  const auto& g = s.pi.general->log.ptr();
  if (!g) return;
  const auto& nl = a_.style->misc_uninh_props->mu_n_lines.v;
  std::string failure = "Failed to change number of lines";
  if (const auto* rel = std::get_if<css::text::n_lines_relative>(&nl))
    failure += " by " + std::to_string(rel->value);
  else if (const auto* abs = std::get_if<css::text::n_lines_absolute>(&nl))
    failure += " to " + std::to_string(abs->value);
  // Said again by a kept packing of an inline block holding the paragraph:
  // the count, the paragraph's style and the page state the walk is made
  // under decide it.
  pack::knuth::warn_repeatably(g, page_log_context(s.pi), failure);
}

bool walker::counted_end_holds(const walk_state& s, const walk_trail::mark& m, const walk_trail& t,
                               const pack::knuth::line_store& lines) const {
  if (!t.counted || m.on_point < 0 || m.on_soln < 0) return false;
  const walk_trail::counted_end& e = *t.counted;
  const soln& on = s.active[static_cast<std::size_t>(m.on_point)]->solns[static_cast<std::size_t>(m.on_soln)];
  // The count this walk's lines would end at through the walk before's.
  const std::int64_t end =
      on.nlines_till_change - static_cast<std::int64_t>(lines.size() - static_cast<std::size_t>(m.lines_before));
  return choice_by(e, end).holds;
}

walker::counted_choice walker::choice_by(const walk_trail::counted_end& e, std::int64_t end) const {
  const std::optional<std::int64_t> sought = counted_sought(end + e.best);
  // A change of count reads the counts only against one another.
  if (!sought) return {true, e.failed};
  const std::int64_t at = *sought - end;
  const bool missed = !std::binary_search(e.counts.begin(), e.counts.end(), at);
  return {at == 0 || (missed && e.best == 0), missed};
}

bool walker::meets_before(const walk_state& s, int apart_run) {
  while (ref_mark_ < ref_->read.size() && ref_->mark_index(ref_mark_) < s.index + ref_at_) ++ref_mark_;
  if (ref_mark_ >= ref_->read.size()) return false;
  ref_found_ = ref_->read_mark(ref_mark_);
  const walk_trail::mark& r = ref_found_.m;
  if (!ref_counts_ || (ref_counted_ && r.footnote_counter == s.pi.general->footnote_counter)) {
    // Counted lines meet only at the very points and solutions, their
    // counts moved by one amount, where this walk's count sought at the
    // end moves with them (counted_end_holds): plainly, as only walks of
    // `auto` lines are exact (ex_), hold ties or meet families.
    if (!n_lines_auto_ && !r.solns_held) return false;
    const auto end_holds = [&] { return n_lines_auto_ || counted_end_holds(s, r, *ref_, *ref_lines_); };
    // Met holding the walk before's ties, this walk keeps them for the
    // walks after it.
    const bool ties_known = ex_ && ref_->exact && ref_->exact->ties_to >= 0;
    if (ties_known && r.solns_held && meets(s, r)) {
      met_exactly_ = true;
      return true;
    }
    // The room of a justified walk before's marks leaves out the ties it
    // noted, which only a meeting that holds them weighs: one that comes
    // out the other way from this walk's totals past the mark gives other
    // lines than a walk to the end. A ragged walk before noted no ties and
    // left its marks no room; it is met on the same terms all the same, so
    // that the walks after this one go as they went after it.
    if (r.solns_held && !ties_known && meets(s, r) && end_holds()) {
      if (declines_plain_at_last_mark()) return false;
      return met_plainly_ = true;
    }
    if (ex_ && !ex_->families.empty() && meets_family(s)) return true;
    if (!n_lines_auto_) return false;
    if ((met_by_lines_ = meets_by_lines(s, r))) return true;
    // Only where neither the families' meeting nor the meeting by lines
    // meets: those hand the walks after them no ties, and tried first they
    // keep handing on what they did.
    if (ties_known && r.solns_held && meets_apart_least(s, r)) {
      met_exactly_ = true;
      return true;
    }
    // The families' meeting and the meeting by lines take lines where
    // rounding may decide a tie of a repeating text otherwise than a walk
    // to the end, and a walk met so keeps no
    // ties for the walks after it: with the walk before's ties known, this
    // one goes on to a meeting that holds them, or to the end.
    if (ties_known) return false;
    if (r.solns_held && (met_covered_ = covers(s, r))) return true;
    return r.solns_held && (met_apart_ = stays_apart(s, r, apart_run));
  }
  // Met elsewhere only at the very same points and solutions, moved by one
  // amount, where every page read past the
  // mark comes out alike and every tie past it is decided alike from this
  // walk's own totals; the reads, evaluated to the paragraph's end, last.
  // Where page widths alternate, the families' walks are met the same way.
  if (!ref_reads_) return false;
  if (r.solns_held && s.index + ref_at_ >= reads_differ_at_) {
    if (meets(s, r) && reads_alike(s, s.index + ref_at_)) {
      met_exactly_ = true;
      return true;
    }
  }
  return ex_ && !ex_->families.empty() && meets_family(s);
}

// Families of lines priced apart at this walk's page end (see stays_apart)
// may reach a mark moved by several amounts, against the walk before's
// state there, and never come together to one. Where no line from the
// mark on can end at a hyphen, and no line is counted, a justified line's
// cost reads nothing of the solution it extends: each point's cheapest
// solution then goes on alone, and the walk chooses as the walk before
// did over the same lines, every total moved by its solution's amount at
// the mark. Lines through a solution moved by no more than the one the
// walk before's lines pass through cost here what they cost there plus
// that least amount, and among those the choices are the walk before's,
// as at any meeting (the same room, the same ties). Every other line
// costs here what it cost there plus a larger amount, no less than the
// chosen lines' cost there; where the amounts lie further apart than any
// choice not noted as a tie, none of those comes near the chosen lines,
// and a choice the walk before made for one of them over a line moved
// least left that line dearer than its chosen lines by more than that, or
// was noted as a tie, whose sides this walk weighs from its own
// solutions. So the walk before's lines from m are this walk's.
bool walker::meets_apart_least(const walk_state& s, const walk_trail::mark& m) {
  if (is_ragged(goal_) || cut_any_ || !item_hyphenation_ || !same_places(s, m) || m.on_soln < 0) return false;
  const auto& on_solns = s.active[static_cast<std::size_t>(m.on_point)]->solns;
  if (static_cast<std::size_t>(m.on_soln) >= on_solns.size()) return false;
  const std::size_t k = chosen_soln_at(m);
  const soln& on = on_solns[static_cast<std::size_t>(m.on_soln)];
  const exact_demerits least = on.demerits - ref_found_.of->solns[k].demerits;
  if (!least.is_finite()) return false;
  double most = 0;
  bool apart = false;
  const bool same = same_points(s, m, [&](const soln& x, const walk_trail::soln_mark& y) {
    // Below the limit of meets, for the same reason: those moved by the
    // least amount meet at one amount.
    if (x.nlines_till_change != 0 || !weighed(x.demerits) || !weighed(y.demerits)) return false;
    most = std::max({most, std::abs(x.demerits.to_double()), std::abs(y.demerits.to_double())});
    const exact_demerits moved = (x.demerits - y.demerits) - least;
    if (moved == 0) return true;
    apart = true;
    return moved > 0;
  });
  if (!same || !apart) return false;
  // Apart by more than twice the share of the largest totals here by which
  // ties are noted, far beyond their rounding: the chosen lines being the
  // cheapest in the walk before, every line through a solution moved
  // further then costs more here, wherever past the mark its choices were
  // made.
  const bool far = same_points(s, m, [&](const soln& x, const walk_trail::soln_mark& y) {
    const exact_demerits moved = (x.demerits - y.demerits) - least;
    return moved == 0 || moved > 2 * k_tie_share * most;
  });
  if (!far) return false;
  // Summed exactly, the solutions moved by the least amount itself are
  // moved by it to the count: they stray not at all, so any room above none will do.
  return m.close_room > 0 && no_hyphen_past(s) && ties_hold(s, m);
}

bool walker::no_hyphen_past(const walk_state& s) {
  if (!hyphens_read_) {
    hyphens_read_ = true;
    last_hyphen_item_ = -1;
    if (css::style::hyphens(*a_.style) == css::text::hyphens::auto_) {
      last_hyphen_item_ = k_all_bound;
    } else {
      std::int64_t i = s.index;
      for (const knuth& h : s.remain.list()) {
        if (std::holds_alternative<ka::penalty>(h)) {
          last_hyphen_item_ = i;
        } else if (const auto* w = kn::box_as<kn::box_alt::word>(h)) {
          const auto* st = w->t.style().ptr().get();
          if (st && css::style::hyphens(*st) == css::text::hyphens::auto_) last_hyphen_item_ = i;
        }
        ++i;
      }
    }
    hyphens_read_at_ = s.index;
  }
  return s.index >= hyphens_read_at_ && s.index > last_hyphen_item_;
}

// At the very same points and solutions as one of the families, holding
// its ties: that walk went on from here over the same items, so its lines
// are this walk's, as the walk two pages back's are where it meets that.
// Only walks of `auto` lines have families (ex_), so no count is read.
bool walker::meets_family(const walk_state& s) {
  // The walk's own cuts moved its items against those of the walk before
  // alone.
  if (cut_any_) return false;
  const walk_trail* const ref = ref_;
  const std::int64_t ref_at = ref_at_;
  for (family_walk& f : ex_->families) {
    const walk_trail& x = *f.trail;
    while (f.mark < x.read.size() && x.mark_index(f.mark) < s.index + f.at) ++f.mark;
    if (f.mark >= x.read.size()) continue;
    ref_ = &x;
    ref_at_ = f.at;
    if (ref_reads_ && s.index + f.at < f.reads_differ_at) continue;
    ref_found_ = x.read_mark(f.mark);
    if (ref_found_.m.solns_held && meets(s, ref_found_.m) && (!ref_reads_ || family_reads_alike(s, f))) {
      met_exactly_ = true;
      ref_held_ = f.trail;
      ref_lines_ = f.lines;
      ref_mark_ = f.mark;
      return true;
    }
  }
  ref_ = ref;
  ref_at_ = ref_at;
  ref_found_ = ref_->read_mark(ref_mark_);
  return false;
}

bool walker::family_reads_alike(const walk_state& s, family_walk& f) {
  const std::int64_t differ_at = std::exchange(reads_differ_at_, f.reads_differ_at);
  const bool alike = reads_alike(s, s.index + f.at);
  f.reads_differ_at = std::exchange(reads_differ_at_, differ_at);
  return alike;
}

// The very state but for one amount at any older walk, then one whose
// other families an older walk found dearer to the end by more than they
// were moved less (covers): neither needs anything of the marks before,
// and no walk between changed an item past `from`, so what that walk found
// dearer to the end holds here. At its state, an older walk is met as the
// walk before is (see meets), whichever walk named it and whatever lines
// a later walk took of it: every choice it made from there, ties
// included, is this walk's, but where a line priced near the counts'
// limit carries the totals past it, to be summed as doubles that round
// by each walk's own totals. That risk is the one the meeting with the
// walk before takes, and it is taken for both. The meeting at its state
// is tried on every older walk before covers is tried on any. Covered by
// one, every solution but the one its lines pass through must be found
// dearer by a margin, none let pass for being moved no less: a text that
// repeats itself ties families of lines exactly. The bound of stays_apart
// is kept for the walk before alone. Tried after the walk before's mark,
// and only where that did not meet.
bool walker::meets_older(const walk_state& s) {
  const walk_trail* const ref = ref_;
  const std::int64_t ref_at = ref_at_;
  const walk_trail::mark_read found = ref_found_;
  for (const bool by_covers : {false, true}) {
    for (std::size_t i = 0; i < older_.size(); ++i) {
      older_ref& o = older_[i];
      if (s.active.front()->index - 1 < o.from) continue;
      const walk_trail& t = *o.trail;
      const std::int64_t at = s.index + o.at;
      while (o.mark < t.read.size() && t.mark_index(o.mark) < at) ++o.mark;
      if (o.mark == t.read.size() || t.mark_index(o.mark) != at) continue;
      ref_ = &t;
      ref_at_ = o.at;
      ref_found_ = t.read_mark(o.mark);
      if (!ref_found_.m.solns_held) continue;
      if (by_covers ? (met_covered_ = covers(s, ref_found_.m, true)) : meets(s, ref_found_.m)) {
        ref_mark_ = o.mark;
        ref_lines_ = o.lines;
        ref_from_ = o.from;
        older_met_ = i;
        met_older_ = true;
        return true;
      }
    }
  }
  ref_ = ref;
  ref_at_ = ref_at;
  ref_found_ = found;
  return false;
}

void walker::move_older_refs(std::int64_t added, std::int64_t last_new) {
  const auto move = [&](older_ref& o) {
    if (last_new == k_all_bound) {
      o.from = k_all_bound;
      return;
    }
    o.at -= added;
    o.from = std::max(o.from + added, last_new);
  };
  for (older_ref& o : older_) move(o);
  if (before_.trail) move(before_);
}

void walker::note_read(std::int64_t index, const items& at, const knuth* item, bool first_line) {
  if (!item) {
    ex_->reads_odd = true;
    return;
  }
  const knuth& made = *item;
  const auto* b = std::get_if<kn::knuth_alt::box>(&made);
  const auto* c = b ? std::get_if<kn::box_alt::counter>(&b->b) : nullptr;
  if (b && std::holds_alternative<kn::box_alt::inline_block>(b->b)) {
    // Packed again from another page's state, an inline block in the flow
    // comes out as that page would pack it, if it named no page on the
    // way; the count is its own and that of the items inside it.
    const kn::inline_block_reads last = kn::take_inline_block_reads();
    if (!last.repeatable || kn::is_outflow_inline_block(made)) ex_->reads_odd = true;
    ex_->reads_noted += last.counted;
  } else {
    ++ex_->reads_noted;
    if (!c && !std::holds_alternative<kn::knuth_alt::footnote>(made)) ex_->reads_odd = true;
  }
  while (!ex_->reads.empty() && ex_->reads.back().index >= index) ex_->reads.pop_back();
  walk_trail::page_read r{index, at, kn::record_of(made), c ? c->t.direction : css::box::direction::ltr, first_line};
  r.made.item = nullptr;
  ex_->reads.push_back(std::move(r));
}

// Whether each of ref_'s page reads past its item `mark_index`,
// evaluated in order from this walk's page state, comes out as it did
// there: in every measure the walk reads of it (a counter's text is read
// by nothing but its measures until the line is made on its page).
bool walker::reads_alike(const walk_state& s, std::int64_t mark_index) {
  if (s.active.wants_first()) return false;
  const auto same = [](const kn::item_record& a, const kn::item_record& b) {
    return a.width_mid == b.width_mid && a.stretch == b.stretch && a.shrink == b.shrink &&
           a.em_weight == b.em_weight && a.em_weighted_size == b.em_weighted_size && a.width_last == b.width_last &&
           a.font_size == b.font_size && a.lead == b.lead && a.word == b.word && a.seam == b.seam &&
           a.glue == b.glue && a.plain_glue == b.plain_glue && a.first == b.first;
  };
  const std::int64_t context_before = kn::context_items_evaluated();
  page_info pi = s.pi;
  bool alike = true;
  for (std::size_t i = walk_trail::records_past(ref_->exact->reads, mark_index); i < ref_->exact->reads.size() && alike; ++i) {
    const walk_trail::page_read r = walk_trail::record_at(ref_->exact->reads, i);
    if (r.first_line) {
      alike = false;
      break;
    }
    auto ev = evaluate(pi, false, true, r.at);
    const knuth& k = ev.other.item();
    const auto* b = std::get_if<kn::knuth_alt::box>(&k);
    const auto* c = b ? std::get_if<kn::box_alt::counter>(&b->b) : nullptr;
    alike = same(kn::record_of(k), r.made) && (!c || c->t.direction == r.dir);
    if (!alike) reads_differ_at_ = r.index;
    if (ev.other.pi) pi = std::move(*ev.other.pi);
  }
  ex_->reads_compared += kn::context_items_evaluated() - context_before;
  // Those blocks are counted here: no read the walk notes next is theirs.
  kn::take_inline_block_reads();
  return alike;
}

// The close choices of p's break: each draft gathered for it (in
// ex_->drafts) that came within k_tie_share of one p kept of the same
// run and count, and each pair of drafts of one count and other runs that
// came as close, which decides whether the one of the longer run goes.
void walker::note_ties(const fbp& p, const kept_solutions<soln_draft>& kept) const {
  using tie_rule = walk_trail::tie_rule;
  const std::size_t n = ex_->drafts.size();
  // Each total's size is read once, not once for every pair it is in.
  std::vector<double>& sizes = ex_->draft_sizes;
  sizes.resize(n);
  std::vector<double>& values = ex_->draft_values;
  values.resize(n);
  for (std::size_t i = 0; i < n; ++i) {
    values[i] = ex_->drafts[i].demerits.to_double();
    sizes[i] = std::abs(values[i]);
  }
  const auto close = [](const soln_draft& x, double x_size, const soln_draft& y, double y_size) {
    return gap_within(x.demerits, y.demerits, std::max(x_size, y_size) * k_tie_share);
  };
  const auto nan = [](const soln_draft& x, const soln_draft& y) { return x.demerits.is_nan() || y.demerits.is_nan(); };
  for (std::size_t j = 0; j < kept.count; ++j) {
    const soln_draft& d = kept[j];
    std::size_t k = n;
    for (std::size_t i = 0; i < n && k == n; ++i)
      if (ex_->drafts[i].line == d.line && ex_->drafts[i].prev == d.prev) k = i;
    if (k == n) continue;
    const path_node* node = p.solns[j].path;
    const double d_size = std::abs(d.demerits.to_double());
    for (std::size_t i = 0; i < n; ++i) {
      const soln_draft& o = ex_->drafts[i];
      if (i == k || o.consec_hyphens != d.consec_hyphens || o.nlines_till_change != d.nlines_till_change) continue;
      if (!nan(o, d) && !close(o, sizes[i], d, d_size)) continue;
      // The latest of the cheapest stays.
      ex_->ties.push_back({node, *d.prev, *o.prev, d.line->start, o.line->start, d.cost, o.cost,
                           i < k ? tie_rule::b_not_below : tie_rule::a_below,
                       !nan(o, d), p.index, close_before_mark_.size()});
    }
  }
  // No pair of other runs where all the drafts share one, as at nearly
  // every break of text with no hyphen in reach: the pairs' scan, over
  // the dozens of drafts a break of densely tied text gathers, was most
  // of what noting its ties cost.
  const std::vector<soln_draft>& drafts = ex_->drafts;
  if (std::all_of(drafts.begin(), drafts.end(),
                  [&](const soln_draft& x) { return x.consec_hyphens == drafts.front().consec_hyphens; }))
    return;
  const auto note_pair = [&](std::size_t i, std::size_t j) {
    const soln_draft* x = &drafts[i];
    const soln_draft* y = &drafts[j];
    if (x->nlines_till_change != y->nlines_till_change || x->consec_hyphens == y->consec_hyphens) return;
    if (!nan(*x, *y) && !close(*x, sizes[i], *y, sizes[j])) return;
    if (x->consec_hyphens > y->consec_hyphens) std::swap(x, y);
    // The longer run's goes where the shorter's is no dearer.
    ex_->ties.push_back({nullptr, *x->prev, *y->prev, x->line->start, y->line->start, x->cost, y->cost,
                         y->demerits < x->demerits ? tie_rule::b_below : tie_rule::b_not_below, !nan(*x, *y), p.index,
                         close_before_mark_.size()});
  };
  if (n < k_pairs_by_order) {
    for (std::size_t i = 0; i < n; ++i)
      for (std::size_t j = i + 1; j < n; ++j) note_pair(i, j);
    return;
  }
  // Hyphen runs of every length meet at nearly every break of text that
  // can break between any two letters, and of the hundreds of pairs of
  // its drafts next to none are close: only those near in the order of
  // their totals are weighed, in the order the pairs come in above.
  const std::vector<std::pair<std::uint32_t, std::uint32_t>>& pairs = close_pair_candidates(drafts, values);
  for (const auto& [i, j] : pairs) note_pair(i, j);
}

// Every pair (i, j), i < j, in order, of drafts whose totals may lie
// within k_tie_share of the larger one's size, and a few more: a pair
// left out is one whose totals are certainly further apart. A total that
// is no count (held as a double, or NaN) is paired with every other.
const std::vector<std::pair<std::uint32_t, std::uint32_t>>& walker::close_pair_candidates(
    const std::vector<soln_draft>& drafts, const std::vector<double>& values) const {
  std::vector<std::pair<double, std::uint32_t>>& order = ex_->draft_order;
  std::vector<std::pair<std::uint32_t, std::uint32_t>>& pairs = ex_->draft_pairs;
  order.clear();
  pairs.clear();
  const auto n = static_cast<std::uint32_t>(drafts.size());
  for (std::uint32_t i = 0; i < n; ++i) {
    if (drafts[i].demerits.is_finite()) {
      order.emplace_back(values[i], i);
      continue;
    }
    for (std::uint32_t j = 0; j < n; ++j)
      if (j != i && (drafts[j].demerits.is_finite() || j > i)) pairs.emplace_back(std::min(i, j), std::max(i, j));
  }
  std::sort(order.begin(), order.end());
  // The doubles are the totals rounded once, and their differences once
  // more: a bound 2^-10 wider than the exact one takes in every pair the
  // exact test may pass. The scan stops at the first total beyond a's
  // wider bound: for a <= b <= c, a pair (a, c) the exact test passes has
  // totals of one sign, whose bounds on max(|a|, |b|) and max(|a|, |c|)
  // differ by about 2^-20 of them, well inside the widening, which the
  // doubles' rounding (about 2^-32) does not use up; so (a, b) passes the
  // wider bound too, and a total beyond it has no close pair further on.
  constexpr double wider = k_tie_share * (1 + 0x1p-10);
  for (std::size_t a = 0; a < order.size(); ++a) {
    const double va = order[a].first;
    for (std::size_t b = a + 1; b < order.size(); ++b) {
      const double vb = order[b].first;
      if (vb - va > std::max(std::abs(va), std::abs(vb)) * wider) break;
      pairs.emplace_back(std::min(order[a].second, order[b].second), std::max(order[a].second, order[b].second));
    }
  }
  std::sort(pairs.begin(), pairs.end());
  return pairs;
}

std::vector<walk_trail::tie> walker::resolve_ties(
    const flat_table::flat_table<const path_node*, std::int64_t>& on_path, bool weighed,
    walk_trail::tree_sums& sums) const {
  // The ties that kept each node, by their place in the list: a node a
  // side goes back through is the same one in a later walk only where
  // those ties come out alike there too, so each is then weighed as well.
  // Held as chains through the list, latest first: kept_by gives a node's
  // latest tie, kept_next each tie's one before it for the same node.
  constexpr std::size_t no_tie = std::numeric_limits<std::size_t>::max();
  flat_table::flat_table<const path_node*, std::size_t> kept_by;
  kept_by.reserve(ex_->ties.size());
  std::vector<std::size_t> kept_next(ex_->ties.size(), no_tie);
  for (std::size_t i = 0; i < ex_->ties.size(); ++i)
    if (const path_node* k = ex_->ties[i].kept) {
      const auto [at, fresh] = kept_by.try_emplace(k, i);
      if (!fresh) {
        kept_next[i] = *at;
        *at = i;
      }
    }
  std::vector<char> needed(ex_->ties.size(), 0);
  // Back from a draft's line to the chosen lines. A tie's sides go back
  // only through nodes made before its own break, and so through ties
  // earlier in the list: going through it from the back, each is known to
  // be needed before it is reached. `through` gets the earliest break of
  // a tie passed.
  // Counted latest first; the nodes' costs go into the walk's one tree,
  // each node's once, for every tie that goes back through it.
  std::size_t gathered = 0;
  const auto tree = std::make_shared<walk_trail::cost_tree>();
  // By node and the point it ends at, from which everything an entry holds
  // follows.
  using node_end = std::pair<const path_node*, fbp_ref>;
  flat_table::flat_table<node_end, std::uint32_t> in_tree;
  // What the way back from each entry's node to the chosen lines holds,
  // which the node alone decides: how many nodes (the entry's own on), the
  // chosen line it comes to and the earliest break of a tie that kept one
  // of them. A later side stops at the first node in the tree and reads
  // these: walked again to the chosen lines, the sides made the walk back
  // grow with the square of their length, where nearby ties' sides share
  // nearly all their nodes. The ties that kept the nodes past the entry
  // were marked needed when it went in (only a side that came through to
  // the chosen lines puts its nodes in), so a side that stops there, or
  // fails past it for its length, leaves `needed` as a walk to the end
  // would.
  struct tree_walked {
    std::size_t nodes = 0;
    std::int64_t line = 0;
    std::int64_t through = 0;
  };
  std::vector<tree_walked> walked;
  // The side's nodes as gathered, each with the point it ends at, and the
  // earliest break of a tie that kept each.
  std::vector<std::pair<const path_node*, fbp_ref>> ends;
  std::vector<std::int64_t> kept_through;
  // How many nodes the side had gathered at each of `ends`, its own
  // included: its place there but where it passed a run (below).
  std::vector<std::uint32_t> ends_gathered;
  // Each node a side passed that failed, by node and the point it ends at,
  // with the fewest nodes any such side gathered up to it, its own on. A
  // later side that comes to it with as many or more fails too, and sets
  // nothing needed that those did not: its way back from there is theirs,
  // with no more room, and no node on it is one of the chosen lines
  // (those sides looked); a node since put in the tree holds the same
  // count to the chosen lines as going on would, which is too many. In
  // text that repeats itself the sides of the ties of whole stretches
  // stay with families of lines apart from the chosen ones for more than
  // k_tie_lines, and each of those sides went back that far anew.
  flat_table::flat_table<node_end, std::uint32_t> failed;
  //
  // Where a side fails, the way back from each node it came to is off the
  // chosen lines, and the ties that kept its nodes are marked needed, for
  // as many nodes as it went on from there (`runs`: how many, and the node
  // it stopped at, which it did not pass). Which nodes the way back from a
  // node goes through, whether they are chosen lines or start nodes, and
  // that a tie was marked, all stay so to the end of the call. A side that
  // later comes to such a node with fewer nodes gathered than the one that
  // failed has more room and goes on further, over those same nodes first:
  // in text that repeats itself, the ties taken latest first, each side
  // went back nearly as far as the one before it and a few nodes more, so
  // that the sides of a stretch walked the square of its length. It passes
  // the run at once instead: every node of it would have passed each test
  // (whether a node since put in the tree would have taken it to the
  // chosen lines in room, it comes to all the same, further on, as that
  // node's way back is the tree's), and would have marked ties marked
  // already. Where it fails, it has marked what a walk node by node
  // would; where it comes through, the nodes it passed at once are wanted
  // for the tree, and it goes again node by node.
  struct tie_run {
    std::uint32_t nodes = 0;
    const path_node* stop = nullptr;
    fbp_ref stop_end = nullptr;
  };
  flat_table::flat_table<const path_node*, tie_run> runs;
  // `passed`: the nodes gathered before the one the side stopped at that it
  // passed (marked), counted from its first; the way on from there is
  // `stop` (the node it stopped at, or the end of the run that told it to).
  const auto fails = [&](std::uint32_t passed, const path_node* stop, fbp_ref stop_end) {
    for (std::size_t q = 0; q < ends.size(); ++q) {
      const std::uint32_t count = ends_gathered[q];
      if (const auto [f, fresh] = failed.try_emplace(ends[q], count); !fresh) *f = std::min(*f, count);
      if (count > passed || !ends[q].first) continue;
      const tie_run r{passed - count + 1, stop, stop_end};
      if (const auto [at, fresh] = runs.try_emplace(ends[q].first, r); !fresh && at->nodes < r.nodes) *at = r;
    }
  };
  constexpr std::int64_t none = std::numeric_limits<std::int64_t>::max();
  const std::vector<walk_trail::mark>& marks = trail_->marks;
  // Each node holds the costs before its own and its own (`held` of the
  // side's); it passes the marks from the point it ends at up to where
  // the next line ends (`next_end`), whose own ending point lies past
  // them. The chosen node reached holds none of the side's costs.
  const auto pass_of = [&](const path_node* node, fbp_ref at, std::int64_t next_end, std::size_t held,
                           std::int64_t line) {
    using node_pass = walk_trail::node_pass;
    if (!at) return node_pass{0, 0, 0, 0, node_pass::state::stop};
    const auto mark = std::lower_bound(marks.begin(), marks.end(), at->index,
                                       [](const walk_trail::mark& x, std::int64_t i) { return x.index < i; });
    // Read only at a mark the chosen lines pass past the side's own.
    bool read = false;
    for (auto m = mark; m != marks.end() && m->index < next_end && !read; ++m)
      read = m->on_point >= 0 && m->lines_before > line;
    if (!read) return node_pass{};
    std::size_t place = 0;
    while (place < at->solns.size() && at->solns[place].path != node) ++place;
    const std::int64_t span = next_end - at->index;
    constexpr std::int64_t most32 = std::numeric_limits<std::uint32_t>::max();
    constexpr std::size_t most16 = std::numeric_limits<std::uint16_t>::max();
    if (place == at->solns.size() || span < 0 || span > most32 || place > most16 || held > most16) return node_pass{};
    return node_pass{at->index, static_cast<std::uint32_t>(span), static_cast<std::uint16_t>(place),
                     static_cast<std::uint16_t>(held), node_pass::state::held};
  };
  enum class side_end { through, failed, again };
  const auto side_walk = [&](std::int64_t tie_at, const path_node* n, fbp_ref end, double cost, std::int64_t& line,
                             walk_trail::side_costs& costs, std::int64_t& through, bool by_runs) {
    gathered = 1;
    ends.clear();
    kept_through.clear();
    ends_gathered.clear();
    bool ran = false;
    // The nodes from the latest on up to one already in the tree, or to
    // the chosen node (ends' last then), which holds none of the side's
    // costs.
    std::uint32_t joined = walk_trail::cost_tree::k_none;
    for (;;) {
      ends.emplace_back(n, end);
      ends_gathered.push_back(static_cast<std::uint32_t>(gathered));
      if (const std::int64_t* at = on_path.find(n)) {
        line = *at;
        break;
      }
      if (const std::uint32_t* at = in_tree.find(ends.back())) {
        joined = *at;
        const tree_walked& w = walked[joined];
        if (gathered - 1 + w.nodes > k_tie_lines) {
          fails(gathered - 1, n, end);
          return side_end::failed;
        }
        gathered += w.nodes;
        line = w.line;
        through = std::min(through, w.through);
        break;
      }
      // Looked up only for a node the side would pass: none of the chosen
      // lines is one a failed side passed, and one in the tree fails alike.
      if (!failed.empty())
        if (const std::uint32_t* f = failed.find(ends.back()); f && gathered >= *f) {
          fails(gathered - 1, n, end);
          return side_end::failed;
        }
      if (!n || n->is_start || gathered > k_tie_lines) {
        fails(gathered - 1, n, end);
        return side_end::failed;
      }
      if (const tie_run* r = by_runs ? runs.find(n) : nullptr) {
        // This node and the run's others pass every test but the count.
        if (gathered - 1 + r->nodes > k_tie_lines) {
          fails(static_cast<std::uint32_t>(gathered - 1 + r->nodes), r->stop, r->stop_end);
          return side_end::failed;
        }
        gathered += r->nodes;
        n = r->stop;
        end = r->stop_end;
        ran = true;
        continue;
      }
      std::int64_t kept = none;
      if (const std::size_t* by = kept_by.find(n))
        for (std::size_t j = *by; j != no_tie; j = kept_next[j]) {
          needed[j] = 1;
          kept = std::min(kept, ex_->ties[j].index);
        }
      through = std::min(through, kept);
      kept_through.push_back(kept);
      ++t_counts.tie_nodes_walked;
      ++gathered;
      end = n->start;
      n = n->prev;
    }
    if (ran) return side_end::again;
    const std::size_t fresh = ends.size() - 1;
    const std::size_t nodes = gathered - 1;
    // The fresh nodes go in, each with what the node before it passes.
    std::int64_t chain_through = joined == walk_trail::cost_tree::k_none ? none : walked[joined].through;
    for (std::size_t k = fresh; k-- > 0;) {
      const auto entry = static_cast<std::uint32_t>(tree->cost.size());
      const double c = ends[k].first->cost;
      tree->cost.push_back(c);
      tree->before.push_back(joined);
      const bool none_before = joined == walk_trail::cost_tree::k_none;
      sums.summed.push_back((none_before ? 0.0L : sums.summed[joined]) + c);
      sums.plain.push_back((none_before || sums.plain[joined]) && std::isfinite(c) && c >= 0);
      const auto [before, before_at] = ends[k + 1];
      tree->before_passes.push_back(
          pass_of(before, before_at, ends[k].second ? ends[k].second->index : 0, nodes - (k + 1), line));
      in_tree.try_emplace(ends[k], entry);
      chain_through = std::min(chain_through, kept_through[k]);
      walked.push_back({nodes - k, line, chain_through});
      joined = entry;
    }
    costs = {joined, static_cast<std::uint32_t>(gathered), cost, pass_of(ends[0].first, ends[0].second, tie_at, nodes, line)};
    return side_end::through;
  };
  const auto side = [&](std::int64_t tie_at, const path_node* n, fbp_ref end, double cost, std::int64_t& line,
                        walk_trail::side_costs& costs, std::int64_t& through) {
    const std::int64_t through_before = through;
    side_end e = side_walk(tie_at, n, end, cost, line, costs, through, t_tie_runs);
    if (e == side_end::again) {
      through = through_before;
      e = side_walk(tie_at, n, end, cost, line, costs, through, false);
    }
    return e == side_end::through;
  };
  // Room for every tie at once: grown by doubling, the records went
  // through fresh memory two and three times over.
  std::vector<walk_trail::tie> out;
  out.reserve(ex_->ties.size());
  for (std::size_t i = ex_->ties.size(); i-- > 0;) {
    const pending_tie& x = ex_->ties[i];
    if (x.kept && !needed[i] && !on_path.contains(x.kept)) continue;
    walk_trail::tie t;
    t.index = x.index;
    t.rule = x.rule;
    std::int64_t through_a = none, through_b = none;
    if (weighed && x.numbers && side(x.index, x.a, x.a_from, x.a_cost, t.line_a, t.side_a, through_a) &&
        side(x.index, x.b, x.b_from, x.b_cost, t.line_b, t.side_b, through_b)) {
      t.noted_index = x.index;
      t.tree = tree;
      const auto back = [&](std::int64_t through) { return through == none ? -1 : x.index - through; };
      t.through_back_a = back(through_a);
      t.through_back_b = back(through_b);
      ++t_counts.ties_noted;
      t_counts.tie_backs_summed += t.through_back_a + t.through_back_b;
      out.push_back(std::move(t));
      continue;
    }
    ++t_counts.ties_unnoted;
    note_no_room_after(x.marks_before);
  }
  for (const char m : needed) t_counts.ties_needed += m;
  // Every tie is decided: the ties as noted and the tables that followed
  // their sides have no reader left (the trail keeps the records made of
  // them, and the walk notes no more), so they go before those records
  // are laid out once more: held to the walk's end, they stayed through
  // the records' last copy, when the walk's memory is at its largest.
  std::vector<pending_tie>().swap(ex_->ties);
  // Swapped with empty ones, as assigning {} would keep the vectors'
  // room and the maps' buckets.
  kept_by.release();
  decltype(kept_next)().swap(kept_next);
  decltype(needed)().swap(needed);
  in_tree.release();
  failed.release();
  decltype(walked)().swap(walked);
  runs.release();
  // By index, those of one break in the order taken. Noted as the walk
  // went, the ties come latest first: the breaks' runs are then put back
  // in order, each run as it stands, which is what sorting them stably
  // gives, without its merges and their scratch of a copy of every record.
  const auto by_index = [](const walk_trail::tie& a, const walk_trail::tie& b) { return a.index < b.index; };
  if (std::is_sorted(out.rbegin(), out.rend(), by_index)) {
    std::reverse(out.begin(), out.end());
    for (auto run = out.begin(); run != out.end();) {
      const auto end = std::find_if(run, out.end(), [&](const walk_trail::tie& t) { return t.index != run->index; });
      std::reverse(run, end);
      run = end;
    }
  } else {
    std::stable_sort(out.begin(), out.end(), by_index);
  }
  out.shrink_to_fit();
  tree->cost.shrink_to_fit();
  tree->before.shrink_to_fit();
  tree->before_passes.shrink_to_fit();
  return out;
}

// Whether this walk, going on from the mark with ref_'s lines, decides
// each of ref_'s ties past the mark as ref_ did: its totals summed from
// its own at the mark along the chosen lines' costs and the costs each
// side added after them, in the order the walk sums them, which is what
// it would have compared there.
bool walker::ties_hold(const walk_state& s, const walk_trail::mark& m) const {
  const auto& ties = ref_->exact->ties;
  std::size_t i = walk_trail::records_past(ties, m.index);
  if (i == ties.size()) return true;
  if (m.on_point < 0 || m.on_soln < 0) return false;
  const std::int64_t first = m.lines_before;
  const auto lines = static_cast<std::int64_t>(ref_->costs.size());
  const double own =
      s.active[static_cast<std::size_t>(m.on_point)]->solns[static_cast<std::size_t>(m.on_soln)].demerits.to_double();
  tie_totals* found = nullptr;
  for (tie_totals& x : tie_totals_)
    if (x.of == ref_) found = &x;
  tie_totals& t = found ? *found : tie_totals_.emplace_back(tie_totals{ref_, first, {}});
  const bool summed = !t.v.empty() && first >= t.first &&
                      first - t.first < static_cast<std::int64_t>(t.v.size()) &&
                      std::bit_cast<std::uint64_t>(t.v[static_cast<std::size_t>(first - t.first)]) ==
                          std::bit_cast<std::uint64_t>(own);
  if (!summed) {
    t.first = first;
    t.v.assign(1, own);
  }
  std::vector<double>& totals = t.v;
  const auto total_at = [&](std::int64_t line, std::span<const double> costs) {
    while (static_cast<std::int64_t>(totals.size()) <= line - t.first) {
      totals.push_back(totals.back() +
                       walk_trail::at(ref_->costs, static_cast<std::size_t>(t.first) + totals.size() - 1));
      ++t_counts.tie_totals_summed;
    }
    double x = totals[static_cast<std::size_t>(line - t.first)];
    for (const double c : costs) x += c;
    return x;
  };
  // Whether tie k comes out from this walk's totals as ref_ decided it;
  // read where it lies, its sides' costs not copied.
  const auto holds = [&](std::size_t k) {
    const auto [of, at, adj] = ties.find(k);
    const walk_trail::tie& x = of->v[at];
    ++t_counts.ties_weighed_alone;
    const std::int64_t index = x.index - adj.index, line_a = x.line_a + adj.lines, line_b = x.line_b + adj.lines;
    if (std::max(line_a, line_b) > lines) return false;
    const auto passed_through = [&](std::int64_t back) { return back >= 0 && index - back <= m.index; };
    if ((line_a >= first && passed_through(x.through_back_a)) || (line_b >= first && passed_through(x.through_back_b)))
      return false;
    if (std::min(line_a, line_b) >= first &&
        std::max(line_a, line_b) - t.first - static_cast<std::int64_t>(totals.size()) >= k_tie_far)
      if (const std::optional<bool> d = tie_decided(x, line_a, line_b, first, own)) return *d;
    const auto side_total = [&](std::int64_t line, std::span<const double> costs,
                                std::span<const walk_trail::tie::passing> passing) {
      if (line >= first) return std::optional<double>(total_at(line, costs));
      return passed_total(s, m, passing, index, adj.passing_from, costs);
    };
    const std::optional<double> a =
        side_total(line_a, x.costs(x.side_a, side_held_a_), x.passes(x.side_a, passes_held_));
    const std::optional<double> b =
        a ? side_total(line_b, x.costs(x.side_b, side_held_b_), x.passes(x.side_b, passes_held_)) : std::nullopt;
    if (!a || !b || std::isnan(*a) || std::isnan(*b)) return false;
    return walk_trail::comes_out(x.rule, *a, *b);
  };
  // A tie that came out otherwise at the mark before most often does so
  // again here: where this walk's totals and ref_'s lie on either side of
  // a power of two, the two round a tie's sums apart, and one such tie far
  // on keeps the walk from meeting at mark after mark. Weighed first, it
  // ends the check without every tie before it weighed again at each.
  std::size_t* failed = nullptr;
  for (failed_tie& f : ties_failed_)
    if (f.of == ref_) failed = &f.at;
  if (failed && *failed >= i && *failed < ties.size()) {
    ++t_counts.ties_weighed;
    if (!holds(*failed)) return false;
  }
  const auto fails = [&](std::size_t k) {
    if (failed) *failed = k;
    else ties_failed_.push_back({ref_, k});
    return false;
  };
  // Ties whose sides lie apart by a known amount whatever total they go
  // on from are weighed a group at a time, from one bound on how far this
  // walk's sums to the group's furthest line can stray; a group the bound
  // cannot tell, and any other tie, is weighed alone.
  constexpr std::size_t none = std::numeric_limits<std::size_t>::max();
  std::array<std::size_t, k_tie_group> group{};
  std::size_t in_group = 0, otherwise = none;
  double least_apart = std::numeric_limits<double>::infinity(), most_side = 0;
  std::int64_t furthest = first, most_costs = 0;
  const auto group_holds = [&] {
    const std::size_t n = std::exchange(in_group, 0);
    const std::size_t out = std::exchange(otherwise, none);
    if (n > 0 && group_told(first, own, furthest, most_costs, most_side, least_apart)) {
      if (out != none) return fails(out);
    } else {
      for (std::size_t k = 0; k < n; ++k)
        if (!holds(group[k])) return fails(group[k]);
    }
    least_apart = std::numeric_limits<double>::infinity();
    most_side = 0;
    furthest = first;
    most_costs = 0;
    return true;
  };
  const bool own_finite = std::isfinite(own);
  for (; i < ties.size(); ++i) {
    const auto [of, at, adj] = ties.find(i);
    const walk_trail::tie& x = of->v[at];
    ++t_counts.ties_weighed;
    if (!own_finite || !(x.apart > 0)) {
      if (!holds(i)) return fails(i);
      continue;
    }
    const std::int64_t index = x.index - adj.index, line_a = x.line_a + adj.lines, line_b = x.line_b + adj.lines;
    if (std::max(line_a, line_b) > lines) return fails(i);
    if (x.through_back() >= 0 && index - x.through_back() <= m.index) return fails(i);
    // A side that left the chosen lines before the mark is summed from the
    // live solution it passes there, which the group's bound leaves out.
    if (std::min(line_a, line_b) < first) {
      if (!holds(i)) return fails(i);
      continue;
    }
    least_apart = std::min(least_apart, x.apart);
    most_side = std::max(most_side, x.side_most);
    furthest = std::max({furthest, line_a, line_b});
    most_costs = std::max(most_costs, static_cast<std::int64_t>(x.side_a.size) + x.side_b.size);
    if (otherwise == none && !walk_trail::comes_out(x.rule, x.b_above ? 0 : 1, x.b_above ? 1 : 0)) otherwise = i;
    group[in_group++] = i;
    if (in_group == k_tie_group && !group_holds()) return false;
  }
  return group_holds();
}

std::optional<double> walker::passed_total(const walk_state& s, const walk_trail::mark& m,
                                           std::span<const walk_trail::tie::passing> passing,
                                           std::int64_t tie_index, std::int64_t passing_from,
                                           std::span<const double> costs) const {
  // The side's place at the mark holds only where the tie was noted by the
  // walk whose state the mark holds.
  if (m.index < passing_from) return std::nullopt;
  const walk_trail::tie::passing* at = nullptr;
  std::int64_t at_index = 0;
  for (const walk_trail::tie::passing& p : passing) {
    const std::int64_t from = tie_index - p.back;
    if (from <= m.index && m.index < from + p.span) {
      at = &p;
      at_index = from;
    }
  }
  if (!at || at->costs_held > costs.size()) return std::nullopt;
  // The point, found by its index among the mark's: one only.
  const std::int64_t index = at_index + ref_found_.shift;
  std::size_t found = s.active.size();
  for (std::uint32_t i = m.points_from; i < m.points_to; ++i)
    if (ref_found_.of->points[i].index == index) {
      if (found != s.active.size()) return std::nullopt;
      found = i - m.points_from;
    }
  if (found == s.active.size() || at->soln >= s.active[found]->solns.size()) return std::nullopt;
  // Summed as this walk sums a line onto a solution, from its own.
  exact_demerits x = s.active[found]->solns[at->soln].demerits;
  for (std::size_t k = at->costs_held; k < costs.size(); ++k) x += costs[k];
  return x.to_double();
}

bool walker::group_told(std::int64_t first, double own, std::int64_t furthest, std::int64_t most_costs,
                        double most_side, double least_apart) const {
  // Each side of a tie in the group sums in doubles `own`, then ref_'s
  // costs from `first` to a line no further than `furthest`, then at most
  // most_costs costs of its own summing to at most most_side: n additions
  // in all, each rounding within 2^-53 of its result, so the sum lies
  // within n 2^-53 of the magnitudes summed, w, from the exact one. The
  // exact sides lie apart by their own costs alone, at least least_apart;
  // where that exceeds both sides' bounds, taken four times over, each side
  // comes out above where its costs put it. The column's long double sums
  // from its first line bound the costs summed from above.
  long double upto = 0;
  bool plain = true;
  ref_->costs.each_run(static_cast<std::size_t>(first), static_cast<std::size_t>(furthest),
                       [&](const summed_costs& c, std::size_t, std::size_t to) {
                         upto += c.sum_to(to);
                         plain = plain && c.plain;
                       });
  const long double w = (std::fabs(static_cast<long double>(own)) + upto + most_side) * (1 + 0x1p-30L);
  if (!plain || !(w < 0x1p1000L)) return false;
  const auto n = static_cast<long double>(2 * (furthest - first) + most_costs);
  return least_apart > n * w * 0x1p-51L;
}

std::optional<bool> walker::tie_decided(const walk_trail::tie& x, std::int64_t line_a, std::int64_t line_b,
                                        std::int64_t first, double own) const {
  // ties_hold sums in doubles: `own`, then ref_'s costs in order to a
  // line, then a side's own costs. Each of its n additions rounds to
  // within 2^-53 of its result, so the total lies within n 2^-53 of the
  // magnitudes summed from the exact sum; the long double sums here, each
  // a run of additions from a column's first line, lie within their own,
  // far smaller, bound of it. Both bounds are taken twice over.
  struct bounded_sum {
    long double x = 0, room = 0;
    bool bounded = false;
  };
  const auto sum = [&](std::int64_t line, std::span<const double> more) {
    long double x = own, w = std::fabs(own), reach = 0, runs = 0;
    bool bounded = std::isfinite(own);
    ref_->costs.each_run(static_cast<std::size_t>(first), static_cast<std::size_t>(line),
                         [&](const summed_costs& c, std::size_t from, std::size_t to) {
                           const long double upto = c.sum_to(to);
                           bounded = bounded && c.plain;
                           x += upto - c.sum_to(from);
                           w += upto;
                           reach += static_cast<long double>(to);
                           ++runs;
                         });
    for (const double c : more) {
      bounded = bounded && std::isfinite(c) && c >= 0;
      x += c;
      w += c;
    }
    const auto m = static_cast<long double>(more.size());
    const long double n = static_cast<long double>(line - first) + m;
    const long double room =
        w * (n * 0x1p-52L + (3 * reach + 10 * runs + m + 64) * std::numeric_limits<long double>::epsilon());
    // Far below the largest double, no sum of the walk's overflows.
    return bounded_sum{x, room, bounded && w < 0x1p1000L};
  };
  const std::span<const double> costs_a = x.costs(x.side_a, side_held_a_), costs_b = x.costs(x.side_b, side_held_b_);
  const bounded_sum a = sum(line_a, costs_a), b = sum(line_b, costs_b);
  if (!a.bounded || !b.bounded) return std::nullopt;
  const long double apart = b.x - a.x, room = a.room + b.room;
  if (apart > room) return walk_trail::comes_out(x.rule, 0, 1);
  if (-apart > room) return walk_trail::comes_out(x.rule, 1, 0);
  // Too close to tell so; but both sides go on from the walk's total at
  // the nearer line, each adding costs of its own in order. Where that
  // total and every sum after it lie within one binade, all lie on its
  // grid, and each addition moves its sum by an amount fixed by the cost
  // but at an exact half, where the sum's parity on the grid decides it:
  // so the two sides come out apart from the total by amounts fixed by
  // its parity alone. Where both parities compare them alike, so does the
  // total the walk would sum.
  const std::int64_t from = std::min(line_a, line_b);
  const auto cost = [&](std::int64_t line, std::span<const double> more, std::int64_t i) {
    return i < line - from ? walk_trail::at(ref_->costs, static_cast<std::size_t>(from + i))
                           : more[static_cast<std::size_t>(i - (line - from))];
  };
  const std::int64_t n_a = line_a - from + static_cast<std::int64_t>(costs_a.size());
  const std::int64_t n_b = line_b - from + static_cast<std::int64_t>(costs_b.size());
  const auto added = [&](std::int64_t line, std::span<const double> more, std::int64_t n) {
    long double y = 0;
    for (std::int64_t i = 0; i < n; ++i) y += cost(line, more, i);
    return y;
  };
  const bounded_sum at = sum(from, {});
  const double t = static_cast<double>(at.x);
  if (!(t >= std::numeric_limits<double>::min())) return std::nullopt;
  int e = 0;
  std::frexp(t, &e);
  const long double bottom = std::ldexp(1.0L, e - 1), top = std::ldexp(1.0L, e);
  const long double grid = std::ldexp(1.0L, e - std::numeric_limits<double>::digits);
  const long double most = std::max(added(line_a, costs_a, n_a), added(line_b, costs_b, n_b)) * (1 + 0x1p-40L);
  if (at.x - at.room < bottom ||
      std::max(at.x + at.room, static_cast<long double>(t) + grid) + most +
              static_cast<long double>(std::max(n_a, n_b) + 2) * grid >=
          top)
    return std::nullopt;
  const auto weigh = [&](double total) {
    double u = total, v = total;
    for (std::int64_t i = 0; i < n_a; ++i) u += cost(line_a, costs_a, i);
    for (std::int64_t i = 0; i < n_b; ++i) v += cost(line_b, costs_b, i);
    return walk_trail::comes_out(x.rule, u, v);
  };
  const bool even_or_odd = weigh(t);
  if (even_or_odd != weigh(std::nextafter(t, std::numeric_limits<double>::infinity()))) return std::nullopt;
  return even_or_odd;
}

void walker::note_close_calls(const soln_draft* d, std::size_t n, double tolerance) const {
  std::int64_t lines = 0;
  double most = 0;
  bool plain = true, nan = false;
  for (std::size_t i = 0; i < n; ++i) {
    lines = std::max(lines, d[i].line->start->next_line_i);
    most = std::max(most, std::abs(d[i].demerits.to_double()));
    nan = nan || d[i].demerits.is_nan();
    plain = plain && d[i].nlines_till_change == 0 && d[i].consec_hyphens == d[0].consec_hyphens;
  }
  // A NaN leaves no room.
  double gap = nan ? 0 : std::numeric_limits<double>::infinity();
  // Justified drafts of one run and count go on alike whatever their last
  // lines: a close call between them is a tie (note_ties). So a break
  // whose drafts are all of one run and count makes no close call, but
  // where a draft's demerits are NaN, which leaves no room.
  if (!plain) {
    // The pruning passes weigh every pair, against each other and, for
    // counts apart, against the tolerance.
    const auto runs_apart = [&](std::size_t i, std::size_t j) {
      return d[i].consec_hyphens != d[j].consec_hyphens || d[i].nlines_till_change != d[j].nlines_till_change;
    };
    // Drafts that count no lines go on over the same lines at costs apart
    // by their runs' extras alone. Where an extra never falls as its run
    // grows, each line after costs the longer run no less than the
    // shorter, so its lines never come out cheaper: whether the break
    // keeps it besides decides only which of equally dear lines a walk
    // ends with, as for tied drafts of one run. Where no draft counts
    // lines, the passes keep at most one draft of each run, so where there
    // are no more runs than a break keeps, the longer crowds out no other.
    // Two such drafts summed to the same total (long runs of soft hyphens,
    // whose lines cost a few amounts) left no room at every mark before.
    // Told once for the break, before the pairs: where it holds, no pair
    // leaves a close call, and the scan over them, some two hundred pairs
    // at a break of text that breaks between any two letters, is spared.
    const auto by_runs_alone = [&] {
      if (nan) return false;
      std::vector<std::int64_t>& runs = close_runs_;
      runs.clear();
      bool counted = false;
      for (std::size_t k = 0; k < n && !counted && runs.size() <= k_max_solutions; ++k) {
        counted = d[k].nlines_till_change != 0;
        if (std::find(runs.begin(), runs.end(), d[k].consec_hyphens) == runs.end())
          runs.push_back(d[k].consec_hyphens);
      }
      return !counted && runs.size() <= k_max_solutions && words_.hyphen_line_cost() >= 0 &&
             words_.hyphen_limit_cost() >= 0;
    };
    const bool alone = by_runs_alone();
    for (std::size_t i = 0; i < n && !alone; ++i)
      for (std::size_t j = i + 1; j < n; ++j) {
        if (!runs_apart(i, j)) continue;
        const double g = std::abs((d[i].demerits - d[j].demerits).to_double());
        // Noted as ties instead (note_ties), decided again where met.
        const bool tie = d[i].nlines_till_change == d[j].nlines_till_change &&
                         d[i].consec_hyphens != d[j].consec_hyphens;
        if (!tie) gap = std::min(gap, g);
        if (d[i].nlines_till_change != d[j].nlines_till_change) gap = std::min(gap, std::abs(g - tolerance));
      }
  }
  note_close_call(gap, lines, most);
}

void walker::note_no_room_after(std::size_t marks_before) const {
  if (marks_before == close_before_mark_.size()) note_close_call(0, 0, 0);
  else
    note_close_call(0, 0, 0, close_before_mark_[marks_before].first, close_before_mark_[marks_before].second);
}

// A later walk's totals stray from this one's by what they strayed at the
// meeting and, at most, the rounding of every line summed since; a choice
// weighs two of them, each as far astray. An eighth of its gap, less that
// rounding, is the room it leaves, with plenty to spare.
double walker::close_call_room(double gap, std::int64_t lines, double most) {
  return gap / 8 - static_cast<double>(lines) * most * 0x1p-52;
}
void walker::note_close_call(double gap, std::int64_t lines, double most) const {
  note_close_call(gap, lines, most, close_room_, close_lines_);
}
void walker::note_close_call(double gap, std::int64_t lines, double most, double& close_room,
                             std::int64_t& close_lines) const {
  if (!(gap < std::numeric_limits<double>::infinity())) return;
  const double room = close_call_room(gap, lines, most);
  close_room = std::min(close_room, std::isnan(room) ? 0.0 : room);
  close_lines = std::max(close_lines, lines);
}

bool walker::same_places(const walk_state& s, const walk_trail::mark& m) const {
  return m.index == s.index + ref_at_ && m.on_point >= 0 &&
         s.pi.general->fonts.ptr().get() == ref_->fonts.ptr().get() &&
         s.active.size() == m.points_to - m.points_from;
}

template <class F>
bool walker::same_points(const walk_state& s, const walk_trail::mark& m, F&& each) const {
  if (!same_places(s, m)) return false;
  std::size_t i = m.points_from, k = m.solns_from;
  // Counted lines: this walk's counts less the record's, one amount for all.
  std::optional<std::int64_t> counts_moved;
  for (const fbp_ref p : s.active) {
    const walk_trail::point_mark& q = ref_found_.of->points[i++];
    if (!same_place(*p, q, ref_at_ + ref_found_.shift) || p->solns.size() != q.solns) return false;
    for (const soln& x : p->solns) {
      const walk_trail::soln_mark& y = ref_found_.of->solns[k++];
      if (x.consec_hyphens != y.consec_hyphens) return false;
      if (n_lines_auto_) {
        if (x.nlines_till_change != y.nlines_till_change) return false;
      } else {
        // Past any change point each line takes one off every count alike.
        if (x.nlines_till_change >= 0 || y.nlines_till_change >= 0) return false;
        const std::int64_t moved = x.nlines_till_change - y.nlines_till_change;
        if (!counts_moved) counts_moved = moved;
        if (moved != *counts_moved) return false;
      }
      // Slacks equal to the bit; a NaN fails here too.
      if (careless_slack(goal_, x) != y.careless_slack) return false;
      if (!each(x, y)) return false;
    }
  }
  return true;
}

// The same points with the same solutions but for one amount on all
// demerits (see walk_trail). The amount is the first solution's
// difference; every other must be it exactly. The totals being exact,
// every later sum is the walk before's moved by that amount, and every
// difference and comparison the walk makes from here is the walk
// before's: its choices, ties and close calls included, are this walk's,
// so nothing strays and no tie or close call of that walk needs weighing
// again. Totals far from the counts' limit keep it so: moved by the
// amount, no later sum comes near where totals are held as doubles,
// which would not move with it, but for a line priced near that limit
// itself (a justified line that can hardly stretch is priced 1e18 and
// more): totals through such lines round as doubles, so ties among them
// may come out otherwise than in the walk before, as they did when all
// totals were doubles. That risk is accepted, and taken alike where the
// walk met at its state is an older one (meets_older).
bool walker::meets(const walk_state& s, const walk_trail::mark& m) const {
  // The first pair's difference.
  std::optional<exact_demerits> shift;
  const bool same = same_points(s, m, [&](const soln& x, const walk_trail::soln_mark& y) {
    if (!weighed(x.demerits) || !weighed(y.demerits)) return false;
    const exact_demerits d = x.demerits - y.demerits;
    if (!shift) shift = d;
    return d == *shift;
  });
  return same;
}

// Two walks whose states differ, past this walk's page end, only in how
// far apart the demerits of some of their solutions are: families of
// lines that do not meet for thousands of items (a text that repeats
// itself never lets them; long justified text hyphenated at nearly every
// line end, now and then, for a long stretch), which crossed this walk's
// page end at other lines and were priced apart there, by a few amounts
// for good. Whether such a walk still makes the lines of the walk before
// depends on every later choice between the families, which no record of
// that walk tells: in a text that repeats itself they tie exactly. So
// this is a bound, not a meeting: after k_apart_marks marks in a row whose
// states stayed so, each with the same few amounts (at most
// apart_.size()) and the same one where the walk before's lines pass, the
// least of them, the walk takes the walk before's lines from there, as at
// a meeting. Where a later choice between the families comes within those
// amounts, a walk to the end could have taken others.
bool walker::stays_apart(const walk_state& s, const walk_trail::mark& m, int run) {
  std::array<exact_demerits, 4> amounts{};
  std::size_t count = 0;
  const bool same = same_points(s, m, [&](const soln& x, const walk_trail::soln_mark& y) {
    // Totals held as doubles would be weighed by rounded differences.
    if (!weighed(x.demerits) || !weighed(y.demerits)) return false;
    const exact_demerits d = x.demerits - y.demerits;
    for (std::size_t i = 0; i < count; ++i)
      if (amounts[i] == d) return true;
    if (count == amounts.size()) return false;
    // Kept least first.
    std::size_t at = count++;
    for (; at > 0 && amounts[at - 1] > d; --at) amounts[at] = amounts[at - 1];
    amounts[at] = d;
    return true;
  });
  if (!same || count < 2) return false;
  // The amount of the solution where the walk before's lines pass: the
  // same at every mark, or this walk's solution there is another path.
  const std::size_t k = chosen_soln_at(m);
  const soln& on = s.active[static_cast<std::size_t>(m.on_point)]->solns[static_cast<std::size_t>(m.on_soln)];
  const exact_demerits on_amount = on.demerits - ref_found_.of->solns[k].demerits;
  bool kept = run > 0 && count == apart_count_ && on_amount == apart_on_;
  for (std::size_t i = 0; kept && i < count; ++i) kept = amounts[i] == apart_[i];
  apart_ = amounts;
  apart_count_ = count;
  apart_on_ = on_amount;
  apart_marks_ = kept ? run + 1 : 1;
  // A family moved less than the one the walk before's lines pass through
  // comes here cheaper against those lines than it was there, by as much
  // as it was moved less: whether they still win is for the margins the
  // walk before found (covers) to tell, and where those tell nothing, a
  // walk to the end may well take the other family's lines.
  const bool least = on_amount == amounts[0];
  return least && apart_marks_ >= k_apart_marks && s.index - start_index_ >= k_apart_from;
}

void walker::margins_before(const soln_draft* d, std::size_t n) const {
  margin_state& g = *mg_;
  g.drafts.clear();
  for (std::size_t i = 0; i < n; ++i) {
    const std::int32_t from = g.from_of(*d[i].prev);
    if (from < 0 && !g.parent.empty()) g.lost = true;
    g.drafts.push_back({d[i].demerits, d[i].consec_hyphens, d[i].nlines_till_change, d[i].prev, d[i].line, from,
                        false});
  }
}

void walker::margins_after(const fbp& p, const kept_solutions<soln_draft>& kept) const {
  margin_state& g = *mg_;
  g.edge_at.clear();
  g.kept_node.clear();
  const std::size_t edges_from = g.edges.size();
  for (std::size_t i = 0; i < kept.count; ++i) {
    const soln_draft& k = kept[i];
    std::int32_t from = -1;
    for (margin_state::seen& q : g.drafts)
      if (q.prev == k.prev && q.line == k.line) {
        q.kept = true;
        from = q.from;
        break;
      }
    std::int32_t node = -1;
    if (from >= 0) {
      node = static_cast<std::int32_t>(g.base.size());
      g.parent.push_back(from);
      g.base.push_back(std::numeric_limits<double>::infinity());
    }
    g.kept_node.push_back(node);
    g.from[p.solns[i].path] = node;
  }
  for (const margin_state::seen& q : g.drafts) {
    if (q.kept || q.from < 0) continue;
    const auto a = static_cast<std::size_t>(q.from);
    bool own = false, found = false;
    margin_state::edge e{};
    for (std::size_t i = 0; i < kept.count && !own; ++i) {
      const soln_draft& r = kept[i];
      if (!(r.demerits <= q.demerits) || r.consec_hyphens > q.run || r.nlines_till_change != 0 || q.counting != 0)
        continue;
      const std::int32_t b = g.kept_node[i];
      // Its lines go on as the kept one's from here, at no lower price:
      // from its own node, they bound nothing new.
      own = b >= 0 && g.parent[static_cast<std::size_t>(b)] == q.from;
      if (!found && b >= 0) {
        e = {q.from, b, (q.demerits - r.demerits).to_double()};
        found = true;
      }
    }
    if (own) continue;
    if (!found) {
      g.base[a] = 0;
      continue;
    }
    const auto key = (std::uint64_t{static_cast<std::uint32_t>(e.a)} << 32) | static_cast<std::uint32_t>(e.b);
    const auto [at, fresh] = g.edge_at.try_emplace(key, g.edges.size());
    if (fresh) g.edges.push_back(e);
    else g.edges[at->second].by = std::min(g.edges[at->second].by, e.by);
  }
  // In the order of the nodes they lead to (see solve_margins).
  std::sort(g.edges.begin() + static_cast<std::ptrdiff_t>(edges_from), g.edges.end(),
            [](const margin_state::edge& x, const margin_state::edge& y) { return x.b < y.b; });
}

void walker::margins_at_end(const fbp& f, const soln& chosen) {
  margin_state& g = *mg_;
  walk_trail& t = *trail_;
  if (g.lost || g.first + g.of_soln.size() != t.solns.size()) return;
  std::vector<double>& lb = g.base;
  const auto lower = [&lb](std::int32_t i, double v) {
    double& at = lb[static_cast<std::size_t>(i)];
    at = std::min(at, v);
  };
  for (const soln& x : f.solns) {
    const std::int32_t a = g.from_of(x.path);
    if (a < 0) return;
    lower(a, (x.demerits - chosen.demerits).to_double());
  }
  solve_margins(chosen.demerits.to_double());
}

// A walk that met the walk before by covers takes that walk's lines from
// the meeting, which cost here what they cost there plus the chosen
// solution's amount. Every other solution at the meeting costs to the end
// at least what its own there does plus its amount, and that one its
// margin more than the chosen lines: it comes out dearer here than the
// lines taken by how far it was moved past the chosen one plus that margin
// (less the rounding), as covers found. From those bounds the marks before
// the meeting get margins as a walk to the end finds them, and the next
// walk meets this one there as it meets a walk to the end; without them it
// found none at the marks of a walk that met, and read the whole rest.
void walker::margins_at_meeting(const soln& chosen) {
  margin_state& g = *mg_;
  const walk_trail& t = *trail_;
  if (g.lost || g.first + g.of_soln.size() != t.solns.size() || cover_bounds_.empty()) return;
  for (const cover_bound& b : cover_bounds_) {
    const std::int32_t a = g.from_of(b.path);
    if (a < 0 || std::isnan(b.by)) return;
    double& at = g.base[static_cast<std::size_t>(a)];
    at = std::min(at, b.by);
  }
  // Rounded as the totals of either walk may be.
  const double before = ref_found_.of->solns[chosen_soln_at(ref_found_.m)].demerits.to_double();
  solve_margins(std::max(std::abs(chosen.demerits.to_double()), std::abs(before)));
}

// Met by meets, every solution at the meeting is the walk before's but
// for one amount, to within the rounding a meeting allows: its lines to
// the end cost what they cost there plus that amount, and so do the
// chosen lines, so each is dearer than the lines taken by the margin the
// walk before found for its own solution there, less how far its amount
// strays from the chosen one's. Only where those margins hold here, as
// covers reads them. Without these a walk that met so left no margin at
// its marks, though it had drafted every break for them, and the next
// page's walk, finding none, met by covers only where no family was moved
// less than the chosen one.
void walker::bounds_at_meets(const walk_state& s) {
  cover_bounds_.clear();
  const walk_trail::mark& m = ref_found_.m;
  const walk_trail::records& of = *ref_found_.of;
  if (!m.margins_held || ref_held_ || m.on_point < 0 || m.on_soln < 0 ||
      s.active.size() != m.points_to - m.points_from)
    return;
  const soln& on = s.active[static_cast<std::size_t>(m.on_point)]->solns[static_cast<std::size_t>(m.on_soln)];
  const exact_demerits shift = on.demerits - of.solns[chosen_soln_at(m)].demerits;
  std::size_t i = m.points_from, k = m.solns_from;
  for (const fbp_ref p : s.active) {
    if (p->solns.size() != of.points[i++].solns) {
      cover_bounds_.clear();
      return;
    }
    for (const soln& x : p->solns) {
      const walk_trail::soln_mark& y = of.solns[k++];
      cover_bounds_.push_back({x.path, ((x.demerits - y.demerits) - shift).to_double() + y.margin});
    }
  }
}

void walker::solve_margins(double total) {
  margin_state& g = *mg_;
  walk_trail& t = *trail_;
  std::vector<double>& lb = g.base;
  const auto lower = [&lb](std::int32_t i, double v) {
    double& at = lb[static_cast<std::size_t>(i)];
    at = std::min(at, v);
  };
  // Last node first: each node's margin is the least of its own, those
  // of the nodes that extend it and, for drafts dropped for another's,
  // the difference plus that one's. Edges were made in the order of the
  // nodes they lead to.
  std::size_t e_hi = g.edges.size();
  for (std::size_t i = lb.size(); i-- > 0;) {
    for (; e_hi > 0 && static_cast<std::size_t>(g.edges[e_hi - 1].b) == i; --e_hi) {
      const margin_state::edge& e = g.edges[e_hi - 1];
      const double v = e.by + lb[i];
      if (v < lb[static_cast<std::size_t>(e.a)]) lower(e.a, v);
    }
    if (g.parent[i] >= 0) lower(g.parent[i], lb[i]);
  }
  // Less what summing other totals may round otherwise.
  const double room = 1e-9 * std::abs(total) * 16;
  for (std::size_t i = 0; i < g.of_soln.size(); ++i) {
    const double v = lb[static_cast<std::size_t>(g.of_soln[i])];
    t.solns[g.first + i].margin = std::isnan(v) || !(v > room) ? 0.0 : v - room;
  }
}

std::size_t walker::chosen_soln_at(const walk_trail::mark& m) const {
  std::size_t k = m.solns_from + static_cast<std::size_t>(m.on_soln);
  for (std::uint32_t i = m.points_from; i < m.points_from + static_cast<std::uint32_t>(m.on_point); ++i)
    k += ref_found_.of->points[i].solns;
  return k;
}

// Two walks whose states differ, past this walk's page end, by several
// amounts (families of lines that went their ways for a long stretch and
// were priced apart where they crossed this walk's page end), with the
// solution the walk before's lines pass through moved by the least of
// them and every other solution moved at least as far as a solution of
// the walk before's at the same point with no longer a hyphen run: then
// this walk's lines from m are the walk before's. Every draft this walk
// makes from m goes over lines a draft of the walk before's could go over
// from such a solution, priced no lower (a longer run never prices a
// line lower, and the runs after stay in that order), and costs at least
// what that one costs plus the least amount: a solution of a run the walk
// before held none of here stands as a draft that walk would have dropped
// for the shorter run's. Where the walk before dropped
// that draft for one no dearer with no longer a run, longer runs never
// price a line lower, so that one's drafts cost no more along the same
// lines. None is then cheaper here than the walk before's chosen lines,
// which cost exactly that amount more, and a solution moved further by
// more than the rounding cannot tie with them: the choices between the
// solutions moved alike are the walk before's, to within the rounding a
// meeting allows (see meets). A solution moved less than the chosen one
// is let pass where the walk before found every line through such a
// solution of its own, to the end, dearer than its chosen lines by more
// than the difference (soln_mark::margin): its lines cost here at least
// what they cost there plus its amount, more than the chosen lines cost
// here. Not
// for ragged lines, whose price reads their last line, nor for solutions
// that still count lines to the change point, which a dearer one may
// outlive by the tolerance.
bool walker::covers(const walk_state& s, const walk_trail::mark& m, bool strict) {
  if (is_ragged(goal_) || !same_places(s, m)) return false;
  // A run's price grows with its length while neither word makes a longer
  // run cheaper.
  const double per_line = words_.hyphen_line_cost(), past_limit = words_.hyphen_limit_cost();
  if (!(per_line >= 0) || !(per_line + past_limit >= 0)) return false;
  const walk_trail::records& of = *ref_found_.of;
  const walk_trail::soln_mark& chosen = of.solns[chosen_soln_at(m)];
  // The walk two pages back went over items as its own page's walk left
  // them, which may have cut words that this walk's items hold whole, or
  // the other way round: what it found dearer to the end says nothing here.
  const bool margins = m.margins_held && !ref_held_;
  const fbp& on = *s.active[static_cast<std::size_t>(m.on_point)];
  const auto same_run = [](const soln& x, const walk_trail::soln_mark& y) {
    return x.consec_hyphens == y.consec_hyphens && x.nlines_till_change == y.nlines_till_change;
  };
  std::size_t found = on.solns.size();
  for (std::size_t j = 0; j < on.solns.size(); ++j)
    if (same_run(on.solns[j], chosen)) found = j;
  if (found == on.solns.size()) return false;
  // Weighed only through totals below the limit of a meeting at one
  // amount (see meets). Past a line priced beyond the exact counts (a
  // justified line that can hardly stretch), a walk's totals are held as
  // doubles: their differences round, and bound nothing. Totals near
  // that line round on the walk before's later lines otherwise than this
  // walk's would, shifted by the amount. The limit is tested here, at the
  // mark, only: totals below it may still cross into doubles on later
  // lines priced near the limit of the counts, the risk meets takes and
  // accepts, taken alike here.
  if (!weighed(chosen.demerits) || !weighed(on.solns[found].demerits)) return false;
  const exact_demerits least = on.solns[found].demerits - chosen.demerits;
  // Kept for the marks before only where the margins here held.
  const bool bounds = mg_ && margins;
  cover_bounds_.clear();
  std::size_t i = m.points_from, k = m.solns_from;
  for (const fbp_ref p : s.active) {
    const walk_trail::point_mark& q = of.points[i++];
    if (!same_place(*p, q, ref_at_ + ref_found_.shift)) return false;
    const walk_trail::soln_mark* const before = &of.solns[k];
    k += q.solns;
    for (const soln& x : p->solns) {
      if (x.nlines_till_change != 0 || !weighed(x.demerits)) return false;
      // Any solution y of the walk before's here with no longer a run
      // bounds x: x's lines from here cost at least what the same lines
      // cost from y (a longer run never prices a line lower, and the two
      // runs stay in that order line by line), as a draft the walk before
      // dropped for y would. Each y that holds gives a bound; the largest
      // is kept for the marks before.
      bool held = false;
      double bound = -std::numeric_limits<double>::infinity();
      for (std::uint32_t j = 0; j < q.solns; ++j) {
        const walk_trail::soln_mark& y = before[j];
        if (y.nlines_till_change != 0 || y.consec_hyphens > x.consec_hyphens || !weighed(y.demerits)) continue;
        // Moved as far as the chosen one to within a meeting's margin, or
        // further; or moved less by less than the walk before found lines
        // through y dearer than its own to the end, so that none of them
        // comes to the chosen lines' cost here. Written so that a NaN fails.
        // The totals are exact: no rounding to allow for.
        const double moved = ((x.demerits - y.demerits) - least).to_double();
        const bool by_margin = margins && moved + y.margin > 0;
        if (!by_margin && (!(moved >= 0) || (strict && (p != &on || &x != &on.solns[found])))) continue;
        held = true;
        bound = std::max(bound, moved + y.margin);
      }
      if (!held) return false;
      if (bounds) cover_bounds_.push_back({x.path, bound});
    }
  }
  cover_soln_ = found;
  return true;
}

// The same points, each with one solution that counts no lines, at a mark
// past which the walk before made no choice: whatever the runs and the
// demerits, the lines from here are that walk's (see walk_trail).
bool walker::meets_by_lines(const walk_state& s, const walk_trail::mark& m) const {
  // A ragged line's cost may hold the careless-break extra, which the
  // lines' local demerits leave out: the lines taken could not be priced.
  if (is_ragged(goal_)) return false;
  if (!m.no_choice_after || ref_->locals.size() != ref_->costs.size() || !same_places(s, m)) return false;
  std::size_t i = m.points_from, k = m.solns_from;
  for (const fbp_ref p : s.active) {
    const walk_trail::point_mark& q = ref_found_.of->points[i++];
    if (!same_place(*p, q, ref_at_ + ref_found_.shift) || p->solns.size() != 1 || q.solns != 1) return false;
    if (p->solns.front().nlines_till_change != 0 || ref_found_.of->solns[k++].nlines_till_change != 0) return false;
  }
  return true;
}

double walker::take_lines_after(std::vector<knuth_line>& lines, std::size_t from, std::int64_t run, bool share,
                                std::size_t& kept_from) {
  const pack::knuth::line_store& after = *ref_lines_;
  kept_from = after.size();
  // Placed by this walk's items.
  auto take = [&](std::size_t i) {
    ++t_counts.lines_copied;
    knuth_line& l = lines.emplace_back(after.line(i));
    l.start_index -= ref_at_;
    l.end_index -= ref_at_;
  };
  if (!met_by_lines_) {
    if (share) kept_from = from;
    else
      for (std::size_t i = after.size(); i-- > from;) take(i);
    return after.raw(from).cost_to_end;
  }
  // From the first line that ends at no hyphen on, both walks' runs are
  // the same, and so are the lines' prices and their sums from the end:
  // those are the walk before's, lines and costs alike.
  if (share)
    for (std::size_t i = from; i < after.size() && kept_from == after.size(); ++i)
      if (after.raw(i).break_type != break_type::hyphen) kept_from = i;
  after_kept_from_ = kept_from;
  // As draft_extension prices a line of a solution that counts no lines,
  // to the bit, and the costs summed from the last as finish sums them.
  after_costs_.clear();
  for (std::size_t i = from; i < kept_from; ++i) {
    run = after.raw(i).break_type == break_type::hyphen ? run + 1 : 0;
    double extra = 0;
    if (run >= 3) extra += hyphen_run_extra(words_, goal_, run);
    after_costs_.push_back(walk_trail::at(ref_->locals, i) + extra);
  }
  double to_end = kept_from < after.size() ? static_cast<double>(after.raw(kept_from).cost_to_end) : 0.0;
  for (std::size_t i = kept_from; i-- > from;) {
    to_end += after_costs_[i - from];
    take(i);
    lines.back().cost_to_end = to_end;
  }
  return to_end;
}

double walker::trail_done(const walk_state& s, const soln& chosen, const items& rest, const walk_trail::mark* met,
                          std::vector<double>& costs, std::vector<double>& locals) {
  std::reverse(costs.begin(), costs.end());
  std::reverse(locals.begin(), locals.end());
  // Met, the costs go on as the walk before's from here, read in its trail.
  std::size_t costs_from = 0;
  if (met) {
    if (met_by_lines_) {
      costs.insert(costs.end(), after_costs_.begin(), after_costs_.end());
      costs_from = std::max(after_kept_from_, static_cast<std::size_t>(met->lines_before));
    } else {
      costs_from = static_cast<std::size_t>(met->lines_before);
    }
  }
  // Met, the walk's total is what a walk to the end would have summed:
  // the chosen lines' costs, in order. Only the trace reads it.
  exact_demerits traced = chosen.demerits;
  if (met && g_show_costs) {
    traced = 0;
    for (const double c : costs) traced += c;
    for (std::size_t i = costs_from; i < ref_->costs.size(); ++i) traced += walk_trail::at(ref_->costs, i);
  }
  if (trail_) close_trail(s, chosen, rest.empty() || met || ended_by_float_, met, costs, locals, costs_from);
  return traced.to_double();
}

items walker::given_or_joined(items evaluated, bool again, items& given) {
  if (again && same_from_start(evaluated)) {
    // The items came out as they were given (a walk again over items a
    // walk evaluated): the given list is the result, its cells before the
    // start neither copied nor the caller's freed, and a cursor into it
    // still good. So are the lines read in place: they share the given
    // cells, where a walk to the paragraph's end that kept its own held a
    // copy of the rest for each walk the caller keeps.
    given = items::from(start_at_);
    return para();
  }
  if (a_.para_from) {
    items before = para();
    for (std::int64_t i = 0; i < start_index_ && !before.empty(); ++i, before = before.tail())
      prefix_.push_back(&before.head());
  }
  t_counts.made_before_start += static_cast<std::int64_t>(prefix_.size());
  for (auto p = prefix_.rbegin(); p != prefix_.rend(); ++p) evaluated = cons(**p, evaluated);
  return evaluated;
}

bool walker::same_from_start(const items& evaluated) const {
  // Element by element up to the first cell both share (the rest not
  // reached), as plist's == compares.
  auto x = evaluated.begin(), y = start_at_;
  for (; x != y; ++x, ++y)
    if (x == evaluated.end() || y == items::iterator() || !(*x == *y)) return false;
  return true;
}

total_fit_result walker::finish_met(walk_state& s, saved_state& checkpoint) {
  met_ = false;
  const items rest = std::move(met_rest_);
  ref_found_ = ref_->read_mark(ref_mark_);
  const walk_trail::mark& m = ref_found_.m;
  const fbp_ref p = s.active[static_cast<std::size_t>(m.on_point)];
  ++t_counts.met;
  if (met_older_) ++t_counts.met_older;
  if (met_exactly_) ++t_counts.met_exact;
  if (met_by_lines_) ++t_counts.met_by_lines;
  else if (met_apart_) ++t_counts.met_apart;
  else if (met_covered_) ++t_counts.met_covered;
  else if (s.active.front()->solns.front().demerits != ref_found_.of->solns[m.solns_from].demerits)
    ++t_counts.met_moved;
  const std::size_t on = met_covered_ ? cover_soln_ : static_cast<std::size_t>(m.on_soln);
  return finish(s, checkpoint, p, rest, &p->solns[on], &m);
}

void walker::close_trail(const walk_state& s, const soln& chosen, bool whole, const walk_trail::mark* met,
                         std::vector<double>& costs, std::vector<double>& locals, std::size_t costs_from) {
  // Cut at hyphens and at overflow, the walk's items are not the ones a
  // later walk is given; stopped short otherwise than by an inline float
  // (which ends any walk over the same items where it ended this one), its
  // lines are not the rest's.
  if ((s.cuts != 0 && cut_at_hyphens_) || !whole) {
    trail_.reset();
    return;
  }
  walk_trail& t = *trail_;
  // How many of the chosen lines come before each node of them.
  flat_table::flat_table<const path_node*, std::int64_t> on_path;
  std::int64_t own = 0;
  for (const path_node* p = chosen.path; p; p = p->prev)
    if (!p->is_start) ++own;
  {
    std::int64_t k = own;
    on_path.reserve(static_cast<std::size_t>(own) + 1);
    for (const path_node* p = chosen.path; p; p = p->prev) on_path.try_emplace(p, k--);
  }
  // Past the meeting the walk goes as the walk before went.
  const bool chose_after = met && !met->no_choice_after;
  for (std::size_t n = 0; n < t.marks.size(); ++n)
    t.marks[n].no_choice_after = !chose_after && mark_choices_[n] == choices_;
  mark_choices_.clear();
  // Where the chosen lines pass each mark (the ties read it too).
  for (walk_trail::mark& m : t.marks) {
    std::size_t k = m.solns_from;
    for (std::uint32_t i = m.points_from; i < m.points_to && m.on_point < 0; ++i)
      for (std::uint32_t j = 0; j < t.points[i].solns; ++j, ++k)
        if (const std::int64_t* it = on_path.find(mark_paths_[k])) {
          m.on_point = static_cast<std::int32_t>(i - m.points_from);
          m.on_soln = static_cast<std::int32_t>(j);
          m.lines_before = *it;
          break;
        }
  }
  walk_trail::indexed<walk_trail::tie> own_ties;
  walk_trail::tree_sums tree_sums;
  const bool kept_to_meeting = met && met_plainly_ && is_ragged(goal_);
  if (watch_ties_) {
    // A tie a later walk cannot decide again leaves no room before it.
    // Met otherwise than through its reads and ties, the walk before's
    // ties past the meeting were not asked of this one, and no later walk
    // weighs this one's: they leave no room, nor do the walk before's,
    // which its own marks' room left out.
    //
    // Met holding the walk before's ties, a walk keeps its own whether
    // that walk noted all of its ties or only those up to where it met
    // one noting none: either way this walk weighed every one past the
    // meeting, and its trail hands them on with its own (to ties_to).
    // Left unweighed where they were noted only so far, each walk of the
    // chain left no room before its last tie, and the next walk at its
    // width went on to near where it met, near the paragraph's end.
    const bool ties_kept = !met || (met_exactly_ && ref_->exact && ref_->exact->ties_to >= 0);
    own_ties.v = resolve_ties(on_path, ties_kept, tree_sums);
    // Each mark's room: the least after it, this walk's own to its end or
    // to the meeting, and past that what the walk before left (the totals
    // exact, a walk met strays from it not at all).
    double room = close_room_;
    std::int64_t lines = close_lines_;
    if (met) {
      room = std::min(room, met->close_room);
      lines = std::max(lines, met->close_lines);
      if (exact_ && !met_exactly_ && ref_->exact && ref_->exact->ties_to >= 0 &&
          walk_trail::records_past(ref_->exact->ties, s.index + ref_at_) < ref_->exact->ties.size())
        room = std::min(room, 0.0);
    }
    for (std::size_t n = t.marks.size(); n-- > 0;) {
      room = std::min(room, ex_->mark_floor[n]);
      t.marks[n].close_room = room;
      t.marks[n].close_lines = lines;
      room = std::min(room, close_before_mark_[n].first);
      lines = std::max(lines, close_before_mark_[n].second);
    }
    close_before_mark_.clear();
  }
  // Past those alone the items went on as they lie in the result.
  t.marks.erase(t.marks.begin(), t.marks.begin() + static_cast<std::ptrdiff_t>(marks_before_split_));
  mark_paths_.clear();
  // Held on by the caller for later walks, the records keep no room of
  // their own beyond their size: grown by doubling, they held a third as
  // much again, unused, where every break has scores of live points.
  t.marks.shrink_to_fit();
  t.points.shrink_to_fit();
  t.solns.shrink_to_fit();
  walk_trail::records made{std::move(t.marks), std::move(t.points), std::move(t.solns)};
  t.marks.clear();
  t.points.clear();
  t.solns.clear();
  if (met) {
    // The walk before's records past the meeting hold for this walk too:
    // from there on it goes as that one went. They are read where they lie.
    t.read = record_runs<walk_trail::records>(std::move(made), ref_->read, ref_mark_ + 1,
                                              {ref_at_, own - met->lines_before, met_by_lines_, ref_held_ != nullptr});
    t.costs = record_runs<summed_costs>(summed_costs(std::move(costs)), ref_->costs, costs_from, {});
    t.locals = record_runs<cost_column>({std::move(locals)}, ref_->locals,
                                        static_cast<std::size_t>(met->lines_before), {});
  } else {
    // The caller is done with them: moved, not copied once more.
    t.read = record_runs<walk_trail::records>(std::move(made));
    t.costs = record_runs<summed_costs>(summed_costs(std::move(costs)));
    t.locals = record_runs<cost_column>({std::move(locals)});
  }
  t.style = &*a_.style;
  t.width = width_;
  t.container_width = a_.container_width;
  t.used_height = a_.used_height;
  t.indent = a_.indent;
  t.fonts = a_.page_info.general->fonts;
  // The inline float that ended the walk was evaluated, which reads the
  // page, but none of the walk's lines holds it: where it is the one item
  // that read anything (the one count the item layer makes for an inline
  // block, nothing inside it, nothing keyed), the lines read nothing of
  // their page.
  const bool float_alone = ended_by_float_ && kn::keyed_items_evaluated() == keyed_at_start_;
  const std::int64_t read_page = kn::context_items_evaluated() - context_at_start_ - (float_alone ? 1 : 0);
  t.plain = read_page == 0 && (!met || ref_->plain);
  t.numbered = read_page == kn::numbered_items_evaluated() - numbered_at_start_ && (!met || ref_->numbered);
  t.key = kn::page_key_of(a_.page_info);
  t.keyed = kn::keyed_items_evaluated() != keyed_at_start_;
  t.sided = kn::sided_items_evaluated() != sided_at_start_;
  if (met && ref_->keyed) {
    // The lines past the meeting were the other page's.
    t.keyed = true;
    t.sided = t.sided || ref_->sided;
    t.plain = t.plain && kn::keys_alike(ref_->key, t.key, ref_->sided);
    t.numbered = t.numbered && kn::keys_alike(ref_->key, t.key, ref_->sided);
  }
  t.start = start_index_;
  t.lines_as_walked = !met || ((met_plainly_ || met_exactly_) && ref_->lines_as_walked);
  t.given = a_.page_info;
  t.exact.reset();
  if (exact_) {
    auto x = std::make_shared<walk_trail::exact_records>();
    const walk_trail::exact_records* before = met ? ref_->exact.get() : nullptr;
    // Every evaluation that read the page noted, or made to compare.
    x->reads_kept = !ex_->reads_odd && read_page == ex_->reads_noted + ex_->reads_compared &&
                    (!met || (before && before->reads_kept));
    // Met otherwise than through its reads and ties, the walk before's
    // ties past the meeting were not asked of this one.
    x->ties_kept = !met || (met_exactly_ && before && before->ties_kept);
    const bool before_noted = met_exactly_ && before && before->ties_to >= 0;
    // A ragged walk met plainly where the walk before noted no ties
    // counts as noting its own up to the meeting, though it notes none
    // (nothing would read them): the walks after it go on treating it as
    // they treated one that did, trying the same meetings.
    if (x->ties_kept) x->ties_to = std::numeric_limits<std::int64_t>::max();
    else if (before_noted) x->ties_to = before->ties_to - ref_at_;
    else if (kept_to_meeting) x->ties_to = s.index;
    walk_trail::indexed<walk_trail::page_read> own_reads{std::move(ex_->reads)};
    using reads = record_runs<walk_trail::indexed<walk_trail::page_read>>;
    using ties = record_runs<walk_trail::indexed<walk_trail::tie>>;
    for (walk_trail::tie& y : own_ties.v) walk_trail::weigh_apart(y, tree_sums, t.costs);
    if (met && x->reads_kept)
      x->reads = reads(std::move(own_reads), before->reads,
                       walk_trail::records_past(before->reads, s.index + ref_at_), {ref_at_});
    else
      x->reads = reads(std::move(own_reads));
    if (met && (x->ties_kept || before_noted))
      x->ties = ties(std::move(own_ties), before->ties, walk_trail::records_past(before->ties, s.index + ref_at_),
                     {ref_at_, own - met->lines_before, s.index});
    else
      x->ties = ties(std::move(own_ties));
    t.exact = std::move(x);
    ex_.reset();
  }
  // The next walk is handed items the one two pages back never held: the
  // pieces of the words this walk cut at hyphens and of the items it split
  // at overflow, counted in other_at_ and bounded by other_from_, past
  // which its items are that walk's.
  t.other = other_;
  t.other_lines = other_lines_;
  t.other_at = other_at_;
  t.other_from = other_from_;
  // Older walks are named only by a walk that cut no word at hyphens. Not
  // that their offsets would be off past a cut (move_older_refs moves
  // them with ref_at_): meeting them past one was never tried, so a walk
  // that cut words names none.
  if (!cut_at_hyphens_) {
    // The walk before, unless this walk took its lines, and the older
    // walks but the one it took lines of: each a family of its own.
    // Justified, the older walk whose lines this walk took stays named
    // too: this walk's marks before the meeting know only the margins its
    // covers left them, where that walk's own marks hold the margins it
    // found itself, which let a later walk of the family meet it where it
    // meets neither this walk nor any other, by covers or at its state.
    if (before_.trail) {
      const auto name = [&t](const older_ref& o) { t.older.push_back({o.trail, o.lines, o.at, o.from}); };
      if (!met || met_older_) name(before_);
      const bool keep_met = !is_ragged(goal_);
      for (std::size_t i = 0; i < older_.size() && t.older.size() < k_older_walks; ++i) {
        const bool taken = met_older_ && i == older_met_;
        if (!taken || keep_met) name(older_[i]);
      }
    }
  }
  t.phase = phase_;
  t.cut_nothing = !cut_any_;
}

total_fit_result walker::finish(walk_state& s, saved_state& checkpoint, fbp_ref f, const items& rest,
                                const soln* pick, const walk_trail::mark* met) {
  if (met_) [[unlikely]]
    return finish_met(s, checkpoint);
  if (f->solns.empty()) abort::abort("R0724");
  // The first of the cheapest, over the point's solutions or a list of
  // pointers to some of them.
  auto least = [](const auto& v) -> const soln* {
    const soln* best = nullptr;
    for (const auto& x : v) {
      const soln* p = nullptr;
      if constexpr (std::is_pointer_v<std::decay_t<decltype(x)>>)
        p = x;
      else
        p = &x;
      if (!best || p->demerits < best->demerits) best = p;
    }
    return best;
  };
  const soln* chosen = pick ? pick : least(f->solns);
  if (mg_ && !met && trail_) margins_at_end(*f, *chosen);
  else if (mg_ && met && !met_by_lines_ && !met_apart_ && trail_) {
    if (!met_covered_) bounds_at_meets(s);
    margins_at_meeting(*chosen);
  }

  if (!pick && !n_lines_auto_) {
    const std::int64_t b = chosen->nlines_till_change;
    const std::optional<std::int64_t> sought = counted_sought(b);
    std::vector<const soln*> wanted;
    for (const soln& x : f->solns)
      if (sought ? x.nlines_till_change == *sought : x.nlines_till_change != b) wanted.push_back(&x);
    const soln* w = least(wanted);
    if (w) chosen = w;
    else warn_count_missed(s);
    if (trail_) {
      const std::int64_t end = chosen->nlines_till_change;
      walk_trail::counted_end e{b - end, {}, !w};
      for (const soln& x : f->solns) e.counts.push_back(x.nlines_till_change - end);
      std::sort(e.counts.begin(), e.counts.end());
      e.counts.erase(std::unique(e.counts.begin(), e.counts.end()), e.counts.end());
      trail_->counted = std::move(e);
    }
  } else if (met && !n_lines_auto_) {
    // Met where the choice at the end comes out as the walk before's
    // (counted_end_holds): its lines from the mark on are this walk's, and
    // so is its warning.
    const walk_trail::counted_end& e = *ref_->counted;
    const std::int64_t end =
        pick->nlines_till_change - static_cast<std::int64_t>(ref_lines_->size() - met->lines_before);
    const bool missed = choice_by(e, end).missed;
    if (missed) warn_count_missed(s);
    if (trail_) trail_->counted = walk_trail::counted_end{e.best, e.counts, missed};
  }

  std::vector<knuth_line> lines;
  // Met, the walk before's lines from f on are this one's, last first.
  const pack::knuth::line_store* after = met ? ref_lines_.get() : nullptr;
  const std::size_t after_from = met ? static_cast<std::size_t>(met->lines_before) : 0;
  const std::size_t after_count = after ? after->size() - after_from : 0;
  // Lines the walk before placed, costs and all, are read in its store
  // where the caller takes that, their indices taken down to this walk's
  // items as they are read.
  const bool share_after = a_.share_tail;
  std::size_t own_lines = 0;
  for (const path_node* p = chosen->path; p && !p->is_start; p = p->prev) ++own_lines;
  lines.reserve(own_lines + (share_after ? 0 : after_count));
  const fbp* end = f;
  std::size_t kept_from = 0;
  const double to_end_after =
      after_count > 0
          ? take_lines_after(lines, after_from, pick ? pick->consec_hyphens : 0, share_after, kept_from)
          : 0.0;
  const bool shared_after = after_count > 0 && kept_from < after->size();
  double to_end = to_end_after;
  // The chosen lines' costs, last first, where a trail or the trace reads them.
  const bool costs_wanted = trail_ || ref_;
  std::vector<double> costs, locals;
  // Past a meeting the walk before's are read in its trail, but for those
  // of the lines priced again.
  if (costs_wanted) costs.reserve(own_lines + (after_count > 0 && met_by_lines_ ? after_costs_.size() : 0));
  // The local demerits only for the trail, which a later walk reprices.
  const bool locals_wanted = trail_ != nullptr;
  if (locals_wanted) locals.reserve(own_lines);
  const bool made_early_hold = settled_ && early_lines_hold(s);
  // Lines that would be their items unchanged, last line first, to read in
  // place once the evaluated list is turned round (see stretch_line).
  // The thread's scratch, taken out while in use, keeps its room from
  // paragraph to paragraph.
  thread_local std::vector<stretch_line> stretch_scratch;
  std::vector<stretch_line> stretches = std::move(stretch_scratch);
  stretches.clear();
  const bool product_finish = layout_finish_ || lent_finish_;
  // A paragraph whose words are cut into pieces holds them in nearly every
  // line, each then joined anew: once one line is found so, the lines
  // before it are not looked at.
  bool seams = false;
  for (const path_node* p = chosen->path; p && !p->is_start; p = p->prev) {
    to_end += p->cost;
    if (costs_wanted) costs.push_back(p->cost);
    if (locals_wanted) locals.push_back(p->local);
    // Made in its place: a line made apart was moved in and destroyed.
    knuth_line& l = lines.emplace_back();
    l.cost_to_end = to_end;
    l.need_zwj = p->start->prepend_zwj;
    l.start_index = p->start->index;
    l.end_index = end->index;
    l.break_type = end->fbp_break_type;
    if (p->made_from_count == 0 || (made_early_hold && !p->line.empty())) {
      l.line_content = std::move(const_cast<path_node&>(*p).line);  // the nodes go below
    } else {
      const std::size_t count = static_cast<std::size_t>(p->made_from_count);
      kn::untouched_line u;
      if (p->in_place > 0) {
        u.items = p->in_place;  // found as the walk went
        u.kept_end = p->in_place_kept;
      } else if (product_finish && !seams && !indent_of(p->start->next_line_i) && !p->joiners) {
        u = untouched_of(*p);
        seams = u.seam;
      }
      if (u.items > 0) {
        stretches.push_back({lines.size() - 1, &p->made_from_list(), count, u.items, 0, p->start->next_line_i});
        // The kept end waits in the line until its stretch is read.
        if (u.kept_end) l.line_content = kn::line_items({}, {}, kn::finished_kept_end(p->made_from_list(), count));
      }
      else
        l.line_content = make_line(s.pi, p->start->next_line_i, p->made_from_list(), p->made_from_count, p->joiners);
    }
    l.adjustment_ratio = p->ratio;
    if (p->art) l.art = *p->art;
    end = p->start;
  }
  t_counts.items += s.index - start_index_;
  note_kept();
  const double traced = costs_wanted ? trail_done(s, *chosen, rest, met, costs, locals) : chosen->demerits.to_double();
  place_stretches(s, lines, stretches);
  std::reverse(lines.begin(), lines.end());
  for (stretch_line& t : stretches) t.line = lines.size() - 1 - t.line;
  total_fit_result out;
  out.lines = std::move(lines);
  if (shared_after) {
    out.tail = ref_lines_;
    out.tail_from = kept_from;
    out.tail_shift = ref_at_;
  }
  // Nothing reads the walk's page state from here on.
  out.page_info = std::move(s.pi);
  const double demerits = traced;  // the solutions go with the stores below
  // Everything else that holds cells of the evaluated list goes first, so
  // the list is then turned round in place; cells still shared elsewhere
  // (a caller's) are copied. From here on nothing the walk made may
  // be read: f, the chosen path and the points go with the stores. `rest`
  // may be s.remain, cleared below: it is copied first.
  const items tail = rest;
  for (auto& t : memo_.records) t.hold(items{});  // first: they may lag behind the lists below
  s.first = items{};
  s.remain = {};
  s.active.release();
  checkpoint.active.release();
  lines_.release();
  head_line_.line.line = items{};
  points_.clear();
  lone_points_.clear();
  nodes_.clear();
  items worked_on = kn::reverse_onto(std::move(s.normal), tail);
  // Where the result is the given list, the stretches are read from its
  // start index on.
  items given;
  const bool again = met || a_.trail;
  if (again || a_.para_from) worked_on = given_or_joined(std::move(worked_on), again, given);
  else {
    t_counts.made_before_start += static_cast<std::int64_t>(prefix_.size());
    for (auto p = prefix_.rbegin(); p != prefix_.rend(); ++p) worked_on = cons(**p, worked_on);
  }
  read_stretches(given.empty() ? worked_on : given, given.empty() ? prefix_.size() : 0, out.lines, stretches);
  // Kept no larger than the walk's stores: the room of a paragraph of a
  // hundred thousand lines stayed the thread's to the job's end.
  if (stretches.capacity() * sizeof(stretch_line) <= k_kept_bytes) stretch_scratch = std::move(stretches);
  out.trail = std::move(trail_);
  // Traced once every line holds its items.
  if (g_show_costs) {
    const std::string trace = cost_trace_of(goal_, out, demerits);
    [[maybe_unused]] auto written = ::write(2, trace.data(), trace.size());
  }
  out.worked_on = std::move(worked_on);
  return out;
}

total_fit_result walker::given_up(const walk_state& s) {
  t_counts.items += s.index - start_index_;
  note_kept();
  total_fit_result out;
  out.worked_on = a_.para;
  out.gave_up = true;
  return out;
}

// The stretch lines' items read where they now lie in the paragraph's
// evaluated items, which start `skipped` items into `worked_on`: the first
// in reading order is the last placed. One walk, up to the last line's end.
void walker::read_stretches(const items& worked_on, std::size_t skipped, std::vector<knuth_line>& lines,
                            const std::vector<stretch_line>& stretches) {
  auto it = worked_on.begin();
  std::size_t at = 0;
  for (auto t = stretches.rbegin(); t != stretches.rend(); ++t) {
    for (const std::size_t from = skipped + t->at; at < from; ++at) ++it;
    items line = items::from(it);
    for (std::size_t n = t->kept; n > 0; --n, ++at) ++it;
    kn::line_items& l = lines[t->line].line_content;
    l = kn::line_items(std::move(line), it, std::move(l).take_kept_end());
  }
}

// The stretch lines' depths in the evaluated list and its length, read
// from the later lines' records where they hold that very list. The list
// has a cell for each item evaluated since the start index, the cell of
// the item at index i lying i - start - 1 cells above its bottom, and the
// records are a chain of cells (each the next of the one after it): as
// many records as items, the newest the list's head, are its cells one
// for one. A line's break cell is then the record at its end point's
// place, or in no place of the list at all: the lines up to the first
// that is not there are placed, as walking the list for their cells
// found them, and the list's length is the records'. Walking it waited on
// every cell in turn, long after the walk had left them. Returns how many
// were placed, or nothing where the records do not hold the list.
std::optional<std::size_t> walker::records_place(const walk_state& s, const std::vector<knuth_line>& lines,
                                                 std::vector<stretch_line>& stretches, std::size_t& size) const {
  const kn::item_records& t = memo_.records[0];
  const std::size_t count = t.recs.size();
  if (s.normal.empty() || s.index - start_index_ != static_cast<std::int64_t>(count) ||
      t.recs.back().item != &s.normal.head())
    return std::nullopt;
  size = count;
  // Last line first: each break item lies below the one placed before it.
  std::size_t below = count;
  for (std::size_t i = 0; i < stretches.size(); ++i) {
    stretch_line& x = stretches[i];
    const std::int64_t at = lines[x.line].end_index - start_index_ - 1;
    if (at < 0 || static_cast<std::size_t>(at) >= below) return std::nullopt;
    below = static_cast<std::size_t>(at);
    if (t.recs[below].item != &x.from->head()) return i;
    x.at = count - 1 - below;
  }
  return stretches.size();
}

// Where each stretch line lies in the evaluated list, which holds the
// paragraph latest first: a line taken from that very list (its break
// item one of the list's cells) is found at its break item's depth, and
// once the list is turned round its items lie in reading order at a place
// its depth gives, whether the cells were turned in place or copied. A
// line taken from another list (the first line's own, a hyphenated or
// cut line's), or one whose items would lie across another's, is made
// now, while its list is alive. The list is walked once, through the
// deepest line's break item to its end (for its length).
void walker::place_stretches(const walk_state& s, std::vector<knuth_line>& lines,
                             std::vector<stretch_line>& stretches) const {
  if (stretches.empty()) return;
  std::size_t next = 0, size = 0;
  if (const auto placed = records_place(s, lines, stretches, size)) {
    next = *placed;
  } else {
    std::size_t depth = 0;
    const knuth* want = &stretches.front().from->head();
    auto it = s.normal.begin();
    for (; it != s.normal.end(); ++it, ++depth) {
      if (&*it != want) continue;
      stretches[next].at = depth;
      if (++next == stretches.size()) break;
      want = &stretches[next].from->head();
    }
    size = depth;
    for (; it != s.normal.end(); ++it) ++size;
  }
  // Last line first: each line's items must end before the place of the
  // one after it in reading order.
  std::size_t after = size;  // the reversed list's place past the last line read
  std::size_t placed = 0;
  for (std::size_t i = 0; i < stretches.size(); ++i) {
    stretch_line& t = stretches[i];
    const bool found = i < next && t.at + t.count <= size;
    const std::size_t from = found ? size - t.at - t.count : 0;
    if (found && from + t.kept <= after) {
      t.at = from;
      after = from;
      stretches[placed++] = t;
      continue;
    }
    lines[t.line].line_content = make_line(s.pi, t.line_i, *t.from, static_cast<std::int64_t>(t.count));
  }
  stretches.resize(placed);
}

// The first time the normal sums outgrow their room, room for every item
// left: grown instead, the sums moved every entry made so far at each
// doubling, which in a paragraph of thousands of words was a fifth of the
// walk's cache misses; the room a walk that stops early (an inline float)
// leaves is never touched. The records of a paragraph of a few thousand
// items grow as they go: a large block at once cost more in the allocator
// than their growing did. Made while an item is summed, from a copy of
// its record; no other pointer into the records is held then. Hyphenated
// pieces and cut lines grow the tables past that, by doubling.
void walker::push_making_room(sums_table& sums, const kn::item_record& r) {
  // r may be the newest record, which making room can move: copied first.
  const kn::item_record held = r;
  // A walk that may meet the walk before mostly stops long before the
  // end: counting the rest would cost it the whole paragraph each time.
  if (&sums == &normal_sums_ && sliding_) {
    if (!slide(sums)) {
      // A line as long as the window (nothing that wraps): room for all.
      sliding_ = false;
      sums.reserve(std::max(2 * sums.size(), counted_));
      memo_.records[0].recs.reserve(counted_);
    }
  } else if (&sums != &normal_sums_ || !uncounted_ || ref_ || a_.settled_stop >= 0) {
    // A walk that has not counted (or ran past its count) slides too once
    // its sums are as long as those of a counted walk that slides; so does
    // one that may end at its settled lines, mostly far from the end.
    const bool slid = &sums == &normal_sums_ && t_sliding && sums.size() >= k_slide_from && slide(sums);
    if (!slid) sums.reserve(2 * sums.size());
  } else {
    // Counted along the marks an earlier walk's count left: the walks of a
    // paragraph set line by line, one from every page and strip, each
    // counted the whole rest.
    const std::size_t count = sums.size() + 1 + kn::cells_to_end(uncounted_->list());
    uncounted_ = nullptr;
    if (count > k_slide_from && t_sliding) {
      // Hundreds of thousands of items, of which the lines from the live
      // points read a few lines' worth: a table of them all took a few
      // hundred bytes an item to the walk's end.
      sliding_ = true;
      counted_ = count + 2;
      sums.reserve(std::max(2 * sums.size(), k_slide_room));
    } else {
      sums.reserve(count + 2);
      if (count > k_records_grown) memo_.records[0].recs.reserve(count + 2);
    }
  }
  sums.push_after_last([&held](raw_sums& next) { add(next, held); });
}

// Room in the normal sums of a long walk, made by letting go of the entries
// before the oldest point the walk can still weigh a line from (its own or
// its checkpoint's, which it may go back to), when they are at least half
// the table; the item records of the items before that point go with
// them. No line reaches below its start, so nothing read is lost.
std::optional<std::int64_t> walker::oldest_live_index() const {
  if (!live_ || !saved_ || live_->active.released() || saved_->active.released() || live_->active.size() == 0 ||
      saved_->active.size() == 0)
    return std::nullopt;
  return std::min(live_->active.front()->index, saved_->active.front()->index);
}

bool walker::slide(sums_table& sums) {
  const std::optional<std::int64_t> live = oldest_live_index();
  if (!live) return false;
  const std::int64_t oldest = *live;
  if (oldest < sums.from()) abort::abort("total fit: a live point before the sums' first entry");
  const auto dead = static_cast<std::size_t>(oldest - sums.from());
  if (2 * dead < sums.size()) return false;
  sums.drop_front(dead);
  // The records' newest is the walk's latest item when they follow its
  // list: the lines from the oldest point read its items and the one
  // before them.
  kn::item_records& t = memo_.records[0];
  const std::size_t keep = static_cast<std::size_t>(live_->index - oldest) + 2;
  if (!t.recs.empty() && !live_->normal.empty() && t.recs.back().item == &live_->normal.head() &&
      t.recs.size() > 2 * keep)
    kn::drop_oldest_records(t, keep);
  return true;
}

// Whether break_type_after finds a break at k. The walk asks it of every
// item, most of which are no break: a plain answer, where the optional
// type was merged from its several returns through memory at every item.
// The type is read at the breaks alone.
[[gnu::always_inline]] inline bool legal_break_after(const knuth* previous, const knuth& k) {
  if (std::holds_alternative<ka::glue>(k)) return previous && kn::glue_may_break_after(*previous);
  return std::holds_alternative<ka::forced_break>(k) || std::holds_alternative<ka::penalty>(k);
}

items walker::given_from(std::int64_t start_index) {
  if (a_.para_from) return *a_.para_from;
  if (a_.lent_para && start_index == 0 && !a_.trail) {
    // Taken: the walk's own list is then the only one that holds the items
    // it has not passed (see settle).
    lets_go_ = true;
    return std::move(*a_.lent_para);
  }
  items rest = para();
  for (std::int64_t i = 0; i < start_index && !rest.empty(); ++i) {
    prefix_.push_back(&rest.head());
    rest = rest.tail();
  }
  return rest;
}

total_fit_result walker::run(std::int64_t start_index, std::int64_t line_count) {
  // Set up.
  items rest = given_from(start_index);
  start_at_ = rest.begin();
  rest = ops_.prepend_joiner_if(a_.leading_joiner && takes_leading_joiner(rest), rest);
  start_counter_ = line_count != 0 ? line_count : !n_lines_auto_ ? -1 : 0;
  start_index_ = start_index;
  settle_at_ = settles_ ? past(start_index, settling_.from) : std::numeric_limits<std::int64_t>::max();
  start_marks(start_index);
  check_at_ = std::min(settle_at_, mark_at_);
  // One entry per item the walk evaluates, in the sums and in the memo's
  // item records for later lines. Counted here, the items cost a chase
  // through every cell of the paragraph at every walk, each cell's link
  // waited for before the next, with nothing else to do meanwhile: most
  // paragraphs fit the room made here, and a longer one counts what is
  // left once it outgrows it (see push_making_room). The first line's
  // seldom pass a few dozen items.
  normal_sums_.reserve(k_sums_first_room);
  first_sums_.reserve(64 + 2);
  normal_sums_.start_at(start_index);
  first_sums_.start_at(start_index);
  sliding_ = false;
  pi_changes_.clear();
  // The start point keeps one solution, as nearly every point does: the
  // walk's other stores are then seldom touched at all.
  lone_point& origin_record = lone_points_.make();
  fbp* start = &origin_record.point;
  start->index = start_index;
  start->next_line_i = a_.first_line_number;
  start->line_slot = static_cast<std::uint8_t>(line_slot(a_.first_line_number));
  start->prev = cons(a_.hyphenated_lines_before > 0
                         ? knuth{ka::penalty{kn::penalty_alt::hard{}, words_.hard_penalty_cost()}}
                         : knuth{ka::forced_break{css::text::zelvar_forced_breaks::full}},
                     items{});
  start->fbp_break_type = break_type::other_break_type_zero_width;
  path_node* origin = &origin_record.node;
  origin->is_start = true;
  origin->first_line = a_.first_line_number;
  origin_record.only = soln{a_.hyphenated_lines_before, start_counter_, 0.0, origin};
  start->solns = std::span<const soln>(&origin_record.only, 1);

  walk_state s{a_.page_info, {}, {}, start_index, keep_rest(std::move(rest)), {start}};
  uncounted_ = &s.remain;
  // They name this walk's state: let go of them however the walk ends.
  struct forget_remain {
    walker& w;
    ~forget_remain() { w.uncounted_ = nullptr, w.live_ = nullptr, w.saved_ = nullptr; }
  } forget{*this};
  saved_state checkpoint{s.pi, {}, {}, 0, {}, s.active};
  save_state(checkpoint, s);
  live_ = &s;
  saved_ = &checkpoint;
  // Each change of the checkpoint counts one up; hyphenation declined the
  // word after the checkpoint of that count.
  std::uint64_t checkpoint_gen = 0, declined_gen = ~std::uint64_t{0};
  // Whether head_line_ holds the line from the new head.
  bool carried = false;
  // The page state before the item looked at, where the item moved it: one
  // for the whole walk, emptied at every item, since making an empty one
  // anew wrote its first bytes over at every item.
  std::optional<page_info> pi_before;
  // Lazy hyphenation of the word after the checkpoint (step 8): the cut
  // asked for, or none.
  const auto word_cut_for = [&](std::int64_t n) __attribute__((always_inline)) -> std::optional<items> {
    assert(checkpoint.cuts == s.cuts && checkpoint.index <= s.index);
    // Nothing evaluated yet: the checkpoint is the walk's start, after the
    // hyphen the caller names, if any.
    const items& done = checkpoint.normal.list().empty() ? a_.hyphen_before : checkpoint.normal.list();
    if (item_hyphenation_ && declines_by_style(n, done, checkpoint.remain.list()))
      return std::nullopt;  // nothing to cut: as if asked
    return item_hyphenation_ ? item_hyphenation{}(n, checkpoint.pi, done, checkpoint.remain.list())
                             : ops_.hyphenate_next_word(n, checkpoint.pi, done, checkpoint.remain.list());
  };
  const auto word_cut_after_checkpoint = [&]() __attribute__((always_inline)) -> std::optional<items> {
    return word_cut_for(checkpoint.active.front()->next_line_i);
  };
  // Cut, the walk goes back to the checkpoint with the cut in its list.
  // `note`: boxes alone run from the checkpoint to a forced break (to a
  // space, not `forced`), and the cut's last hyphen is noted (see
  // at_end_hyphen).
  const auto take_word_cut = [&](items&& hyphenated, bool note, bool forced) __attribute__((always_inline)) {
    cut_at_hyphens_ = true;
    cut_any_ = true;
    if (ref_ || !other_.expired()) note_word_cut(checkpoint.index, checkpoint.remain.list(), hyphenated);
    checkpoint.remain = keep_rest(std::move(hyphenated));
    if (note) [[unlikely]]
      note_end_hyphen(checkpoint, forced);
    ++checkpoint_gen;
    hold_tops(s);
    restore_state(s, checkpoint);
    if (!pi_changes_.empty()) forget_pi_changes_from(s.index + 1);
  };
  // At the last hyphen of such a cut, just saved as the checkpoint, the
  // walk would read boxes alone to the forced break and ask there, first
  // of all, for the word after this checkpoint to be cut: it asks here,
  // and leaves those boxes unread where a word is cut. Declined, it reads
  // on as before, and at the forced break the checkpoint is still the one
  // declined.
  //
  // Where the boxes run to a space instead, the walk asks there only if
  // the line from the head to the space is not too loose. That line holds
  // the line from the head to any box before the space and more boxes
  // that add width: once the line to a box is past the edge, measured
  // both by the sums and finished, so is the line to the space, which is
  // then not too loose, and the walk asks at that box (ask_past_edge).
  // Until then, from `ask_from` on, it reads on as before; a break, a
  // cut or a new checkpoint ends the wait (`ask_gen`).
  std::int64_t ask_from = std::numeric_limits<std::int64_t>::max();
  std::uint64_t ask_gen = 0;
  const auto ask_ahead = [&]() __attribute__((noinline, cold)) {
    if (declined_gen == checkpoint_gen || !at_end_hyphen(s, checkpoint)) return;
    end_hyphen_at_ = -1;
    if (!end_hyphen_forced_) {
      const fbp& head = *s.active.front();
      if (head.next_line_i != 1 && !head.prepend_zwj && width_ > 0 && !s.active.wants_first())
        ask_from = s.index + 1, ask_gen = checkpoint_gen;
      return;
    }
    if (auto hyphenated = word_cut_after_checkpoint()) take_word_cut(std::move(*hyphenated), item_hyphenation_, true);
    else declined_gen = checkpoint_gen;
  };
  const auto ask_past_edge = [&]() __attribute__((noinline, cold)) {
    if (ask_gen != checkpoint_gen || declined_gen == checkpoint_gen || s.cuts != checkpoint.cuts) {
      ask_from = std::numeric_limits<std::int64_t>::max();
      return;
    }
    const fbp_ref head = s.active.front();
    const auto sums = line_sums_to_here(s, *head, false);
    if (!sums || !(sums->width - width_ > sums->margin)) return;
    const double margin = sums->margin;
    // One finish for the wait: where joining the pieces narrowed it, the
    // walk reads on to the space.
    ask_from = std::numeric_limits<std::int64_t>::max();
    const built_line to_here = build(s, head, s.normal, s.index, builder::head, s.remain.list(), false, k_art,
                                     break_type::other_break_type_zero_width);
    if (!(to_here.line.natural_width - width_ > margin)) return;
    if (auto hyphenated = word_cut_after_checkpoint()) take_word_cut(std::move(*hyphenated), true, false);
    else declined_gen = checkpoint_gen;
  };
  const auto ask_at_end_hyphen = [&]() __attribute__((always_inline)) {
    if (end_hyphen_at_ == s.index) [[unlikely]]
      ask_ahead();
  };
  // While the paragraph's start heads the checkpoint, the word after it is
  // asked about for line 1, where a word in the first line's styles is
  // never cut. Once the start is dropped at a break past that word (its
  // line overran there), the word is asked about for the later lines, and
  // the walk goes back to the checkpoint with the cut. Its hyphens are
  // marked for the later lines (later_lines_only): no line from the start
  // ends at one, here or in a walk over the items handed back. True where
  // a word is cut.
  const auto ask_for_later_lines = [&](const knuth& item) __attribute__((noinline, cold)) {
    if (declined_gen != checkpoint_gen || checkpoint.active.front()->next_line_i != 1 ||
        declines_by_style(2, checkpoint.normal.list(), checkpoint.remain.list(), true))
      return false;
    auto hyphenated = word_cut_for(2);
    if (!hyphenated) return false;
    take_word_cut(std::move(*hyphenated),
                  item_hyphenation_ && is_forced_break(item) &&
                      boxes_alone(s.normal.tail(), s.index - checkpoint.index - 1),
                  true);
    return true;
  };
  // A hyphen no first line ends at (later_lines_only), met while the start
  // heads the walk: from the start alone it is no break. With later points
  // their lines alone may end there; the start's line, the longest, still
  // tells the break too loose for all of them, or overfull, where the
  // walk's own steps go on as at any break (the start's lines only grow).
  // Out of the walk's loop, which ran some 0.4% slower with the two tests
  // in it.
  enum class later_hyphen { as_any_break, next_item, give_up };
  const auto at_later_lines_hyphen = [&](std::int64_t end, break_type t)
                                         __attribute__((noinline, cold)) -> later_hyphen {
    if (s.active.size() == 1) return later_hyphen::next_item;
    build_into(head_line_, s, s.active.front(), s.first, end, builder::head, s.remain.list(), false, k_art, t,
               nullptr);
    if (overfull_for(goal_, head_line_.line.ratio)) return later_hyphen::as_any_break;
    const auto no_line_ends_here = [&](bool ask) {
      save_state(checkpoint, s);
      ++checkpoint_gen;
      settle_if_moved(s);
      if (ask) ask_at_end_hyphen();
      return later_hyphen::next_item;
    };
    if (too_loose(goal_, head_line_.line.ratio)) return no_line_ends_here(true);
    if (declined_gen != checkpoint_gen) {
      if (auto hyphenated = word_cut_after_checkpoint()) {
        take_word_cut(std::move(*hyphenated), false, false);
        return later_hyphen::next_item;
      }
      declined_gen = checkpoint_gen;
    }
    // The lines from the later points; where the first of them is too
    // loose, none ends here.
    const fbp_ref j = add_later_lines_break(s, end, t, k_art);
    if (j->solns.empty()) return no_line_ends_here(false);
    checkpoint.active.release();
    s.active.push_back(j);
    if (s.active.size() > k_most_active) return later_hyphen::give_up;
    save_state(checkpoint, s);
    ++checkpoint_gen;
    if (s.index >= check_at_) settle_or_mark(s);
    ask_at_end_hyphen();
    return later_hyphen::next_item;
  };

  while (true) {
    // 2. The end of the items.
    if (s.remain.empty()) {
      pi_before.reset();  // the last item's, which nothing reads now
      return finish(s, checkpoint, s.active.back(), {});
    }

    // 3. Evaluate the next item.
    const bool want_first = s.active.wants_first();
    const bool want_other = s.active.wants_other();
    auto ev = evaluate(s.pi, want_first, want_other, s.remain.list());
    // The state before the item, for looking at it again (step 11): the
    // active points are still the same then, and the lists are the new
    // cells' tails. The lists' handles move into the new cells: no handle
    // of a list is counted up and down again for every item.
    pi_before.reset();
    if (ev.other.pi) {
      pi_before = std::exchange(s.pi, std::move(*ev.other.pi));
      note_pi_change(s, *pi_before, ev);
    }
    const borrowed_items remain_before = s.remain;
    s.remain.pop_front();
    // Inline at its calls: a closure kept for them was written at every item.
    auto back_to_before = [&]() __attribute__((always_inline)) {
      hold_tops(s);
      if (pi_before) {
        s.pi = std::move(*pi_before);
        if (!pi_changes_.empty()) forget_pi_changes_from(s.index);
      }
      s.normal = s.normal.tail();
      if (want_first) s.first = s.first.tail();
      s.index -= 1;
      s.remain = remain_before;
    };
    // While no item has set the first line apart, its list is the very
    // cells of the later lines' list: an item that comes out the same for
    // both is then linked once, not copied into a cell of the first list's
    // own. An evaluation that hands the first line a cell of its own (the
    // general way, which operations other than the item layer's take) is
    // linked as it comes; FirstLinesReadTheirOwnSpacesWhereTheListsShareCells
    // holds the two to one result.
    const bool first_shared = want_first && s.first.same(s.normal);
    ev.other.cell.link_onto(s.normal);
    if (want_first) {
      if (!ev.first_as_other) {
        assert(!ev.first_line.empty());
        ev.first_line.link_onto(s.first);
      } else if (first_shared) {
        s.first = s.normal;
      } else {
        s.first = cons_taking(s.normal.head(), std::move(s.first));
      }
    }
    s.index += 1;
    const knuth& item = s.normal.head();
    // The item evaluated before this one, if any, read from the cell below,
    // so no handle of the list is made for it.
    const knuth* previous = nullptr;
    if (auto below = ++s.normal.begin(); below != s.normal.end()) previous = &*below;
    // The sums read the records just made; where none was made (a list
    // that left the records' chain), the item's own is made.
    // Inline at its two calls: out of line, it cost its call at every item.
    const auto sum_head = [&](sums_table& sums, std::int64_t n, const items& list) __attribute__((always_inline)) {
      if (const kn::item_record* r = kn::record_head(n, memo_, list)) push_sums(sums, s.index, *r);
      else push_sums(sums, s.index, kn::record_of(list.head()));
    };
    sum_head(normal_sums_, 2, s.normal);
    if (want_first) sum_head(first_sums_, 1, s.first);

    // 4. An inline float ends the walk at the cheapest point so far.
    if (const auto* ib = kn::box_as<kn::box_alt::inline_block>(item);
        ib && ib->block_style.ptr() && kn::style_is_float(*ib->block_style)) {
      fbp_ref best = s.active.front();
      exact_demerits best_d = std::numeric_limits<double>::infinity();
      for (const auto& p : s.active) {
        exact_demerits d = std::numeric_limits<double>::infinity();
        for (const auto& x : p->solns)
          if (x.demerits < d) d = x.demerits;
        if (d < best_d) best_d = d, best = p;
      }
      ended_by_float_ = true;
      return finish(s, checkpoint, best, s.remain.list());
    }

    // 5. Not a break: accept.
    if (!legal_break_after(previous, item)) {
      if (s.index >= ask_from) [[unlikely]]
        ask_past_edge();
      continue;
    }
    const break_type t = *kn::break_type_of(item);

    // 6. The line from the head. Dropping points from the front (step 11)
    // comes back here with the same item.
    const std::int64_t end = s.index;
    // The line from the new head, measured while looking for it.
    carried = false;
  from_the_head:
    const fbp_ref head = s.active.front();
    const items* head_of = &s.normal;
    if (head->next_line_i == 1) [[unlikely]] {
      head_of = &s.first;
      // From the start, a hyphen no first line ends at.
      if (kn::is_later_lines_hyphen(item)) {
        const later_hyphen next = at_later_lines_hyphen(end, t);
        if (next == later_hyphen::give_up) return given_up(s);
        if (next == later_hyphen::next_item) continue;
      }
    }
    const items& head_list = *head_of;
    if (!is_forced_break(item) && certainly_too_loose(*head, end, head_list.head())) {
      save_state(checkpoint, s);
      ++checkpoint_gen;
      if (settled_stop_due(s)) [[unlikely]] {
        if (std::optional<total_fit_result> r = end_settled(s, checkpoint)) return std::move(*r);
      }
      settle_if_moved(s);
      ask_at_end_hyphen();
      continue;
    }
    // A head line that is certainly overfull is not measured: it is made
    // only if it is taken as it is (step 11.4). Without a joiner before
    // its break, the lines from later points are the point builder's.
    bool head_overfull = false;
    if (!carried && measures_ && !is_forced_break(item) &&
        certainly_overfull(*head, end, head_list.head())) {
      // The sums tell a line overfull only at a space, where the item
      // layer's test is not asked (see head_joiners).
      head_overfull = !head_joiners(head_list, end - head->index, s.remain.list()).first;
    }
    // Made over by build_head; until then (a head known overfull) step 11
    // reads the joiner before the break alone, which is none then.
    built_line& head_line = head_line_;
    if (head_overfull) head_line.joiner_before = false;
    auto build_head = [&] {
      build_into(head_line, s, head, head_list, end, builder::head, s.remain.list(), false, k_art, t,
                 carried ? &head_line : nullptr);
    };
    if (!head_overfull && !(carried && retake_carried(s, *head, end, t))) build_head();
    carried = false;
    const bool loose = !head_overfull && too_loose(goal_, head_line.line.ratio);

    // 7. Too loose and not forced: no line ends here.
    if (loose && !is_forced_break(item)) {
      save_state(checkpoint, s);
      ++checkpoint_gen;
      if (settled_stop_due(s)) [[unlikely]] {
        if (std::optional<total_fit_result> r = end_settled(s, checkpoint)) return std::move(*r);
      }
      settle_if_moved(s);
      ask_at_end_hyphen();
      continue;
    }

    // 8. Lazy hyphenation of the word after the checkpoint. Looking at a
    // break again from a later head asks about the same checkpoint, whose
    // word hyphenation has just declined: it would decline again.
    // A forced break reached from the checkpoint through boxes alone, or a
    // space reached through boxes that each add width, notes where the
    // cut, if any, leaves its last hyphen (the items since the checkpoint,
    // read just now, cost the walk more than looking at them again).
    if (declined_gen != checkpoint_gen) {
      if (auto hyphenated = word_cut_after_checkpoint()) {
        const bool forced = is_forced_break(item);
        const std::int64_t between = s.index - checkpoint.index - 1;
        take_word_cut(std::move(*hyphenated),
                      item_hyphenation_ && (forced ? boxes_alone(s.normal.tail(), between)
                                                   : at_plain_space(item) &&
                                                         widening_boxes_alone(s.normal.tail(), between)),
                      forced);
        continue;
      }
      declined_gen = checkpoint_gen;
    }

    // 10. A feasible (or forced) break.
    if (!head_overfull && !overfull_for(goal_, head_line.line.ratio)) {
      const std::optional<double>& art = loose ? k_no_art : k_art;
      auto j = add_break_point(s, s.active.all(), end, t, head_line.joiner_before, head_line.joiner_after, art,
                               &head_line);
      if (j->solns.empty()) {
        // Before a joiner the head's line is judged with the box before the
        // break mapped again with the joiner, the lines drafted here with
        // the joiner only in its text: where the joiner's own advance (its
        // letter spacing, say) was all that kept the head's line from being
        // too loose, every drafted line is, and as at step 7 no line ends
        // here. Nothing else leaves a break that is not forced without one.
        if (is_forced_break(item)) abort::abort("L2428");
        save_state(checkpoint, s);
        ++checkpoint_gen;
        settle_if_moved(s);
        continue;
      }
      if (is_forced_break(item)) {
        s.active = {j};
      } else {
        checkpoint.active.release();  // the checkpoint is the state here next
        s.active.push_back(j);
        // A line whose items add no width as it grows (negative letter or
        // word spacing) is never overfull, so no point would ever leave the
        // front and every break would weigh a line from every break before
        // it. Ordinary lines hold a few dozen points. Dropping the oldest
        // beyond this many would cut short the lines of a measure wide
        // enough to hold more breaks than that, whose long lines start
        // there: the walk gives up instead, and its caller sets the lines
        // one at a time.
        if (s.active.size() > k_most_active) [[unlikely]]
          return given_up(s);
      }
      save_state(checkpoint, s);
      ++checkpoint_gen;
      if (settled_stop_due(s)) [[unlikely]] {
        if (std::optional<total_fit_result> r = end_settled(s, checkpoint)) return std::move(*r);
      }
      if (s.index >= check_at_) [[unlikely]]
        settle_or_mark(s);
      ask_at_end_hyphen();
      continue;
    }

    // 11. Overfull from the head. Lines from later points are shorter: the
    // first of them that is not overfull becomes the head, and the points
    // before it go, since their lines only grow. (Looking at the second
    // point alone would force a break at the checkpoint while a feasible
    // line from a third point exists, and lose the best breaking.)
    const fbp_ref second = s.active.size() > 1 ? s.active[1] : nullptr;
    std::size_t first_fit = 0;
    // The lines from later points are made over the head's, which 11.4
    // makes again if it comes to that.
    const bool j1 = head_line.joiner_before;
    bool head_line_gone = head_overfull;
    for (std::size_t i = 1; i < s.active.size() && !first_fit; ++i) {
      if (!j1 && measures_ && certainly_overfull(*s.active[i], end, s.normal.head())) continue;
      build_later(s, s.active[i], end, j1, t);
      head_line_gone = true;
      if (!overfull_for(goal_, head_line.line.ratio)) {
        first_fit = i;
        carried = true;
      }
    }
    if (first_fit) {
      s.active.erase_front(first_fit);
      if (head->next_line_i == 1 && ask_for_later_lines(item)) [[unlikely]]
        continue;
      // Evaluated again for the new head, a break item comes out as it did
      // (its evaluation leaves the page state alone), unless the head it was
      // evaluated for was the first line's and asked for its version too:
      // then the walk steps back and evaluates it anew.
      if (!want_first) goto from_the_head;
      carried = false;
      back_to_before();
      continue;
    }
    const fbp_ref q = second ? second : head;
    assert(checkpoint.cuts == s.cuts && checkpoint.index <= s.index);
    if (!checkpoint.normal.empty() && checkpoint.index > q->index &&
        kn::break_type_of(checkpoint.normal.head())) {
      // Back at the checkpoint, the break there is forced.
      hold_tops(s);
      restore_state(s, checkpoint);
      if (!pi_changes_.empty()) forget_pi_changes_from(s.index + 1);
      const knuth& k = s.normal.head();
      const auto [j1, j2] = joiners(s.normal.tail(), k, s.remain.list());
      // At a hyphen no first line ends at, the checkpoint was kept there for
      // the later points' lines (the start's alone is never kept there): the
      // break is forced from the first of them instead of the start.
      const std::size_t from = s.active.front()->next_line_i == 1 && kn::is_later_lines_hyphen(k) ? 1 : 0;
      if (from >= s.active.size()) abort::abort("total fit: a hyphen for later lines kept from the start alone");
      auto j = add_break_point(s, s.active.all().subspan(from, 1), s.index, *kn::break_type_of(k), j1, j2, k_no_art);
      if (j->solns.empty()) abort::abort("L4724");
      s.active = {j};
      ++checkpoint_gen;
      save_state(checkpoint, s);
      if (s.index >= mark_at_) [[unlikely]]
        mark_if_due(s);
      continue;
    }
    if (second) {
      s.active.erase_front(1);
      if (head->next_line_i == 1 && ask_for_later_lines(item)) [[unlikely]]
        continue;
      if (!want_first) goto from_the_head;
      back_to_before();
      continue;
    }

    // 11.4 Cut the line from the head, or take it overfull.
    const std::int64_t n = end - head->index;
    // Cut without the joiner the line's first word takes: the joiner only
    // changes the word's text, not its measure, so the cut falls where it
    // would with it; and the items kept go back into the walk's list, in
    // which the line's start has no joiner yet (the line made from them
    // below adds it, as every line from this point does).
    const items line_rev = take(head_list, n);
    double so_far = 0;
    for (const auto& k : line_rev) so_far += kn::item_width_in_line(k);
    const double left = width_ - indent_width(head->next_line_i);
    const std::int64_t cut_line = head->next_line_i;
    auto cut = ops_.overflow_wrap(s.pi, cut_line, line_rev, left, so_far);
    if (head_line_gone) build_head();
    price(head_line);
    if (!cut || cut->stay_reversed.empty()) {
      end_head_line(s, checkpoint, checkpoint_gen, *head, head_list, head_line.line, head_line.joiner_after);
      continue;
    }
    bool j2 = false;
    const test_line taken = take_cut(s, head, n, n - 1, cut->stay_reversed, cut->cut_reversed,
                                     cons(cut->break_item, s.remain.list()), j2);
    end_head_line(s, checkpoint, checkpoint_gen, *head, head_list, taken, j2);
    // What the cut leaves may be a run with no break that every line from
    // here cuts again: those lines need not read it to its end. The break
    // that ends it must leave the page state as it was, since a line that
    // stops short of it no longer evaluates it.
    double font = 0;
    bool narrows = false;
    if (run_cuts_ && !pi_before && runs_cut_short(s) &&
        run_cuts_->stay(s.pi, cut_line, cut->cut_reversed, font, &narrows))
      through_run(s, checkpoint, checkpoint_gen, font, narrows);
  }
}

test_line walker::take_cut(walk_state& s, fbp_ref head, std::int64_t n, std::int64_t divided,
                           const items& stay_reversed, const items& cut_reversed, items after, bool& j2) {
  const std::int64_t kept = static_cast<std::int64_t>(stay_reversed.size());
  const std::int64_t line_end = head->index + kept;
  // Cut between items, the pieces are the items the line held; else one
  // of them came apart in two.
  if (kept + static_cast<std::int64_t>(cut_reversed.size()) != divided) note_split(line_end);
  auto on_top = [&](const items& list) { return kn::reverse_onto(kn::reverse(stay_reversed), drop(list, n)); };
  const bool first_line = head->next_line_i == 1;
  hold_tops(s);
  s.normal = on_top(s.normal);
  if (first_line) s.first = on_top(s.first);
  const bool hyphen_known = end_hyphen_known(s.cuts);
  s.remain = keep_rest(kn::reverse_onto(cut_reversed, std::move(after)));
  ++s.cuts;
  // `after` starts with the item after the `divided` ones the cut shares
  // out: the break item at overflow, the run's next cell through a run.
  if (hyphen_known) [[unlikely]]
    carry_end_hyphen(s.cuts, head->index + divided + 1, line_end, static_cast<std::int64_t>(cut_reversed.size()));
  s.index = line_end;
  if (!pi_changes_.empty()) roll_back_pi(s, line_end);
  std::int64_t at = head->index;
  for (const auto& k : kn::reverse(stay_reversed)) {
    ++at;
    const kn::item_record r = kn::record_of(k);
    push_sums(normal_sums_, at, r);
    if (first_line) push_sums(first_sums_, at, r);
  }
  const auto b = build(s, head, first_line ? s.first : s.normal, line_end, builder::head, s.remain.list(), false, k_art,
                       break_type::other_break_type_zero_width);
  test_line taken = b.line;
  taken.local_demerits = 0;
  j2 = b.joiner_after;
  return taken;
}

void walker::note_pi_change(std::int64_t index, const page_info& before) {
  forget_pi_changes_from(index);
  if (pi_changes_.size() >= 64) forget_dead_pi_changes();
  pi_changes_.push_back({index, before});
}

void walker::note_pi_change(const walk_state& s, const page_info& before, const evaluated& ev) {
  note_pi_change(s.index + 1, before);
  if (exact_)
    note_read(s.index + 1, s.remain.list(), s.active.wants_other() ? &ev.other.item() : nullptr,
              s.active.wants_first());
}

void walker::forget_pi_changes_from(std::int64_t index) {
  while (!pi_changes_.empty() && pi_changes_.back().index >= index) pi_changes_.pop_back();
  if (ex_)
    while (!ex_->reads.empty() && ex_->reads.back().index >= index) ex_->reads.pop_back();
}

void walker::forget_dead_pi_changes() {
  const std::optional<std::int64_t> live = oldest_live_index();
  if (!live) return;
  const std::int64_t dead = *live;
  std::size_t k = 0;
  while (k < pi_changes_.size() && pi_changes_[k].index <= dead) ++k;
  pi_changes_.erase(pi_changes_.begin(), pi_changes_.begin() + static_cast<std::ptrdiff_t>(k));
}

void walker::roll_back_pi(walk_state& s, std::int64_t index) {
  std::size_t k = pi_changes_.size();
  while (k > 0 && pi_changes_[k - 1].index > index) --k;
  if (k == pi_changes_.size()) return;
  s.pi = std::move(pi_changes_[k].before);
  pi_changes_.resize(k);
  if (ex_)
    while (!ex_->reads.empty() && ex_->reads.back().index > index) ex_->reads.pop_back();
}

void walker::note_split(std::int64_t second) {
  cut_any_ = true;
  --ref_at_;
  --other_at_;
  --phase_;
  // From the item after the second piece on the items are the ones held
  // to, each one place on, as is the bound before: a live point whose
  // break item lies there reads none of the pieces.
  ref_from_ = std::max(ref_from_ + 1, second + 1);
  other_from_ = std::max(other_from_ + 1, second + 1);
  move_older_refs(1, second + 1);
  marks_before_split_ = trail_ ? trail_->marks.size() : 0;
}

void walker::note_word_cut(std::int64_t at, const items& before, const items& cut) {
  // The cut reads no further than the word's first break after it: its
  // new cells are a few, and the first cell it shares is looked for among
  // as many of the old ones (the end of both lists counting as shared).
  constexpr std::size_t k_most = 64;
  std::array<items::iterator, k_most + 1> was;
  std::size_t known = 0;
  for (auto o = before.begin(); known <= k_most; ++o) {
    was[known++] = o;
    if (o == before.end()) break;
  }
  std::size_t j = 0;
  for (auto n = cut.begin(); j <= k_most; ++n, ++j) {
    for (std::size_t k = 0; k <= j && k < known; ++k)
      if (was[k] == n) {
        const auto added = static_cast<std::int64_t>(j - k);
        // The cut's last new cell is the item at + j.
        const std::int64_t last_new = at + static_cast<std::int64_t>(j);
        other_at_ -= added;
        other_from_ = std::max(other_from_ + added, last_new);
        if (!ref_) return;
        ref_at_ -= added;
        phase_ -= added;
        ref_from_ = std::max(ref_from_ + added, last_new);
        move_older_refs(added, last_new);
        return;
      }
    if (n == cut.end()) break;
  }
  other_from_ = k_all_bound;
  if (!ref_) return;
  ref_from_ = k_all_bound;
  move_older_refs(0, k_all_bound);
}

void walker::end_head_line(walk_state& s, saved_state& checkpoint, std::uint64_t& checkpoint_gen, const fbp& head,
                           const items& list, const test_line& taken, bool j2) {
  draft_buffer& solns = gathered_;
  solns.clear();
  if (head.solns.size() != 1) ++choices_;
  extend_all(s, page_side(s), head, taken, solns);
  if (solns.empty()) abort::abort("L5176");
  // The list the taken line was made from: the line's break item on top.
  solns.reverse();  // make_fbp reads them from the back
  auto j = make_fbp(s, s.index, solns, list, taken.testline_break_type, j2);
  if (j->solns.empty()) abort::abort("L8153");
  s.active = {j};
  save_state(checkpoint, s);
  ++checkpoint_gen;
  settle_if_moved(s);
  if (s.index >= mark_at_) [[unlikely]]
    mark_if_due(s);
}

void walker::note_end_hyphen(const saved_state& checkpoint, bool forced) {
  // The cut copied the boxes before the word and put its pieces, a penalty
  // between each two, in front of the cells after it, which run on to the
  // forced break: past the last piece no penalty comes.
  end_hyphen_at_ = -1;
  std::int64_t at = checkpoint.index, last = -1;
  bool box_before = false;
  for (const knuth& k : checkpoint.remain.list()) {
    ++at;
    if (std::holds_alternative<ka::penalty>(k)) {
      last = at;
      box_before = false;
      continue;
    }
    if (last >= 0 && box_before) break;
    if (!std::holds_alternative<ka::box>(k) || (!forced && !adds_width(k))) return;
    box_before = true;
  }
  if (last < 0) return;
  end_hyphen_forced_ = forced;
  end_hyphen_at_ = last;
  end_hyphen_rests_ = rests_kept_;
  end_hyphen_cuts_ = checkpoint.cuts;
}

void walker::carry_end_hyphen(std::uint64_t cuts, std::int64_t first_after, std::int64_t line_end,
                              std::int64_t cut_off) {
  if (end_hyphen_at_ < first_after) {
    end_hyphen_at_ = -1;
    return;
  }
  end_hyphen_at_ += line_end + cut_off + 1 - first_after;
  end_hyphen_rests_ = rests_kept_;
  end_hyphen_cuts_ = cuts;
}

bool walker::runs_cut_short(const walk_state& s) const {
  // The hyphenation the walk would ask at the run's end declines every
  // word of a run (layout leaves each whole); and a joiner in front of
  // the next line shapes its first word anew, which the sums do not bound.
  const fbp& head = *s.active.front();
  return item_hyphenation_ && s.active.size() == 1 && head.next_line_i != 1 && !head.prepend_zwj &&
         !s.active.wants_first() && s.active.wants_other() && !s.remain.empty();
}

std::optional<walker::sums_to_here> walker::line_sums_to_here(const walk_state& s, const fbp& head,
                                                              bool pieces) const {
  const knuth& last = s.normal.head();
  if (!(kn::is_word_or_non_word(last) || (pieces && kn::box_as<kn::box_alt::grapheme_seq>(last))) ||
      kn::text_box_fields(last)->graphemes.empty())
    return std::nullopt;
  const auto pe = static_cast<std::size_t>(s.index - normal_sums_.from());
  const auto pr = static_cast<std::size_t>(head.index - normal_sums_.from());
  if (normal_sums_.size() != pe + 1 || pr >= pe) return std::nullopt;
  const raw_sums& a = normal_sums_[pr];
  const raw_sums& b = normal_sums_[pe];
  // Beyond the cut's own tolerance and the rounding of the running sums.
  return sums_to_here{&a, &b, b.width - a.width + indent_width(head),
                      1e-4 + 1e-6 * (1 + std::abs(width_)) + 1e-9 * (1 + std::abs(a.width) + std::abs(b.width))};
}

bool walker::past_run_edge(const walk_state& s, const fbp& head, double font, double back,
                           std::int32_t narrowed) const {
  // A word, or a piece an earlier cut left of one, with graphemes last: a
  // line's end is trimmed back no further than a text box, and the open
  // cut reads the style where it stops. A walk that starts again part way
  // into a paragraph its cuts made reads such pieces all along the run.
  const auto sums = line_sums_to_here(s, head, true);
  // The line holds the run's boxes and calls alone, from the cut that
  // started it: finishing it trims nothing and, with no seam, joins
  // nothing, so it measures what the sums say whatever the sign of each
  // width. The narrowed boxes are the only odd measures allowed in it.
  if (!sums || sums->to->risky - sums->from->risky != narrowed || sums->to->shrink != sums->from->shrink)
    return false;
  // Past the margin, every item not read starts past the edge, and the
  // line to the run's end, which holds all of this one and more of no
  // shrink, is overfull: justified, a line wider than the measure with no
  // shrink is; a ragged line must pass it by a ten-thousandth of its
  // allowance, which one and a half ems of the run's largest font bound.
  // Text narrower than nothing ahead may bring the line back by `back`.
  double margin = sums->margin;
  if (is_ragged(goal_)) margin += 1.5e-4 * (1 + 1e-6) * std::max(16.0, font);
  return sums->width - back - width_ > margin;
}

void walker::through_run(walk_state& s, saved_state& checkpoint, std::uint64_t& checkpoint_gen, double font,
                         bool narrows) {
  // The items to the run's end are boxes and footnote calls that stay in
  // it: the walk would evaluate each, find no break, and at the run's end
  // find the line from the cut's point overfull and cut it again, where
  // the cut depends on the items up to the edge alone. So it stops once
  // past the edge and cuts there (where the line holds no place to cut yet,
  // it reads on and asks again, below), and leaves the rest of the run
  // unread.
  // The page state the calls and their numbers move is kept as the walk's
  // loop keeps it, for the cut to go back to.
  //
  // Where the run's text may be narrower than nothing, a line past the edge
  // may come back inside it: it stops only at a cell whose low it knows,
  // past the edge by more than the items from that cell on can take back.
  // The lows are those of the cells the walk's cut left to the run's end;
  // each later cut leaves the same cells past its few cut items, which have
  // none, and the table holds them, so their addresses stay unique.
  // A counter box among the cells was measured at the count the cut line
  // met it at; the walk meets it at that count too, since it goes on from
  // the state the cut line had at the cut (roll_back_pi) through the same
  // cells, whose calls reset no counter: it measures as the lows took it,
  // narrower than nothing or not.
  //
  // Else a line past the edge stays past it, but the line to the run's end
  // takes the width of a hyphen that ends it as well, which letter spacing
  // may make narrower than nothing: that line may then fit where the line
  // read so far does not, and the walk breaks there without a cut.
  items held;
  std::unordered_map<const knuth*, double> lows;
  std::vector<const knuth*> cells;
  auto it = s.remain.list().begin();
  const auto end = s.remain.list().end();
  for (; it != end && kn::in_run_cell(*it); ++it)
    if (narrows) cells.push_back(&*it);
  double back = 0;
  if (!narrows && it != end && std::holds_alternative<ka::penalty>(*it))
    back = -std::min(0.0, static_cast<double>(kn::item_width(*it)));
  if (narrows) {
    if (it == end) return;
    const std::vector<double> low = run_cuts_->lows(s.pi, cells, *it);
    held = s.remain.list();
    lows.reserve(cells.size());
    for (std::size_t i = 0; i < cells.size(); ++i) lows.emplace(cells[i], low[i]);
  }
  while (true) {
    const fbp& head = *s.active.front();
    std::int32_t narrowed = 0;
    // Past the edge, the line read so far may still hold no place to cut
    // (a measure narrower than a grapheme cuts after the word's last one,
    // at the next word): the cut of a longer line past the edge is still
    // the one made at the run's end, so the walk reads on and asks again
    // once the line is twice as long, which keeps the asking in the time
    // of the reading.
    std::optional<kn::open_line_cut> cut;
    std::int64_t n = 0, ask_at = 0;
    while (!s.remain.empty() && kn::in_run_cell(s.remain.list().head())) {
      bool at_edge = false;
      auto ev = evaluate(s.pi, false, true, s.remain.list());
      if (ev.other.pi) {
        const knuth& k = ev.other.item();
        if (!std::holds_alternative<ka::footnote>(k) && !kn::box_as<kn::box_alt::counter>(k))
          abort::abort("total fit: an item of a plain run moved the page state");
        note_pi_change(s.index + 1, std::exchange(s.pi, std::move(*ev.other.pi)));
      }
      s.remain.pop_front();
      ev.other.cell.link_onto(s.normal);
      s.index += 1;
      kn::item_record own;
      const kn::item_record* r = kn::record_head(2, memo_, s.normal);
      if (!r) own = kn::record_of(s.normal.head()), r = &own;
      push_sums(normal_sums_, s.index, *r);
      if (!narrows) {
        at_edge = past_run_edge(s, head, font, back);
      } else {
        if (!r->seam && std::isfinite(r->width_mid) && r->width_mid < 0 && r->stretch >= 0 && r->shrink >= 0)
          ++narrowed;
        if (s.remain.empty()) continue;
        const auto low = lows.find(&s.remain.list().head());
        if (low != lows.end()) at_edge = past_run_edge(s, head, font, -low->second, narrowed);
      }
      n = s.index - head.index;
      if (!at_edge || n < ask_at) continue;
      cut = run_cuts_->open(s.pi, head.next_line_i, take(s.normal, n), width_ - indent_width(head.next_line_i));
      if (cut) break;
      ask_at = 2 * n;
    }
    if (!cut) return;
    const bool stays = run_cuts_->stay(s.pi, head.next_line_i, cut->cut_reversed, font, narrows ? &narrows : nullptr);
    bool j2 = false;
    const test_line taken = take_cut(s, &head, n, n, cut->stay_reversed, cut->cut_reversed, s.remain.list(), j2);
    end_head_line(s, checkpoint, checkpoint_gen, head, s.normal, taken, j2);
    if (!stays || !runs_cut_short(s)) return;
  }
}


// The item layer's operations over a measurer that `with` lends for one
// call: with(page info, f) calls f with it and gives back what f makes,
// which is made in place, never moved through the layers.
template <class With>
item_ops make_ops(With with) {
  item_ops o;
  o.evaluate = evaluate_with<With>{with, std::make_shared<memo_under>()};
  o.hyphenate_next_word = item_hyphenation{};
  o.overflow_wrap = overflow_wrap_with<With>{with};
  o.finish_line = finish_line_with<With>{with};
  o.add_break_item_flags = [with](std::int64_t n, const page_info& pi, const items& line_reversed,
                                  const knuth& break_item, const items& after) {
    return with(pi, [&](const kn::text_measurer& m) {
      auto r = kn::add_break_item_flags(m, n, line_reversed, break_item, after);
      return flagged_line{std::move(r.line_reversed), r.flags.before, r.flags.after};
    });
  };
  o.joiners_needed = item_joiners{};
  o.append_joiner_if = kn::append_joiner_if;
  o.prepend_joiner_if = kn::prepend_joiner_if;
  o.prepend_joiner_reversed_if = kn::prepend_joiner_reversed_if;
  o.measure_finished = measure_finished_with<With>{with};
  return o;
}

}  // namespace

namespace {

// The product's operations bound to one call's measurer.
item_ops layout_ops(layout_measurer& lm) {
  return make_ops(layout_with{&lm});
}

}  // namespace

item_ops item_ops_with(const kn::text_measurer& m) {
  return make_ops(measurer_with{&m});
}

namespace {

// The product's operations and their measurer, kept by the thread from
// walk to walk: made for each walk, the ten operations and the evaluation
// memo cost every walk two heap blocks and some nine hundred instructions,
// which a short paragraph's walk felt. Each walk is handed them as a new
// pair would be: the walk before emptied the measurer and the memo when it
// let go of them. A walk that finds them in use (one started from within
// another) makes its own, as every walk did.
class kept_layout_ops {
 public:
  kept_layout_ops() = default;
  // The operations point at the measurer.
  kept_layout_ops(const kept_layout_ops&) = delete;
  kept_layout_ops& operator=(const kept_layout_ops&) = delete;

  template <class F>
  total_fit_result with(const F& f) {
    if (busy_) {
      layout_measurer lm;
      return f(layout_ops(lm));
    }
    struct hand_back {
      kept_layout_ops& k;
      ~hand_back() { k.forget(); }
    } back{*this};
    busy_ = true;
    return f(ops_);
  }

 private:
  void forget() noexcept {
    lm_.forget();
    *spaces_ = memo_under{};
    busy_ = false;
  }
  layout_measurer lm_;
  item_ops ops_ = layout_ops(lm_);
  memo_under* spaces_ = ops_.evaluate.target<evaluate_with<layout_with>>()->spaces.get();
  bool busy_ = false;
};

kept_layout_ops& thread_layout_ops() {
  thread_local kept_layout_ops k;
  return k;
}

}  // namespace

walk_counts walk_counts_now() {
  walk_counts c = t_counts;
  c.records_copied += t_records_copied;
  return c;
}
void set_meeting(bool on) { t_meeting = on; }
void set_sliding(bool on) { t_sliding = on; }
void set_meeting_older(bool on) { t_meeting_older = on; }
void set_tie_runs(bool on) { t_tie_runs = on; }
void set_plain_meeting_at_last_mark(bool on) { t_last_mark_plain = on; }

std::vector<const walk_trail*> trails_read_through(const walk_trail& t, bool given) {
  std::vector<const walk_trail*> out;
  // The pointers stay valid while the trails' holders do: the caller's.
  if (given || uncut_trail(t))
    if (const auto o = t.other.lock()) out.push_back(o.get());
  if (given)
    for (const walk_trail::older_walk& w : t.older)
      if (const auto o = w.trail.lock()) out.push_back(o.get());
  return out;
}

namespace {

// A text's styles: its own and, on a first line, the first line's (else
// null).
std::array<const css::style::style*, 2> styles_of(const kn::text_common& t) {
  return {t.style().operator->(), t.first_line() ? t.first_line()->style.operator->() : nullptr};
}

// Whether the walk may cut a text box into pieces: a word at its hyphens,
// any text to fit its line.
bool may_be_cut(const kn::knuth& k, const kn::text_common& t) {
  for (const css::style::style* st : styles_of(t)) {
    if (!st) continue;
    if (st->text->overflow_wrap == css::text::overflow_wrap::break_word) return true;
    if (kn::box_as<kn::box_alt::word>(k) && css::style::hyphens(*st) == css::text::hyphens::auto_) return true;
  }
  return false;
}

// An item's least width, for never_gives_up: what it adds to a line at
// the least on any page, or nothing where that is not known (a script
// function's text, spaces measured only as they are evaluated). A line's
// glue counts at most 0: at a line's start glue goes, and taken as 0 or
// less it can only have lowered the bound.
std::optional<double> least_width(const kn::knuth& k) {
  constexpr double reach = 3.01;  // past either goal's shrink limit (see overfull_for)
  // An inline block's width follows the page's (a percentage, a width
  // left to its content) and was read wherever the list was last
  // evaluated: nothing is known of it but that, with no margin below
  // nothing on either side, its box is never narrower than nothing.
  if (const auto* ib = kn::box_as<kn::box_alt::inline_block>(k)) {
    if (!ib->block->block_style) return std::nullopt;
    const css::style::style& st = *ib->block->block_style;
    const auto never_negative = [](const css::box::margin& m) {
      if (const auto* l = std::get_if<css::box::margin_length>(&m)) return l->value >= 0;
      if (const auto* p = std::get_if<css::box::margin_percent>(&m)) return p->value >= 0;
      if (const auto* pl = std::get_if<css::box::margin_percent_plus_length>(&m))
        return pl->percent >= 0 && pl->length >= 0;
      return true;  // auto: nothing
    };
    if (!never_negative(st.margin_left) || !never_negative(st.margin_right) ||
        !never_negative(css::style::margin_inside(st)) || !never_negative(css::style::margin_outside(st)))
      return std::nullopt;
    return 0.0;
  }
  if (const auto* b = std::get_if<ka::box>(&k)) {
    if (std::holds_alternative<kn::box_alt::pre_space>(b->b) || std::holds_alternative<kn::box_alt::charlike_space>(b->b))
      return std::nullopt;
    const kn::text_common* t = kn::text_box_fields(k);
    if (!t) return kn::item_width(k);
    // A counter's text and a glyph by its index are measured on the page:
    // never less than nothing without negative spacing.
    if (std::holds_alternative<kn::box_alt::counter>(b->b) || std::holds_alternative<kn::box_alt::glyph_index>(b->b)) {
      for (const css::style::style* st : styles_of(*t))
        if (st && (util::letter_spacing(*st) < 0 || util::word_spacing(*st, 0) < 0 || util::word_spacing(*st, 1) < 0))
          return std::nullopt;
      return 0.0;
    }
    // A text cut into pieces may come out narrower in them (kerning, a
    // ligature undone): taken at half its width, and not at all where it
    // is narrower than nothing.
    const double w = kn::item_width(k);
    if (!may_be_cut(k, *t)) return w;
    if (w < 0) return std::nullopt;
    return w / 2;
  }
  if (std::holds_alternative<ka::glue>(k))
    return std::min(0.0, kn::item_width(k) - reach * kn::item_stretch_shrink(k).shrink);
  if (std::holds_alternative<ka::script_func_head>(k)) return std::nullopt;
  return 0.0;  // penalties, leaders, breaks, notes and the rest
}

// The breaks an item may hold: itself, and where the walk may cut it, a
// cut between any two of its graphemes (a counter's text may grow on
// another page).
std::int64_t breaks_in(const kn::knuth& k) {
  const kn::text_common* t = kn::text_box_fields(k);
  if (!t || !may_be_cut(k, *t)) return 1;
  if (kn::box_as<kn::box_alt::counter>(k)) return 1 + 32;
  const kn::shared_text* w = kn::word_text(k);
  return 1 + static_cast<std::int64_t>(std::max(t->graphemes.size(), w ? w->str().size() : 0));
}

}  // namespace

// A live point is one the line from which to the walk's place is not
// overfull: the walk drops the first of them while their line is, and a
// later point's line is part of an earlier's. So the live points lie
// within one line's reach of the walk's place, and a forced break only
// leaves fewer. The bound counts the breaks any stretch of items within a
// line's reach may hold, on any page:
//  - The items go into cells, each closed once its least widths sum to 0
//    or more (a word and the spaces after it, mostly), so the cells between
//    two of them sum to 0 or more and grow with the stretch.
//  - Between a line's first break (in cell L) and its last (in cell R) lie
//    cells L+1 to R-1 whole and parts of L and R. Those four, the ones a
//    line end may cut into or set anew, are each taken at their least,
//    less than 0 by at most `neg` (the most any cell's items below 0 sum
//    to); cells L+2 to R-2 at their sum.
//  - A line that is not overfull so has cells L+2 to R-2 summing to at
//    most the widest measure plus 4 neg, and its breaks are at most those
//    cells L to R hold.
// The walk gives up past k_most_active points after it adds one: so where
// the largest such count stays below that, it never does. The widths are
// the items' own, where a line is measured finished (pieces joined again,
// kerning across spans) and may come out a little narrower; every item
// counting as a break leaves room for that many times over. Were the
// bound short, the walk to the end that a packer makes past the settled
// lines would give up, which stops the job (pack_total_fit_lines) rather
// than set other lines.
bool never_gives_up(const items& rest, double widest) {
  struct cell {
    double width = 0;
    std::int64_t breaks = 0;
  };
  std::vector<cell> cells;
  cell open;
  double neg = 0, open_neg = 0;
  for (const kn::knuth& k : rest) {
    const std::optional<double> w = least_width(k);
    if (!w) return false;
    open.width += *w;
    open.breaks += breaks_in(k);
    if (*w < 0) open_neg -= *w;
    if (open.width >= 0) {
      cells.push_back(open);
      neg = std::max(neg, open_neg);
      open = {};
      open_neg = 0;
    }
  }
  if (open.breaks > 0) cells.push_back({0.0, open.breaks});
  neg = std::max(neg, open_neg);
  const double reach = widest + 4 * neg + 1;  // and the measures' rounding
  const std::size_t n = cells.size();
  std::vector<double> width(n + 1, 0.0);
  std::vector<std::int64_t> breaks(n + 1, 0);
  for (std::size_t i = 0; i < n; ++i) {
    width[i + 1] = width[i] + cells[i].width;
    breaks[i + 1] = breaks[i] + cells[i].breaks;
  }
  // The whole cells from a to b (not included) sum to width[b] - width[a].
  std::size_t r = 0;
  for (std::size_t l = 0; l < n; ++l) {
    r = std::max(r, l);
    while (r + 1 < n && (r + 1 < l + 4 || width[r] - width[l + 2] <= reach)) ++r;
    if (breaks[r + 1] - breaks[l] + 1 > static_cast<std::int64_t>(k_most_active)) return false;
  }
  return true;
}

std::int64_t own_list_from(std::int64_t start_index) {
  return start_index < 1 ? 0 : (start_index - 1) / k_mark_step * k_mark_step;
}

total_fit_result total_fit(const total_fit_args& a) {
  if (std::isnan(a.line_width)) abort::abort("R2336");
  return thread_layout_ops().with([&](const item_ops& ops) { return total_fit_from(ops, a, 0, 0); });
}

total_fit_result total_fit_from(const total_fit_args& a, std::int64_t start_index, std::int64_t line_count) {
  return thread_layout_ops().with(
      [&](const item_ops& ops) { return total_fit_from(ops, a, start_index, line_count); });
}

namespace {

total_fit_result walk(const item_ops& ops, const total_fit_args& a, std::int64_t start_index, std::int64_t line_count,
                      bool plain_loop, settle_options settling = {k_settle_from, k_settle_stride, k_settle_per_step},
                      settle_counts* counts = nullptr) {
  if (std::isnan(a.line_width)) abort::abort("R3336");
  if (!a.style.ptr()) abort::abort("total_fit: no style");
  walker w(ops, a, std::max(a.line_width, 0.0), plain_loop, settling);
  auto out = w.run(start_index, line_count);
  if (counts) *counts = w.settled_counts();
  return out;
}

}  // namespace

total_fit_result total_fit_from(const item_ops& ops, const total_fit_args& a, std::int64_t start_index,
                                std::int64_t line_count) {
  return walk(ops, a, start_index, line_count, true);
}

total_fit_result total_fit_from_general(const item_ops& ops, const total_fit_args& a, std::int64_t start_index,
                                        std::int64_t line_count) {
  return walk(ops, a, start_index, line_count, false);
}

total_fit_result total_fit_settling(const item_ops& ops, const total_fit_args& a, std::int64_t start_index,
                                    std::int64_t line_count, settle_options settling, settle_counts& counts) {
  return walk(ops, a, start_index, line_count, true, settling, &counts);
}

}  // namespace zelvar::pack::total_fit
