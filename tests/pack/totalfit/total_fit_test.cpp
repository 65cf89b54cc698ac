#include "pack/totalfit/total_fit.h"

#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <cmath>
#include <cstring>
#include <cstdio>
#include <filesystem>
#include <limits>
#include <malloc.h>
#include <map>
#include <random>
#include <thread>
#include <unordered_set>

#include "../breakers/breakers_fixture.h"
#include "../breakers/hyphenating.h"
#include "fixture.h"
#include "font_job.h"
#include "pack/knuth/line_ends.h"
#include "support/pinned_fonts.h"
#include "pack/costs/break_tuning.h"
#include "pack/costs/para_cost_curves.h"
#include "pack/costs/para_costs.h"
#include "pack/knuth/eval.h"
#include "support/kept_log.h"
#include "support/raised.h"

namespace zelvar::test::totalfit {
namespace {

using test_support::raised_by;

tf::total_fit_result run(const tf::total_fit_args& a) { return tf::total_fit_from(measured_ops(), a, 0, 0); }

double total_cost(const tf::total_fit_result& r) { return r.lines.empty() ? 0.0 : static_cast<double>(r.lines.front().cost_to_end); }

std::vector<std::int64_t> ends_of(const tf::total_fit_result& r) {
  std::vector<std::int64_t> v;
  for (const auto& l : r.lines) v.push_back(l.end_index);
  return v;
}

// ---- Exact totals ----

// Totals are exact counts below 2^62 and doubles from there on: sums of
// small costs do not depend on the total they are added to, and totals
// through lines priced beyond the counts still order by their size.
TEST(ExactDemerits, CountsExactlyBelowTheLimitAndOrdersAsDoublesBeyond) {
  using ed = tf::exact_demerits;
  const double inf = std::numeric_limits<double>::infinity();
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // Converted exactly from 2^-12 (its last bit is one count), rounded to
  // the nearest count, ties to even, below.
  const double lowest_exact = std::nextafter(0x1p-12, 1.0);
  EXPECT_EQ(ed(lowest_exact).to_double(), lowest_exact);
  EXPECT_EQ(ed(0x1p-65).count(), 0);          // half a count, tie to even (0)
  EXPECT_EQ(ed(0x1.8p-64).count(), 2);        // one and a half: to even (2)
  EXPECT_EQ(ed(0x1p-64 * 1.25).count(), 1);
  // Sums whose doubles would round by the total they start from.
  const ed a = 0x1p40, b = 0.1, c = 0.2;
  EXPECT_EQ((a + b + c) - a, b + c);
  EXPECT_EQ(((a + b) + c) - ((a + c) + b), ed(0.0));
  // Beyond 2^62: held as doubles, summed and ordered as doubles.
  const struct {
    double x, y;
    bool less;
  } order[] = {
      {0x1p62, std::nextafter(0x1p62, inf), true},
      {1e19, 5e19, true},
      {5e19, 1e19, false},
      {0x1p61, 0x1p62, true},
      {1e300, inf, true},
      {-1e300, 0.0, true},
      {-inf, -1e300, true},
      {1e20, 1e20, false},
  };
  for (const auto& o : order) {
    SCOPED_TRACE(std::to_string(o.x) + " < " + std::to_string(o.y));
    EXPECT_EQ(ed(o.x) < ed(o.y), o.less);
    EXPECT_EQ(ed(o.x).to_double(), o.x);
  }
  EXPECT_TRUE(ed(0x1p61).is_finite());
  EXPECT_FALSE(ed(1e20).is_finite());
  EXPECT_EQ((ed(1e20) + ed(3.0)).to_double(), 1e20 + 3.0);
  EXPECT_EQ((ed(0x1p61) + ed(0x1p61)).to_double(), 0x1p62);  // counts passing the limit
  EXPECT_EQ((ed(1e20) - ed(1e20)).to_double(), 0.0);
  EXPECT_EQ(ed(1e20) + ed(0.5) == ed(1e20), true);  // rounds as doubles do there
  // NaN is unordered; infinity less infinity is NaN.
  EXPECT_FALSE(ed(nan) < ed(1.0));
  EXPECT_FALSE(ed(1.0) < ed(nan));
  EXPECT_FALSE(ed(nan) == ed(nan));
  EXPECT_TRUE((ed(inf) - ed(inf)).is_nan());
  EXPECT_TRUE(ed(inf) == ed(inf));
}

// Telling whether two totals lie within a bound from their difference's
// high half must say what the difference's double says, also where the
// bound is that double or its neighbour, the gap straddles a count's 64
// low bits, or a total is held as a double.
TEST(ExactDemerits, AGapIsWithinABoundJustWhereItsDoubleIs) {
  using ed = tf::exact_demerits;
  const double inf = std::numeric_limits<double>::infinity();
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const auto plain = [](ed a, ed b, double bound) { return std::abs((a - b).to_double()) <= bound; };
  std::vector<std::pair<ed, ed>> pairs = {
      {ed(0.0), ed(0.0)},          {ed(1.0), ed(1.0 + 0x1p-52)}, {ed(0x1p40), ed(0x1p40 + 3.0)},
      {ed(0x1p61), ed(-0x1p61)},   {ed(1e20), ed(1e20 + 1e5)},   {ed(1e20), ed(3.0)},
      {ed(nan), ed(1.0)},          {ed(inf), ed(inf)},           {ed(0.3), ed(0.7)},
  };
  // Gaps that lie exactly halfway between two doubles (summed as totals,
  // not as doubles, which would round them first), one count below and
  // one past: above 2^64 counts, where the high half alone may decide,
  // and below it; then gaps whose low bits round the double either way.
  const ed count = ed(0x1p-64);
  for (int e : {0, 10, 30, 50, 60}) {
    const ed base = std::ldexp(1.0, e) + 0.1;
    for (const ed tie : {ed(0x1p53) + ed(1.0), ed(0x1p54) + ed(2.0), ed(0x1p54) + ed(6.0), ed(0x1p-11) + count,
                         ed(0x1p-11) + ed(0x1p-64 * 3)})
      for (const ed step : {ed(0.0), count, ed(0.0) - count}) pairs.push_back({base, base + tie + step});
    for (double g : {0x1.fffffffffffffp0 * 0x1p60, 12345.678})
      for (double low : {0.0, 0x1p-64, 0x1p-13, 0x1p-12 * 3, 0.5})
        pairs.push_back({base, base + ed(g) + ed(low)});
  }
  std::mt19937_64 rng(139);
  for (int i = 0; i < 2000; ++i) {
    const double x = std::ldexp(static_cast<double>(rng() >> 11), static_cast<int>(rng() % 80) - 70);
    const double y = std::ldexp(static_cast<double>(rng() >> 11), static_cast<int>(rng() % 80) - 70);
    pairs.push_back({ed(x) + ed(0x1p-60 * static_cast<double>(rng() % 7)), ed(y)});
  }
  for (const auto& [a, b] : pairs) {
    const double gap = std::abs((a - b).to_double());
    for (double bound : {gap, std::nextafter(gap, -inf), std::nextafter(gap, inf), gap * 0.5, gap * 2, 0.0, inf, nan,
                         0x1p-70, 1e300}) {
      SCOPED_TRACE(std::to_string(a.to_double()) + " - " + std::to_string(b.to_double()) + " within " +
                   std::to_string(bound));
      EXPECT_EQ(gap_within(a, b, bound), plain(a, b, bound));
      EXPECT_EQ(gap_within(b, a, bound), plain(a, b, bound));
    }
  }
}

// ---- The search oracle ----
//
// Every way to break the paragraph into feasible lines, each line built
// from the items between its breaks (trailing glue trimmed, leading glue
// dropped) and priced by the same local demerits; the least total wins. A
// run of three or more hyphenated lines in a row (counting those before
// the paragraph) costs what its length adds to a run of two. Totals are
// summed exactly, as the walk sums them: two breakings whose totals are
// equal to the last bit are a tie, which the walk decides by its order
// and the search by its own, so the lines of a tied best say nothing.
struct searched {
  double best = std::numeric_limits<double>::infinity();
  double second = std::numeric_limits<double>::infinity();  // the next distinct total
  std::vector<std::int64_t> ends;
  tf::exact_demerits least = std::numeric_limits<double>::infinity();
  bool tied = false;  // another breaking costs `least` exactly
};

std::vector<k::knuth> finished(const std::vector<k::knuth>& para, std::size_t from, std::size_t to_incl) {
  std::vector<k::knuth> line(para.begin() + from, para.begin() + to_incl + 1);
  while (!line.empty() && std::holds_alternative<k::knuth_alt::glue>(line.back())) line.pop_back();
  std::size_t lead = 0;
  while (lead < line.size() && (std::holds_alternative<k::knuth_alt::glue>(line[lead]) ||
                                std::holds_alternative<k::knuth_alt::penalty>(line[lead])))
    ++lead;
  return {line.begin() + lead, line.end()};
}

void search(const tf::goal_params& g, const used_style::used_indent& indent, const std::vector<k::knuth>& para,
            double w, std::size_t start, std::int64_t n, const k::knuth& prev, std::int64_t run,
            tf::exact_demerits so_far, std::vector<std::int64_t>& ends, searched& out) {
  k::items before;
  for (std::size_t i = 0; i < start; ++i) before = cons(para[i], before);
  for (std::size_t b = start; b < para.size(); ++b) {
    const auto t = k::break_type_at(before, para[b]);
    before = cons(para[b], before);
    if (!t) continue;
    auto line = finished(para, start, b);
    const auto ind = k::indent_item(indent, n);
    std::vector<k::knuth> with = line;
    if (ind) with.insert(with.begin(), *ind);
    const auto wl = k::from_vector(with), ll = k::from_vector(line);
    const auto m = k::line_measures(wl);
    const auto ratio = tf::line_ratio(g, *t, wl, w, m.width, m.stretch, m.shrink);
    const bool forced = std::holds_alternative<k::knuth_alt::forced_break>(para[b]);
    if (tf::overfull_for(g, ratio)) break;  // longer lines only get fuller
    if (!forced && tf::too_loose(g, ratio)) continue;
    const tf::line_context c{&g, n, &prev, &indent, w};
    const std::int64_t hyphens = *t == k::break_type::hyphen ? run + 1 : 0;
    const double longer =
        hyphens >= 3 ? para_cost_curves::hyphen_lines_cost(g.max_hyphen_lines, hyphens) -
                           para_cost_curves::hyphen_lines_cost(g.max_hyphen_lines, 2)
                     : 0.0;
    const double local = longer + (*t == k::break_type::forced_short_break
                                       ? tf::last_line_demerits(c, ll, m.width, ratio)
                                       : tf::line_demerits(c, wl, *t, para[b], ratio));
    ends.push_back(static_cast<std::int64_t>(b + 1));
    if (b + 1 == para.size()) {
      const tf::exact_demerits sum = so_far + local;
      const double total = sum.to_double();
      if (total < out.best - 1e-9) out.second = out.best;
      else if (total > out.best + 1e-9 && total < out.second) out.second = total;
      if (sum < out.least) {
        out.least = sum;
        out.best = total;
        out.ends = ends;
        out.tied = false;
      } else if (sum == out.least) {
        out.tied = true;
      }
    } else if (!forced || b + 1 < para.size()) {
      search(g, indent, para, w, b + 1, 2, para[b], hyphens, so_far + local, ends, out);
    }
    ends.pop_back();
    if (forced) break;  // no line passes over a forced break
  }
}

searched oracle(const tf::total_fit_args& a, const std::vector<k::knuth>& para) {
  searched out;
  std::vector<std::int64_t> ends;
  // After hyphenated lines the walk starts from a penalty, as a line after
  // a hyphen does.
  const k::knuth start = a.hyphenated_lines_before > 0
                             ? items::hard()
                             : k::knuth{k::knuth_alt::forced_break{css::text::zelvar_forced_breaks::full}};
  search(tf::style_goal_params(*a.style), a.indent, para, a.line_width, 0, 1, start, a.hyphenated_lines_before, {}, ends,
         out);
  return out;
}

std::vector<std::string> random_words(std::mt19937& rng, int count) {
  std::uniform_int_distribution<int> len(1, 9);
  std::vector<std::string> words;
  for (int i = 0; i < count; ++i) words.push_back(std::string(static_cast<std::size_t>(len(rng)), 'a' + i % 26));
  return words;
}

TEST(TotalFit, SearchOracleAgreesOnJustifiedParagraphs) {
  std::mt19937 rng(37);
  std::uniform_real_distribution<double> measure(70, 220);
  int compared = 0;
  for (int round = 0; round < 300; ++round) {
    const auto para = paragraph(random_words(rng, 15));  // 14 breaks between words
    auto a = args_for(para_style(true), para, measure(rng));
    if (round % 3 == 0) a.indent = {used_style::indent_type::indent, 12};
    if (round % 3 == 1) a.indent = {used_style::indent_type::hanging, 8};
    const auto expected = oracle(a, para);
    if (!std::isfinite(expected.best)) continue;  // no feasible breaking: the walk forces one
    ++compared;
    const auto got = run(a);
    ASSERT_NEAR(total_cost(got), expected.best, 1e-6) << "round " << round << " width " << a.line_width;
    if (expected.second - expected.best > 1e-6 && !expected.tied) {
      EXPECT_EQ(ends_of(got), expected.ends) << "round " << round;
    }
  }
  EXPECT_GT(compared, 100);
}

// Words cut by soft hyphens, under a limit on hyphenated lines in a row or
// none, after some hyphenated lines or none: the run a point's solutions
// carry prices the next hyphen's line, whether the point keeps one
// solution or several, the paragraph's start included.
TEST(TotalFit, SearchOracleAgreesWhereHyphenRunsCost) {
  std::mt19937 rng(53);
  std::uniform_real_distribution<double> measure(60, 160);
  std::uniform_int_distribution<int> len(2, 5);
  const std::optional<std::int64_t> limits[] = {std::nullopt, 1, 2};
  int compared = 0, with_runs = 0;
  for (int round = 0; round < 240; ++round) {
    std::vector<k::knuth> para;
    for (int i = 0; i < 12; ++i) {
      if (i) para.push_back(items::glue(5, 2.5, 1.5));
      para.push_back(items::word(std::string(static_cast<std::size_t>(len(rng)), 'a' + i % 26)));
      if (i % 4 != 3) {
        para.push_back(items::soft(4, 50));
        para.push_back(items::word(std::string(static_cast<std::size_t>(len(rng)), 'a' + i % 26)));
      }
    }
    para.push_back(items::forced(css::text::zelvar_forced_breaks::short_));
    auto style = std::make_shared<css::style::style>(*para_style(true));
    auto inh = std::make_shared<css::style::misc_inh_props>(*style->misc_inh_props);
    inh->mi_hyphenate_lines = limits[round % 3];
    style->misc_inh_props = inh;
    auto a = args_for(style, para, measure(rng));
    a.hyphenated_lines_before = (round / 3) % 3;
    const auto expected = oracle(a, para);
    if (!std::isfinite(expected.best)) continue;
    ++compared;
    const auto got = run(a);
    std::int64_t in_a_row = a.hyphenated_lines_before, longest = 0;
    for (const auto& l : got.lines) {
      in_a_row = l.break_type == k::break_type::hyphen ? in_a_row + 1 : 0;
      longest = std::max(longest, in_a_row);
    }
    if (longest >= 3) ++with_runs;
    ASSERT_NEAR(total_cost(got), expected.best, 1e-6)
        << "round " << round << " width " << a.line_width << " before " << a.hyphenated_lines_before;
  }
  EXPECT_GT(compared, 100);
  EXPECT_GT(with_runs, 10);  // runs long enough to cost are met, not just allowed
}

// A space breaks only after a word or the like: not after a penalty (whose
// break would then come free of its cost and hyphen), another space, or at
// the paragraph's start. The walk tells breaks from the item before alone;
// the search asks the test of all the items before.
TEST(TotalFit, SpacesThatMayNotBreakAreNoBreaks) {
  const auto w = [](const char* t) { return items::word(t); };
  const auto sp = items::glue(5, 2.5, 1.5);
  const auto end = items::forced(css::text::zelvar_forced_breaks::short_);
  const struct {
    const char* name;
    std::vector<k::knuth> para;
  } cases[] = {
      {"after a soft penalty", {w("aaaa"), sp, w("bbbb"), items::soft(4, 50), sp, w("cccc"), sp, w("dd"), end}},
      {"after a hard penalty", {w("aaaa"), sp, w("bbbb"), items::hard(80), sp, w("cccc"), sp, w("dd"), end}},
      {"after a space", {w("aaaa"), sp, w("bbbb"), sp, sp, w("cccc"), sp, w("dd"), end}},
      {"at the start", {sp, w("aaaa"), sp, w("bbbb"), sp, w("cccc"), end}},
  };
  for (const auto& c : cases) {
    int compared = 0;
    for (double width = 30; width <= 110; width += 4) {
      const auto a = args_for(para_style(true), c.para, width);
      const auto expected = oracle(a, c.para);
      if (!std::isfinite(expected.best)) continue;
      ++compared;
      const auto got = run(a);
      ASSERT_NEAR(total_cost(got), expected.best, 1e-6) << c.name << ", width " << width;
      if (expected.second - expected.best > 1e-6 && !expected.tied) {
        EXPECT_EQ(ends_of(got), expected.ends) << c.name << ", width " << width;
      }
    }
    EXPECT_GT(compared, 0) << c.name;
  }
}

// A loose ragged line followed by a line whose first word would have
// fitted in its spare room looks like a careless break: the later line
// costs 32 more than its own demerits. Read back off
// the lines the walk chose, which also holds the walk's records of a line
// (its room and ratio, read when the next line extends it) to the line.
TEST(TotalFit, CarelessRaggedBreaksCostTheLaterLineMore) {
  std::mt19937 rng(91);
  std::uniform_real_distribution<double> measure(60, 200);
  int careless = 0, careful = 0;
  for (int round = 0; round < 200; ++round) {
    const auto para = paragraph(random_words(rng, 14));
    const auto a = args_for(para_style(false), para, measure(rng));
    const auto g = tf::style_goal_params(*a.style);
    ASSERT_TRUE(tf::is_ragged(g));
    const auto got = run(a);
    k::knuth prev = k::knuth_alt::forced_break{css::text::zelvar_forced_breaks::full};
    for (std::size_t i = 0; i < got.lines.size(); ++i) {
      const auto& l = got.lines[i];
      const std::size_t b = static_cast<std::size_t>(l.end_index - 1);
      const double after = i + 1 < got.lines.size() ? static_cast<double>(got.lines[i + 1].cost_to_end) : 0.0;
      const double own = static_cast<double>(l.cost_to_end) - after;
      const auto m = k::line_measures(l.line_content);
      const tf::line_context c{&g, i == 0 ? 1 : 2, &prev, &a.indent, a.line_width};
      const double local = l.break_type == k::break_type::forced_short_break
                               ? tf::last_line_demerits(c, l.line_content, m.width, l.adjustment_ratio)
                               : tf::line_demerits(c, l.line_content, l.break_type, para[b], l.adjustment_ratio);
      bool looks_careless = false;
      if (i > 0) {
        // The line before: its ratio at least 0.75 * 1.5 * wide_r_per_em,
        // and 1.1 times its spare room wider than this line's first word
        // and 4 more (the line before ends at a space).
        const auto& before = got.lines[i - 1];
        const double x = std::get<adj_ratio::ratio>(before.adjustment_ratio).value;
        const double room = a.line_width - k::line_measures(before.line_content).width;
        const double first = k::item_width_in_line(l.line_content.head());
        looks_careless = x > 0 && x / g.wide_r_per_em / 1.5 >= 0.75 && 4 + first < 1.1 * room;
      }
      const std::string where = "round " + std::to_string(round) + " line " + std::to_string(i);
      EXPECT_NEAR(own - local, looks_careless ? 32 : 0, 1e-6) << where;
      (looks_careless ? careless : careful) += i > 0;
      prev = para[b];
    }
  }
  EXPECT_GT(careless, 20);
  EXPECT_GT(careful, 20);
}

// After a space, a long run of pieces joined by soft hyphens has no break
// as cheap as the space: the careless-break check reads each such line
// whole. Counting lines to a set count, a point holds a solution for each
// count it may be reached in, and the line's first words are the same for
// every one of them: the check reads a line once, not once a solution, so
// counting lines adds only the few lines more that the walk weighs.
TEST(TotalFit, CarelessCheckReadsALineOnceForAllItsSolutions) {
  const k::knuth soft = items::soft(4, 50);
  for (const std::size_t pieces : {120u, 240u}) {
    std::vector<k::knuth> para{items::word("aaaa"), items::glue(5, 2.5, 1.5)};
    for (std::size_t i = 0; i < pieces; ++i) {
      if (i) para.push_back(soft);
      para.push_back(items::word("bbb"));
    }
    para.push_back(items::forced(css::text::zelvar_forced_breaks::short_));
    auto reading = [&](css::text::n_lines n, std::size_t& read) {
      const std::size_t before = tf::careless_items_read();
      auto got = run(args_for(para_style(false, "", css::text::line_break_choices::body_greedy, n), para, 150));
      read = tf::careless_items_read() - before;
      return got;
    };
    std::size_t plain_read = 0, counted_read = 0;
    const auto plain = reading(css::text::n_lines_auto{}, plain_read);
    const auto lines = static_cast<std::int64_t>(plain.lines.size());
    const auto counted = reading(css::text::n_lines_absolute{{lines}}, counted_read);
    ASSERT_GT(plain_read, 3 * pieces) << pieces;
    EXPECT_EQ(ends_of(counted), ends_of(plain)) << pieces;
    // Read once a solution, counting lines read some 1.7 to 1.9 times as
    // many items.
    EXPECT_LT(counted_read, plain_read * 14 / 10) << pieces;
  }
}

// ---- Total fit against first fit ----

// The lines a first-fit breaker takes: each as long as it fits at natural
// width, ending at the last break that keeps it so, or at a forced break.
std::vector<std::int64_t> first_fit_ends(const std::vector<k::knuth>& para, double w,
                                         const used_style::used_indent& indent) {
  std::vector<std::int64_t> ends;
  std::size_t start = 0;
  std::int64_t n = 1;
  while (start < para.size()) {
    k::items before;
    for (std::size_t i = 0; i < start; ++i) before = cons(para[i], before);
    std::optional<std::size_t> last_fit;
    for (std::size_t b = start; b < para.size(); ++b) {
      const auto t = k::break_type_at(before, para[b]);
      before = cons(para[b], before);
      if (!t) continue;
      auto line = finished(para, start, b);
      if (auto ind = k::indent_item(indent, n)) line.insert(line.begin(), *ind);
      const bool fits = k::line_measures(k::from_vector(line)).width <= w + 1e-4;
      if (fits || !last_fit) last_fit = b;
      if (!fits || std::holds_alternative<k::knuth_alt::forced_break>(para[b])) break;
    }
    ends.push_back(static_cast<std::int64_t>(*last_fit + 1));
    start = *last_fit + 1;
    n = 2;
  }
  return ends;
}

// The demerits of given breaks, or nothing when a line is infeasible.
std::optional<double> priced(const tf::total_fit_args& a, const std::vector<k::knuth>& para,
                             const std::vector<std::int64_t>& ends) {
  const auto g = tf::style_goal_params(*a.style);
  double total = 0;
  std::size_t start = 0;
  std::int64_t n = 1;
  k::knuth prev = k::knuth_alt::forced_break{css::text::zelvar_forced_breaks::full};
  for (auto e : ends) {
    const std::size_t b = static_cast<std::size_t>(e - 1);
    k::items before;
    for (std::size_t i = 0; i < b; ++i) before = cons(para[i], before);
    const auto t = *k::break_type_at(before, para[b]);
    auto line = finished(para, start, b);
    auto with = line;
    if (auto ind = k::indent_item(a.indent, n)) with.insert(with.begin(), *ind);
    const auto wl = k::from_vector(with), ll = k::from_vector(line);
    const auto m = k::line_measures(wl);
    const auto ratio = tf::line_ratio(g, t, wl, a.line_width, m.width, m.stretch, m.shrink);
    const bool forced = std::holds_alternative<k::knuth_alt::forced_break>(para[b]);
    if (tf::overfull_for(g, ratio) || (!forced && tf::too_loose(g, ratio))) return std::nullopt;
    const tf::line_context c{&g, n, &prev, &a.indent, a.line_width};
    total += t == k::break_type::forced_short_break ? tf::last_line_demerits(c, ll, m.width, ratio)
                                                    : tf::line_demerits(c, wl, t, para[b], ratio);
    prev = para[b];
    start = b + 1;
    n = 2;
  }
  return total;
}

TEST(TotalFit, NeverCostsMoreThanFirstFitWhenFirstFitIsFeasible) {
  const std::vector<std::string> prose = {
      "When", "the", "walk", "reaches", "a", "break", "it", "weighs", "every", "line", "that", "could", "end",
      "there", "against", "the", "others", "so", "that", "one", "tight", "line", "early", "on", "may", "spare",
      "three", "loose", "ones", "later", "extraordinarily", "long", "words", "like", "incomprehensibilities",
      "test", "the", "measure", "too"};
  std::vector<std::vector<k::knuth>> corpus;
  corpus.push_back(paragraph(prose));
  auto with_forced = paragraph(prose);
  with_forced.insert(with_forced.begin() + 21, items::forced(css::text::zelvar_forced_breaks::full));
  corpus.push_back(with_forced);
  std::mt19937 rng(4);
  for (int i = 0; i < 40; ++i) corpus.push_back(paragraph(random_words(rng, 60)));

  int compared = 0;
  for (std::size_t p = 0; p < corpus.size(); ++p) {
    for (double w : {90.0, 160.0, 300.0, 520.0}) {
      for (auto indent : {used_style::used_indent{}, used_style::used_indent{used_style::indent_type::indent, 20}}) {
        auto a = args_for(para_style(true), corpus[p], w);
        a.indent = indent;
        const auto greedy = priced(a, corpus[p], first_fit_ends(corpus[p], w, indent));
        if (!greedy) continue;
        ++compared;
        const auto got = run(a);
        EXPECT_LE(total_cost(got), *greedy + 1e-6) << "paragraph " << p << " width " << w;
        // The lines total fit returns are what it priced.
        EXPECT_NEAR(priced(a, corpus[p], ends_of(got)).value_or(-1), total_cost(got), 1e-6) << "paragraph " << p;
      }
    }
  }
  EXPECT_GT(compared, 50);
}

// ---- The edges ----

TEST(TotalFit, OneLineParagraphRatioIsItsFill) {
  const auto para = paragraph({"aaaa", "bb"});  // 20 + 5 + 10 = 35 points
  const auto r = run(args_for(para_style(true), para, 100));
  ASSERT_EQ(r.lines.size(), 1u);
  EXPECT_EQ(r.lines[0].break_type, k::break_type::forced_short_break);
  EXPECT_EQ(r.lines[0].adjustment_ratio, adj_ratio::adjustment_ratio(adj_ratio::ratio{1 - 36.0 / 101}));
  EXPECT_EQ(r.lines[0].start_index, 0);
  EXPECT_EQ(r.lines[0].end_index, 4);
}

TEST(TotalFit, EachItemMovesThePageStateOnce) {
  // Every evaluation bumps a counter in the page state. Where the first
  // line from the paragraph's start runs overfull and a later point takes
  // over, the walk steps back and evaluates the break item again: the page
  // state it had before that item must come back, so the result counts
  // each item once however often it was evaluated.
  struct tcase {
    double width;
    bool steps_back;
  };
  for (const tcase& c : {tcase{200, false}, tcase{45, true}}) {
    int evaluations = 0;
    auto ops = measured_ops();
    ops.evaluate = [&](const pack::page_info& pi, std::optional<double>, css::box::direction, double, bool want_first,
                       bool, const k::items& rest) {
      ++evaluations;
      pack::general g = *pi.general;
      ++g.footnote_counter;
      pack::page_info moved = pi;
      moved.general = g;
      return tf::evaluated{{rest.head(), std::move(moved)}, want_first ? std::optional(rest.head()) : std::nullopt};
    };
    const auto para = paragraph({"aaaa", "bbbb", "cccc", "dddd"});
    const auto r = tf::total_fit_from(ops, args_for(para_style(true), para, c.width), 0, 0);
    EXPECT_EQ(r.page_info.general->footnote_counter, static_cast<std::int64_t>(para.size())) << c.width;
    EXPECT_EQ(evaluations > static_cast<int>(para.size()), c.steps_back) << c.width;
    EXPECT_EQ(k::to_vector(r.worked_on), para) << c.width;
  }
}

// Where one item alone moves the page state, a later item that leaves it
// alone and is evaluated again after a step back must not bring back the
// state from before the one that moved it.
TEST(TotalFit, OneItemMovingThePageStateKeepsItsMove) {
  const auto para = paragraph({"aaaa", "bbbb", "cccc", "dddd"});
  for (double width : {200.0, 45.0}) {
    for (std::size_t mover : {0u, 1u, 2u}) {
      auto ops = measured_ops();
      ops.evaluate = [&](const pack::page_info& pi, std::optional<double>, css::box::direction, double,
                         bool want_first, bool, const k::items& rest) {
        std::optional<pack::page_info> moved;
        if (para.size() - rest.size() == mover) {
          pack::general g = *pi.general;
          ++g.footnote_counter;
          moved = pi;
          moved->general = g;
        }
        return tf::evaluated{{rest.head(), std::move(moved)}, want_first ? std::optional(rest.head()) : std::nullopt};
      };
      const auto r = tf::total_fit_from(ops, args_for(para_style(true), para, width), 0, 0);
      EXPECT_EQ(r.page_info.general->footnote_counter, 1) << width << " mover " << mover;
      EXPECT_EQ(k::to_vector(r.worked_on), para) << width << " mover " << mover;
    }
  }
}

TEST(TotalFit, ItemsBeforeTheStartIndexPassThrough) {
  auto para = paragraph({"aaaa", "bb"});
  para.insert(para.begin(), {items::word("zzzzzzzzzzzzzzzzzzzzzzzzzzzz"), items::glue()});
  const auto r = tf::total_fit_from(measured_ops(), args_for(para_style(true), para, 100), 2, 0);
  ASSERT_EQ(r.lines.size(), 1u);
  EXPECT_EQ(r.lines[0].start_index, 2);
  EXPECT_EQ(r.lines[0].end_index, 6);
  EXPECT_EQ(k::to_vector(r.worked_on), para);
  EXPECT_EQ(items::text_of(r.lines[0].line_content), "aaaabb");
}

// An inline float ends the walk at the cheapest point so far: the result
// still holds every item, the evaluated ones (their cells turned round in
// place once the walk lets go) and then the rest as given.
TEST(TotalFit, AnInlineFloatEndsTheWalkWithEveryItemKept) {
  auto floated = [](css::style::style& s) { s.float_placement = css::box::float_placement_left{}; };
  const k::knuth f = k::make_box(k::box_alt::inline_block{40, {}, items::style_with(floated), {}});
  for (std::size_t at : {1u, 5u, 9u}) {
    auto para = paragraph({"aaaa", "bb", "cccc", "dd", "eeee", "ff"});
    para.insert(para.begin() + static_cast<std::ptrdiff_t>(at), f);
    for (std::int64_t start : {0, 2}) {
      if (start >= static_cast<std::int64_t>(at)) continue;
      const auto r = tf::total_fit_from(measured_ops(), args_for(para_style(true), para, 30), start, 0);
      EXPECT_EQ(k::to_vector(r.worked_on), para) << "float at " << at << ", from " << start;
    }
  }
}

TEST(TotalFit, AWordWiderThanTheLine) {
  const std::vector<k::knuth> para = {items::word("abcdefghij"),
                                      items::forced(css::text::zelvar_forced_breaks::short_)};
  const auto a = args_for(para_style(true), para, 20);
  const auto plain = run(a);
  ASSERT_EQ(plain.lines.size(), 1u);
  EXPECT_TRUE(tf::is_overfull(plain.lines[0].adjustment_ratio));

  // A cut by overflow wrap: the word's first four letters stay, the rest
  // goes on; the cut line costs nothing of its own.
  auto ops = measured_ops();
  ops.overflow_wrap = [](const pack::page_info&, std::int64_t, const k::items& line_rev, double,
                         double) -> std::optional<tf::overflow_cut> {
    // The line's first word split after four letters, when it is longer.
    const k::items line = k::reverse(line_rev);
    const auto* text = k::word_text(line.head());
    if (!text || text->str().size() <= 4) return std::nullopt;
    std::string s(text->str().begin(), text->str().end());
    return tf::overflow_cut{k::from_vector(std::vector{items::word(s.substr(0, 4))}),
                            k::from_vector(std::vector{items::word(s.substr(4))}), line_rev.head()};
  };
  const auto cut = tf::total_fit_from(ops, a, 0, 0);
  ASSERT_EQ(cut.lines.size(), 3u);  // abcd, efgh, ij
  EXPECT_EQ(items::text_of(cut.lines[0].line_content), "abcd");
  EXPECT_EQ(cut.lines[0].end_index, 1);
  EXPECT_EQ(cut.lines[0].break_type, k::break_type::other_break_type_zero_width);
  EXPECT_EQ(cut.lines[0].cost_to_end - cut.lines[1].cost_to_end, 0);
}

TEST(TotalFit, AForcedBreakEndsALooseLineWithoutArtLimit) {
  std::vector<k::knuth> para = {items::word("ab"), items::forced(css::text::zelvar_forced_breaks::full),
                                items::word("cd"), items::glue(),
                                items::forced(css::text::zelvar_forced_breaks::short_)};
  const auto r = run(args_for(para_style(true), para, 300));
  ASSERT_EQ(r.lines.size(), 2u);
  EXPECT_EQ(r.lines[0].end_index, 2);
  EXPECT_EQ(r.lines[0].adjustment_ratio, adj_ratio::adjustment_ratio(adj_ratio::positive_infinite{}));
  EXPECT_FALSE(r.lines[0].art.has_value());
}

TEST(TotalFit, GoalsByLanguageAndChoice) {
  using lbc = css::text::line_break_choices;
  const struct {
    const char* lang;
    lbc choice;
    tf::goal_type goal;
    bool use_de;
    double wide;
  } cases[] = {
      {"de-CH", lbc::body_greedy, tf::goal_type::body, true, 0.65},
      {"ja-JP", lbc::body_lookahead, tf::goal_type::body, false, 0.3},
      {"fr", lbc::fast, tf::goal_type::body, false, 0.5},
      {"it-CH", lbc::pie_crust, tf::goal_type::pie_crust, true, 0.5},
      {"uk", lbc::heading_greedy, tf::goal_type::heading, true, 1.0 / 12},
      {"zh-Hant", lbc::title_page_lookahead, tf::goal_type::title, false, 0.5 / 30},
      {"den", lbc::body_greedy, tf::goal_type::body, false, 0.5},  // not German
      {"", lbc::heading_lookahead, tf::goal_type::heading, false, 1.0 / 12},
  };
  for (const auto& c : cases) {
    const auto g = tf::style_goal_params(*para_style(false, c.lang, c.choice));
    EXPECT_EQ(g.goal_type, c.goal) << c.lang;
    EXPECT_EQ(g.use_de, c.use_de) << c.lang;
    EXPECT_NEAR(g.wide_r_per_em, c.wide, 1e-12) << c.lang;
  }
  EXPECT_EQ(tf::style_goal_params(*para_style(true, "de")).goal_type, tf::goal_type::justify);
  EXPECT_TRUE(tf::total_fit_style_test(*para_style(false, "", lbc::pie_crust)));
  EXPECT_FALSE(tf::total_fit_style_test(*para_style(false, "", lbc::body_greedy)));
}

TEST(TotalFit, FragmentAfterAHyphenatedLine) {
  const auto para = paragraph({"ab", "cd"});
  for (const char* lang : {"en", "de"}) {
    auto a = args_for(para_style(true, lang), para, 100);
    const auto plain = run(a);
    a.hyphenated_lines_before = 1;
    const auto after_hyphen = run(a);
    ASSERT_EQ(after_hyphen.lines.size(), 1u);
    const double extra = std::string(lang) == "de" ? 0.0 : para_costs::hyphen_before_last_line_cost();
    EXPECT_NEAR(total_cost(after_hyphen) - total_cost(plain), extra, 1e-9) << lang;
  }
  EXPECT_EQ(break_tuning::hard_penalty_cost(), 20.0);
}

TEST(TotalFit, ChangingTheLineCount) {
  kept_log log;
  pack::general g;
  g.log = pack::held<log::log>(std::make_shared<const log::log>(log.handle));
  auto with_lines = [&](const std::vector<k::knuth>& para, double w, css::text::n_lines n) {
    auto a = args_for(para_style(true, "", css::text::line_break_choices::body_greedy, n), para, w);
    a.page_info.general = g;
    return run(a);
  };
  // "ab cd" fits one line only: a change is impossible, the cheapest stands.
  EXPECT_EQ(with_lines(paragraph({"ab", "cd"}), 100, css::text::n_lines_change{}).lines.size(), 1u);
  EXPECT_EQ(log.count("Failed to change number of lines"), 1);

  // Three words in 62 points: one shrunk line is cheapest; two lines cost
  // less than the tolerance more, so both survive.
  const auto three = paragraph({"aaaa", "bbbb", "cccc"});
  EXPECT_EQ(with_lines(three, 62, css::text::n_lines_auto{}).lines.size(), 1u);
  EXPECT_EQ(with_lines(three, 62, css::text::n_lines_change{}).lines.size(), 2u);
  EXPECT_EQ(with_lines(three, 62, css::text::n_lines_relative{{1}}).lines.size(), 2u);
  EXPECT_EQ(with_lines(three, 62, css::text::n_lines_absolute{{2}}).lines.size(), 2u);
  EXPECT_EQ(log.count("Failed to change number of lines"), 1);
  EXPECT_EQ(with_lines(three, 62, css::text::n_lines_relative{{4}}).lines.size(), 1u);
  EXPECT_EQ(log.count("Failed to change number of lines by 4"), 1);
  EXPECT_EQ(with_lines(three, 62, css::text::n_lines_absolute{{9}}).lines.size(), 1u);
  EXPECT_EQ(log.count("Failed to change number of lines to 9"), 1);
  // Counts at the ends of the range seek a count no solution has (under the
  // undefined-behaviour sanitizer, no arithmetic wraps on the way).
  constexpr std::int64_t most = std::numeric_limits<std::int64_t>::max();
  EXPECT_EQ(with_lines(three, 62, css::text::n_lines_relative{{most}}).lines.size(), 1u);
  EXPECT_EQ(with_lines(three, 62, css::text::n_lines_relative{{-most}}).lines.size(), 1u);
  EXPECT_EQ(log.count("Failed to change number of lines by " + std::to_string(most)), 1);
  EXPECT_EQ(log.count("Failed to change number of lines by " + std::to_string(-most)), 1);
  EXPECT_EQ(with_lines(three, 62, css::text::n_lines_absolute{{most}}).lines.size(), 1u);
  EXPECT_EQ(log.count("Failed to change number of lines to " + std::to_string(most)), 1);
}

TEST(TotalFit, PageEndExtras) {
  // A solution with one line left before the change point, extended by a
  // line ending at a soft penalty of cost 50.
  const tf::goal_params plain{}, de{tf::goal_type::justify, true, 0.65, {}};
  tf::fbp start;
  start.prev = cons(items::forced(), k::items{});
  tf::test_line t;
  t.start = &start;
  t.testline_break_type = k::break_type::hyphen;
  const k::knuth soft = items::soft(4, 50);
  t.last_knuth = &soft;
  t.local_demerits = 7;
  const tf::soln s{0, 1, 100, nullptr};
  const struct {
    const char* what;
    const tf::goal_params* g;
    int side;
    double extra;
  } cases[] = {
      {"side 0", &plain, 0, 6 * 50 + 256},
      {"side 1", &plain, 1, 8 * 50},
      {"de side 0", &de, 0, 2 * 50 + 16},
      {"de side 1", &de, 1, 2 * 50},
  };
  tf::path_node node;
  for (const auto& c : cases) {
    const auto out = tf::extend_soln({c.g, c.side, true}, s, t, node);
    EXPECT_EQ(out.demerits, 100 + 7 + c.extra) << c.what;
    EXPECT_EQ(out.nlines_till_change, 0) << c.what;  // auto: not tracked after the change
    EXPECT_EQ(out.consec_hyphens, 1) << c.what;      // the page change restarts the run
  }
  EXPECT_EQ(tf::extend_soln({&plain, 0, false}, s, t, node).nlines_till_change, -1);
}

TEST(TotalFit, ExtendingOverAUsedNodeLeavesNothingOfIt) {
  // extend_soln makes its node over the one handed in: whatever that held
  // (here a start node's fields and another line's lists) must not show,
  // and every field the line gives the node is the line's.
  const tf::goal_params plain{};
  tf::fbp start;
  start.prev = cons(items::forced(), k::items{});
  const k::knuth brk = items::glue(5, 2.5, 1.5);
  const k::items walked = k::from_vector(std::vector<k::knuth>{items::word("ab"), brk});
  const k::items made = k::from_vector(std::vector<k::knuth>{items::word("ab")});
  tf::test_line made_line, measured_line;
  for (tf::test_line* t : {&made_line, &measured_line}) {
    t->start = &start;
    t->last_knuth = &brk;
    t->slack = 3;
    t->ratio = adj_ratio::ratio{0.25};
    t->art = 2.5;
    t->local_demerits = 7;
  }
  made_line.line = made;                 // made: no list to make it from
  measured_line.made_from = &walked;     // only measured: made from `walked`
  measured_line.made_from_count = 2;
  const tf::soln s{0, 0, 100, nullptr};
  const auto same_cells = [](const k::items& a, const k::items& b) {
    return a.empty() ? b.empty() : !b.empty() && &a.head() == &b.head();
  };
  for (const auto& [what, t] : {std::pair{"made", &made_line}, std::pair{"measured", &measured_line}}) {
    tf::path_node fresh, used;
    used.is_start = true;
    used.first_line = 5;
    used.line = k::from_vector(std::vector<k::knuth>{items::word("zz")});
    used.made_from = k::from_vector(std::vector<k::knuth>{items::word("yy")});
    used.made_from_count = 9;
    used.made_from_end = &start;
    used.art = 1.5;
    used.prev = &fresh;
    tf::extend_soln({&plain, 0, true}, s, *t, fresh);
    tf::extend_soln({&plain, 0, true}, s, *t, used);
    EXPECT_EQ(used.is_start, fresh.is_start) << what;
    EXPECT_EQ(used.first_line, fresh.first_line) << what;
    EXPECT_EQ(used.start, &start) << what;
    EXPECT_TRUE(same_cells(used.line, t->line)) << what;
    EXPECT_TRUE(same_cells(used.made_from, t->made_from ? *t->made_from : k::items{})) << what;
    EXPECT_EQ(used.made_from_count, t->made_from_count) << what;
    EXPECT_EQ(used.made_from_end, nullptr) << what;
    EXPECT_EQ(used.art, t->art) << what;
    EXPECT_EQ(used.prev, fresh.prev) << what;
    EXPECT_EQ(used.cost, fresh.cost) << what;
    EXPECT_EQ(used.slack, t->slack) << what;
    EXPECT_EQ(used.ratio, t->ratio) << what;
    EXPECT_EQ(fresh.art, t->art) << what;
    EXPECT_EQ(fresh.slack, t->slack) << what;
    EXPECT_EQ(fresh.ratio, t->ratio) << what;
  }
}

TEST(TotalFit, PruningKeepsTheCheaperAndTheDifferentlyCounted) {
  auto sol = [](std::int64_t hyph, std::int64_t counter, double d) { return tf::soln{hyph, counter, d, nullptr}; };
  // Dominated: as dear or dearer with as many hyphens.
  auto kept = tf::prune_solns({sol(0, 0, 10), sol(1, 0, 12), sol(0, 0, 10), sol(0, 0, 9)}, 100);
  ASSERT_EQ(kept.size(), 2u);  // reversed: the later survivor first
  EXPECT_EQ(kept[0].demerits, 9);
  EXPECT_EQ(kept[1].demerits, 10);
  // A counted solution spares another count within the tolerance only.
  kept = tf::prune_solns({sol(0, 2, 10), sol(0, 1, 50), sol(0, 3, 200)}, 100);
  ASSERT_EQ(kept.size(), 2u);
  EXPECT_EQ(kept[0].nlines_till_change, 1);
}

// The walk prunes the solutions gathered at a break in two passes made in
// place; they must keep what two plain passes over the list reversed keep,
// in the same order (the order breaks ties later on), and of more than 16
// the 16 cheapest, ties in that order. Solutions that count no lines and
// share one hyphen run take a scan of their own instead of the passes:
// with ties, a lone odd one among them and a cost that is not a number.
TEST(TotalFit, PruningAtABreakIsTwoPlainPasses) {
  std::mt19937 rng(7);
  // Counters alike, few or many: the many spare each other and pass 16.
  std::uniform_int_distribution<int> count(0, 24), hyph(0, 2), few(-1, 3), many(-12, 24), cost(0, 6);
  std::vector<tf::path_node> tags(24);  // tell the solutions apart
  int cut = 0;
  for (int trial = 0; trial < 2000; ++trial) {
    std::vector<tf::soln> v;
    const int n = count(rng);
    // Every sixth trial one hyphen run for all, and in some of those one
    // solution of another run or counting lines, or not a number.
    const bool one_run = trial % 6 == 0;
    const int run = hyph(rng);
    const int odd = trial % 12 == 0 && n > 0 ? static_cast<int>(rng() % static_cast<unsigned>(n)) : -1;
    for (int i = 0; i < n; ++i) {
      int counter = trial % 3 == 0 ? 0 : trial % 3 == 1 ? few(rng) : many(rng);
      int h = one_run ? run : hyph(rng);
      double d = 40.0 * cost(rng);
      if (i == odd) {
        const int kind = trial / 12 % 3;
        if (kind == 0) h = run + 1;
        else if (kind == 1) counter = 2;
        else d = std::numeric_limits<double>::quiet_NaN();
      }
      v.push_back(tf::soln{h, counter, d, &tags[static_cast<std::size_t>(i)]});
    }
    const double tolerance = trial % 2 ? 100 : 1000;
    std::vector<tf::soln> reversed(v.rbegin(), v.rend());
    auto plain = tf::prune_solns(tf::prune_solns(reversed, tolerance), tolerance);
    if (plain.size() > 16) {
      ++cut;
      std::stable_sort(plain.begin(), plain.end(), [](const tf::soln& x, const tf::soln& y) { return x.demerits < y.demerits; });
      plain.resize(16);
    }
    const auto walk = tf::prune_gathered(v, tolerance);
    ASSERT_EQ(walk.size(), plain.size()) << "trial " << trial;
    for (std::size_t i = 0; i < walk.size(); ++i) EXPECT_EQ(walk[i].path, plain[i].path) << "trial " << trial;
  }
  EXPECT_GT(cut, 20);
}

// Long lists of counted solutions, as a walk with a line count gathers
// them, are pruned by the least demerits of each count and run rather than
// solution by solution: they must keep what the plain passes keep where
// costs are infinite, where a difference rounds at large totals, and for
// any tolerance.
TEST(TotalFit, PruningLongCountedListsAtAnyCost) {
  const double inf = std::numeric_limits<double>::infinity();
  const double costs[] = {-inf, -5, 0, 40, 999, 1000, 1e16, 1e16 + 998, 1e16 + 1000, 1e16 + 1002, inf};
  const double tolerances[] = {0, 999, 1000, inf};
  std::mt19937 rng(133);
  std::uniform_int_distribution<int> count(12, 40), counter(-4, 1), hyph(0, 2);
  std::uniform_int_distribution<std::size_t> cost(0, std::size(costs) - 1);
  std::vector<tf::path_node> tags(40);
  for (int trial = 0; trial < 1000; ++trial) {
    std::vector<tf::soln> v;
    const int n = count(rng);
    for (int i = 0; i < n; ++i)
      v.push_back(tf::soln{hyph(rng), counter(rng), costs[cost(rng)], &tags[static_cast<std::size_t>(i)]});
    const double tolerance = tolerances[trial % std::size(tolerances)];
    std::vector<tf::soln> reversed(v.rbegin(), v.rend());
    auto plain = tf::prune_solns(tf::prune_solns(reversed, tolerance), tolerance);
    if (plain.size() > 16) {
      std::stable_sort(plain.begin(), plain.end(), [](const tf::soln& x, const tf::soln& y) { return x.demerits < y.demerits; });
      plain.resize(16);
    }
    const auto walk = tf::prune_gathered(v, tolerance);
    ASSERT_EQ(walk.size(), plain.size()) << "trial " << trial;
    for (std::size_t i = 0; i < walk.size(); ++i) EXPECT_EQ(walk[i].path, plain[i].path) << "trial " << trial;
  }
}

// Solutions that count no lines and share one hyphen run keep one, found
// in one scan: in every order of ties and costs that are not numbers, one
// or more, the one the two plain passes keep.
TEST(TotalFit, OneScanKeepsWhatThePassesKeepInEveryOrder) {
  const double costs[] = {1, 2, std::numeric_limits<double>::quiet_NaN()};
  std::vector<tf::path_node> tags(5);
  for (std::size_t n = 1; n <= tags.size(); ++n) {
    std::size_t orders = 1;
    for (std::size_t i = 0; i < n; ++i) orders *= 3;
    for (std::size_t order = 0; order < orders; ++order) {
      std::vector<tf::soln> v;
      std::string what;
      for (std::size_t i = 0, o = order; i < n; ++i, o /= 3) {
        v.push_back(tf::soln{0, 0, costs[o % 3], &tags[i]});
        what += (o % 3 == 2 ? "NaN" : std::to_string(o % 3 + 1)) + " ";
      }
      std::vector<tf::soln> reversed(v.rbegin(), v.rend());
      const auto plain = tf::prune_solns(tf::prune_solns(reversed, 100), 100);
      const auto walk = tf::prune_gathered(v, 100);
      ASSERT_EQ(plain.size(), 1u) << what;
      ASSERT_EQ(walk.size(), 1u) << what;
      EXPECT_EQ(walk[0].path, plain[0].path) << what;
    }
  }
}

// A plain break at a hyphen keeps its solutions by hyphen run as it
// prices its lines: it must keep what the walk's pruning keeps, in the same
// order, of solutions of a few runs (up to the most it keeps apart) with
// costs that tie within a run and across runs; a cost that is not a number,
// or a longer run, leaves them to the pruning.
TEST(TotalFit, KeepingByRunKeepsWhatThePruningKeeps) {
  std::mt19937 rng(11);
  std::uniform_int_distribution<int> count(1, 20), few_runs(1, 3), many_runs(1, 8), cost(0, 5);
  std::vector<tf::path_node> tags(20);
  int declined = 0, several = 0;
  for (int trial = 0; trial < 3000; ++trial) {
    const int n = count(rng);
    const bool nan = trial % 50 == 7, long_run = trial % 50 == 19;
    std::vector<tf::soln> v;
    for (int i = 0; i < n; ++i) {
      int h = trial % 4 == 0 ? many_runs(rng) : few_runs(rng);
      double d = 40.0 * cost(rng);
      if (nan && i == n / 2) d = std::numeric_limits<double>::quiet_NaN();
      if (long_run && i == n - 1) h = 9;
      v.push_back(tf::soln{h, 0, d, &tags[static_cast<std::size_t>(i)]});
    }
    const auto by_run = tf::keep_by_run(v);
    if (!by_run) {
      ++declined;
      EXPECT_TRUE(nan || long_run) << "trial " << trial;
      continue;
    }
    EXPECT_FALSE(nan || long_run) << "trial " << trial;
    const auto pruned = tf::prune_gathered(v, 100);
    ASSERT_EQ(by_run->size(), pruned.size()) << "trial " << trial;
    for (std::size_t i = 0; i < pruned.size(); ++i) EXPECT_EQ((*by_run)[i].path, pruned[i].path) << "trial " << trial;
    several += pruned.size() > 1;
  }
  EXPECT_GT(declined, 100);
  EXPECT_GT(several, 500);
}

// Two breakings of a paragraph's head tie exactly: a penalty of minus a
// line's cost pays for the extra line of one. Asked for another line count
// than the cheapest's, the walk takes the other of the two, so which of
// them comes first among the solutions of each point after decides the
// lines. Each point turns its gathered solutions round as it keeps them;
// the one after a line taken overfull from a lone head (a word wider than
// the measure) keeps them in its head's order.
TEST(TotalFit, TiedSolutionsKeepTheirOrderThroughTheWalk) {
  const double line_cost = para_costs::line_cost_body();
  // Each of the first two words fills the measure alone, and so do both:
  // a ragged line up to half an em short costs a line's cost and nothing for
  // its fill. Each later word takes a line of its own.
  auto para = [&](double fourth) {
    std::vector<k::knuth> v = {items::word("a", 6), items::hard(-line_cost), items::word("a", 6)};
    for (double w : {9.0, fourth, 9.0, 9.0}) v.insert(v.end(), {items::glue(5), items::word("a", w)});
    v.push_back(items::forced(css::text::zelvar_forced_breaks::short_));
    return v;
  };
  struct tcase {
    const char* what;
    double fourth;  // the fourth word's width
    std::vector<std::int64_t> ends;
  };
  for (const auto& c : {tcase{"fitting", 9, {4, 6, 8, 10, 12}}, tcase{"overfull", 30, {2, 4, 6, 8, 10, 12}}}) {
    auto with = [&](css::text::n_lines n) {
      return run(args_for(para_style(false, "", css::text::line_break_choices::body_greedy, n), para(c.fourth), 12.5));
    };
    const auto five = with(css::text::n_lines_absolute{{5}}), six = with(css::text::n_lines_absolute{{6}});
    ASSERT_EQ(five.lines.size(), 5u) << c.what;
    ASSERT_EQ(six.lines.size(), 6u) << c.what;
    EXPECT_EQ(total_cost(five), total_cost(six)) << c.what;
    EXPECT_EQ(tf::is_overfull(five.lines[2].adjustment_ratio), c.fourth > 12.5) << c.what;
    const auto changed = with(css::text::n_lines_change{});
    EXPECT_EQ(ends_of(changed), c.ends) << c.what;
  }
}

TEST(TotalFit, NegativeAndMissingWidths) {
  // Justified, 60pt margins in a 100pt container: a measure of -20 is taken
  // as 0, every line overfull but priced.
  const auto para = paragraph({"ab", "cd", "ef"});
  auto a = args_for(para_style(true), para, -20);
  tf::total_fit_result r;
  EXPECT_EQ(raised_by([&] { r = run(a); }), "");
  EXPECT_FALSE(r.lines.empty());
  EXPECT_EQ(raised_by([&] { tf::line_ratio(tf::goal_params{}, k::break_type::forced_short_break, {}, -5, 0, 0, 0); }),
            "");
  a.line_width = std::numeric_limits<double>::quiet_NaN();
  EXPECT_EQ(raised_by([&] { tf::total_fit(a); }), "R2336");
  EXPECT_EQ(raised_by([&] { run(a); }), "R3336");
  EXPECT_EQ(raised_by([&] { tf::line_ratio(tf::goal_params{}, k::break_type::forced_short_break, {}, NAN, 0, 0, 0); }),
            "R2573");
}

TEST(TotalFit, LineRatiosMadeInPlaceAreTheItemLayers) {
  // The walk makes a measured line's ratio straight in its slot, by its own
  // copy of the choice; it must be the ratio the general path takes, the
  // item layer's, for every alternative and at every edge, not-a-number
  // measures included.
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  struct ratio_case {
    const char* what;
    double width, natural, stretch, shrink;
  };
  const ratio_case cases[] = {
      {"exact", 100, 100, 5, 5},
      {"within the tolerance, short", 100, 100 - 5e-5, 0, 0},
      {"within the tolerance, long", 100, 100 + 5e-5, 0, 0},
      {"at the tolerance", 0.0001, 0, 4, 2},
      {"just past the tolerance", 100, 100 - 2e-4, 4, 0},
      {"stretches", 100, 90, 4, 1},
      {"unlimited stretch", 100, 90, 10000, 1},
      {"more than unlimited", 100, 90, 25000, 1},
      {"no stretch", 100, 90, 0, 3},
      {"negative stretch", 100, 90, -2, 3},
      {"shrinks", 100, 104, 4, 2},
      {"no shrink", 100, 104, 4, 0},
      {"negative shrink", 100, 104, 4, -1},
      {"negative measure", -20, 10, 4, 2},
      {"zero measure, empty line", 0, 0, 0, 0},
      {"no natural width", 100, nan, 4, 2},
      {"no stretch number", 100, 90, nan, 2},
      {"no shrink number", 100, 104, 4, nan},
      {"infinite natural width", 100, inf, 4, 2},
      {"infinite measure", inf, 90, 4, 2},
  };
  const auto same = [](const adj_ratio::adjustment_ratio& a, const adj_ratio::adjustment_ratio& b) {
    if (a.index() != b.index()) return false;
    const auto* x = adj_ratio::as_ratio(a);
    const auto* y = adj_ratio::as_ratio(b);
    if (!x) return true;
    const double u = x->value, v = y->value;
    return (std::isnan(u) && std::isnan(v)) || std::memcmp(&u, &v, sizeof u) == 0;
  };
  tf::goal_params justify, ragged;
  ragged.goal_type = tf::goal_type::body;
  const k::items line =
      k::from_vector(std::vector<k::knuth>{items::word("ab", 20), items::glue(6, 3, 2), items::word("cd", 20)});
  for (const auto& [goal_name, g] : {std::pair{"justified", justify}, std::pair{"ragged", ragged}})
    for (const auto t : {k::break_type::other_break_type_zero_width, k::break_type::forced_short_break,
                         k::break_type::hyphen})
      for (const auto& c : cases) {
        const auto want = tf::line_ratio(g, t, line, c.width, c.natural, c.stretch, c.shrink);
        const auto got = tf::line_ratio_made_in_place(g, t, line, c.width, c.natural, c.stretch, c.shrink);
        EXPECT_TRUE(same(got, want)) << goal_name << ", break " << static_cast<int>(t) << ": " << c.what;
      }
  // The loop for plain breaks makes a justified line's ratio its own way,
  // for the walk's measure alone (a number, not negative).
  for (const auto& c : cases) {
    const auto want = tf::line_ratio(justify, k::break_type::other_break_type_zero_width, line, c.width, c.natural,
                                     c.stretch, c.shrink);
    EXPECT_TRUE(same(tf::plain_line_ratio(std::max(c.width, 0.0), c.natural, c.stretch, c.shrink), want))
        << "plain break: " << c.what;
  }
}

// A space the item layer can evaluate: it carries a style.
k::knuth styled_space() {
  auto space = items::glue(6, 3, 2);
  std::get<k::glue_alt::glue>(std::get<k::knuth_alt::glue>(space).g).glue_styles =
      k::text_styles_of({}, css::style::initial_style());
  return space;
}

// A word cut into at most `n` hyphenation pieces, each made by `piece`,
// with a seam the item layer can evaluate between them.
template <class Piece>
void push_pieces(std::vector<k::knuth>& para, const std::string& w, int n, const Piece& piece) {
  n = std::min<int>(n, static_cast<int>(w.size()));
  const std::size_t step = w.size() / static_cast<std::size_t>(n);
  for (int p = 0; p < n; ++p) {
    if (p) {
      auto seam = items::soft(4, 50);
      std::get<k::penalty_alt::soft>(std::get<k::knuth_alt::penalty>(seam).p).penalty_styles =
          k::text_styles_of({}, css::style::initial_style());
      para.push_back(seam);
    }
    const std::size_t from = static_cast<std::size_t>(p) * step;
    para.push_back(piece(w.substr(from, p == n - 1 ? std::string::npos : step)));
  }
}

// A word whose letters each lie in an element of their own, with a break
// allowed between two (as <wbr> between its letters allows): a line that
// ends inside it, or at the space after it, keeps the element's close and
// drops the break or the space after it.
void push_letters_in_elements(std::vector<k::knuth>& para, const std::string& w) {
  for (std::size_t i = 0; i < w.size(); ++i) {
    if (i) para.push_back(k::knuth_alt::glue{k::glue_alt::wrap_opportunity{}, 0});
    para.push_back(items::open());
    para.push_back(items::word(w.substr(i, 1), 5));
    para.push_back(items::close());
  }
}

// A word of dual-joining letters (beh): a line that breaks at a seam inside
// it needs joiners on both sides of the break.
k::knuth joining_word(std::size_t letters) {
  auto w = items::word(std::string(letters, 'x'), 5);
  std::get<k::box_alt::non_word>(std::get<k::knuth_alt::box>(w).b).text =
      k::shared_text(std::u32string(letters, U'\u0628'));
  return w;
}

TEST(TotalFit, ThroughTheItemLayer) {
  // With a fixed-advance test font the item layer evaluates the words and
  // spaces; the lines are then those the search finds over the evaluated
  // items.
  items::fixed_measurer font;
  const auto ops = tf::item_ops_with(font);
  std::mt19937 rng(11);
  int compared = 0;
  for (int round = 0; round < 20; ++round) {
    std::vector<k::knuth> para;
    for (const auto& w : random_words(rng, 15)) {
      if (!para.empty()) para.push_back(styled_space());
      para.push_back(items::word(w, 6));
    }
    para.push_back(items::forced(css::text::zelvar_forced_breaks::short_));
    const auto a = args_for(para_style(true), para, 150);
    const auto got = tf::total_fit_from(ops, a, 0, 0);
    const auto evaluated = k::to_vector(got.worked_on);
    ASSERT_EQ(evaluated.size(), para.size());
    const auto expected = oracle(a, evaluated);
    if (!std::isfinite(expected.best)) continue;
    ++compared;
    EXPECT_NEAR(total_cost(got), expected.best, 1e-6) << "round " << round;
  }
  EXPECT_GT(compared, 10);

  // A word wider than the line stays whole under overflow-wrap normal and
  // is cut under break-word; the cut line costs nothing of its own.
  auto breaking = std::make_shared<css::style::style>(*css::style::initial_style());
  auto text = std::make_shared<css::text::text_props>(*breaking->text);
  text->overflow_wrap = css::text::overflow_wrap::break_word;
  breaking->text = text;
  for (bool cut : {false, true}) {
    const std::vector<k::knuth> para = {items::word("abcdefghijklmnop", 6, cut ? breaking : nullptr),
                                        items::forced(css::text::zelvar_forced_breaks::short_)};
    const auto r = tf::total_fit_from(ops, args_for(para_style(true), para, 40), 0, 0);
    if (!cut) {
      ASSERT_EQ(r.lines.size(), 1u);
      EXPECT_TRUE(tf::is_overfull(r.lines[0].adjustment_ratio));
      continue;
    }
    ASSERT_GE(r.lines.size(), 2u);
    EXPECT_EQ(r.lines[0].cost_to_end, r.lines[1].cost_to_end);
    std::string joined;
    for (const auto& l : r.lines) joined += items::text_of(l.line_content);
    EXPECT_EQ(joined, "abcdefghijklmnop");
  }

  // The product measures through the page state's fonts, and says so when
  // there are none.
  const auto a = args_for(para_style(true), paragraph({"ab"}), 20);
  EXPECT_EQ(raised_by([&] { tf::total_fit(a); }), "total_fit: the page state has no font context");
}

// The fixed test font at a settable scale, counting its mappings: one
// object whose measures change stands in for the product's measurer, made
// anew for another page number at the same address.
class scaled_measurer : public items::fixed_measurer {
 public:
  double scale = 1;
  mutable int maps = 0;
  k::mapped_text map(const k::req_ref& req, const css::style::style& st, css::box::direction dir,
                     css::box::writing_mode wm, std::u32string_view text) const override {
    ++maps;
    k::mapped_text mt = fixed_measurer::map(req, st, dir, wm, text);
    mt.advance *= scale;
    return mt;
  }
};

TEST(TotalFit, EvaluationMemoStartsAgainWithAnotherGeneralPart) {
  // The walk's evaluation keeps the spaces and hyphens it mapped while the
  // measurer object and the page state's general part stay the same; a
  // measurer remade for another page keeps its address, so only the
  // general part tells the memo to start again.
  scaled_measurer m;
  const auto ops = tf::item_ops_with(m);
  auto on_page = [](std::int64_t page) {
    pack::general g;
    g.pdf_page_num = page;
    pack::page_info pi;
    pi.general = std::move(g);
    return pi;
  };
  const pack::page_info page1 = on_page(1), page2 = on_page(2);
  const k::knuth soft = k::knuth_alt::penalty{k::penalty_alt::soft{0, {}, k::text_styles_of({}, css::style::initial_style())}, 50};
  struct step {
    const pack::page_info* pi;
    double scale;
    int maps;  // made by the walk's and the plain evaluation together; -1: not checked
  };
  const std::vector<step> steps = {{&page1, 1, -1}, {&page2, 2, -1}, {&page2, 2, 1}, {&page1, 1, -1}};
  for (const k::knuth& item : {styled_space(), soft}) {
    for (std::size_t i = 0; i < steps.size(); ++i) {
      SCOPED_TRACE(i);
      const step& s = steps[i];
      m.scale = s.scale;
      const int before = m.maps;
      const auto walked = ops.evaluate(*s.pi, std::nullopt, css::box::direction::ltr, 100, false, true,
                                       cons(item, k::items{}));
      const auto plain = k::eval_item_with(m, k::eval_in{2, std::nullopt, css::box::direction::ltr, 100}, *s.pi,
                                           item, k::items{});
      // Widths, not items: the test font makes a fresh glyph record per call.
      EXPECT_DOUBLE_EQ(k::item_width(walked.other.item()), k::item_width(plain.item));
      if (s.maps >= 0) {
        EXPECT_EQ(m.maps - before, s.maps) << "the repeat is kept";
      }
    }
  }
}

// The product's measurer seen as any other: the same mappings, but the
// measuring code cannot tell it is the product's, so it takes its general
// way (a joined run mapped whole).
class forwarding_measurer : public k::text_measurer {
 public:
  explicit forwarding_measurer(const k::font_measurer& m) : m_(m) {}
  k::mapped_text map(const k::req_ref& req, const css::style::style& st, css::box::direction dir,
                     css::box::writing_mode wm, std::u32string_view text) const override {
    return m_.map(req, st, dir, wm, text);
  }
  k::real advance(const k::grapheme_view& gs, k::real ls, k::real size, bool vertical) const override {
    return m_.advance(gs, ls, size, vertical);
  }
  k::grapheme_view map_char(const k::req_ref& req, char32_t c) const override { return m_.map_char(req, c); }
  std::optional<k::grapheme_view> glyph_by_index(const k::req_ref& req, std::int64_t index) const override {
    return m_.glyph_by_index(req, index);
  }

 private:
  const k::font_measurer& m_;
};

// Ragged lines of one long hyphenated word: each point that reaches a
// break weighs its line by measuring it, and only a line whose first words
// a careless-break check or a close call reads is made then. Made at every
// point, the joined word was finished whole again for each, and the items
// read grew with the points times the line.
TEST(TotalFit, RaggedLinesAreMadeOnlyWhereTheirFirstWordsAreRead) {
  items::fixed_measurer font;
  const auto ops = tf::item_ops_with(font);
  // Items read at most: the count is exact, and making every weighed line
  // reads 85,802 and 307,464.
  const struct {
    std::size_t pieces, most_read;
  } cases[] = {{400, 80000}, {800, 290000}};
  for (const auto& [pieces, most_read] : cases) {
    std::vector<k::knuth> para;
    push_pieces(para, std::string(2 * pieces, 'a'), static_cast<int>(pieces),
                [](const std::string& t) { return items::word(t, 6); });
    para.push_back(items::forced(css::text::zelvar_forced_breaks::short_));
    const std::size_t before = k::finished_items_read();
    const auto r = tf::total_fit_from(ops, args_for(para_style(false), para, 600), 0, 0);
    const std::size_t read = k::finished_items_read() - before;
    ASSERT_GE(r.lines.size(), 3u);
    std::string text;
    for (const auto& l : r.lines) text += items::text_of(l.line_content);
    EXPECT_EQ(text, std::string(2 * pieces, 'a'));
    EXPECT_LE(read, most_read) << pieces << " pieces";
  }
}

// A paragraph of ideographs at a tiny size is one run of pieces per line
// (a piece a character, wrap opportunities between), weighed at each break
// one piece longer. Mapped in parts at the seams shaping cannot read
// across, the pieces read stay near the paragraph's length, and the walk
// breaks where mapping each run whole breaks it, at the same ratios. So
// also where a line holds the whole run, after words and a space or not:
// the walk's scans of the run and its match of the run measured last go
// on from where they stood, not from the run's first piece at each break.
// So too for capitals kerned at every seam by pair adjustment alone (cut
// there, the last glyph as the pair adjusts it), letter-spaced or not, for
// Latin letters with a combining mark after each seam, and for Arabic
// word pieces, letter-spaced or not, where a line that starts or ends at a
// break between two letters that join is weighed with its joiners, not
// made: it breaks where making every line breaks it, at the same ratios,
// into the same lines. So too for Devanagari, Malayalam, Telugu, Sinhala
// and Khmer pieces cut between syllables, and Kannada pieces cut between
// syllables that only pair adjustments read across; and for pieces that
// each end inside a syllable the next carries on, cut between the
// syllables inside them.
TEST(TotalFit, RunsOfPiecesWithoutSpacesAreMappedInParts) {
  ZELVAR_REQUIRE_PINNED_FONTS();
  test::font_job job(true);
  const k::font_measurer product(job.f, log::internal{});
  const forwarding_measurer general(product);
  const std::vector<std::u32string> ideographs = test::breakers::each_char(U"一严乊乯五亹仞伃伨位佲侗侼信倆倫偐偵傚傿。、「」");
  const struct {
    const char* what;
    const char* family;
    std::vector<std::u32string> pieces;  // taken in turn
    bool joiners = false;                // some breaks put joiners on both sides
    bool first_line = false;             // set apart on the first line: another face, size and spacing
    css::text::text_transform transform = css::text::text_transform::none;  // the first line's
    double letter_spacing = 0;           // on every line
  } runs[] = {
      {"ideographs", "Noto Serif CJK SC", ideographs},
      {"ideographs under first-line styles", "Noto Serif CJK SC", ideographs, false, true},
      {"latin under first-line styles", "DejaVu Serif", {U"ab", U"ra", U"nu", U"so"}, false, true},
      // Changed in case on the first line as the joined word is: capitals
      // and digits (the font reads across no seam between them), a sharp s
      // that grows into two letters, final sigmas that upper-case as any
      // other, a dotted capital I that lower-cases to two characters.
      {"upper-cased on the first line", "DejaVu Serif", {U"a1", U"r2", U"\u00DF3", U"n4"}, false, true,
       css::text::text_transform::uppercase},
      {"greek upper-cased on the first line", "DejaVu Serif", {U"\u03BF\u03C21", U"\u03BB\u03BF\u03C22"}, false,
       true, css::text::text_transform::uppercase},
      {"lower-cased on the first line", "DejaVu Serif", {U"Ab", U"Ra", U"\u0130u", U"So"}, false, true,
       css::text::text_transform::lowercase},
      {"capitalized on the first line", "DejaVu Serif", {U"ab", U"ra", U"nu", U"so"}, false, true,
       css::text::text_transform::capitalize},
      // Capitals the font kerns at every seam, by pair adjustment alone.
      {"kerned capitals", "DejaVu Serif", {U"WAV", U"AT", U"AVA", U"YA"}},
      {"kerned capitals", "Liberation Serif", {U"WAV", U"AT", U"AVA", U"YA"}},
      // Letter-spaced in a face that kerns them too.
      {"kerned capitals under first-line styles", "DejaVu Serif", {U"WAV", U"AT", U"AVA", U"YA"}, false, true},
      // Kerned letters, a ligature beginning the piece after some seams.
      {"kerned letters and ligatures", "DejaVu Serif", {U"wav", U"fla", U"ta", U"ffi", U"yo"}},
      // A piece of one "f" that a ligature takes into the piece after it:
      // the part begun there starts with the ligature, not the "f" its
      // seam was told by, and the part before goes on past that seam.
      {"a ligature taking a piece of one letter into the next", "DejaVu Serif",
       {U"wat", U"f", U"ia", U"voy", U"f", U"lo"}},
      // A mark follows its base, away from the seam before it.
      {"latin with a mark after each seam", "DejaVu Serif", {U"e\u0301a", U"o\u0308n", U"a\u0303r", U"u\u0301s"}},
      // Every third piece ends in a letter that joins nothing forward; a
      // break at any other seam puts joiners on both sides of it, and
      // lines from there or to there are weighed with their joiners.
      {"arabic", "Noto Naskh Arabic", {U"\u0633\u0644\u0627\u0645", U"\u0643\u062A\u0627\u0628", U"\u0645\u062F\u0631\u0633\u0629"},
       true},
      {"letter-spaced arabic", "Noto Naskh Arabic", {U"\u0633\u0644\u0627\u0645", U"\u0643\u062A\u0627\u0628", U"\u0645\u062F\u0631\u0633\u0629"},
       true, false, css::text::text_transform::none, 1.3},
      // Free only after a dal, which may end a ligature of the letters
      // before it: the font kerns its alef, reh and waw with what follows.
      {"arabic in Noto Sans", "Noto Sans Arabic", {U"\u0633\u0644\u0627\u0645", U"\u0643\u062A\u0627\u0628", U"\u0648\u0644\u062F"},
       true},
      // Each piece begins a syllable and ends one, in a consonant or a vowel
      // sign (one put before its consonant among them).
      {"devanagari", "Noto Serif Devanagari", {U"\u0930\u092E", U"\u0916\u0917\u093E", U"\u092E\u0938\u093F", U"\u0917\u0938\u094B"}},
      {"letter-spaced devanagari", "Noto Serif Devanagari", {U"\u0930\u092E", U"\u0916\u0917\u093E", U"\u092E\u0938\u093F", U"\u0917\u0938\u094B"},
       false, false, css::text::text_transform::none, 0.9},      // So in the other scripts of the Indic shaper, pieces ending in
      // letters their fonts kern with nothing.
      {"malayalam", "Noto Serif Malayalam", {U"\u0D30\u0D2E", U"\u0D16\u0D46\u0D17", U"\u0D2E\u0D38\u0D4A", U"\u0D17\u0D38\u0D3F"}},
      {"letter-spaced telugu", "Noto Sans Telugu", {U"\u0C30\u0C2E\u0C02", U"\u0C16\u0C17\u0C3E\u0C02", U"\u0C2E\u0C38\u0C3F\u0C03"},
       false, false, css::text::text_transform::none, 0.9},
      // So for Sinhala, and for Khmer's own shaper, a piece ending in a
      // coeng joining the next into one syllable.
      {"letter-spaced sinhala", "Noto Serif Sinhala", {U"\u0DBB\u0DB8", U"\u0D9B\u0D9C\u0DCF", U"\u0DB8\u0DC3\u0DD3", U"\u0D9C\u0DC3\u0DDC"},
       false, false, css::text::text_transform::none, 0.9},
      {"khmer", "Khmer OS", {U"\u1780\u1798\u17C7", U"\u1781\u1782\u17B6\u17C7", U"\u17A5\u1798\u179F\u17C1", U"\u1782\u17D2", U"\u179F\u17C4\u17C7"}},
      // Every piece ends in a virama, so its last syllable runs on
      // into the next piece: cut between the syllables inside the pieces.
      {"letter-spaced devanagari pieces ending in a virama", "Noto Sans Devanagari",
       {U"\u0930\u092E\u094D", U"\u0916\u0917\u093E\u0938\u094D", U"\u092E\u0938\u0915\u094D", U"\u0917\u0938\u094B\u0924\u094D"},
       false, false, css::text::text_transform::none, 0.9},
      // Consonants the font kerns with the next by pair adjustment alone
      // end most pieces.
      {"kannada, kerned between syllables", "Noto Serif Kannada", {U"\u0CAE\u0C95", U"\u0C96\u0CC6\u0C97", U"\u0CAE\u0CB8\u0CCA\u0C95", U"\u0C97\u0CB8\u0CBF\u0CA8"}},
  };
  for (const auto& run : runs) {
    const k::req_ref req(job.request({run.family}));
    auto spaced = std::make_shared<css::style::style>(*css::style::initial_style());
    auto inh = std::make_shared<css::style::misc_inh_props>(*spaced->misc_inh_props);
    inh->mi_letter_spacing = css::box::letter_spacing_length{run.letter_spacing};
    spaced->misc_inh_props = std::move(inh);
    const k::styles_ref styles =
        run.first_line ? items::first_line_set_apart(req, k::req_ref(job.request({"DejaVu Sans"})), run.transform)
                       : k::text_styles_of(req, css::style::style_ptr(spaced));
    auto piece = [&](const std::u32string& text) { return test::breakers::mapped_word(product, req, styles, text); };
    const k::knuth seam = k::knuth_alt::glue{k::glue_alt::wrap_opportunity{}, 0};
    k::knuth space = items::glue(6, 3, 2);
    std::get<k::glue_alt::glue>(std::get<k::knuth_alt::glue>(space).g).glue_styles = styles;
    auto para = [&](bool lead, std::size_t count) {
      std::vector<k::knuth> v;
      if (lead) v = {piece(U"ab"), space, piece(U"c"), space, seam};
      for (std::size_t i = 0; i < count; ++i) {
        if (i) v.push_back(seam);
        v.push_back(piece(run.pieces[i % run.pieces.size()]));
      }
      v.push_back(items::forced(css::text::zelvar_forced_breaks::short_));
      return v;
    };
    auto walk = [&](const k::text_measurer& m, bool lead, std::size_t count, double width, std::size_t& read) {
      const auto ops = tf::item_ops_with(m);
      const std::size_t before = k::run_pieces_mapped() + k::finished_items_read() + k::long_run_records_read();
      auto r = tf::total_fit_from(ops, args_for(para_style(true), para(lead, count), width), 0, 0);
      read = k::run_pieces_mapped() + k::finished_items_read() + k::long_run_records_read() - before;
      return r;
    };
    const struct {
      const char* what;
      bool lead;
      double width;  // some 150 ideographs of 12 points a line, or 1,500
      std::size_t min_lines;
      std::size_t most_a_piece;  // of the reads for 1200 pieces
    } cases[] = {
        {"lines of a run", false, 1800, 3, 14},
        {"a line of a run", false, 18000, 1, 14},
        {"words and a space, then a line of a run", true, 18000, 1, 30},
    };
    for (const auto& c : cases) {
      std::size_t n = 0, n2 = 0, whole = 0;
      for (std::size_t count : {600, 1200}) {
        std::size_t read = 0, general_read = 0;
        const auto parts = walk(product, c.lead, count, c.width, read);
        const auto mapped_whole = walk(general, c.lead, count, c.width, general_read);
        ASSERT_EQ(parts.lines.size(), mapped_whole.lines.size()) << run.what << ", " << c.what << count;
        EXPECT_GE(parts.lines.size(), c.min_lines) << run.what << ", " << c.what << count;
        for (std::size_t i = 0; i < parts.lines.size(); ++i) {
          EXPECT_EQ(parts.lines[i].end_index, mapped_whole.lines[i].end_index)
              << run.what << ", " << c.what << count << " line " << i;
          EXPECT_EQ(parts.lines[i].adjustment_ratio, mapped_whole.lines[i].adjustment_ratio)
              << run.what << ", " << c.what << count << " line " << i;
        }
        if (run.joiners && count == 600) {
          // The walk that makes every line it weighs, as it made every line
          // with a joiner.
          auto making = tf::item_ops_with(product);
          making.measure_finished = nullptr;
          const auto made = tf::total_fit_from(making, args_for(para_style(true), para(c.lead, count), c.width), 0, 0);
          ASSERT_EQ(parts.lines.size(), made.lines.size()) << run.what << ", " << c.what;
          for (std::size_t i = 0; i < parts.lines.size(); ++i) {
            const std::string where = std::string(run.what) + ", " + c.what + " line " + std::to_string(i);
            EXPECT_EQ(parts.lines[i].end_index, made.lines[i].end_index) << where;
            EXPECT_EQ(parts.lines[i].cost_to_end, made.lines[i].cost_to_end) << where;
            EXPECT_EQ(parts.lines[i].adjustment_ratio, made.lines[i].adjustment_ratio) << where;
            const auto& pl = parts.lines[i].line_content;
            const auto& ml = made.lines[i].line_content;
            EXPECT_EQ(items::text_of(pl), items::text_of(ml)) << where;
            EXPECT_EQ(std::bit_cast<std::uint64_t>(k::line_measures(pl).width),
                      std::bit_cast<std::uint64_t>(k::line_measures(ml).width))
                << where;
          }
        }
        (count == 600 ? n : n2) = read;
        whole = general_read;
      }
      EXPECT_LT(n2, 3 * n) << run.what << ", " << c.what;
      // Mapped whole at each break, the pieces' square over the lines (some
      // 90 000 here for 1200 in lines of 150, 720 000 in one line).
      EXPECT_LT(n2, 1200u * c.most_a_piece) << run.what << ", " << c.what << ": mapped whole, the runs read " << whole;
    }
  }
}

// Arabic pieces joined by soft hyphens, three to a word, every other word
// in an element of its own, so that half the breaks follow a piece that
// stands alone after an element's edge and half a piece joined to the one
// before it; a break after a letter that joins on puts joiners on both
// sides. At letter spacing far below zero no line fills, and one line
// holds the paragraph. Every line weighed at such a break takes its
// joiners: the head's was made from its
// start where the piece standing alone is mapped again with its joiner,
// and any other was measured from its start, so twice the pieces cost
// four times the items read. Measured with that piece's new width in its
// place, from the front of the start's lines without joiners, the walk
// breaks where making every line breaks it, into the same lines at the
// same costs, with the items read near the pieces' count; so too where the
// lines fill, at no letter spacing and a narrow page.
TEST(TotalFit, JoinedArabicPiecesAreMeasuredFromTheFrontOfTheirLines) {
  ZELVAR_REQUIRE_PINNED_FONTS();
  test::font_job job(true);
  const k::font_measurer product(job.f, log::internal{});
  const std::vector<std::u32string> pieces = {U"\u0643\u062A\u0627\u0628", U"\u0645\u062F\u0631\u0633\u0629",
                                              U"\u0633\u0644\u0627\u0645", U"\u0628\u064A\u062A", U"\u062F\u0627\u0631"};
  const struct {
    const char* what;
    const char* family;
    double letter_spacing;
    double width;
    std::size_t min_lines;
  } cases[] = {
      {"one line, Noto Naskh Arabic", "Noto Naskh Arabic", -20, 400, 1},
      {"one line, Amiri", "Amiri", -20, 400, 1},
      {"one line, Noto Sans Arabic", "Noto Sans Arabic", -20, 400, 1},
      {"lines that fill", "Noto Naskh Arabic", 0, 300, 20},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const k::req_ref req(job.request({c.family}));
    auto spaced = std::make_shared<css::style::style>(*css::style::initial_style());
    auto inh = std::make_shared<css::style::misc_inh_props>(*spaced->misc_inh_props);
    inh->mi_letter_spacing = css::box::letter_spacing_length{c.letter_spacing};
    spaced->misc_inh_props = std::move(inh);
    const css::style::style_ptr style = spaced;
    const k::styles_ref styles = k::text_styles_of(req, style);
    // A soft hyphen shows nothing where the line goes on.
    const k::knuth soft = k::knuth_alt::penalty{k::penalty_alt::soft{0, {}, styles}, 50};
    auto para = [&](std::size_t count) {
      std::vector<k::knuth> v;
      for (std::size_t i = 0; i < count; ++i) {
        const bool in_element = i / 3 % 2 == 1;
        if (i % 3 == 0 && in_element) v.push_back(items::open(0, style));
        else if (i % 3) v.push_back(soft);
        v.push_back(test::breakers::mapped_word(product, req, styles, pieces[i % pieces.size()]));
        if (i % 3 == 2 && in_element) v.push_back(items::close(0));
      }
      v.push_back(items::forced(css::text::zelvar_forced_breaks::short_));
      return v;
    };
    std::size_t read[2] = {};
    for (const std::size_t count : {600, 1200}) {
      const auto ops = tf::item_ops_with(product);
      const std::size_t before = k::finished_items_read() + k::joined_records_read();
      const auto got = tf::total_fit_from(ops, args_for(para_style(true), para(count), c.width), 0, 0);
      read[count == 1200] = k::finished_items_read() + k::joined_records_read() - before;
      ASSERT_GE(got.lines.size(), c.min_lines) << count;
      if (count != 600) continue;
      auto making = tf::item_ops_with(product);
      making.measure_finished = nullptr;
      const auto made = tf::total_fit_from(making, args_for(para_style(true), para(count), c.width), 0, 0);
      ASSERT_EQ(got.lines.size(), made.lines.size());
      for (std::size_t i = 0; i < got.lines.size(); ++i) {
        SCOPED_TRACE("line " + std::to_string(i));
        EXPECT_EQ(got.lines[i].end_index, made.lines[i].end_index);
        EXPECT_EQ(got.lines[i].cost_to_end, made.lines[i].cost_to_end);
        EXPECT_EQ(got.lines[i].adjustment_ratio, made.lines[i].adjustment_ratio);
        const auto& gl = got.lines[i].line_content;
        const auto& ml = made.lines[i].line_content;
        EXPECT_EQ(items::text_of(gl), items::text_of(ml));
        EXPECT_EQ(std::bit_cast<std::uint64_t>(k::line_measures(gl).width),
                  std::bit_cast<std::uint64_t>(k::line_measures(ml).width));
      }
    }
    // From each line's start at every break: some 700 items a break for
    // 1200 pieces in one line, and four times the reads for twice the pieces.
    EXPECT_LT(read[1], 3 * read[0]) << read[0] << " -> " << read[1];
    EXPECT_LT(read[1], 1200u * 20) << read[0] << " -> " << read[1];
  }
}

// The test font with one glyph record kept for each character: items
// evaluated apart then compare equal.
class kept_glyphs_measurer : public items::fixed_measurer {
 public:
  k::mapped_text map(const k::req_ref&, const css::style::style& st, css::box::direction, css::box::writing_mode,
                     std::u32string_view text) const override {
    std::vector<fonts::grapheme> gs;
    for (char32_t c : text) gs.push_back(glyphs_.try_emplace(c, items::grapheme_of(c, em_of(c))).first->second);
    k::grapheme_view v(std::move(gs));
    const double w = advance(v, pack::util::letter_spacing(st), pack::util::font_size(st), false);
    return {std::move(v), w};
  }

 private:
  mutable std::map<char32_t, fonts::grapheme> glyphs_;
};

TEST(TotalFit, EvaluationGivesEachLineModeItsOwnItem) {
  // The walk does not know which line an item lands on: asked for the first
  // line, later lines or both, each must read the item evaluated for its own
  // line, also when both are asked and first-line styles set them apart.
  kept_glyphs_measurer font;
  const auto ops = tf::item_ops_with(font);
  auto large = std::make_shared<css::style::style>(*css::style::initial_style());
  large->font_size.value = 20;
  k::knuth on_line_one = styled_space();
  std::get<k::glue_alt::glue>(std::get<k::knuth_alt::glue>(on_line_one).g).glue_styles =
      k::text_styles_of({}, css::style::initial_style(), k::first_line_styles{{}, css::style::style_ptr(large)});
  const pack::page_info pi;
  auto plain = [&](const k::knuth& item, std::int64_t n) {
    return k::eval_item_with(font, k::eval_in{n, std::nullopt, css::box::direction::ltr, 100}, pi, item, k::items{})
        .item;
  };
  ASSERT_NE(plain(on_line_one, 1), plain(on_line_one, 2)) << "the fixture sets the lines apart";
  const std::vector<std::pair<bool, bool>> modes = {{true, false}, {false, true}, {true, true}};
  for (const k::knuth& item : {styled_space(), on_line_one}) {
    for (const auto& [want_first, want_other] : modes) {
      SCOPED_TRACE(testing::Message() << "first-line styles " << k::has_first_line_style(item) << ", first "
                                      << want_first << ", other " << want_other);
      const auto e = ops.evaluate(pi, std::nullopt, css::box::direction::ltr, 100, want_first, want_other,
                                  cons(item, k::items{}));
      if (want_other) {
        EXPECT_EQ(e.other.item(), plain(item, 2));
      }
      ASSERT_EQ(e.first_line.empty() && !e.first_as_other, !want_first);
      if (want_first) {
        EXPECT_EQ(e.first_item(), plain(item, 1));
      }
    }
  }
}

// A word led by an em dash: a line starting with it costs something, so a
// stale line start in the walk's measures shows in its prices.
k::knuth dash_word(const std::string& text) {
  std::u32string t32 = U"\u2014" + items::u32(text);
  std::vector<fonts::grapheme> gs;
  for (char32_t c : t32) gs.push_back(items::grapheme_of(c, 5.0 / 12));
  k::text_common t;
  t.width = 5.0 * static_cast<double>(t32.size());
  t.graphemes = k::grapheme_view(std::move(gs));
  t.styles = k::text_styles_of({}, css::style::initial_style());
  return k::make_box(k::box_alt::non_word{t, k::shared_text(t32)});
}

TEST(TotalFit, MeasuredLinesWeighWhatMadeLinesWeigh) {
  // The walk only measures the lines it weighs and makes those it keeps;
  // making every line instead must choose the same lines at the same costs.
  // Words come in hyphenation pieces, which a line that does not break
  // between them joins and maps again: the test font sets a joined word
  // wider than its pieces, as kerning across the seam may. Joining words
  // in narrow measures then bring seams that need a joiner among heads
  // that are certainly overfull, which are only made if they are taken.
  // Some words lead with an em dash, so that line starts have a price.
  items::fixed_measurer font;
  const auto measured = tf::item_ops_with(font);
  auto made = measured;
  made.measure_finished = nullptr;
  std::mt19937 rng(45);
  std::uniform_real_distribution<double> measure(60, 200), narrow(20, 60);
  std::uniform_int_distribution<int> pieces(1, 3), one_in(0, 3);
  for (bool joining : {false, true}) {
    for (bool justify : {true, false}) {
      for (int round = 0; round < 40; ++round) {
        std::vector<k::knuth> para;
        for (const auto& w : random_words(rng, 40)) {
          if (!para.empty()) para.push_back(styled_space());
          const bool joined = joining && one_in(rng) < 2;
          if (!joined && one_in(rng) == 0) {
            para.push_back(dash_word(w));
            continue;
          }
          push_pieces(para, w, pieces(rng), [&](const std::string& piece) {
            return joined ? joining_word(piece.size()) : items::word(piece, 5);
          });
        }
        para.push_back(items::forced(css::text::zelvar_forced_breaks::short_));
        auto a = args_for(para_style(justify, "", css::text::line_break_choices::body_lookahead), para,
                          joining ? narrow(rng) : measure(rng));
        if (round % 3 == 0) a.indent = {used_style::indent_type::indent, 12};
        if (round % 3 == 1) a.indent = {used_style::indent_type::hanging, 8};
        const auto got = tf::total_fit_from(measured, a, 0, 0);
        const auto want = tf::total_fit_from(made, a, 0, 0);
        const std::string where = std::string(joining ? "joining, " : "") + (justify ? "justified" : "ragged") +
                                  ", round " + std::to_string(round);
        ASSERT_EQ(got.lines.size(), want.lines.size()) << where;
        for (std::size_t i = 0; i < got.lines.size(); ++i) {
          EXPECT_EQ(got.lines[i].end_index, want.lines[i].end_index) << where << " line " << i;
          EXPECT_EQ(got.lines[i].cost_to_end, want.lines[i].cost_to_end) << where << " line " << i;
          EXPECT_TRUE(got.lines[i].adjustment_ratio == want.lines[i].adjustment_ratio);
          // Joined words are mapped anew each time they are made: compare what they say.
          const auto& gl = got.lines[i].line_content;
          const auto& wl = want.lines[i].line_content;
          EXPECT_EQ(items::text_of(gl), items::text_of(wl)) << where << " line " << i;
          EXPECT_EQ(gl.size(), wl.size());
          EXPECT_EQ(k::line_measures(gl).width, k::line_measures(wl).width);
        }
      }
    }
  }
}

// A test font, counting the texts it maps and their characters: a word
// joined from pieces is mapped whole each time a line that holds it is
// finished.
template <class Font>
class counting : public Font {
 public:
  k::mapped_text map(const k::req_ref& req, const css::style::style& st, css::box::direction dir,
                     css::box::writing_mode wm, std::u32string_view text) const override {
    ++maps;
    chars += text.size();
    return Font::map(req, st, dir, wm, text);
  }
  mutable std::size_t maps = 0, chars = 0;
};
using counting_measurer = counting<items::fixed_measurer>;

// The operations `read` under a line end the walk does not know: it makes
// every line whose first words it reads.
tf::item_ops making_lines_read(const tf::item_ops& read) {
  auto made = read;
  made.finish_line = [f = read.finish_line](std::int64_t n, const pack::page_info& pi, const k::items& l,
                                            std::int64_t count) { return f(n, pi, l, count); };
  return made;
}

TEST(TotalFit, RaggedFirstWordsReadUnmadeWeighAsTheMadeLine) {
  // After a loose ragged line the next line is priced by how wide its
  // first words are, which the walk reads off the finished items of a line
  // it only measures, without making it. Operations whose line end the
  // walk does not know make every such line to read it: both must choose
  // the same lines at the same costs. Words come in pieces that a line
  // joins (the test font sets a joined word wider than its pieces), and
  // the indent box leads a line's first words.
  counting_measurer font;
  const auto read = tf::item_ops_with(font);
  const auto made = making_lines_read(read);
  std::mt19937 rng(128);
  std::uniform_real_distribution<double> measure(40, 160);
  std::uniform_int_distribution<int> pieces(1, 4), one_in(0, 5);
  std::size_t careless_read = 0;
  for (int round = 0; round < 60; ++round) {
    std::vector<k::knuth> para;
    for (const auto& w : random_words(rng, 60)) {
      if (!para.empty()) para.push_back(styled_space());
      const std::string word = one_in(rng) == 0 ? w + w + w : w;
      push_pieces(para, word, pieces(rng), [](const std::string& piece) { return items::word(piece, 5); });
    }
    para.push_back(items::forced(css::text::zelvar_forced_breaks::short_));
    auto a = args_for(para_style(false, "", css::text::line_break_choices::body_lookahead), para, measure(rng));
    if (round % 3 == 0) a.indent = {used_style::indent_type::indent, 12};
    if (round % 3 == 1) a.indent = {used_style::indent_type::hanging, 8};
    const std::size_t careless_before = tf::careless_items_read();
    const auto got = tf::total_fit_from(read, a, 0, 0);
    careless_read += tf::careless_items_read() - careless_before;
    const auto want = tf::total_fit_from(made, a, 0, 0);
    const std::string where = "round " + std::to_string(round);
    ASSERT_EQ(ends_of(got), ends_of(want)) << where;
    for (std::size_t i = 0; i < got.lines.size(); ++i) {
      EXPECT_EQ(got.lines[i].cost_to_end, want.lines[i].cost_to_end) << where << " line " << i;
      EXPECT_EQ(items::text_of(got.lines[i].line_content), items::text_of(want.lines[i].line_content))
          << where << " line " << i;
    }
  }
  EXPECT_GT(careless_read, 1000u);
  // Made to be read, each such line had all its joined words mapped: some
  // 33 texts mapped a word, in lines of six words or so, at either length.
  // Read, a line maps its first word alone: some 11 a word.
  for (int words : {200, 400}) {
    std::vector<k::knuth> long_para;
    for (int i = 0; i < words; ++i) {
      if (i) long_para.push_back(styled_space());
      push_pieces(long_para, std::string(static_cast<std::size_t>(6 + i % 5), static_cast<char>('a' + i % 26)), 3,
                  [](const std::string& piece) { return items::word(piece, 5); });
    }
    long_para.push_back(items::forced(css::text::zelvar_forced_breaks::short_));
    const auto a = args_for(para_style(false, "", css::text::line_break_choices::body_lookahead), long_para, 300);
    const std::size_t maps_before = font.maps;
    ASSERT_FALSE(tf::total_fit_from(read, a, 0, 0).lines.empty());
    EXPECT_LT(font.maps - maps_before, 20u * static_cast<std::size_t>(words)) << words;
  }
}

// A ragged paragraph that is one long word in pieces of uneven lengths,
// soft hyphens between, at a measure of some hundred pieces: after each
// loose line the first words of every line weighed from a start are read,
// and those are the line's whole run, one piece longer at each break.
// Weighed as the walk's measures weigh the run, in parts, the characters
// mapped stay near the paragraph's length; the walk chooses the lines, at
// the same costs, that making every line read chooses. Mapped whole at
// each read, the runs cost the lines' length squared: some 42,000
// characters mapped for the 2,400 of 600 pieces, 149,000 for 1200.
TEST(TotalFit, FirstWordsOfALongRunAreWeighedInParts) {
  counting<items::seamed_measurer> font;
  const auto read = tf::item_ops_with(font);
  const auto made = making_lines_read(read);
  for (const std::size_t pieces : {600, 1200}) {
    std::vector<k::knuth> para;
    std::string text;
    for (std::size_t i = 0; i < pieces; ++i) {
      if (i) {
        auto seam = items::soft(4, 50);
        std::get<k::penalty_alt::soft>(std::get<k::knuth_alt::penalty>(seam).p).penalty_styles =
            k::text_styles_of({}, css::style::initial_style());
        para.push_back(seam);
      }
      const std::string piece(1 + i * 5 % 7, static_cast<char>('a' + i % 26));
      text += piece;
      para.push_back(items::word(piece, 6));
    }
    para.push_back(items::forced(css::text::zelvar_forced_breaks::short_));
    const auto a = args_for(para_style(false, "", css::text::line_break_choices::body_lookahead), para, 2400);
    const std::size_t chars_before = font.chars, careless_before = tf::careless_items_read();
    const auto got = tf::total_fit_from(read, a, 0, 0);
    const std::size_t chars = font.chars - chars_before;
    // The careless-break checks alone read them (some 96 items at 600
    // pieces): a ragged walk weighs no close calls between drafts.
    EXPECT_GT(tf::careless_items_read() - careless_before, 50u) << pieces;
    const auto want = tf::total_fit_from(made, a, 0, 0);
    ASSERT_GE(got.lines.size(), 5u) << pieces;
    ASSERT_EQ(ends_of(got), ends_of(want)) << pieces;
    std::string got_text;
    for (std::size_t i = 0; i < got.lines.size(); ++i) {
      EXPECT_EQ(got.lines[i].cost_to_end, want.lines[i].cost_to_end) << pieces << " line " << i;
      got_text += items::text_of(got.lines[i].line_content);
    }
    EXPECT_EQ(got_text, text) << pieces;
    EXPECT_LT(chars, 6 * text.size()) << pieces;
  }
}

// Cuts the first word of `rest` at layout time, as the item layer's
// hyphenation does the word after the walk's checkpoint: a word of six
// letters or more goes into pieces of three with soft hyphens between.
std::optional<k::items> cut_next_word(const k::items& rest, int& cuts) {
  std::vector<k::knuth> before;
  for (k::items it = rest; !it.empty(); it = it.tail()) {
    const k::knuth& x = it.head();
    if (k::is_word_or_non_word(x)) {
      const std::u32string& t = k::word_text(x)->str();
      if (t.size() < 6) return std::nullopt;
      const std::string letters(t.begin(), t.end());
      push_pieces(before, letters, static_cast<int>(letters.size() / 3),
                  [](const std::string& piece) { return items::word(piece, 5); });
      ++cuts;
      return k::from_vector(before, it.tail());
    }
    if (!k::box_as<k::box_alt::open>(x)) return std::nullopt;
    before.push_back(x);
  }
  return std::nullopt;
}

TEST(TotalFit, LinesAfterAWordCutAtLayoutTimeWeighAsMadeLines) {
  // Cutting the word after the checkpoint takes the walk back there and
  // makes that word's items anew: the front the head's line had moved over
  // it no longer holds, and the head's next line goes on from the front it
  // had before. Making every line instead must choose the same lines at
  // the same costs, with and without indents (a lead before the front),
  // and with spans opened before words.
  items::fixed_measurer font;
  int cuts = 0;
  auto measured = tf::item_ops_with(font);
  measured.hyphenate_next_word = [&cuts](std::int64_t, const pack::page_info&, const k::items&,
                                         const k::items& rest) { return cut_next_word(rest, cuts); };
  auto made = measured;
  made.measure_finished = nullptr;
  std::mt19937 rng(73);
  std::uniform_real_distribution<double> measure(50, 160);
  std::uniform_int_distribution<int> one_in(0, 5);
  for (bool justify : {true, false}) {
    for (int round = 0; round < 30; ++round) {
      std::vector<k::knuth> para;
      for (const auto& w : random_words(rng, 50)) {
        if (!para.empty()) para.push_back(styled_space());
        if (one_in(rng) == 0) para.push_back(items::open(0.5 * one_in(rng)));
        para.push_back(items::word(w, 5));
      }
      para.push_back(items::forced(css::text::zelvar_forced_breaks::short_));
      auto a = args_for(para_style(justify, "", css::text::line_break_choices::body_lookahead), para, measure(rng));
      if (round % 3 == 0) a.indent = {used_style::indent_type::indent, 12};
      if (round % 3 == 1) a.indent = {used_style::indent_type::hanging, 8};
      const auto got = tf::total_fit_from(measured, a, 0, 0);
      const auto want = tf::total_fit_from(made, a, 0, 0);
      const std::string where = std::string(justify ? "justified" : "ragged") + ", round " + std::to_string(round);
      ASSERT_EQ(got.lines.size(), want.lines.size()) << where;
      for (std::size_t i = 0; i < got.lines.size(); ++i) {
        EXPECT_EQ(got.lines[i].end_index, want.lines[i].end_index) << where << " line " << i;
        EXPECT_EQ(got.lines[i].cost_to_end, want.lines[i].cost_to_end) << where << " line " << i;
        EXPECT_TRUE(got.lines[i].adjustment_ratio == want.lines[i].adjustment_ratio) << where << " line " << i;
        EXPECT_EQ(k::line_measures(got.lines[i].line_content).width, k::line_measures(want.lines[i].line_content).width)
            << where << " line " << i;
      }
    }
  }
  EXPECT_GT(cuts, 200);
}

TEST(TotalFit, ACallersJoinerTestIsAskedAtEveryBreak) {
  // Only the item layer's own joiner test is known to answer nothing at a
  // plain break; a test handed in by another caller is asked at every one.
  items::fixed_measurer font;
  auto ops = tf::item_ops_with(font);
  ops.joiners_needed = [](const k::items&, const k::knuth& brk, const k::items& after) {
    const bool space = std::holds_alternative<k::knuth_alt::glue>(brk) && !k::is_joinable_seam(brk);
    return std::pair(false, space && !after.empty() && k::is_word_or_non_word(after.head()));
  };
  std::vector<k::knuth> para;
  for (const char* w : {"aaaa", "bbbb", "cccc", "dddd", "eeee", "ffff", "gggg", "hhhh"}) {
    if (!para.empty()) para.push_back(styled_space());
    para.push_back(items::word(w, 5));
  }
  para.push_back(items::forced(css::text::zelvar_forced_breaks::short_));
  const auto got = tf::total_fit_from(ops, args_for(para_style(true), para, 60), 0, 0);
  ASSERT_GT(got.lines.size(), 1u);
  bool joined = false;
  for (std::size_t i = 1; i < got.lines.size(); ++i)
    for (const auto& it : got.lines[i].line_content)
      if (const auto* t = k::word_text(it)) {
        joined |= !t->str().empty() && t->str()[0] == U'\u200D';
        break;
      }
  EXPECT_TRUE(joined);
}

TEST(TotalFit, CostTrace) {
  const auto para = paragraph({"aaaa", "bbbb", "cccc", "dddd", "eeee", "ffff"});
  const auto justified = run(args_for(para_style(true), para, 60));
  ASSERT_EQ(justified.lines.size(), 3u);
  const std::string trace = tf::cost_trace(tf::goal_params{}, justified.lines, total_cost(justified));
  EXPECT_EQ(trace.rfind("Found para solution of 3 lines, at cost ", 0), 0u) << trace;
  EXPECT_NE(trace.find(": {\"aaaa\" S=4.000} {\"cccc\" S=4.000} {\"eeee\" F=0.754}.\n"), std::string::npos)
      << trace;

  const tf::goal_params ragged{tf::goal_type::body, false, 0.5, {}};
  const auto r = tf::cost_trace(ragged, justified.lines, 1234567);
  EXPECT_NE(r.find("at cost 1.23457e+06: {\"aaaa\" R=6.000} {\"cccc\" R=6.000} {\"eeee\" R=0.246}.\n"),
            std::string::npos)
      << r;
  tf::knuth_line empty_inf;
  empty_inf.adjustment_ratio = adj_ratio::positive_infinite{};
  EXPECT_EQ(tf::cost_trace(ragged, {empty_inf}, 0), "Found para solution of 1 lines, at cost 0: {(empty) S=inf}.\n");
  EXPECT_EQ(tf::cost_trace(ragged, {}, 0), "Found para solution of 0 lines, at cost 0: .\n");
}

// Breaks that never fill a line (zero-width words between zero-width
// spaces) must not rebuild the growing line from the head at each of them:
// done that way this paragraph takes hours, not a fraction of a second.
TEST(TotalFit, ZeroWidthBreaksStayLinear) {
  std::vector<k::knuth> para;
  for (int i = 0; i < 30000; ++i) {
    para.push_back(items::word("", 5));
    para.push_back(items::zwsp());
  }
  para.push_back(items::forced(css::text::zelvar_forced_breaks::short_));
  const auto r = run(args_for(para_style(true), para, 300));
  EXPECT_EQ(r.lines.size(), 1u);
}

// A paragraph that opens with a long run of positioned boxes, a break after
// each: every line from the paragraph's start to a break in the run has no
// word, and each was summed from the start again, copying the run's kept
// end, so the run cost its length squared. The lines measured through the
// sums must still be those made in full, the boxes in order.
TEST(TotalFit, ARunOfPositionedBoxesIsSummedOnce) {
  auto absolute = [](css::style::style& s) { s.position = css::box::position_absolute{}; };
  const auto positioned = items::style_with(absolute);
  const k::knuth wrap = k::knuth_alt::glue{k::glue_alt::wrap_opportunity{}, 0};
  items::fixed_measurer font;
  const auto layer = tf::item_ops_with(font);
  auto walk = [&](std::size_t boxes, bool summed) {
    std::vector<k::knuth> para;
    for (std::size_t i = 0; i < boxes; ++i) {
      para.push_back(k::make_box(k::box_alt::inline_block{static_cast<double>(i), {}, positioned, {}}));
      para.push_back(wrap);
      para.push_back(wrap);
    }
    for (const char* w : {"aa", "bb", "cc"}) {
      para.push_back(items::glue(5, 2.5, 1.5));
      para.push_back(items::word(w));
    }
    para.push_back(items::forced(css::text::zelvar_forced_breaks::short_));
    tf::item_ops ops = measured_ops();
    if (summed) ops.measure_finished = layer.measure_finished;
    ops.finish_line = layer.finish_line;
    const std::size_t before = k::declined_records_read();
    const auto r = tf::total_fit_from(ops, args_for(para_style(true), para, 40), 0, 0);
    std::vector<double> order;
    std::string text;
    for (const auto& l : r.lines) {
      for (const k::knuth& x : l.line_content)
        if (const auto* b = k::box_as<k::box_alt::inline_block>(x)) order.push_back(b->width);
      text += items::text_of(l.line_content);
    }
    return std::tuple(k::declined_records_read() - before, order, text, r.lines.size());
  };
  const auto [read, order, text, lines] = walk(300, true);
  const auto [read2, order2, text2, lines2] = walk(600, true);
  // Summed from the start at each break, 600 boxes read some 540 000
  // records, four times what 300 read; going on from each front, 3 000.
  EXPECT_LT(read2, 20u * 1200) << read;
  EXPECT_LT(read2, 3 * read + 1000) << read;
  ASSERT_EQ(order2.size(), 600u);
  for (std::size_t i = 0; i < order2.size(); ++i) ASSERT_EQ(order2[i], static_cast<double>(i)) << i;
  EXPECT_EQ(text2, "aabbcc");
  const auto [made_read, made_order, made_text, made_lines] = walk(300, false);
  EXPECT_EQ(order, made_order);
  EXPECT_EQ(text, made_text);
  EXPECT_EQ(lines, made_lines);
}

// The walk measuring through the item layer over the test font (trusting
// the running sums where they tell), and the same walk making every line
// it weighs: the two must break alike. The operations measure through the
// font, so the pair stays where it is made.
struct summed_and_made {
  items::fixed_measurer font;
  tf::item_ops summed = measured_ops();
  tf::item_ops made;
  summed_and_made() {
    const auto layer = tf::item_ops_with(font);
    summed.measure_finished = layer.measure_finished;
    summed.finish_line = layer.finish_line;
    made = summed;
    made.measure_finished = nullptr;
  }
  summed_and_made(const summed_and_made&) = delete;
  summed_and_made& operator=(const summed_and_made&) = delete;
};

TEST(TotalFit, OverfullFromTheSumsOnlyWhereMeasuringSaysSo) {
  // A head line known overfull from running sums is not measured. At the
  // edge (a justified line shrinking exactly 3 times its shrink, a ragged
  // line over the measure by about the tolerance, a line with no shrink)
  // the walk must break as a walk that measures every line does.
  const summed_and_made ops;
  const auto& summed = ops.summed;
  const auto& made = ops.made;
  struct edge {
    bool justify;
    double space, shrink;
  };
  // Two 50-point words and a space on a 100-point line: the space's width
  // is what the line is over the measure.
  const edge edges[] = {{true, 4.5, 1.5},         {true, 4.5 + 1e-7, 1.5}, {true, 4.5 - 1e-7, 1.5},
                        {true, 1e-3, 0},          {true, 1e-5, 0},         {false, 7e-4, 1},
                        {false, 8e-4, 1},         {false, 0.3, 1},         {true, 30, 1.5}};
  for (const auto& e : edges) {
    for (const std::string lead : {"", "bbbbb"}) {
      std::vector<k::knuth> para;
      if (!lead.empty()) para = {items::word(lead), items::glue(5, 2.5, 1.5), items::forced(css::text::zelvar_forced_breaks::full)};
      for (const char* w : {"aaaaaaaaaa", "cccccccccc", "dddd", "eeeeeeeeee"}) {
        if (!para.empty() && !std::holds_alternative<k::knuth_alt::forced_break>(para.back()))
          para.push_back(items::glue(e.space, 0, e.shrink));
        para.push_back(items::word(w));
      }
      para.push_back(items::forced(css::text::zelvar_forced_breaks::short_));
      const auto a = args_for(para_style(e.justify, "", css::text::line_break_choices::body_lookahead), para, 100);
      const auto got = tf::total_fit_from(summed, a, 0, 0);
      const auto want = tf::total_fit_from(made, a, 0, 0);
      const std::string where = "space " + std::to_string(e.space) + (e.justify ? " justified" : " ragged");
      EXPECT_EQ(ends_of(got), ends_of(want)) << where;
      ASSERT_EQ(got.lines.size(), want.lines.size()) << where;
      for (std::size_t i = 0; i < got.lines.size(); ++i) {
        EXPECT_EQ(got.lines[i].cost_to_end, want.lines[i].cost_to_end) << where << " line " << i;
        EXPECT_TRUE(got.lines[i].adjustment_ratio == want.lines[i].adjustment_ratio) << where << " line " << i;
      }
    }
  }
}

TEST(TotalFit, AnOverfullLineTakenIsTheHeadsOwn) {
  // Where no line from the head or from any later point fits, the head's
  // line is taken overfull, although the lines from the later points were
  // weighed after it (over its slot, as it happens): every word must come
  // out once, in order, each line holding the words from its own start.
  const summed_and_made ops;
  const std::vector<std::vector<std::string>> paras = {
      {"aa", "bb", "cccccccccccccccccccccccc", "dd"},
      {"aaaa", "bb", "cc", "dddddddddddddddddddddddddddd", "eeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeee", "ff", "gg"},
      {"aaaaaaaaaaaaaaaaaaaaaaaaaaaaaa", "bb", "cc", "dd", "eeeeeeeeeeeeeeeeeeeeeeeeeeeeeee"},
  };
  for (const auto& words : paras) {
    std::string all;
    for (const auto& w : words) all += w;
    for (const bool justify : {true, false}) {
      for (const tf::item_ops* o : {&ops.summed, &ops.made}) {
        const auto a = args_for(para_style(justify), paragraph(words), 100);
        const auto r = tf::total_fit_from(*o, a, 0, 0);
        const std::string where = words[0] + (justify ? " justified" : " ragged") + (o == &ops.made ? " made" : "");
        std::string joined;
        std::int64_t at = 0;
        for (const auto& l : r.lines) {
          EXPECT_EQ(l.start_index, at) << where;
          at = l.end_index;
          std::string text = items::text_of(l.line_content);
          std::erase(text, ' ');
          joined += text;
        }
        EXPECT_EQ(joined, all) << where;
        EXPECT_TRUE(std::any_of(r.lines.begin(), r.lines.end(),
                                [](const auto& l) { return tf::is_overfull(l.adjustment_ratio); }))
            << where;
      }
    }
  }
}

// The kinds of paragraph that two ways of breaking must break alike:
// hyphen runs, page-end extras, line counts, joiners, forced breaks inside
// and later starts.
struct para_kind {
  const char* what;
  bool justify = true;
  const char* lang = "";
  css::text::n_lines n_lines = css::text::n_lines_auto{};
  std::int64_t line_count = 0;  // lines before the change point
  std::int64_t start = 0;
  bool joiners = false;
  bool forced_inside = false;
  std::int64_t hyphenated_before = 0;
  std::int64_t page = 1;  // its side changes what a page end costs
  bool letters_in_elements = false;  // every word's letters (push_letters_in_elements)
};
const para_kind k_para_kinds[] = {
    {.what = "prose with hyphen seams"},
    {.what = "German costs", .lang = "de"},
    {.what = "page end after 3 lines", .line_count = 3},
    {.what = "German page end after 2 lines", .lang = "de", .line_count = 2},
    {.what = "page end after 3 lines, even page", .line_count = 3, .page = 2},
    {.what = "German page end after 2 lines, even page", .lang = "de", .line_count = 2, .page = 2},
    {.what = "one more line", .n_lines = css::text::n_lines_relative{{1}}},
    {.what = "changed line count", .n_lines = css::text::n_lines_change{}, .line_count = 2},
    {.what = "after a run of hyphens", .hyphenated_before = 2},
    {.what = "joined letters", .joiners = true},
    {.what = "forced breaks inside", .forced_inside = true},
    {.what = "later start", .line_count = 1, .start = 9},
    {.what = "ragged", .justify = false},
    {.what = "letters in elements", .letters_in_elements = true},
};

// A paragraph of the kind, of `words` random words cut into up to
// `most_pieces` hyphenation pieces, at a random measure; every third round
// indented.
tf::total_fit_args kind_args(std::mt19937& rng, const para_kind& c, int words, int round, int most_pieces = 3) {
  std::uniform_real_distribution<double> measure(55, 220);
  std::uniform_int_distribution<int> pieces(1, most_pieces), one_in(0, 7);
  std::vector<k::knuth> para;
  for (const auto& w : random_words(rng, words)) {
    if (!para.empty()) para.push_back(c.forced_inside && one_in(rng) == 0 ? items::forced() : styled_space());
    if (c.letters_in_elements) {
      push_letters_in_elements(para, w);
      continue;
    }
    const int n = pieces(rng);
    const bool joining = c.joiners && one_in(rng) < 3;
    push_pieces(para, w, n, [&](const std::string& piece) {
      return joining ? joining_word(piece.size()) : items::word(piece, 5);
    });
  }
  para.push_back(items::forced(css::text::zelvar_forced_breaks::short_));
  auto a = args_for(para_style(c.justify, c.lang, css::text::line_break_choices::body_lookahead, c.n_lines),
                    para, measure(rng));
  a.hyphenated_lines_before = c.hyphenated_before;
  pack::general g = *a.page_info.general;
  g.pdf_page_num = c.page;
  a.page_info.general = std::move(g);
  if (round % 3 == 1) a.indent = {used_style::indent_type::indent, 12};
  return a;
}

// Holds two calls to one breaking, line by line, their lines' texts,
// items and widths included; counts the hyphenated and the joined lines
// met.
void expect_same_lines(const tf::total_fit_result& got, const tf::total_fit_result& want, const std::string& where,
                       int& hyphen_lines, int& joined_lines) {
  ASSERT_EQ(got.lines.size(), want.lines.size()) << where;
  for (std::size_t i = 0; i < got.lines.size(); ++i) {
    const auto& g = got.lines[i];
    const auto& w = want.lines[i];
    EXPECT_EQ(g.start_index, w.start_index) << where << " line " << i;
    EXPECT_EQ(g.end_index, w.end_index) << where << " line " << i;
    EXPECT_EQ(g.break_type, w.break_type) << where << " line " << i;
    EXPECT_EQ(g.need_zwj, w.need_zwj) << where << " line " << i;
    EXPECT_EQ(g.cost_to_end, w.cost_to_end) << where << " line " << i;
    EXPECT_TRUE(g.adjustment_ratio == w.adjustment_ratio) << where << " line " << i;
    EXPECT_TRUE(g.art == w.art) << where << " line " << i;
    EXPECT_EQ(items::text_of(g.line_content), items::text_of(w.line_content)) << where << " line " << i;
    EXPECT_EQ(g.line_content.size(), w.line_content.size()) << where << " line " << i;
    EXPECT_EQ(k::line_measures(g.line_content).width, k::line_measures(w.line_content).width) << where << " line " << i;
    hyphen_lines += g.break_type == k::break_type::hyphen;
    joined_lines += g.need_zwj;
  }
}

TEST(TotalFit, EveryLineBrokenInsideJoinedLettersEndsInAJoiner) {
  // A line that ends at a seam inside a word of joining letters carries a
  // joiner after its last letter, whichever point it starts from: the head
  // builds its own line with the break item's flags and the lines from
  // later points take the head's joiner. A line made without it would be
  // weighed narrower than the line set on the page.
  items::fixed_measurer font;
  const auto ops = tf::item_ops_with(font);
  std::mt19937 rng(73);
  const para_kind joined{.what = "joined letters", .joiners = true};
  int checked = 0;
  for (int round = 0; round < 40; ++round) {
    const auto a = kind_args(rng, joined, 50, round);
    const auto r = tf::total_fit_from(ops, a, 0, 0);
    for (std::size_t i = 0; i + 1 < r.lines.size(); ++i) {
      const auto& l = r.lines[i];
      if (!r.lines[i + 1].need_zwj) continue;
      const k::knuth* last_word = nullptr;
      for (const auto& it : l.line_content)
        if (k::is_word_or_non_word(it)) last_word = &it;
      ASSERT_NE(last_word, nullptr) << "round " << round << " line " << i;
      const std::u32string& text = k::word_text(*last_word)->str();
      EXPECT_TRUE(!text.empty() && text.back() == U'\u200D') << "round " << round << " line " << i;
      ++checked;
    }
  }
  EXPECT_GT(checked, 10);
}

// After a break inside joined letters the next line's first word takes a
// joiner in front of its text. Where that word is too long for the line and
// overflow wrap cuts it, the line starts with a piece of its graphemes, which
// has no text: the walk had raised an internal error there, and so had a
// walk over the rest started from such a line with its leading joiner. The
// lines keep the paragraph's letters, and a first word left whole still
// takes its joiner.
TEST(TotalFit, AWordCutByOverflowWrapAfterAJoinedSeam) {
  items::fixed_measurer font;
  const auto ops = tf::item_ops_with(font);
  auto breaking = std::make_shared<css::style::style>(*css::style::initial_style());
  auto text = std::make_shared<css::text::text_props>(*breaking->text);
  text->overflow_wrap = css::text::overflow_wrap::break_word;
  breaking->text = text;
  const css::style::style_ptr style = breaking;
  const auto beh = [&](std::size_t letters) {
    auto w = items::word(std::string(letters, 'x'), 6, style);
    std::get<k::box_alt::non_word>(std::get<k::knuth_alt::box>(w).b).text =
        k::shared_text(std::u32string(letters, U'\u0628'));
    return w;
  };
  const auto letters = [](const k::items& line) {
    std::size_t n = 0;
    for (const auto& it : line) {
      if (auto* t = k::word_text(it)) n += static_cast<std::size_t>(std::count(t->str().begin(), t->str().end(), U'\u0628'));
      else if (auto* g = k::box_as<k::box_alt::grapheme_seq>(it)) n += g->t.graphemes.size();
    }
    return n;
  };
  // Two words joined at a seam, and a third right after them (no break
  // between) where not 0.
  struct case_t {
    std::size_t first, second, third;
    double width;
  };
  int cut_first = 0, joined_whole = 0;
  for (const case_t& c : {case_t{4, 20, 0, 30}, case_t{4, 20, 0, 60}, case_t{6, 20, 0, 60}, case_t{2, 10, 0, 40},
                          case_t{6, 4, 0, 50}, case_t{6, 4, 20, 50}}) {
    auto seam = items::soft(4, 50);
    std::get<k::penalty_alt::soft>(std::get<k::knuth_alt::penalty>(seam).p).penalty_styles =
        k::text_styles_of({}, style);
    std::vector<k::knuth> para = {beh(c.first), seam, beh(c.second)};
    if (c.third) para.push_back(beh(c.third));
    para.push_back(items::forced(css::text::zelvar_forced_breaks::short_));
    for (bool justify : {false, true}) {
      const std::string what = std::to_string(c.first) + "+" + std::to_string(c.second) + " " +
                               std::to_string(c.third) + " in " + std::to_string(c.width) +
                               (justify ? " justified" : "");
      const auto a = args_for(para_style(justify), para, c.width);
      tf::total_fit_result r;
      ASSERT_NO_THROW(r = tf::total_fit_from(ops, a, 0, 0)) << what;
      std::size_t got = 0;
      for (const auto& l : r.lines) {
        got += letters(l.line_content);
        if (!l.need_zwj) continue;
        if (const auto* t = k::word_text(l.line_content.head())) {
          // One joiner, not one more where the line was cut further on.
          EXPECT_EQ(t->str().substr(0, 2), std::u32string(U"\u200D\u0628")) << what;
          ++joined_whole;
        } else {
          ++cut_first;
        }
        // The rest from that line on, broken again with its joiner.
        auto again = a;
        again.para = r.worked_on;
        again.leading_joiner = true;
        EXPECT_NO_THROW(tf::total_fit_from(ops, again, l.start_index, 0)) << what;
      }
      EXPECT_EQ(got, c.first + c.second + c.third) << what;
    }
  }
  EXPECT_GT(cut_first, 0);
  EXPECT_GT(joined_whole, 0);
}

// At a soft hyphen after a joining letter the head's line is weighed with
// the letter mapped again with its joiner, which letter spacing gives an
// advance; the lines drafted from the break points carry the joiner in
// their text only. Where that advance alone kept the head's line from being
// too loose, the walk found no line to end there and stopped with an
// internal error; the break is now passed over as a loose one. A German
// paragraph weighs looseness hardest; the letters must all come through.
TEST(TotalFit, ABreakTooLooseOnlyWithoutItsJoinerEndsNoLine) {
  items::fixed_measurer font;
  const auto ops = tf::item_ops_with(font);
  int broken = 0;
  for (int tenths = 0; tenths <= 60; tenths += 2) {
    auto s = std::make_shared<css::style::style>(*css::style::initial_style());
    auto mi = *s->misc_inh_props;
    mi.mi_letter_spacing = css::box::letter_spacing_length{tenths / 10.0};
    s->misc_inh_props = std::make_shared<const css::style::misc_inh_props>(mi);
    const css::style::style_ptr spaced = s;
    const auto text = [&](const std::u32string& t) {
      k::text_common c;
      c.styles = k::text_styles_of({}, spaced);
      return k::make_box(k::box_alt::non_word{c, k::shared_text(t)});
    };
    // A lam, a soft hyphen, and a word that a joiner starts (it joins
    // whatever comes before), too long for the line.
    const std::vector<k::knuth> para = {
        text(U"\u0644"), k::knuth_alt::penalty{k::penalty_alt::soft{0, {}, k::text_styles_of({}, spaced)}, 54},
        text(U"\u200d\u200ctsdys--c"), items::forced(css::text::zelvar_forced_breaks::short_)};
    for (double width : {40.0, 48.0, 56.0}) {
      const std::string what = std::to_string(tenths) + " tenths in " + std::to_string(width);
      tf::total_fit_result r;
      ASSERT_NO_THROW(r = tf::total_fit_from(ops, args_for(para_style(false, "de"), para, width), 0, 0)) << what;
      std::u32string got;
      for (const auto& l : r.lines)
        for (const auto& it : l.line_content)
          if (const auto* t = k::word_text(it)) std::copy_if(t->str().begin(), t->str().end(), std::back_inserter(got), [](char32_t c) { return c != U'\u200D'; });
      EXPECT_EQ(got, U"\u0644\u200ctsdys--c") << what;
      broken += r.lines.size() > 1;
    }
  }
  EXPECT_GT(broken, 0);
}

// The slots lines are weighed in outlive their walk, kept for the next
// one on the thread; the lines made in them with joiners hold evaluated
// items of the paragraph. Once the walk has returned and its result and
// arguments are gone, those may hold nothing more of it than a walk that
// made no such line: the holders of the words' style are counted after
// one of each, over the same words.
TEST(TotalFit, NothingOfAParagraphOutlivesItsWalk) {
  items::fixed_measurer font;
  const auto ops = tf::item_ops_with(font);
  std::mt19937 rng(29);
  const auto beh = k::shared_text(std::u32string(6, U'\u0628'));
  const css::style::style_ptr style = std::make_shared<const css::style::style>(*css::style::initial_style());
  int joined_lines = 0;
  for (int round = 0; round < 12; ++round) {
    const double measure = 90 + 10 * round;
    const auto holders_after = [&](bool joining) {
      {
        std::vector<k::knuth> para;
        for (int w = 0; w < 40; ++w) {
          if (!para.empty()) para.push_back(styled_space());
          push_pieces(para, std::string(6, 'x'), 3, [&](const std::string& piece) {
            auto word = items::word(piece, 5, style);
            if (joining) std::get<k::box_alt::non_word>(std::get<k::knuth_alt::box>(word).b).text = beh;
            return word;
          });
        }
        para.push_back(items::forced(css::text::zelvar_forced_breaks::short_));
        const auto r = tf::total_fit_from(ops, args_for(para_style(true), para, measure), 0, 0);
        for (const auto& l : r.lines) joined_lines += joining && l.need_zwj ? 1 : 0;
      }
      return style.use_count();
    };
    const long plain = holders_after(false);
    EXPECT_EQ(holders_after(true), plain) << "round " << round;
  }
  EXPECT_GT(joined_lines, 10);
}

TEST(TotalFit, PlainBreaksWeighAsTheGeneralLoopDoes) {
  // Justified breaks without joiners go through a loop of their own; the
  // general loop must break every paragraph the same way, at the same
  // costs.
  items::fixed_measurer font;
  const auto ops = tf::item_ops_with(font);
  std::mt19937 rng(71);
  int hyphen_lines = 0, joined_lines = 0;
  for (const para_kind& c : k_para_kinds) {
    for (int round = 0; round < 12; ++round) {
      const auto a = kind_args(rng, c, 50, round);
      const auto got = tf::total_fit_from(ops, a, c.start, c.line_count);
      const auto want = tf::total_fit_from_general(ops, a, c.start, c.line_count);
      expect_same_lines(got, want, std::string(c.what) + ", round " + std::to_string(round), hyphen_lines,
                        joined_lines);
    }
  }
  // The table reaches the cases it is for.
  EXPECT_GT(hyphen_lines, 50);
  EXPECT_GT(joined_lines, 5);
}

// A line's items, one by one: kind, text and width in the line.
std::string shape_of(const k::items& line) {
  std::string out;
  for (const k::knuth& it : line) {
    out += std::to_string(it.index());
    if (const auto* b = k::as_box(it)) out += "." + std::to_string(b->index());
    out += ":" + items::text_of(k::items(cons(it, k::items()))) + "@" + std::to_string(k::item_width_in_line(it)) + " ";
  }
  return out;
}

TEST(TotalFit, LinesReadInPlaceAreTheLinesFinished) {
  // A chosen line that is its evaluated items unchanged is read where they
  // lie in the items worked on; the same walk with a line end it cannot
  // see into (a wrapped finish) copies every line. Both must give the same
  // lines, item by item (two walks evaluate items that compare apart by
  // their font requests, so kinds, texts and widths are compared), over
  // every kind of paragraph, with words mostly whole (a line holding a
  // seam between pieces is finished anew) and at times one cut or two in
  // a line.
  items::fixed_measurer font;
  const auto ops = tf::item_ops_with(font);
  auto copying = ops;
  copying.finish_line = [f = ops.finish_line](std::int64_t n, const pack::page_info& pi, const k::items& rev,
                                              std::int64_t count) { return f(n, pi, rev, count); };
  std::mt19937 rng(73);
  int hyphen_lines = 0, joined_lines = 0, in_place = 0, copied = 0;
  for (const para_kind& c : k_para_kinds) {
    for (int round = 0; round < 6; ++round) {
      const auto a = kind_args(rng, c, 40, round, round % 2 ? 1 : 2);
      const auto got = tf::total_fit_from(ops, a, c.start, c.line_count);
      const auto want = tf::total_fit_from(copying, a, c.start, c.line_count);
      const std::string where = std::string(c.what) + ", round " + std::to_string(round);
      expect_same_lines(got, want, where, hyphen_lines, joined_lines);
      for (std::size_t i = 0; i < std::min(got.lines.size(), want.lines.size()); ++i) {
        EXPECT_EQ(shape_of(got.lines[i].line_content), shape_of(want.lines[i].line_content)) << where << " line " << i;
        EXPECT_FALSE(want.lines[i].line_content.is_stretch()) << where << " line " << i;
        (got.lines[i].line_content.is_stretch() ? in_place : copied) += 1;
        // Ending inside an element, or after one, every line keeps a
        // close and drops what follows it; no seam stands between two
        // words, so every one but the first (made in a list of its own)
        // and the last (made whole to be weighed) is read in place all
        // the same.
        if (c.letters_in_elements && i > 0 && i + 1 < got.lines.size())
          EXPECT_TRUE(got.lines[i].line_content.is_stretch()) << where << " line " << i;
      }
    }
  }
  // The table reaches both ways and the kinds it is for.
  EXPECT_GT(in_place, 200);
  EXPECT_GT(copied, 100);
  EXPECT_GT(hyphen_lines, 10);
}

TEST(TotalFit, PlainBreaksAtCostsThatAreNotNumbers) {
  // A hard penalty whose cost is not a number, in place of one space:
  // solutions over it cost NaN, and a plain break reached from it and from
  // other points must keep what the general loop's pruning keeps of such
  // drafts (reading them from the front, "no dearer takes over" keeps
  // another one). Two NaN costs are alike.
  items::fixed_measurer font;
  const auto ops = tf::item_ops_with(font);
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const auto same_cost = [](double x, double y) { return x == y || (std::isnan(x) && std::isnan(y)); };
  std::mt19937 rng(75);
  std::uniform_real_distribution<double> measure(55, 220);
  std::uniform_int_distribution<int> pieces(1, 3);
  std::uniform_int_distribution<std::size_t> space(1, 39);
  int nan_costs = 0;
  for (int round = 0; round < 100; ++round) {
    const auto words = random_words(rng, 40);
    const std::size_t odd = space(rng);  // the space before this word
    std::vector<k::knuth> para;
    for (std::size_t i = 0; i < words.size(); ++i) {
      if (i) para.push_back(i == odd ? items::hard(nan) : styled_space());
      push_pieces(para, words[i], pieces(rng), [](const std::string& piece) { return items::word(piece, 5); });
    }
    para.push_back(items::forced(css::text::zelvar_forced_breaks::short_));
    const auto a = args_for(para_style(true, "", css::text::line_break_choices::body_lookahead, css::text::n_lines_auto{}),
                            para, measure(rng));
    const auto got = tf::total_fit_from(ops, a, 0, 0);
    const auto want = tf::total_fit_from_general(ops, a, 0, 0);
    const std::string where = "round " + std::to_string(round);
    ASSERT_EQ(got.lines.size(), want.lines.size()) << where;
    for (std::size_t i = 0; i < got.lines.size(); ++i) {
      const auto& g = got.lines[i];
      const auto& w = want.lines[i];
      EXPECT_EQ(g.end_index, w.end_index) << where << " line " << i;
      EXPECT_EQ(g.break_type, w.break_type) << where << " line " << i;
      const double gc = static_cast<double>(g.cost_to_end), wc = static_cast<double>(w.cost_to_end);
      EXPECT_TRUE(same_cost(gc, wc)) << where << " line " << i << ": " << gc << " against " << wc;
      nan_costs += std::isnan(gc);
    }
  }
  // The case is reached.
  EXPECT_GT(nan_costs, 0);
}

TEST(TotalFit, LinesMadeAsTheWalkGoesAreThoseMadeAtTheEnd) {
  // With the item layer's own line ends, the walk makes the lines that
  // every live solution shares as it goes. Settling at every break from the
  // start, every kind of paragraph must come out as with settling off, and
  // lines must really have been made early. The moved cases change the
  // page state's general part past the first settle: a footnote count,
  // which leaves the lines made so far standing, and the page number,
  // which stops settling and has the end make those lines again. The lent
  // measurer ignores the page state, so a line made early under another
  // one would come out alike: no test here can catch a missing page-state
  // check, only that the paths around it make the same lines.
  items::fixed_measurer font;
  const auto ops = tf::item_ops_with(font);
  const tf::settle_options every_break{0, 0};
  const tf::settle_options off{std::numeric_limits<std::int64_t>::max(), std::numeric_limits<std::int64_t>::max()};
  std::mt19937 rng(72);
  int hyphen_lines = 0, joined_lines = 0;
  std::int64_t made_early = 0;
  enum class move { none, footnote, page };
  for (const move moved : {move::none, move::footnote, move::page}) {
    for (const para_kind& c : k_para_kinds) {
      for (int round = 0; round < 4; ++round) {
        const auto a = kind_args(rng, c, 50, round);
        auto run_ops = ops;
        if (moved != move::none) {
          // Items are counted from the end: the one two thirds in moves
          // the page state, every evaluation of it alike.
          const std::size_t total = a.para.size();
          run_ops.evaluate = [e = ops.evaluate, total, moved](const pack::page_info& pi, std::optional<double> used_height,
                                                       css::box::direction dir, double container_width,
                                                       bool want_first, bool want_other, const k::items& rest) {
            auto out = e(pi, used_height, dir, container_width, want_first, want_other, rest);
            std::size_t left = 0;
            for (auto it = rest.begin(); it != rest.end(); ++it) ++left;
            if (left == total / 3) {
              pack::page_info to = out.other.pi ? *out.other.pi : pi;
              pack::general g = *to.general;
              ++(moved == move::page ? g.pdf_page_num : g.footnote_counter);
              to.general = g;
              out.other.pi = std::move(to);
            }
            return out;
          };
        }
        const std::string where = std::string(moved == move::none ? "" : moved == move::page ? "page, " : "footnote, ") + c.what + ", round " + std::to_string(round);
        tf::settle_counts early, none;
        const auto got = tf::total_fit_settling(run_ops, a, c.start, c.line_count, every_break, early);
        const auto want = tf::total_fit_settling(run_ops, a, c.start, c.line_count, off, none);
        expect_same_lines(got, want, where, hyphen_lines, joined_lines);
        EXPECT_EQ(none.made_early, 0) << where;
        if (moved != move::none) {
          const auto& g = *got.page_info.general;
          EXPECT_EQ(moved == move::page ? g.pdf_page_num - c.page : g.footnote_counter, 1) << where;
        }
        made_early += early.made_early;
      }
    }
  }
  EXPECT_GT(made_early, 200);
  EXPECT_GT(hyphen_lines, 50);
  EXPECT_GT(joined_lines, 5);
}

// The items of `from` in cells of their own, the first word's text held
// by `text` (of the same content), which then counts the cells holding it.
k::items copied_with_probe(const k::items& from, std::shared_ptr<const std::u32string>& text) {
  std::vector<k::knuth> v = k::to_vector(from);
  auto probed = [&text](auto w) {
    text = std::make_shared<const std::u32string>(w.text.str());
    w.text = k::shared_text(text);
    return k::make_box(w);
  };
  for (k::knuth& x : v) {
    if (const auto* w = k::box_as<k::box_alt::word>(x)) x = probed(*w);
    else if (const auto* n = k::box_as<k::box_alt::non_word>(x)) x = probed(*n);
    if (text) break;
  }
  return k::from_vector(std::move(v));
}

TEST(TotalFit, AWalkHandedItsItemsLetsGoOfThosePassed) {
  // Handed its items, a walk from the first item takes them, and as it
  // settles lets go of those behind the state it last saved (the first
  // word's cell is gone before the walk's last evaluation); it breaks every
  // kind of paragraph as a walk that reads its items where they lie. A
  // walk from a later item reads the handed items and keeps them.
  items::fixed_measurer font;
  const auto ops = tf::item_ops_with(font);
  const tf::settle_options every_break{0, 0};
  std::mt19937 rng(115);
  int hyphen_lines = 0, joined_lines = 0;
  for (const para_kind& c : k_para_kinds) {
    for (int round = 0; round < 4; ++round) {
      const auto a = kind_args(rng, c, 50, round);
      const std::string where = std::string(c.what) + ", round " + std::to_string(round);
      // The holders of the first word's text at the walk's last evaluation.
      auto holders_at_end = [&](const tf::total_fit_args& args, const std::shared_ptr<const std::u32string>& text,
                                tf::total_fit_result& out) {
        long seen = 0;
        auto run_ops = ops;
        run_ops.evaluate = [e = ops.evaluate, &text, &seen](const pack::page_info& pi, std::optional<double> used_height,
                                                            css::box::direction dir, double container_width,
                                                            bool want_first, bool want_other, const k::items& rest) {
          seen = text.use_count();
          return e(pi, used_height, dir, container_width, want_first, want_other, rest);
        };
        tf::settle_counts counts;
        out = tf::total_fit_settling(run_ops, args, c.start, c.line_count, every_break, counts);
        return seen;
      };
      std::shared_ptr<const std::u32string> read_text, lent_text;
      tf::total_fit_args read = a, lent = a;
      read.para = copied_with_probe(a.para, read_text);
      k::items handed = copied_with_probe(a.para, lent_text);
      lent.para = {};
      lent.lent_para = &handed;
      ASSERT_TRUE(read_text && lent_text) << where;
      tf::total_fit_result want, got;
      const long kept = holders_at_end(read, read_text, want);
      const long left = holders_at_end(lent, lent_text, got);
      expect_same_lines(got, want, where, hyphen_lines, joined_lines);
      EXPECT_EQ(handed.empty(), c.start == 0) << where;
      EXPECT_EQ(kept - left, c.start == 0 ? 1 : 0) << where;
    }
  }
  EXPECT_GT(hyphen_lines, 20);
}

TEST(TotalFit, AWalkKeepsNoRoomForItsLinesPastItsEnd) {
  // The end's room for the lines it reads in place was the thread's, kept
  // at the size of the longest paragraph broken until the job's end: the
  // heap a walk leaves behind grew with its lines. Every store kept is
  // capped, so a walk of twice the lines leaves as much behind.
  items::fixed_measurer font;
  const auto ops = tf::item_ops_with(font);
  const auto style = para_style(true, "", css::text::line_break_choices::body_lookahead, css::text::n_lines_auto{});
  auto left_behind = [&](int words) {
    std::vector<k::knuth> para;
    for (int i = 0; i < words; ++i) {
      if (!para.empty()) para.push_back(styled_space());
      para.push_back(items::word(i % 2 ? "lorem" : "ipsum", 5));
    }
    para.push_back(items::forced(css::text::zelvar_forced_breaks::short_));
    const std::size_t before = mallinfo2().uordblks;
    std::size_t lines = 0;
    {
      const auto a = args_for(style, para, 40);
      lines = tf::total_fit_from(ops, a, 0, 0).lines.size();
    }
    EXPECT_GT(lines, static_cast<std::size_t>(words) / 3);
    const std::size_t after = mallinfo2().uordblks;
    return after > before ? after - before : 0;
  };
  left_behind(20000);  // the capped stores and pools fill up
  const std::size_t once = left_behind(20000), twice = left_behind(40000);
  EXPECT_LT(twice, once + (std::size_t{256} << 10)) << once << " then " << twice;
}

TEST(TotalFit, PathsThatNeverMeetCostSettlingAFixedShareOfTheWalk) {
  // Justified text repeating one sentence falls, at these measures, into
  // families of breaks whose paths stay apart for the whole paragraph:
  // finding where the live paths meet then walks back to the start at
  // every stride, which grows with the square of the paragraph (a 5 MB
  // paragraph took most of a minute). Paced by what its walk back cost,
  // settling walks back no more than a small multiple of the items, and
  // the lines come out as without settling.
  items::fixed_measurer font;
  const auto ops = tf::item_ops_with(font);
  const char* sentence[] = {"lorem", "ipsum", "dolor", "sit", "amet", "consectetur",
                            "adipiscing", "elit", "sed", "do", "eiusmod", "tempor"};
  std::vector<k::knuth> para;
  for (int i = 0; i < 16000; ++i) {
    if (!para.empty()) para.push_back(styled_space());
    para.push_back(items::word(sentence[i % 12], 5));
  }
  para.push_back(items::forced(css::text::zelvar_forced_breaks::short_));
  const auto item_count = static_cast<std::int64_t>(para.size());
  const auto style = para_style(true, "", css::text::line_break_choices::body_lookahead, css::text::n_lines_auto{});
  int hyphen_lines = 0, joined_lines = 0;
  for (const double width : {217.0, 334.0, 438.0}) {
    const auto a = args_for(style, para, width);
    const std::string where = "width " + std::to_string(width);
    tf::settle_counts paced, every_stride, none;
    const auto got = tf::total_fit_settling(ops, a, 0, 0, {2048, 256, 1}, paced);
    const auto unpaced = tf::total_fit_settling(ops, a, 0, 0, {2048, 256, 0}, every_stride);
    const auto want = tf::total_fit_settling(
        ops, a, 0, 0, {std::numeric_limits<std::int64_t>::max(), std::numeric_limits<std::int64_t>::max()}, none);
    expect_same_lines(got, want, where, hyphen_lines, joined_lines);
    expect_same_lines(unpaced, want, where, hyphen_lines, joined_lines);
    // The fixture is the hostile case: unpaced, the walk back is many
    // times the items.
    EXPECT_GT(every_stride.walked_back, 10 * item_count) << where;
    EXPECT_LE(paced.walked_back, 2 * item_count) << where;
  }
}

// The operations with their evaluation, their measures of lines, their
// joiner test and their hyphenation wrapped, so that the walk calls them
// through the operations (the general way), not straight; the evaluation
// hands the first line a cell of its own for every item, where the item
// layer's own lets the first line's list share the later lines' cells, and
// the joiner test is asked at every break.
tf::item_ops through_the_operations(const tf::item_ops& ops) {
  auto wrapped = ops;
  wrapped.hyphenate_next_word = [f = ops.hyphenate_next_word](std::int64_t n, const pack::page_info& pi,
                                                              const k::items& done_reversed, const k::items& rest) {
    return f(n, pi, done_reversed, rest);
  };
  wrapped.joiners_needed = [j = ops.joiners_needed](const k::items& line_reversed, const k::knuth& break_item,
                                                    const k::items& after) {
    return j(line_reversed, break_item, after);
  };
  wrapped.measure_finished = [m = ops.measure_finished](std::int64_t n, const pack::page_info& pi,
                                                        const k::items& line_reversed, std::int64_t count,
                                                        const k::knuth* lead, k::finished_view& v,
                                                        k::joined_width_memo& memo, k::measure_resume* resume) {
    return m(n, pi, line_reversed, count, lead, v, memo, resume);
  };
  wrapped.evaluate = [e = ops.evaluate](const pack::page_info& pi, std::optional<double> used_height,
                                        css::box::direction dir, double container_width, bool want_first,
                                        bool want_other, const k::items& rest) {
    auto out = e(pi, used_height, dir, container_width, want_first, want_other, rest);
    if (out.first_as_other) {
      out.first_line.push_back(out.other.item());
      out.first_as_other = false;
    }
    return out;
  };
  return wrapped;
}

// The walk over `a` straight through the operations and wrapped by
// through_the_operations, which must break alike: the same ends, costs
// and line widths. Both results, for what a test checks besides.
std::pair<tf::total_fit_result, tf::total_fit_result> walked_both_ways(const tf::item_ops& straight,
                                                                       const tf::total_fit_args& a, int round) {
  auto got = tf::total_fit_from(straight, a, 0, 0);
  auto want = tf::total_fit_from(through_the_operations(straight), a, 0, 0);
  EXPECT_EQ(ends_of(got), ends_of(want)) << "round " << round;
  EXPECT_EQ(got.lines.size(), want.lines.size()) << "round " << round;
  for (std::size_t i = 0; i < std::min(got.lines.size(), want.lines.size()); ++i) {
    EXPECT_EQ(got.lines[i].cost_to_end, want.lines[i].cost_to_end) << "round " << round << " line " << i;
    EXPECT_EQ(k::line_measures(got.lines[i].line_content).width, k::line_measures(want.lines[i].line_content).width)
        << "round " << round << " line " << i;
  }
  return {std::move(got), std::move(want)};
}

TEST(TotalFit, EvaluationCalledStraightOrThroughTheOperationsAlike) {
  // The walk calls the item layer's own evaluation straight when it finds
  // it in the operations, and any other through them: wrapped, the same
  // evaluation must break alike (walked_both_ways). Words set larger on
  // the first line (even rounds) make the line modes asked for matter; the
  // other arguments reach inline blocks alone, so alternate rounds hold
  // one, half the container wide and moved by offsets that the direction
  // (its left or its right one) and the used height (a tenth of it down)
  // decide.
  items::fixed_measurer font;
  const auto straight = tf::item_ops_with(font);
  auto large = std::make_shared<css::style::style>(*css::style::initial_style());
  large->font_size.value = 20;
  const k::knuth boxed = [] {
    const auto style = items::style_with([](css::style::style& s) {
      s.display.kind = css::box::display_kind::inline_block;
      s.width = css::box::width_percent{50};
      s.position = css::box::position_relative{};
      auto u = std::make_shared<css::style::misc_uninh_props>(*s.misc_uninh_props);
      u->mu_top = css::box::position_offset_percent{10};
      u->mu_left = css::box::position_offset_length{5};
      u->mu_right = css::box::position_offset_length{5};
      s.misc_uninh_props = u;
    });
    prepack::block b{prepack::bcontent_alt::blocks{}, style};
    return k::make_box(k::box_alt::inline_block{0, prepack::shared<prepack::block>(std::move(b)), style, {}});
  }();
  // Where each inline block came out and how large.
  auto blocks_of = [](const tf::total_fit_result& r) {
    std::vector<std::array<double, 5>> out;
    for (const k::knuth& item : r.worked_on)
      if (const auto* ib = k::box_as<k::box_alt::inline_block>(item); ib && ib->packed.get()) {
        const pack::box& b = ib->packed.get()->box;
        out.push_back({ib->width, b.box_x, b.box_y, b.box_w, b.box_h});
      }
    return out;
  };
  int with_blocks = 0;
  std::mt19937 rng(7);
  std::uniform_real_distribution<double> measure(60, 160);
  for (int round = 0; round < 12; ++round) {
    std::vector<k::knuth> para;
    for (const auto& w : random_words(rng, 30)) {
      if (!para.empty()) para.push_back(styled_space());
      auto word = items::word(w, 5);
      if (round % 2 == 0) {
        auto& t = std::get<k::box_alt::non_word>(std::get<k::knuth_alt::box>(word).b).t;
        t.styles = k::text_styles_of(t.font_req(), t.style(), k::first_line_styles{{}, css::style::style_ptr(large)});
      }
      para.push_back(word);
    }
    if (round % 2 == 1) para.insert(para.begin() + 6, {boxed, styled_space()});
    para.push_back(items::forced(css::text::zelvar_forced_breaks::short_));
    auto style = std::make_shared<css::style::style>(*para_style(round % 3 != 2));
    if (round == 5) {
      auto inh = std::make_shared<css::style::misc_inh_props>(*style->misc_inh_props);
      inh->mi_direction = css::box::direction::rtl;
      style->misc_inh_props = inh;
    }
    auto a = args_for(style, para, measure(rng));
    a.container_width = a.line_width + 40;
    if (round % 4 == 1) a.used_height = 300;
    const auto [got, want] = walked_both_ways(straight, a, round);
    EXPECT_EQ(blocks_of(got), blocks_of(want)) << "round " << round;
    with_blocks += !blocks_of(got).empty();
  }
  EXPECT_EQ(with_blocks, 6);
}

TEST(TotalFit, LayoutHyphenationCalledStraightOrThroughTheOperationsAlike) {
  // The walk calls the item layer's own hyphenation straight when it finds
  // it in the operations, and any other through them: wrapped, the same
  // hyphenation must cut the same words and break alike (walked_both_ways).
  // Long words in a style the installed English patterns cut, on measures
  // where the word after a break often has to be cut. In every third round
  // the words carry first-line styles, and such a word is never cut on the
  // first line: there the line number the walk hands on decides. In every
  // fourth round some words follow a short word in a style that asks for
  // no hyphens with no space between: the word that may be cut is then the
  // second after the break, which the walk must still ask about.
  const test::breakers::hyphenating h;
  items::fixed_measurer font;
  const auto straight = tf::item_ops_with(font);
  auto manual = std::make_shared<css::style::style>(*h.style);
  auto manual_inh = *manual->misc_inh_props;
  manual_inh.mi_hyphens = css::text::hyphens::manual;
  manual->misc_inh_props = std::make_shared<const css::style::misc_inh_props>(manual_inh);
  const auto manual_word = [&](const std::string& text) {
    const k::knuth nw = items::word(text, 6, manual);
    const auto& w = *k::box_as<k::box_alt::non_word>(nw);
    return k::make_box(k::box_alt::word{w.t, w.text});
  };
  const std::vector<std::string> words = {"hyphenation", "typesetting", "information", "paragraph",
                                          "consideration", "of", "demonstration", "a", "representative"};
  std::mt19937 rng(5);
  std::uniform_int_distribution<std::size_t> pick(0, words.size() - 1);
  std::uniform_real_distribution<double> measure(70, 200);
  int cut = 0;
  for (int round = 0; round < 18; ++round) {
    std::vector<k::knuth> para;
    for (int i = 0; i < 24; ++i) {
      if (!para.empty()) para.push_back(h.space());
      auto word = h.word(words[pick(rng)]);
      if (round % 3 == 2) {
        auto& t = std::get<k::box_alt::word>(std::get<k::knuth_alt::box>(word).b).t;
        t.styles = k::text_styles_of(t.font_req(), t.style(), k::first_line_styles{{}, t.style()});
      }
      if (round % 4 == 3 && i % 3 == 1) para.push_back(manual_word("a"));
      para.push_back(word);
    }
    para.push_back(items::forced(css::text::zelvar_forced_breaks::short_));
    auto a = args_for(para_style(round % 2 == 0), para, measure(rng));
    a.page_info = h.pi;
    const auto [got, want] = walked_both_ways(straight, a, round);
    const std::size_t items = k::to_vector(got.worked_on).size();
    EXPECT_EQ(items, k::to_vector(want.worked_on).size()) << "round " << round;
    cut += items > para.size();
  }
  EXPECT_GT(cut, 9) << "the rounds cut words";
}

TEST(TotalFit, AWordOfTheFirstLineIsCutForTheLinesAfterIt) {
  // Every word carries first-line styles, and a long word comes where the
  // first line is full: it is never cut on the first line, but where it is
  // wider than the later lines it must be cut for them. No first line may
  // end at one of its hyphens then, in this walk or in one over the items
  // it hands back, from the start again (as paragraph packing breaks again
  // for a page end, counting the lines to it): the first line can reach
  // the word's first hyphen in the ragged rows, and the walks over the
  // items handed back would end it there.
  const test::breakers::hyphenating h;
  items::fixed_measurer font;
  const auto ops = tf::item_ops_with(font);
  struct one_case {
    std::string what;
    std::vector<std::string> words;
    std::string long_word;
    double first_size;
    bool justify;
    double width;
    bool broken;  // whether a line ends inside the long word
  };
  const std::vector<std::string> magna = {"magna", "aliqua", "internationalization", "lorem", "ipsum", "dolor"};
  const std::vector<one_case> cases = {
      {"justified, the first line set larger", magna, "internationalization", 16, true, 100, true},
      {"ragged, the word fits a later line", {"magna", "aliqua", "representative", "lorem", "ipsum", "dolor"},
       "representative", 12, false, 100, false},
      {"ragged, wider than a later line",
       {"elit", "elit", "sit", "incomprehensibility", "lorem", "ipsum", "dolor", "sit", "amet"},
       "incomprehensibility", 12, false, 110, true},
      {"ragged, wider than a later line after a forced break", magna, "internationalization", 12, false, 110, true},
      {"ragged, narrow", {"tempor", "internationalization", "ut", "labore", "et", "dolore", "magna"},
       "internationalization", 12, false, 80, true},
  };
  for (const auto& c : cases) {
    auto large = std::make_shared<css::style::style>(*h.style);
    large->font_size.value = c.first_size;
    const css::style::style_ptr first_line(large);
    std::vector<k::knuth> para;
    for (const std::string& w : c.words) {
      if (!para.empty()) para.push_back(h.space());
      auto word = h.word(w);
      auto& t = std::get<k::box_alt::word>(std::get<k::knuth_alt::box>(word).b).t;
      t.styles = k::text_styles_of(t.font_req(), t.style(), k::first_line_styles{{}, first_line});
      para.push_back(word);
    }
    para.push_back(items::forced(css::text::zelvar_forced_breaks::short_));
    auto a = args_for(para_style(c.justify), para, c.width);
    a.page_info = h.pi;
    // Walked again over the items handed back at the same width, the word
    // is broken as in the first walk; at wider measures (a later pass on
    // another page) it may fit a line whole.
    struct walk {
      std::string how;
      tf::total_fit_result r;
      bool same_width;
    };
    std::vector<walk> walks;
    walks.push_back({"first walk", tf::total_fit_from(ops, a, 0, 0), true});
    a.para = walks.front().r.worked_on;
    for (const std::int64_t lines_to_page_end : {0, 1, 2})
      walks.push_back({"walked again, " + std::to_string(lines_to_page_end) + " lines to the page end",
                       tf::total_fit_from(ops, a, 0, lines_to_page_end), true});
    for (const int percent : {130, 160, 200}) {
      auto wider = a;
      wider.line_width = wider.container_width = c.width * percent / 100;
      walks.push_back({"walked again " + std::to_string(percent) + "% as wide", tf::total_fit_from(ops, wider, 0, 0),
                       false});
    }
    const std::u32string long_text(c.long_word.begin(), c.long_word.end());
    for (const auto& [how, r, same_width] : walks) {
      const std::string what = c.what + ", " + how;
      ASSERT_FALSE(r.lines.empty()) << what;
      EXPECT_NE(r.lines.front().break_type, k::break_type::hyphen) << what;
      // Where the long word lies in the items worked on, whole or in pieces
      // with hyphens between, and whether a line ends inside it.
      const auto its = k::to_vector(r.worked_on);
      std::int64_t word_from = -1, word_to = -1;
      std::u32string read;
      for (std::int64_t i = 0; i < static_cast<std::int64_t>(its.size()) && word_to < 0; ++i) {
        const auto* text = k::word_text(its[i]);
        if (!text) {
          if (!k::is_soft_penalty(its[i])) read.clear();
          continue;
        }
        if (read.empty()) word_from = i;
        read += text->str();
        if (read == long_text) word_to = i;
      }
      ASSERT_GE(word_to, 0) << what;
      bool broken = false, overfull = false;
      for (const auto& l : r.lines) {
        broken |= l.end_index - 1 > word_from && l.end_index - 1 < word_to;
        overfull |= tf::is_overfull(l.adjustment_ratio);
      }
      if (same_width) EXPECT_EQ(broken, c.broken) << what;
      EXPECT_FALSE(overfull) << what;
    }
  }
}

TEST(TotalFit, NoFirstLineEndsAtAHyphenCutForTheLinesAfterIt) {
  // Items as a walk hands them back once it has cut a word in the first
  // line's styles for a later line, its hyphen marked so, and a piece after
  // it too wide for any line. The walk keeps its checkpoint at the hyphen
  // for the later points' lines there, and past the wide piece forces a
  // break at it: from a later point, not the start. Where the start is the
  // only point when the walk reaches the hyphen, no line ends there. A soft
  // hyphen of the text may end the first line.
  const test::breakers::hyphenating h;
  items::fixed_measurer font;
  const auto ops = tf::item_ops_with(font);
  const auto first_line = k::first_line_styles{{}, h.style};
  const auto styled = [&](k::knuth item) {
    auto& b = std::get<k::knuth_alt::box>(item).b;
    k::text_common& t = std::holds_alternative<k::box_alt::word>(b) ? std::get<k::box_alt::word>(b).t
                                                                    : std::get<k::box_alt::non_word>(b).t;
    t.styles = k::text_styles_of(t.font_req(), t.style(), first_line);
    return item;
  };
  struct one_case {
    std::string what;
    std::vector<std::string> before;
    bool later_lines_only;
    bool first_line_hyphen;
  };
  const std::vector<one_case> cases = {
      {"a break forced at the hyphen", {"aaaaaaaaaaaa"}, true, false},
      {"the start alone at the hyphen", {}, true, false},
      {"a soft hyphen of the text", {"aaaaaaaaaaaa"}, false, true},
  };
  for (const auto& c : cases) {
    std::vector<k::knuth> para;
    for (const std::string& w : c.before) {
      para.push_back(styled(h.word(w)));
      para.push_back(h.space());
    }
    para.push_back(styled(items::word("c", 6, h.style)));
    para.push_back(k::knuth_alt::penalty{
        k::penalty_alt::soft{0, {}, k::text_styles_of({}, h.style, first_line), c.later_lines_only}, 50});
    para.push_back(styled(items::word(std::string(18, 'd'), 6, h.style)));
    para.push_back(h.space());
    para.push_back(styled(h.word("ee")));
    para.push_back(items::forced(css::text::zelvar_forced_breaks::short_));
    auto a = args_for(para_style(false), para, 100);
    a.page_info = h.pi;
    const auto r = tf::total_fit_from(ops, a, 0, 0);
    ASSERT_FALSE(r.lines.empty()) << c.what;
    EXPECT_EQ(r.lines.front().break_type == k::break_type::hyphen, c.first_line_hyphen) << c.what;
  }
}

TEST(TotalFit, JoinerTestAskedStraightOrThroughTheOperationsAlike) {
  // The item layer's joiner test, known to the walk, is left out at breaks
  // that are no joinable seam; wrapped (walked_both_ways), it is asked at
  // every break. Words of joining letters cut into pieces, some of which
  // end in a tatweel, which joins the letter after it but takes no joiner
  // itself: a break after it needs a joiner in front of the next line
  // alone. On measures this narrow the head's line is often overfull and
  // the line from a later point, measured for that, becomes the new head's
  // line; where it ends after such a piece, it still takes that joiner.
  items::fixed_measurer font;
  const auto straight = tf::item_ops_with(font);
  const auto piece_of = [](const std::string& piece, bool causing) {
    auto w = items::word(piece, 5);
    std::u32string text(piece.size(), U'\u0628');
    if (causing && text.size() > 1) text.back() = U'\u0640';
    std::get<k::box_alt::non_word>(std::get<k::knuth_alt::box>(w).b).text = k::shared_text(text);
    return w;
  };
  std::mt19937 rng(37);
  std::uniform_real_distribution<double> measure(40, 110);
  std::uniform_int_distribution<int> pieces(2, 3), one_in(0, 1);
  int hyphen_lines = 0, joined_lines = 0, after_tatweel = 0;
  for (int round = 0; round < 24; ++round) {
    std::vector<k::knuth> para;
    for (const auto& w : random_words(rng, 40)) {
      if (!para.empty()) para.push_back(styled_space());
      push_pieces(para, w, pieces(rng), [&](const std::string& piece) { return piece_of(piece, one_in(rng) == 0); });
    }
    para.push_back(items::forced(css::text::zelvar_forced_breaks::short_));
    const auto a = args_for(para_style(true), para, measure(rng));
    const auto [got, want] = walked_both_ways(straight, a, round);
    expect_same_lines(got, want, "round " + std::to_string(round), hyphen_lines, joined_lines);
    // Both ways may go wrong alike: a line broken after a tatweel must be
    // followed by one that opens with a joiner.
    for (std::size_t i = 0; i + 1 < got.lines.size(); ++i) {
      const k::knuth* last_word = nullptr;
      for (const auto& it : got.lines[i].line_content)
        if (k::is_word_or_non_word(it)) last_word = &it;
      if (got.lines[i].break_type != k::break_type::hyphen || !last_word ||
          k::word_text(*last_word)->str().back() != U'\u0640')
        continue;
      EXPECT_TRUE(got.lines[i + 1].need_zwj) << "round " << round << " line " << i + 1;
      ++after_tatweel;
    }
  }
  EXPECT_GT(joined_lines, 20);
  EXPECT_GT(after_tatweel, 20);
}

TEST(TotalFit, FirstLinesReadTheirOwnSpacesWhereTheListsShareCells) {
  // The first line's list shares the later lines' cells while no item sets
  // the first line apart, and takes cells of its own from the first that
  // does; wrapped (walked_both_ways), it has a cell of its own for every
  // item. Spaces set larger on the first line, at random, widen the first
  // line's candidates where its list holds their own cells: a first line
  // that read a later line's space weighs otherwise. Justified and ragged
  // goals alternate.
  items::fixed_measurer font;
  const auto straight = tf::item_ops_with(font);
  auto large = std::make_shared<css::style::style>(*css::style::initial_style());
  large->font_size.value = 20;
  std::mt19937 rng(11);
  std::uniform_real_distribution<double> measure(100, 400);
  std::bernoulli_distribution styled(0.8);
  for (int round = 0; round < 24; ++round) {
    std::vector<k::knuth> para;
    for (const auto& w : random_words(rng, 40)) {
      if (!para.empty()) {
        para.push_back(styled_space());
        if (styled(rng))
          std::get<k::glue_alt::glue>(std::get<k::knuth_alt::glue>(para.back()).g).glue_styles = k::text_styles_of(
              {}, css::style::initial_style(), k::first_line_styles{{}, css::style::style_ptr(large)});
      }
      para.push_back(items::word(w, 3));
    }
    para.push_back(items::forced(css::text::zelvar_forced_breaks::short_));
    const auto a = args_for(para_style(round % 2 == 0), para, measure(rng));
    // A line made from another line's list goes wrong alike both ways:
    // each line's content must also give back the ratio it was weighed at.
    const auto [got, want] = walked_both_ways(straight, a, round);
    const auto g = tf::style_goal_params(*a.style);
    for (std::size_t i = 0; i < got.lines.size(); ++i) {
      const auto& l = got.lines[i];
      const auto m = k::line_measures(l.line_content);
      const auto r = tf::line_ratio(g, l.break_type, l.line_content, a.line_width, m.width, m.stretch, m.shrink);
      const auto *x = adj_ratio::as_ratio(r), *y = adj_ratio::as_ratio(l.adjustment_ratio);
      ASSERT_EQ(!x, !y) << "round " << round << " line " << i;
      if (x) {
        EXPECT_NEAR(x->value, y->value, 1e-9) << "round " << round << " line " << i;
      }
    }
  }
}

TEST(TotalFit, LaterLinesGetTheirOwnItemsWhileTheStartLeads) {
  // While the paragraph's start leads, the walk evaluates each item for the
  // first line alone until another point is live, and for both line modes
  // from then on. Words set larger on the first line: past the first line,
  // the items handed back (and the lines taken) are those of a paragraph
  // without first-line styles, item for item; a walk that kept evaluating
  // for the first line alone once a second point was live handed back
  // large words on the second line.
  items::fixed_measurer font;
  const auto ops = tf::item_ops_with(font);
  auto large = std::make_shared<css::style::style>(*css::style::initial_style());
  large->font_size.value = 20;
  std::mt19937 rng(17);
  std::uniform_real_distribution<double> measure(80, 240);
  for (int round = 0; round < 8; ++round) {
    std::vector<k::knuth> plain, styled;
    for (const auto& w : random_words(rng, 40)) {
      if (!plain.empty()) {
        plain.push_back(styled_space());
        styled.push_back(styled_space());
      }
      auto word = items::word(w, 5);
      plain.push_back(word);
      auto& t = std::get<k::box_alt::non_word>(std::get<k::knuth_alt::box>(word).b).t;
      t.styles = k::text_styles_of(t.font_req(), t.style(), k::first_line_styles{{}, css::style::style_ptr(large)});
      styled.push_back(word);
    }
    plain.push_back(items::forced(css::text::zelvar_forced_breaks::short_));
    styled.push_back(plain.back());
    const double width = measure(rng);
    const auto style = para_style(round % 2 == 0);
    const auto got = tf::total_fit_from(ops, args_for(style, styled, width), 0, 0);
    const auto want = tf::total_fit_from(ops, args_for(style, plain, width), 0, 0);
    ASSERT_GE(got.lines.size(), 3u) << "round " << round;
    const auto g = k::to_vector(got.worked_on), w = k::to_vector(want.worked_on);
    ASSERT_EQ(g.size(), w.size()) << "round " << round;
    for (auto i = static_cast<std::size_t>(got.lines.front().end_index); i < g.size(); ++i)
      EXPECT_EQ(static_cast<double>(k::item_width(g[i])), static_cast<double>(k::item_width(w[i])))
          << "round " << round << " item " << i;
    // The first line's words are its own, larger ones.
    const auto first = k::line_measures(got.lines.front().line_content);
    const auto same_items = k::line_measures(k::from_vector(std::vector<k::knuth>(
        w.begin() + got.lines.front().start_index, w.begin() + got.lines.front().end_index - 1)));
    EXPECT_GT(static_cast<double>(first.width), static_cast<double>(same_items.width)) << "round " << round;
  }
}

// The same breaks, line costs and ratios in two walks' results.
void expect_broken_alike(const tf::total_fit_result& got, const tf::total_fit_result& want, const std::string& where) {
  EXPECT_EQ(ends_of(got), ends_of(want)) << where;
  ASSERT_EQ(got.lines.size(), want.lines.size()) << where;
  for (std::size_t i = 0; i < got.lines.size(); ++i) {
    EXPECT_EQ(got.lines[i].cost_to_end, want.lines[i].cost_to_end) << where << " line " << i;
    EXPECT_TRUE(got.lines[i].adjustment_ratio == want.lines[i].adjustment_ratio) << where << " line " << i;
  }
}

// On long paragraphs the running sums grow large and round, and their
// room is outgrown: from the start and from a start index past the first
// items, the overfull shortcut and the summed measures must break as a walk
// that makes every line. The widths do not add up exactly in binary.
TEST(TotalFit, LongParagraphsBreakAlikeWithAndWithoutTheSums) {
  const summed_and_made ops;
  const auto& summed = ops.summed;
  const auto& made = ops.made;
  std::mt19937 rng(23);
  for (bool justify : {true, false}) {
    std::vector<k::knuth> para;
    for (const auto& w : random_words(rng, 6000)) {
      if (!para.empty()) para.push_back(items::glue(3.1, 1.55, 0.9));
      para.push_back(items::word(w, 5.3));
    }
    para.push_back(items::forced(css::text::zelvar_forced_breaks::short_));
    const auto a = args_for(para_style(justify, "", css::text::line_break_choices::body_lookahead), para, 150.7);
    for (std::int64_t start : {0, 5001}) {
      const auto got = tf::total_fit_from(summed, a, start, 0);
      const auto want = tf::total_fit_from(made, a, start, 0);
      const std::string where = std::string(justify ? "justified" : "ragged") + " from " + std::to_string(start);
      expect_broken_alike(got, want, where);
      EXPECT_GT(got.lines.size(), 100u) << where;
    }
  }
}

// Words cut at a line break opportunity element between every two letters
// (a wrap opportunity on each side of it, its open and its generated
// element's, each with a prohibited break after it, the zero width space,
// the two closes), its edges of widths that round otherwise when added in
// another order: the walk's own sums of the lines ending before and after
// such elements must break as a walk that makes every line.
TEST(TotalFit, WordsCutAtBreakOpportunityElementsBreakAlikeWithAndWithoutTheSums) {
  const summed_and_made ops;
  const k::knuth wrap = k::knuth_alt::glue{k::glue_alt::wrap_opportunity{}, 0};
  const k::knuth held = k::knuth_alt::prohibited_break{};
  std::mt19937 rng(5);
  for (const double edge : {0.0, 0.37})
    for (const bool justify : {true, false}) {
      std::vector<k::knuth> para;
      for (const auto& w : random_words(rng, 400)) {
        if (!para.empty()) para.push_back(items::glue(3.1, 1.55, 0.9));
        for (std::size_t i = 0; i < w.size(); ++i) {
          if (i)
            for (const k::knuth& x : {wrap, items::open(edge), held, items::open(edge / 3), held, items::zwsp(),
                                      items::close(edge / 7), items::close(edge / 11), wrap})
              para.push_back(x);
          para.push_back(items::word(w.substr(i, 1), 5.3));
        }
      }
      para.push_back(items::forced(css::text::zelvar_forced_breaks::short_));
      const auto a = args_for(para_style(justify), para, 150.7);
      const auto got = tf::total_fit_from(ops.summed, a, 0, 0);
      const auto want = tf::total_fit_from(ops.made, a, 0, 0);
      const std::string where = std::string(justify ? "justified" : "ragged") + ", edge " + std::to_string(edge);
      expect_broken_alike(got, want, where);
      EXPECT_GT(got.lines.size(), 50u) << where;
    }
}

// The running sums outgrow the room they start with (the first line's
// sums start with room for a few dozen items) while the walk weighs lines
// from the paragraph's start: sums that lost their entries when they grew
// would tell the 100-word lines too loose (their spaces barely stretch) and
// the walk would not break there. Each line holds 100 words at their
// natural width, in either walk.
TEST(TotalFit, LinesOfHundredsOfItemsBreakWhereTheyFit) {
  const summed_and_made ops;
  const std::vector<std::string> words(350, "aaaa");
  const double width = 100 * 20 + 99 * 5;
  for (const auto* o : {&ops.summed, &ops.made}) {
    const auto got = tf::total_fit_from(*o, args_for(para_style(true), paragraph(words, 5, 0.5, 1.5), width), 0, 0);
    ASSERT_EQ(got.lines.size(), 4u);
    for (std::size_t i = 0; i + 1 < got.lines.size(); ++i) {
      EXPECT_EQ(got.lines[i].end_index - got.lines[i].start_index, 200) << "line " << i;
      EXPECT_TRUE(got.lines[i].adjustment_ratio == adj_ratio::adjustment_ratio{adj_ratio::ratio{0.0}}) << "line " << i;
    }
  }
}

// A measure that holds more breaks than the walk weighs lines from at once
// (one-letter words with stretchy spaces: from about 1/36 of the measure
// to about 1/5 of it in words a line is neither too loose nor overfull)
// makes the walk give up rather than drop the oldest points, whose lines
// are the long ones: no lines, and the items as given, the ones before the
// start index too. A narrower measure holds fewer and is broken.
TEST(TotalFit, AWalkGivesUpWhereMoreBreaksStayLiveThanItWeighs) {
  const summed_and_made ops;
  auto para = paragraph(std::vector<std::string>(3000, "a"), 1, 3, 0.3);
  struct row {
    double width;
    std::int64_t start;
    bool gives_up;
  } rows[] = {{2000, 0, false}, {4000, 0, true}, {4000, 2, true}};
  for (const row& r : rows) {
    const auto got = tf::total_fit_from(ops.summed, args_for(para_style(true), para, r.width), r.start, 0);
    EXPECT_EQ(got.gave_up, r.gives_up) << r.width << " from " << r.start;
    EXPECT_EQ(got.lines.empty(), r.gives_up) << r.width << " from " << r.start;
    if (r.gives_up) {
      EXPECT_EQ(k::to_vector(got.worked_on), para) << r.width << " from " << r.start;
      EXPECT_FALSE(got.trail) << r.width << " from " << r.start;
    }
  }
}

// The bound that lets a re-break end early holds only where no walk can
// give up: never for the measures above that hold too many breaks, and for
// ordinary words on an ordinary measure it does hold (else nothing ends
// early). Where it holds the walk indeed keeps going.
TEST(TotalFit, TheBoundOnLivePointsNeverHoldsWhereAWalkGivesUp) {
  const summed_and_made ops;
  const auto letters = paragraph(std::vector<std::string>(3000, "a"), 1, 3, 0.3);
  const auto words = paragraph(std::vector<std::string>(3000, "aaaa"), 5, 2.5, 1.5);
  struct row {
    const std::vector<k::knuth>* para;
    double width;
    bool holds;
  } rows[] = {{&letters, 4000, false}, {&letters, 2000, false}, {&letters, 300, true},
              {&words, 300, true},     {&words, 2000, true},    {&words, 20000, false}};
  for (const row& r : rows) {
    const auto a = args_for(para_style(true), *r.para, r.width);
    const bool holds = tf::never_gives_up(a.para, r.width);
    EXPECT_EQ(holds, r.holds) << r.width;
    if (holds) EXPECT_FALSE(tf::total_fit_from(ops.summed, a, 0, 0).gave_up) << r.width;
  }
}

// A walk asked to end once its shared lines reach an item gives the first
// lines of the walk to the end, field by field but for their cost to the
// end, and only those; one that reaches the paragraph's end first is the
// walk to the end.
TEST(TotalFit, AWalkEndedAtItsSettledLinesGivesTheWalkToTheEndsFirstLines) {
  const summed_and_made ops;
  std::vector<std::string> ws;
  for (int i = 0; i < 600; ++i) ws.push_back(std::string(1 + (i * 7) % 9, 'a'));
  const auto para = paragraph(ws, 5, 2.5, 1.5);
  for (const bool justify : {true, false})
    for (const std::int64_t stop : {std::int64_t{0}, std::int64_t{300}, std::int64_t{900}, std::int64_t{5000}}) {
      const std::string where = std::string(justify ? "justified" : "ragged") + ", at " + std::to_string(stop);
      auto a = args_for(para_style(justify), para, 180);
      const auto whole = tf::total_fit_from(ops.summed, a, 0, 0);
      a.settled_stop = stop;
      const auto part = tf::total_fit_from(ops.summed, a, 0, 0);
      ASSERT_FALSE(whole.gave_up || part.gave_up) << where;
      if (stop <= 300) EXPECT_TRUE(part.settled_only) << where;
      if (stop >= static_cast<std::int64_t>(para.size())) EXPECT_FALSE(part.settled_only) << where;
      if (!part.settled_only) {
        EXPECT_EQ(part.lines, whole.lines) << where;
        continue;
      }
      ASSERT_LT(part.lines.size(), whole.lines.size()) << where;
      EXPECT_GE(part.lines.back().start_index, stop) << where;
      for (std::size_t i = 0; i < part.lines.size(); ++i) {
        k::knuth_line l = part.lines[i];
        l.cost_to_end = whole.lines[i].cost_to_end;
        EXPECT_EQ(l, whole.lines[i]) << where << ", line " << i;
      }
    }
}

// A walk keeps its stores' memory for the next walk on its thread, and a
// walk started from inside another's evaluation (as a footnote or a cell
// is broken while a paragraph's walk runs) must get stores of its own.
// Every paragraph of the table breaks here as the first walk of a new
// thread does: after a long walk that left more of each store behind than
// it needs, with a short walk run from inside its evaluation at every
// fifth item, and the long one once more after them all.
TEST(TotalFit, WalksAfterAndWithinOtherWalksBreakAsAFreshThreadsFirst) {
  items::fixed_measurer font;
  const auto ops = tf::item_ops_with(font);
  std::mt19937 rng(89);
  const auto fresh = [&](const tf::total_fit_args& a, std::int64_t start, std::int64_t count) {
    tf::total_fit_result r;
    std::thread([&] { r = tf::total_fit_from(ops, a, start, count); }).join();
    return r;
  };
  const auto longest = kind_args(rng, k_para_kinds[0], 1500, 1);
  const auto inner = kind_args(rng, k_para_kinds[0], 30, 0);
  const auto inner_ends = ends_of(fresh(inner, 0, 0));
  int items_seen = 0, inner_walks = 0;
  tf::item_ops nesting = ops;
  nesting.evaluate = [&, e = ops.evaluate](const pack::page_info& pi, std::optional<double> used_height,
                                           css::box::direction dir, double container_width, bool want_first,
                                           bool want_other, const k::items& rest) {
    if (++items_seen % 5 == 0) {
      EXPECT_EQ(ends_of(tf::total_fit_from(ops, inner, 0, 0)), inner_ends);
      ++inner_walks;
    }
    return e(pi, used_height, dir, container_width, want_first, want_other, rest);
  };
  int hyphen_lines = 0, joined_lines = 0;
  const auto want_longest = fresh(longest, 0, 0);
  expect_same_lines(tf::total_fit_from(ops, longest, 0, 0), want_longest, "long, first", hyphen_lines, joined_lines);
  ASSERT_GT(want_longest.lines.size(), 100u);
  for (const para_kind& c : k_para_kinds) {
    for (int round = 0; round < 3; ++round) {
      const auto a = kind_args(rng, c, 50, round);
      expect_same_lines(tf::total_fit_from(nesting, a, c.start, c.line_count), fresh(a, c.start, c.line_count),
                        std::string(c.what) + ", round " + std::to_string(round), hyphen_lines, joined_lines);
    }
  }
  expect_same_lines(tf::total_fit_from(ops, longest, 0, 0), want_longest, "long, last", hyphen_lines, joined_lines);
  EXPECT_GT(inner_walks, 100);
  EXPECT_GT(hyphen_lines, 20);
}

// The switch is read once at start-up: this test runs its own executable
// again, on the one-line test, with and without it.
TEST(TotalFit, CostTraceSwitch) {
  const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
  auto run_self = [&](const char* env, const char* test = "TotalFit.OneLineParagraphRatioIsItsFill") {
    const std::string cmd = std::string(env) + " '" + self + "' --gtest_filter=" + test + " 2>&1";
    std::string out;
    if (FILE* p = popen(cmd.c_str(), "r")) {
      char buf[4096];
      while (std::size_t n = fread(buf, 1, sizeof buf, p)) out.append(buf, n);
      pclose(p);
    }
    return out;
  };
  const auto on = run_self("ZELVAR_SHOW_COSTS=");
  EXPECT_NE(on.find("Found para solution of 1 lines, at cost "), std::string::npos) << on;
  EXPECT_NE(on.find(": {\"aaaa\" F="), std::string::npos) << on;
  // Through the item layer, whose lines are mostly read in place from the
  // items worked on: each line is traced with its items. Only the three
  // lines of the word cut by overflow wrap hold no word text of their own.
  const auto layer = run_self("ZELVAR_SHOW_COSTS=", "TotalFit.ThroughTheItemLayer");
  EXPECT_NE(layer.find("Found para solution of "), std::string::npos) << layer;
  std::size_t wordless = 0;
  for (auto at = layer.find("(empty)"); at != std::string::npos; at = layer.find("(empty)", at + 1)) ++wordless;
  EXPECT_EQ(wordless, 3u) << layer;
  const auto off = run_self("env -u ZELVAR_SHOW_COSTS");
  EXPECT_NE(off.find("PASSED"), std::string::npos) << off;
  EXPECT_EQ(off.find("Found para solution"), std::string::npos) << off;
}

// A paragraph set page by page as the paginator sets it: walked whole,
// then broken again from each page's first line with the page's lines
// counted, each walk given the one before's lines and trail. The lines
// of every walk, with their costs to the bit, must be those of walks that
// never meet the walk before. The pages end inside one long word of
// pieces with no room to stretch, so a page's walk starts the hyphen run
// afresh where the walk before's run goes on: the walks meet by their
// lines alone, and each prices the lines it takes for its own run. Prose
// after the word, where the walk before chooses again and a walk that
// took its lines as they stand could choose otherwise, and a limit on
// hyphenated lines are cases too. (The prose is of measures where no two
// breakings tie in cost: one that meets the same state may take either
// of two such.)
struct endless_word_case {
  const char* what;
  int pieces;
  double measure;
  std::int64_t page_lines;
  int prose_words = 0;
  std::optional<std::int64_t> hyphen_limit{};
  std::int64_t pages = 6;
  unsigned seed = 41;
};

std::vector<tf::total_fit_result> set_by_pages(const tf::item_ops& ops, const tf::total_fit_args& a,
                                               const endless_word_case& c, bool meeting) {
  tf::set_meeting(meeting);
  std::vector<tf::total_fit_result> walks;
  walks.push_back(tf::total_fit_from(ops, a, 0, 0));
  std::int64_t first_line = 1;
  for (std::int64_t page = 0; page < c.pages; ++page) {
    const tf::total_fit_result& before = walks.back();
    // The page-1 break again starts where the whole walk did; each later
    // one a page into the walk before's lines.
    const std::size_t from = page == 0 ? 0 : static_cast<std::size_t>(c.page_lines);
    if (before.lines.size() <= from + static_cast<std::size_t>(c.page_lines)) break;
    tf::total_fit_args b = a;
    b.para = before.worked_on;
    b.trail = before.trail;
    b.trail_lines = std::make_shared<const k::line_store>(before.lines);
    b.trail_from = from;
    b.hyphenated_lines_before = from > 0 && before.lines[from - 1].break_type == k::break_type::hyphen ? 1 : 0;
    first_line += static_cast<std::int64_t>(from);
    b.first_line_number = first_line;
    walks.push_back(tf::total_fit_from(ops, b, before.lines[from].start_index, c.page_lines));
  }
  tf::set_meeting(true);
  return walks;
}

TEST(TotalFit, WalksThatMeetByTheirLinesPriceThemForTheirOwnRun) {
  const endless_word_case cases[] = {
      {"one word", 1500, 137, 20},
      {"one word, wider", 1800, 263, 12},
      {"one word, long pages", 1400, 137, 45, 0, {}, 4},
      {"a limit on hyphenated lines", 1500, 137, 20, 0, 3},
      {"prose after the word", 1300, 137, 20, 400},
      {"prose after the word, shorter pages", 1100, 107, 24, 300, {}, 6, 5},
      {"prose after the word, other words", 1100, 107, 24, 300, {}, 6, 7},
      {"prose after the word, a limit on hyphenated lines", 1100, 113, 30, 300, 4, 6, 2},
  };
  items::fixed_measurer font;
  const auto ops = tf::item_ops_with(font);
  std::int64_t met_by_lines = 0;
  for (const endless_word_case& c : cases) {
    SCOPED_TRACE(c.what);
    std::mt19937 rng(c.seed);
    std::vector<k::knuth> para;
    push_pieces(para, std::string(2 * static_cast<std::size_t>(c.pieces), 'a'), c.pieces,
                [](const std::string& piece) { return items::word(piece, 5); });
    for (const auto& w : random_words(rng, c.prose_words)) {
      para.push_back(styled_space());
      push_pieces(para, w, 3, [](const std::string& piece) { return items::word(piece, 5); });
    }
    para.push_back(items::forced(css::text::zelvar_forced_breaks::short_));
    auto style = std::make_shared<css::style::style>(*para_style(true));
    auto inh = std::make_shared<css::style::misc_inh_props>(*style->misc_inh_props);
    inh->mi_hyphenate_lines = c.hyphen_limit;
    style->misc_inh_props = inh;
    const auto a = args_for(style, para, c.measure);
    const tf::walk_counts before = tf::walk_counts_now();
    const auto met = set_by_pages(ops, a, c, true);
    met_by_lines += tf::walk_counts_now().met_by_lines - before.met_by_lines;
    const auto full = set_by_pages(ops, a, c, false);
    ASSERT_EQ(met.size(), full.size());
    ASSERT_GT(met.size(), 3u);
    int hyphen_lines = 0, joined_lines = 0;
    for (std::size_t i = 0; i < met.size(); ++i)
      expect_same_lines(met[i], full[i], std::string(c.what) + ", walk " + std::to_string(i), hyphen_lines,
                        joined_lines);
    EXPECT_GT(hyphen_lines, 100);
  }
  EXPECT_GT(met_by_lines, 10) << "no walk met the walk before by its lines";
}

// A paragraph set page by page on pages of alternating widths, as the
// paginator sets it: each page's rest is a list of its own, broken again
// at the next page's width and given the lines (and trail) of the walk
// before, which went at the other width; the lines of the walks before
// stay held, as the paginator holds the last few. The lines and their
// costs, to the bit, and the items worked on must be those of walks that
// never meet a walk before. Ragged lines too, whose price reads the line
// before (a loose line followed by words that would have fitted on it):
// a walk meets only where every live solution's last line reads alike,
// and only where the walk before never chose after by a margin the other
// walk's rounding could undo between two solutions that go on apart.
// Words of two lengths make such near ties common.
struct alternating_case {
  const char* what;
  int words;
  std::vector<double> widths;  // page by page, round
  std::int64_t page_lines;
  unsigned seed = 5;
  std::optional<css::text::line_break_choices> ragged{};  // not set: justified
  int word_len = 0;  // set: words of this many letters or one more, else of 1 to 9
  bool break_word = false;  // overflow-wrap: break-word
  int sentence = 0;  // set: the first this many words, over and over
  int break_every = 0;  // set: a forced line break, as from <br>, after this many words
  bool elements = false;  // each word before a line break in an inline element
  bool letters_in_elements = false;  // every word's letters (push_letters_in_elements)
  bool letters_apart = false;  // a zero-width space between every two letters
  bool spaceless = false;  // words joined by zero-width spaces: lines that cannot stretch
};

// The paragraph style with overflow-wrap: break-word.
css::style::style_ptr breaking_words(const css::style::style_ptr& style) {
  auto b = std::make_shared<css::style::style>(*style);
  auto text = std::make_shared<css::text::text_props>(*b->text);
  text->overflow_wrap = css::text::overflow_wrap::break_word;
  b->text = text;
  return b;
}

struct alternating_walks {
  std::vector<tf::total_fit_result> walks;
  std::vector<std::shared_ptr<const k::line_store>> lines;  // each walk's, shared
  std::int64_t items = 0;  // walked, all told
};

// `fresh`, when given, takes per page after the first the total of a walk
// over that page's items that meets none (counted in `items` too).
alternating_walks set_alternating(const tf::item_ops& ops, const alternating_case& c, bool meeting,
                                  std::vector<double>* fresh = nullptr,
                                  const std::function<void(const tf::total_fit_args&)>& each_page = nullptr) {
  std::mt19937 rng(c.seed);
  // One style for all: a walk meets only a walk of the same.
  auto style = c.ragged ? para_style(false, "", *c.ragged) : para_style(true);
  if (c.break_word) style = breaking_words(style);
  std::vector<k::knuth> para;
  std::vector<std::string> words = random_words(rng, c.words);
  for (std::size_t i = static_cast<std::size_t>(c.sentence); c.sentence > 0 && i < words.size(); ++i)
    words[i] = words[i % static_cast<std::size_t>(c.sentence)];
  int n_words = 0;
  for (auto w : words) {
    if (c.word_len) w = std::string(c.word_len + (w.size() % 2), 'a');
    if (!para.empty()) para.push_back(c.spaceless ? items::zwsp() : styled_space());
    const bool before_break = c.break_every && ++n_words % c.break_every == 0;
    if (before_break && c.elements) para.push_back(items::open());
    if (c.letters_in_elements) {
      push_letters_in_elements(para, w);
    } else if (c.letters_apart) {
      for (std::size_t i = 0; i < w.size(); ++i) {
        if (i) para.push_back(items::zwsp());
        para.push_back(items::word(w.substr(i, 1), 5));
      }
    } else {
      para.push_back(items::word(w, 5, c.break_word ? style : nullptr));
    }
    if (before_break && c.elements) para.push_back(items::close());
    if (before_break) {
      para.push_back(k::make_box(k::box_alt::newline{}));
      para.push_back(items::forced());
    }
  }
  para.push_back(items::forced(css::text::zelvar_forced_breaks::short_));
  const tf::total_fit_args whole = args_for(style, para, c.widths[0]);
  tf::set_meeting(meeting);
  const tf::walk_counts before = tf::walk_counts_now();
  alternating_walks out;
  out.walks.push_back(tf::total_fit_from(ops, whole, 0, 0));
  const auto from = static_cast<std::size_t>(c.page_lines);
  for (std::size_t page = 1; out.walks.back().lines.size() > from; ++page) {
    const tf::total_fit_result& last = out.walks.back();
    const std::int64_t at = last.lines[from].start_index;
    k::items rest = last.worked_on;
    for (std::int64_t i = 0; i < at; ++i) rest = rest.tail();
    tf::total_fit_args b = whole;
    b.line_width = b.container_width = c.widths[page % c.widths.size()];
    b.para = rest;
    b.trail = last.trail;
    out.lines.push_back(std::make_shared<const k::line_store>(last.lines));
    b.trail_lines = out.lines.back();
    b.trail_from = from;
    b.trail_at = at;
    b.first_line_number = 1 + static_cast<std::int64_t>(page * from);
    if (fresh) {
      tf::set_meeting(false);
      const tf::total_fit_result f = tf::total_fit_from(ops, b, 0, 0);
      fresh->push_back(f.lines.empty() ? 0.0 : static_cast<double>(f.lines[0].cost_to_end));
      tf::set_meeting(meeting);
    }
    if (each_page) each_page(b);
    out.walks.push_back(tf::total_fit_from(ops, b, 0, 0));
  }
  out.items = tf::walk_counts_now().items - before.items;
  tf::set_meeting(true);
  return out;
}

// A line but for its cost to the end, its items by their widths: these
// measurers make a word's record anew in every walk, so that the same
// line from two walks compares unequal item by item.
struct measured_line {
  bool need_zwj;
  std::int64_t start, end;
  k::break_type type;
  adj_ratio::adjustment_ratio ratio;
  std::optional<double> art;
  std::vector<double> widths;
  friend bool operator==(const measured_line&, const measured_line&) = default;
  friend std::ostream& operator<<(std::ostream& o, const measured_line& l) {
    return o << l.start << ".." << l.end << " (" << l.widths.size() << " items)";
  }
};
measured_line as_measured(const k::knuth_line& l) {
  measured_line m{l.need_zwj, l.start_index, l.end_index, l.break_type, l.adjustment_ratio, {}, {}};
  if (l.art) m.art = static_cast<double>(*l.art);
  for (const k::knuth& x : l.line_content) m.widths.push_back(static_cast<double>(k::item_width_in_line(x)));
  return m;
}

// A page's walk given the trail of the walk before, at the other width,
// may end once its first lines are settled whether or not it would meet
// a walk later: those lines are the first of the same walk to the end,
// trail and all, but for their costs to the end. Lines that cannot
// stretch end only where they overflow, at breaks where no line ends.
TEST(TotalFit, AWalkGivenATrailEndsAtItsSettledLinesAsTheWalkToTheEndBegins) {
  using lbc = css::text::line_break_choices;
  alternating_case unstretched{"lines that cannot stretch", 1500, {230, 190}, 12};
  unstretched.spaceless = true;
  const alternating_case cases[] = {
      {"justified", 1500, {230, 190}, 12},
      {"ragged with look-ahead", 1500, {230, 190}, 12, 5, lbc::body_lookahead},
      unstretched,
  };
  items::fixed_measurer font;
  const auto ops = tf::item_ops_with(font);
  for (const alternating_case& c : cases) {
    int page = 0, ended = 0;
    set_alternating(ops, c, true, nullptr, [&](const tf::total_fit_args& given) {
      if (++page > 6) return;
      ASSERT_TRUE(given.trail) << c.what << ", page " << page;
      tf::total_fit_args b = given;
      const tf::total_fit_result whole = tf::total_fit_from(ops, b, 0, 0);
      for (const std::int64_t stop : {std::int64_t{0}, std::int64_t{300}, std::int64_t{2000}}) {
        const std::string where = std::string(c.what) + ", page " + std::to_string(page) + ", at " + std::to_string(stop);
        b.settled_stop = stop;
        const tf::total_fit_result part = tf::total_fit_from(ops, b, 0, 0);
        ASSERT_FALSE(whole.gave_up || part.gave_up) << where;
        if (part.settled_only) {
          ++ended;
          EXPECT_FALSE(part.trail) << where;
          ASSERT_LT(part.lines.size(), whole.lines.size()) << where;
        } else {
          ASSERT_EQ(part.lines.size(), whole.lines.size()) << where;
          EXPECT_EQ(part.lines.back().cost_to_end, whole.lines.back().cost_to_end) << where;
        }
        for (std::size_t i = 0; i < part.lines.size(); ++i)
          EXPECT_EQ(as_measured(part.lines[i]), as_measured(whole.lines[i])) << where << ", line " << i;
      }
    });
    EXPECT_GT(ended, 6) << c.what << ": too few walks ended at their settled lines";
  }
}

TEST(TotalFit, WalksAtAlternatingWidthsMeetTheWalkTwoPagesBack) {
  using lbc = css::text::line_break_choices;
  const alternating_case cases[] = {
      {"two widths", 3000, {230, 190}, 30},
      {"two widths, short pages", 3000, {230, 190}, 8, 9},
      {"two widths, far apart", 3000, {320, 140}, 25, 13},
      {"the wider second", 3000, {190, 230}, 30, 17},
      {"three widths", 2500, {230, 190, 260}, 30},
      {"ragged", 3000, {230, 190}, 30, 5, lbc::body_lookahead},
      {"ragged, short pages", 3000, {230, 190}, 8, 9, lbc::body_lookahead},
      {"ragged headings", 2500, {230, 190}, 20, 21, lbc::heading_lookahead},
      {"ragged title", 2500, {320, 140}, 25, 13, lbc::title_page_lookahead},
      {"pie crust", 2500, {190, 230}, 30, 17, lbc::pie_crust},
      {"pie crust, words of two lengths", 1500, {130, 93}, 11, 3, lbc::pie_crust, 3},
      {"pie crust, longer words of two lengths", 1500, {130, 93}, 11, 3, lbc::pie_crust, 4},
      {"ragged headings, words of two lengths", 1500, {130, 93}, 11, 3, lbc::heading_lookahead, 2},
      {"ragged, words of two lengths", 1500, {130, 93}, 11, 3, lbc::body_lookahead, 3},
      // Nearly every word is cut at overflow, at either width.
      {"break-word in narrow columns", 1000, {21, 35}, 20, 5, {}, 0, true},
      {"break-word in narrow columns, ragged", 1000, {35, 21}, 20, 7, lbc::body_lookahead, 0, true},
      // A line break's newline reads nothing of the page: the walks meet
      // between the breaks.
      {"break-word in narrow columns, a line break every 40 words", 1500, {21, 35}, 20, 5, {}, 0, true, 0, 40},
      {"a line break every 40 words", 3000, {230, 190}, 30, 5, {}, 0, false, 0, 40},
      {"break-word, an element and a line break every 40 words", 1500, {21, 35}, 20, 5, {}, 0, true, 0, 40, true},
      // Breakings of one sentence said over and over tie exactly from one
      // phase to the next: walks two pages apart go on in phases of their
      // own to the paragraph's end, at mark after mark at the same places
      // with the same solutions but for amounts that differ from place to
      // place. A walk that took the other's lines there would set others.
      {"one sentence over and over", 4000, {230, 190}, 30, 5, {}, 0, false, 15},
      {"letters in elements", 1000, {230, 190}, 20, 5, {}, 0, false, 0, 0, false, true},
  };
  items::fixed_measurer font;
  const auto ops = tf::item_ops_with(font);
  std::int64_t met = 0, ragged_met = 0;
  for (const alternating_case& c : cases) {
    SCOPED_TRACE(c.what);
    const tf::walk_counts before = tf::walk_counts_now();
    const auto got = set_alternating(ops, c, true);
    met += tf::walk_counts_now().met - before.met;
    if (c.break_every) {
      EXPECT_GT(tf::walk_counts_now().met - before.met, 3) << "no walk met past the line breaks";
    }
    if (c.ragged) ragged_met += tf::walk_counts_now().met - before.met;
    const auto want = set_alternating(ops, c, false);
    ASSERT_EQ(got.walks.size(), want.walks.size());
    ASSERT_GT(got.walks.size(), 5u);
    int hyphen_lines = 0, joined_lines = 0;
    for (std::size_t i = 0; i < got.walks.size(); ++i) {
      expect_same_lines(got.walks[i], want.walks[i], std::string(c.what) + ", walk " + std::to_string(i),
                        hyphen_lines, joined_lines);
      EXPECT_EQ(items::text_of(got.walks[i].worked_on), items::text_of(want.walks[i].worked_on)) << i;
    }
  }
  EXPECT_GT(met, 40) << "no walk met the walk two pages back";
  EXPECT_GT(ragged_met, 40) << "no walk of ragged lines met the walk two pages back";
}

// Walks at alternating widths that go on to the paragraph's end (all of
// them where none meets another) each go over the items the walk before
// evaluated and come out with the same: each hands on that very list, and
// its lines read in place lie in it, kept ends and all. Lines that copied
// their items, or lay in each walk's own list, held a copy of the rest
// for every walk kept.
TEST(TotalFit, WalksToTheEndShareTheItemsTheirLinesHold) {
  const alternating_case c{"letters in elements", 1000, {230, 190}, 20, 5, {}, 0, false, 0, 0, false, true};
  kept_glyphs_measurer font;
  const auto ops = tf::item_ops_with(font);
  for (const bool meeting : {false, true}) {
    SCOPED_TRACE(meeting ? "meeting" : "to the end");
    const auto got = set_alternating(ops, c, meeting);
    ASSERT_GT(got.walks.size(), 5u);
    std::unordered_set<const k::knuth*> held;
    std::size_t lines = 0;
    for (const auto& w : got.walks)
      for (const auto& l : w.lines) {
        ++lines;
        for (const k::knuth& k : l.line_content) held.insert(&k);
      }
    // The first walk's list, and a close kept at the end of each line.
    EXPECT_LE(held.size(), got.walks.front().worked_on.size() + lines);
  }
}

// Words are cut at hyphens only where a line could end in them, so a page
// at the other width may cut words the walk two pages back left whole:
// the rest it hands on is then a list of its own, whose items that walk
// never held. Here only the second page's walk cuts (the first ten words
// it asks about, in two), and all words are alike, so the third page's
// states, read at indices off by the pieces cut, looked like the first
// page's: its walk met that one there, took its lines at the wrong items
// and set some words twice. Each later walk's lines must be those of a
// walk over the same items that meets none.
TEST(TotalFit, AWalkOverARestCutAtTheOtherWidthMeetsNoWalkTwoPagesBack) {
  using lbc = css::text::line_break_choices;
  items::fixed_measurer font;
  bool cutting = false;
  int cuts = 0, cut_limit = 0;
  auto ops = tf::item_ops_with(font);
  ops.hyphenate_next_word = [&](std::int64_t, const pack::page_info&, const k::items&, const k::items& rest) {
    return cutting && cuts < cut_limit ? cut_next_word(rest, cuts) : std::nullopt;
  };
  std::vector<k::knuth> para;
  for (int i = 0; i < 3000; ++i) {
    if (!para.empty()) para.push_back(styled_space());
    para.push_back(items::word("aaaaaa"));
  }
  para.push_back(items::forced(css::text::zelvar_forced_breaks::short_));
  const double widths[] = {105, 66};
  const std::size_t from = 10;
  for (const auto& style : {para_style(true), para_style(false, "", lbc::pie_crust)}) {
    SCOPED_TRACE(style->text->text_align_all == css::text::text_align::justify ? "justified" : "pie crust");
    const tf::total_fit_args whole = args_for(style, para, widths[0]);
    std::vector<tf::total_fit_result> walks{tf::total_fit_from(ops, whole, 0, 0)};
    std::vector<std::shared_ptr<const k::line_store>> held;
    std::int64_t met = 0;
    for (std::size_t page = 1; page <= 4 && walks.back().lines.size() > from; ++page) {
      const tf::total_fit_result& last = walks.back();
      const std::int64_t at = last.lines[from].start_index;
      tf::total_fit_args b = whole;
      b.line_width = b.container_width = widths[page % 2];
      b.para = last.worked_on;
      for (std::int64_t i = 0; i < at; ++i) b.para = b.para.tail();
      b.trail = last.trail;
      held.push_back(std::make_shared<const k::line_store>(last.lines));
      b.trail_lines = held.back();
      b.trail_from = from;
      b.trail_at = at;
      b.first_line_number = 1 + static_cast<std::int64_t>(page * from);
      cutting = page == 1;
      cut_limit = cuts + 10;
      tf::set_meeting(false);
      const tf::total_fit_result want = tf::total_fit_from(ops, b, 0, 0);
      tf::set_meeting(true);
      cut_limit = cuts + 10;
      const auto cc = tf::walk_counts_now();
      walks.push_back(tf::total_fit_from(ops, b, 0, 0));
      const tf::total_fit_result& got = walks.back();
      met += tf::walk_counts_now().met - cc.met;
      int hyphen_lines = 0, joined_lines = 0;
      expect_same_lines(got, want, "page " + std::to_string(page), hyphen_lines, joined_lines);
      std::string text;
      for (const auto& l : got.lines) text += items::text_of(l.line_content);
      EXPECT_EQ(text.size(), items::text_of(b.para).size()) << "page " << page;
    }
    EXPECT_EQ(walks.size(), 5u);
    EXPECT_GT(met, 0) << "no walk met the walk two pages back";
  }
}

// Words alike, but for a few long ones that only the narrower page's walk
// cuts at overflow, each in two, far past where the next page's walk
// starts: that walk's items are the first page's walk's off by the pieces
// from there on, and by none before. Read with the pieces counted all the
// way from its start, its states looked like the first walk's some words
// on, and it took that walk's lines at the wrong items, cheaper than any
// it could set. It meets that walk only past the pieces; the narrower
// walks meet the walk two pages back where their own pieces lie behind.
TEST(TotalFit, AWalkMeetsTheWalkTwoPagesBackOnlyPastWhatTheWalkBetweenSplitAtOverflow) {
  using lbc = css::text::line_break_choices;
  struct split_case {
    const char* what;
    std::optional<lbc> ragged;
    std::array<double, 2> widths;
    int long_letters, long_words;
    std::size_t page_lines;
  };
  const split_case cases[] = {
      {"justified", {}, {190, 66}, 20, 4, 14},
      {"ragged", lbc::body_lookahead, {165, 57}, 12, 2, 13},
  };
  items::fixed_measurer font;
  const auto ops = tf::item_ops_with(font);
  for (const split_case& c : cases) {
    SCOPED_TRACE(c.what);
    const auto style = breaking_words(c.ragged ? para_style(false, "", *c.ragged) : para_style(true));
    std::vector<k::knuth> para;
    for (int i = 0; i < 2500; ++i) {
      if (!para.empty()) para.push_back(styled_space());
      const bool long_word = i >= 1500 && i < 1500 + 2 * c.long_words && i % 2 == 0;
      para.push_back(items::word(std::string(long_word ? c.long_letters : 7, 'a'), 5, style));
    }
    para.push_back(items::forced(css::text::zelvar_forced_breaks::short_));
    const tf::total_fit_args whole = args_for(style, para, c.widths[0]);
    std::vector<tf::total_fit_result> walks{tf::total_fit_from(ops, whole, 0, 0)};
    std::vector<std::shared_ptr<const k::line_store>> held;
    std::int64_t met = 0;
    for (std::size_t page = 1; page <= 4; ++page) {
      const tf::total_fit_result& last = walks.back();
      ASSERT_GT(last.lines.size(), c.page_lines);
      const std::int64_t at = last.lines[c.page_lines].start_index;
      tf::total_fit_args b = whole;
      b.line_width = b.container_width = c.widths[page % 2];
      b.para = last.worked_on;
      for (std::int64_t i = 0; i < at; ++i) b.para = b.para.tail();
      b.trail = last.trail;
      held.push_back(std::make_shared<const k::line_store>(last.lines));
      b.trail_lines = held.back();
      b.trail_from = c.page_lines;
      b.trail_at = at;
      b.first_line_number = 1 + static_cast<std::int64_t>(page * c.page_lines);
      tf::set_meeting(false);
      const tf::total_fit_result want = tf::total_fit_from(ops, b, 0, 0);
      tf::set_meeting(true);
      const auto cc = tf::walk_counts_now();
      walks.push_back(tf::total_fit_from(ops, b, 0, 0));
      const tf::total_fit_result& got = walks.back();
      met += tf::walk_counts_now().met - cc.met;
      // The second page's walk, given the pieces, meets past them.
      if (page == 2) EXPECT_EQ(met, 1) << "the walk over the pieces did not meet the walk two pages back";
      int hyphen_lines = 0, joined_lines = 0;
      expect_same_lines(got, want, "page " + std::to_string(page), hyphen_lines, joined_lines);
      EXPECT_EQ(items::text_of(got.worked_on), items::text_of(want.worked_on)) << "page " << page;
    }
    EXPECT_GE(met, 2);
  }
}

// Justified words of one to nine letters at two widths, pages of a few
// lines: a page's walk comes to the state of the walk two pages back but
// for one amount, and past the mark two breakings of exactly equal cost
// (the same lines in another order) are decided by the totals alone.
// Summed in doubles, those of the walk two pages back and of this walk
// rounded apart, and the walk that took the other's lines set them in
// another order than a walk of its own to the end. Summed exactly, every
// met walk sets a walk of its own's lines.
TEST(TotalFit, AMetWalkSetsTiedLinesAsAWalkOfItsOwn) {
  const alternating_case cases[] = {
      {"tenths of a point", 1200, {130.2, 93.1}, 8, 5},
      {"whole points", 1200, {130, 93}, 8, 2},
      {"words of four or five letters", 1200, {151.3, 117.9}, 11, 4, {}, 4},
  };
  items::fixed_measurer font;
  const auto ops = tf::item_ops_with(font);
  for (const alternating_case& c : cases) {
    SCOPED_TRACE(c.what);
    const tf::walk_counts before = tf::walk_counts_now();
    const auto got = set_alternating(ops, c, true);
    EXPECT_GT(tf::walk_counts_now().met - before.met, 5);
    const auto want = set_alternating(ops, c, false);
    ASSERT_EQ(got.walks.size(), want.walks.size());
    int hyphen_lines = 0, joined_lines = 0;
    for (std::size_t i = 0; i < got.walks.size(); ++i)
      expect_same_lines(got.walks[i], want.walks[i], "walk " + std::to_string(i), hyphen_lines, joined_lines);
  }
}

// Ragged title lines on pages whose widths are tenths of a point: no sum
// of line costs is exact, so ties between breakings whose last lines read
// apart (one loose, the other not, or loose by other amounts) are decided
// by rounding, which a later walk's other totals may decide otherwise.
// Such a tie that a later line's verdict on its start does turn leaves no
// room at the marks before it, and only there: the walks still meet the
// walk two pages back at the marks after it (these meet 46 times; with
// every such tie counted after the newest mark, 24).
TEST(TotalFit, ATieThatALaterLineTurnsLeavesRoomAtTheMarksAfterIt) {
  items::fixed_measurer font;
  const auto ops = tf::item_ops_with(font);
  const alternating_case c{
      "title, widths of tenths", 1500, {130.2, 93.1}, 8, 8, css::text::line_break_choices::title_page_lookahead, 3};
  const tf::walk_counts before = tf::walk_counts_now();
  const auto got = set_alternating(ops, c, true);
  const std::int64_t met = tf::walk_counts_now().met - before.met;
  const auto want = set_alternating(ops, c, false);
  ASSERT_EQ(got.walks.size(), want.walks.size());
  int hyphen_lines = 0, joined_lines = 0;
  for (std::size_t i = 0; i < got.walks.size(); ++i)
    expect_same_lines(got.walks[i], want.walks[i], "walk " + std::to_string(i), hyphen_lines, joined_lines);
  EXPECT_GE(met, 40) << "of " << got.walks.size() << " walks";
}

// Where a later walk's rounding decides such a tie the other way and a
// line from its point is careless after the one reading and not after the
// other, that line's price moves by the careless break's, which changes
// the choice where the line ends if its draft is the one kept there. Each
// page's met walk costs what a walk over the same items that meets none
// costs. (Tied drafts that go on alike may be decided otherwise, and the
// lines with them, and so the next page's items: each page is weighed
// against a walk over its own.)
TEST(TotalFit, AMetWalkCostsWhatAWalkOverItsItemsThatMeetsNoneCosts) {
  using lbc = css::text::line_break_choices;
  const alternating_case cases[] = {
      {"headings, words of four or five letters", 1500, {130.2, 93.1}, 8, 7, lbc::heading_lookahead, 4},
      {"headings, words of three or four letters", 1500, {130.2, 93.1}, 11, 6, lbc::heading_lookahead, 3},
  };
  items::fixed_measurer font;
  const auto ops = tf::item_ops_with(font);
  for (const alternating_case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<double> fresh;
    const tf::walk_counts before = tf::walk_counts_now();
    const auto got = set_alternating(ops, c, true, &fresh);
    EXPECT_GT(tf::walk_counts_now().met - before.met, 20);
    ASSERT_EQ(fresh.size() + 1, got.walks.size());
    for (std::size_t i = 0; i < fresh.size(); ++i) {
      ASSERT_FALSE(got.walks[i + 1].lines.empty()) << i + 1;
      EXPECT_NEAR(got.walks[i + 1].lines[0].cost_to_end, fresh[i], 1e-9 * std::abs(fresh[i])) << "walk " << i + 1;
    }
  }
}

// The walks of c that meet set the lines of walks that meet none, page by
// page, over less than `share` of their items.
void expect_met_as_walked(const tf::item_ops& ops, const alternating_case& c, double share) {
  SCOPED_TRACE(c.what);
  const auto got = set_alternating(ops, c, true);
  const auto want = set_alternating(ops, c, false);
  ASSERT_EQ(got.walks.size(), want.walks.size());
  ASSERT_GT(got.walks.size(), 50u);
  int hyphen_lines = 0, joined_lines = 0;
  for (std::size_t i = 0; i < got.walks.size(); ++i)
    expect_same_lines(got.walks[i], want.walks[i], std::string(c.what) + ", walk " + std::to_string(i),
                      hyphen_lines, joined_lines);
  EXPECT_LT(static_cast<double>(got.items), share * static_cast<double>(want.items))
      << got.items << " of " << want.items;
}

// Ragged lines whose sums of costs tie again and again at alternating
// widths: the walk two pages back weighed ties far past the marks where a
// later walk would meet it, and now and then one of those, told from
// bounds on the later walk's own totals without summing them, comes out
// the other way. Taken as coming out alike, the walk met there and took
// lines a walk to the end would not have; taken as never coming out
// alike, every walk went on to near the tie before it met (some half the
// items of walks that meet none, against some a fifth).
TEST(TotalFit, AFarTieIsDecidedFromTheWalksOwnTotalsEitherWay) {
  using lbc = css::text::line_break_choices;
  const alternating_case cases[] = {
      {"headings, widths of tenths", 1500, {130.2, 93.1}, 8, 3, lbc::heading_lookahead},
      {"body, words of four or five letters", 1500, {130, 93}, 8, 1, lbc::body_lookahead, 4},
  };
  items::fixed_measurer font;
  const auto ops = tf::item_ops_with(font);
  for (const alternating_case& c : cases) expect_met_as_walked(ops, c, 0.3);
}

// With a break between every two letters, a ragged walk keeps lines
// from many points alive across each mark, and most ties past a mark have
// a side that left the walk's chosen lines before it: such a side is
// summed from the live solution it passes at the mark, this walk's own,
// so the walks still meet (they went to the paragraph's end, page after
// page, when such ties were not weighed: 0.45 of the items of walks
// that meet none, against 0.26).
TEST(TotalFit, TiesWhoseSidesLeftTheChosenLinesBeforeTheMarkAreWeighed) {
  using lbc = css::text::line_break_choices;
  alternating_case c{"body, letters apart", 2000, {160, 110}, 10, 5, lbc::body_lookahead};
  c.letters_apart = true;
  items::fixed_measurer font;
  expect_met_as_walked(tf::item_ops_with(font), c, 0.35);
}

// Each page's walk stops where it meets the walk two pages back, so the
// items walked grow with the paragraph, not with its square: justified
// lines, and ragged ones, whose walks took no marks at all before and
// walked to the end from every page (some 3.9 times the items with twice
// the words). The pie crust here: these letters of one width make ties
// between ragged breakings of other goals past nearly every mark (see
// above), which the pages of real fonts seldom do. Ragged headings on
// pages tenths of a point wide tie between last lines that read apart
// nearly everywhere, and now and then a later line's verdict turns such a
// tie: it leaves no room only where the line's other price could change
// the choice where the line ends (counted wherever the verdict turned,
// some 3.5 times the items). Under break-word in columns of four and seven
// letters nearly every line cuts a word at overflow: walks that cut kept
// no marks and met none (4.0 times the items).
TEST(TotalFit, WalksAtAlternatingWidthsStayNearLinear) {
  using lbc = css::text::line_break_choices;
  items::fixed_measurer font;
  const auto ops = tf::item_ops_with(font);
  const alternating_case cases[] = {
      {"justified", 4000, {230, 190}, 30, 5},
      {"pie crust", 4000, {230, 190}, 30, 5, lbc::pie_crust},
      {"ragged headings", 4000, {230.3, 190.7}, 11, 5, lbc::heading_lookahead},
      {"break-word in narrow columns", 2000, {21, 35}, 20, 5, {}, 0, true},
  };
  for (const alternating_case& c : cases) {
    SCOPED_TRACE(c.what);
    alternating_case c2 = c;
    c2.words *= 2;
    const auto n = set_alternating(ops, c, true);
    const auto n2 = set_alternating(ops, c2, true);
    ASSERT_GT(n.walks.size(), 20u);
    EXPECT_LT(static_cast<double>(n2.items), 2.6 * static_cast<double>(n.items)) << n.items << " -> " << n2.items;
  }
}

// The item layer's operations over `font`, counting in `evaluated` the
// items a walk evaluates.
tf::item_ops counting_ops(const k::text_measurer& font, std::int64_t& evaluated) {
  auto counted = tf::item_ops_with(font);
  counted.evaluate = [inner = counted.evaluate, &evaluated](auto&&... a) {
    ++evaluated;
    return inner(a...);
  };
  return counted;
}

// The initial style under overflow-wrap: break-word.
std::shared_ptr<css::style::style> break_word_style() {
  auto s = std::make_shared<css::style::style>(*css::style::initial_style());
  auto text = std::make_shared<css::text::text_props>(*s->text);
  text->overflow_wrap = css::text::overflow_wrap::break_word;
  s->text = text;
  return s;
}

// Two walks' lines, where they start and end, their text, ratios and costs
// to the paragraph's end, and what the walks worked on.
void expect_same_lines(const tf::total_fit_result& got, const tf::total_fit_result& want) {
  ASSERT_EQ(got.lines.size(), want.lines.size());
  for (std::size_t i = 0; i < got.lines.size(); ++i) {
    const auto& g = got.lines[i];
    const auto& w = want.lines[i];
    EXPECT_EQ(g.start_index, w.start_index) << i;
    EXPECT_EQ(g.end_index, w.end_index) << i;
    EXPECT_EQ(items::text_of(g.line_content), items::text_of(w.line_content)) << i;
    EXPECT_EQ(g.adjustment_ratio, w.adjustment_ratio) << i;
    EXPECT_EQ(g.cost_to_end, w.cost_to_end) << i;
  }
  EXPECT_EQ(items::text_of(got.worked_on), items::text_of(want.worked_on));
}

// A run of inline elements (or of words joined by no-break spaces) with no
// break between them under break-word: each line is cut where it passes
// the edge, and the rest of the run goes to the next. A walk that read on
// to the run's end before it found the line overfull made every line cost
// the rest of the run, so that twice the run cost four times the work.
// Once a cut has found the run, a line reads only a few items past what
// it keeps, in a measure of nothing as well, where a line past the edge
// may have to read on to the next word for a place to cut; the lines and
// their costs are those of a walk to the run's end, which a walk through
// operations it cannot tell from the item layer's still makes.
TEST(TotalFit, RunsWithNoBreakAreCutLineByLineWithoutReadingThemToTheirEnd) {
  items::fixed_measurer font;
  const auto breaking = break_word_style();
  auto big = std::make_shared<css::style::style>(*breaking);
  big->font_size.value = 40;
  const css::style::style_ptr style = breaking, large = big;
  // Under first-line styles, the first line's letters are half as wide.
  auto small = std::make_shared<css::style::style>(*breaking);
  small->font_size.value /= 2;
  const k::maybe_first_line first_line = k::first_line_styles{{}, css::style::style_ptr(small)};
  const k::knuth nbsp =
      k::make_box(k::box_alt::charlike_space{4, k::space_width_alt::ems{0.3}, 0xA0, {}, style, {}});
  const k::knuth first_line_nbsp =
      k::make_box(k::box_alt::charlike_space{4, k::space_width_alt::ems{0.3}, 0xA0, {}, style, first_line});
  const std::vector<std::string> words = {"lorem", "ipsum", "do", "consectetur", "sit", "amet"};
  // Under automatic hyphens, with the installed patterns: words they cut
  // nowhere.
  const test::breakers::hyphenating h;
  auto hyphens_breaking = std::make_shared<css::style::style>(*h.style);
  hyphens_breaking->text = breaking->text;
  const std::vector<std::string> uncut = {"word", "sit", "amet", "do", "quis", "et"};
  // Spans with margin, border or padding on their sides; words and spaces
  // with first-line styles, in spans or not; words in spans under
  // automatic hyphens.
  enum class kind { spans, nbsp, nbsp_spans, prose_around, sizes, padded, first_line_spans, first_line_nbsp, hyphens };
  const auto paragraph = [&](kind what, int units) {
    std::vector<k::knuth> p;
    const auto prose = [&] {
      for (int i = 0; i < 12; ++i) {
        p.push_back(items::word(words[static_cast<std::size_t>(i) % words.size()], 6, style));
        p.push_back(styled_space());
      }
    };
    if (what == kind::prose_around) prose();
    for (int i = 0; i < units; ++i) {
      const std::string& w = words[static_cast<std::size_t>(i) % words.size()];
      const bool spans = what != kind::nbsp && what != kind::first_line_nbsp;
      if (i && (what == kind::nbsp || what == kind::nbsp_spans)) p.push_back(nbsp);
      if (i && what == kind::first_line_nbsp) p.push_back(first_line_nbsp);
      const bool padded = what == kind::padded;
      if (spans) p.push_back(items::open(padded ? 1.5 : 0, style));
      k::knuth word = items::word(w, 6, what == kind::sizes && i % 5 == 3 ? large : style);
      if (what == kind::hyphens) {
        const k::knuth nw = items::word(uncut[static_cast<std::size_t>(i) % uncut.size()], 6, hyphens_breaking);
        const auto& b = *k::box_as<k::box_alt::non_word>(nw);
        word = k::make_box(k::box_alt::word{b.t, b.text});
      }
      if (what == kind::first_line_spans || what == kind::first_line_nbsp) {
        k::box_alt::non_word styled = *k::box_as<k::box_alt::non_word>(word);
        styled.t.styles = k::text_styles_of({}, style, first_line);
        word = k::make_box(std::move(styled));
      }
      p.push_back(std::move(word));
      if (spans) p.push_back(items::close(padded ? 1 : 0));
    }
    if (what == kind::prose_around) {
      p.push_back(styled_space());
      prose();
    }
    p.push_back(items::forced(css::text::zelvar_forced_breaks::short_));
    return p;
  };
  // The item layer's operations, counting the items the walk evaluates;
  // and the same with an overflow wrap the walk cannot tell from any other,
  // which it asks only at a break.
  std::int64_t evaluated = 0;
  const auto counted = counting_ops(font, evaluated);
  auto at_breaks = counted;
  at_breaks.overflow_wrap = [inner = counted.overflow_wrap](auto&&... a) { return inner(a...); };
  struct case_t {
    const char* name;
    kind what;
    bool justify;
    double width;
  };
  for (const case_t& c : {case_t{"spans", kind::spans, true, 40}, case_t{"nbsp", kind::nbsp, true, 40},
                          case_t{"nbsp spans", kind::nbsp_spans, true, 40},
                          case_t{"prose around", kind::prose_around, true, 60},
                          case_t{"spans, ragged", kind::spans, false, 40},
                          case_t{"large letters, ragged", kind::sizes, false, 70},
                          case_t{"nbsp, ragged", kind::nbsp, false, 33},
                          case_t{"nbsp in a measure of nothing", kind::nbsp, true, 0},
                          case_t{"spans in a measure of nothing, ragged", kind::spans, false, 0},
                          case_t{"padded spans", kind::padded, true, 40},
                          case_t{"padded spans, ragged", kind::padded, false, 37},
                          case_t{"first-line spans", kind::first_line_spans, true, 40},
                          case_t{"first-line nbsp, ragged", kind::first_line_nbsp, false, 33},
                          case_t{"spans under automatic hyphens", kind::hyphens, true, 40},
                          case_t{"spans under automatic hyphens, ragged", kind::hyphens, false, 37}}) {
    SCOPED_TRACE(c.name);
    if (c.what == kind::hyphens)
      ASSERT_FALSE(k::hyphenate_next_word(2, *h.pi.general, {}, k::from_vector(paragraph(c.what, 30))));
    const auto walk = [&](const tf::item_ops& ops, int units) {
      evaluated = 0;
      auto a = args_for(para_style(c.justify), paragraph(c.what, units), c.width);
      if (c.what == kind::hyphens) a.page_info = h.pi;
      a.indent = {used_style::indent_type::hanging, 5};
      return std::pair(tf::total_fit_from(ops, a, 0, 0), evaluated);
    };
    const auto [got, n] = walk(counted, 300);
    const auto [want, n_old] = walk(at_breaks, 300);
    ASSERT_GT(got.lines.size(), 50u);
    expect_same_lines(got, want);
    // Twice the run, about twice the items evaluated: to the run's end
    // from every line, four times.
    const auto [got2, n2] = walk(counted, 600);
    EXPECT_LT(static_cast<double>(n2), 2.5 * static_cast<double>(n)) << n << " -> " << n2;
    EXPECT_LT(3 * n, n_old) << "the walk read the run to its end";
  }
}

// Runs of spans under break-word, each ending at a soft hyphen whose
// letter spacing makes it narrower than nothing: a line the cut leaves
// past the edge may still fit once the hyphen ends it, and the walk breaks
// there. A line that stopped short of the hyphen once past the edge cut it
// again instead, so its lines were not those of a walk to the hyphen.
TEST(TotalFit, ARunEndingAtAHyphenNarrowerThanNothingIsReadToTheHyphen) {
  items::fixed_measurer font;
  const css::style::style_ptr style = break_word_style();
  std::int64_t evaluated = 0;
  const auto counted = counting_ops(font, evaluated);
  auto at_breaks = counted;
  at_breaks.overflow_wrap = [inner = counted.overflow_wrap](auto&&... a) { return inner(a...); };
  struct case_t {
    bool justify;
    double width, hyphen_spacing;  // the test font's hyphen is 6 wide before its spacing
  };
  for (const case_t& c :
       {case_t{true, 8, -12}, case_t{false, 8, -12}, case_t{true, 0, -20}, case_t{false, 0, -20}}) {
    SCOPED_TRACE(std::to_string(c.width) + (c.justify ? " justified" : " ragged"));
    auto spaced = std::make_shared<css::style::style>(*css::style::initial_style());
    auto mi = *spaced->misc_inh_props;
    mi.mi_letter_spacing = css::box::letter_spacing_length{c.hyphen_spacing};
    spaced->misc_inh_props = std::make_shared<const css::style::misc_inh_props>(mi);
    const k::knuth hyphen = k::knuth_alt::penalty{
        k::penalty_alt::soft{0, {}, k::text_styles_of({}, css::style::style_ptr(spaced))}, 50};
    std::vector<k::knuth> p;
    for (int i = 0; i < 40; ++i) {
      for (const char* w : {"ab", "cde"}) {
        p.push_back(items::open(0, style));
        p.push_back(items::word(w, 6, style));
        p.push_back(items::close());
      }
      p.push_back(hyphen);
    }
    p.push_back(items::forced(css::text::zelvar_forced_breaks::short_));
    const auto a = args_for(para_style(c.justify), p, c.width);
    const auto got = tf::total_fit_from(counted, a, 0, 0);
    const auto want = tf::total_fit_from(at_breaks, a, 0, 0);
    ASSERT_GT(want.lines.size(), 40u);
    expect_same_lines(got, want);
  }
}

// A run of spans with no break between them under break-word and automatic
// hyphens, of words the patterns cut: lines end at hyphens, and every line
// asked for the next word to be cut only once it had read the rest of the
// run to the forced break that ends it. Twice the run then cost four times
// the items evaluated. So it still did where words the patterns leave
// whole, wider than the line, come among them: lines through those are cut
// at overflow one by one, and each such cut lost where the walk was to ask
// for the next word. The run may end at the paragraph's end, at a line
// break with more text after it, or at a space, where the walk asks for
// the next word only if the line to the space is not too loose: there
// every line read the run to the space. The lines and their costs are
// those of a walk through a hyphenation it cannot tell from the item
// layer's, which reads to the end.
TEST(TotalFit, RunsOfWordsCutAtHyphensAreNotReadToTheirEndAtEveryLine) {
  items::fixed_measurer font;
  const test::breakers::hyphenating h;
  auto breaking = std::make_shared<css::style::style>(*h.style);
  auto text = std::make_shared<css::text::text_props>(*breaking->text);
  text->overflow_wrap = css::text::overflow_wrap::break_word;
  breaking->text = text;
  const css::style::style_ptr style = breaking;
  const std::vector<std::string> words = {"consectetur", "adipiscing", "exercitation", "sit", "incididunt", "laboris"};
  // Words the patterns leave whole come between words they cut.
  const std::vector<std::string> mixed = {"consectetur", "strengths", "adipiscing", "thoughts", "exercitation", "sit"};
  enum class ending { forced, line_break, space };
  const auto paragraph = [&](int units, bool space_first, const std::vector<std::string>& ws, ending end) {
    std::vector<k::knuth> p;
    if (space_first) {
      p.push_back(items::word("lorem", 6, style));
      p.push_back(styled_space());
    }
    for (int i = 0; i < units; ++i) {
      p.push_back(items::open(0, style));
      const k::knuth nw = items::word(ws[static_cast<std::size_t>(i) % ws.size()], 6, style);
      const auto& b = *k::box_as<k::box_alt::non_word>(nw);
      p.push_back(k::make_box(k::box_alt::word{b.t, b.text}));
      p.push_back(items::close(0));
    }
    if (end == ending::space) p.push_back(styled_space());
    else p.push_back(items::forced(css::text::zelvar_forced_breaks::short_));
    if (end != ending::forced) {
      p.push_back(items::word("lorem", 6, style));
      p.push_back(styled_space());
      p.push_back(items::word("ipsum", 6, style));
      p.push_back(items::forced(css::text::zelvar_forced_breaks::short_));
    }
    return p;
  };
  std::int64_t evaluated = 0;
  const auto counted = counting_ops(font, evaluated);
  auto to_the_end = counted;
  to_the_end.hyphenate_next_word = [inner = counted.hyphenate_next_word](auto&&... a) { return inner(a...); };
  const struct {
    const char* what;
    bool justify;
    double width;
    bool space_first;
    const std::vector<std::string>& words;
    ending end;
  } cases[] = {
      {"justified", true, 40, false, words, ending::forced},
      {"ragged", false, 37, false, words, ending::forced},
      {"justified, after a word and a space", true, 53, true, words, ending::forced},
      {"ragged, among words left whole", false, 37, false, mixed, ending::forced},
      {"justified, among words left whole", true, 40, false, mixed, ending::forced},
      {"ragged, before a line break and more words", false, 37, false, mixed, ending::line_break},
      {"justified, before a space and more words", true, 40, false, words, ending::space},
      {"ragged, before a space and more words", false, 37, false, mixed, ending::space},
      {"justified, after a word and a space, before another", true, 53, true, words, ending::space},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const auto walk = [&](const tf::item_ops& ops, int units) {
      evaluated = 0;
      auto a = args_for(para_style(c.justify), paragraph(units, c.space_first, c.words, c.end), c.width);
      a.page_info = h.pi;
      return std::pair(tf::total_fit_from(ops, a, 0, 0), evaluated);
    };
    const auto [got, n] = walk(counted, 150);
    const auto [want, n_old] = walk(to_the_end, 150);
    ASSERT_GT(got.lines.size(), 40u);
    expect_same_lines(got, want);
    std::size_t at_hyphens = 0;
    for (const auto& l : got.lines) at_hyphens += l.break_type == k::break_type::hyphen;
    EXPECT_GT(2 * at_hyphens, got.lines.size()) << "most lines end at hyphens";
    const auto [got2, n2] = walk(counted, 300);
    EXPECT_LT(static_cast<double>(n2), 2.5 * static_cast<double>(n)) << n << " -> " << n2;
    EXPECT_LT(3 * n, n_old) << "the walk read the run to its end";
  }
}

// A walk over a long paragraph keeps the running sums and item records of
// the items its live lines can reach, not of every item to its end (a few
// hundred bytes an item); the lines come out as when it keeps them all.
TEST(TotalFit, ALongParagraphsWalkKeepsOnlyWhatItsLiveLinesRead) {
  using lbc = css::text::line_break_choices;
  const struct {
    const char* what;
    bool justify;
    lbc choice;
    int forced_every;  // 0: none
  } cases[] = {
      {"justified", true, lbc::body_greedy, 0},
      {"ragged", false, lbc::body_lookahead, 0},
      {"a forced break every few words", true, lbc::body_greedy, 7},
  };
  items::fixed_measurer font;
  const auto ops = tf::item_ops_with(font);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::mt19937 rng(117);
    const auto words = random_words(rng, 40000);
    std::vector<k::knuth> para;
    for (std::size_t i = 0; i < words.size(); ++i) {
      if (i) {
        const bool forced = c.forced_every && i % static_cast<std::size_t>(c.forced_every) == 0;
        para.push_back(forced ? items::forced() : styled_space());
      }
      para.push_back(items::word(words[i]));
    }
    para.push_back(items::forced(css::text::zelvar_forced_breaks::short_));
    const auto a = args_for(para_style(c.justify, "", c.choice), para, 230);
    tf::set_sliding(false);
    const tf::total_fit_result all = tf::total_fit_from(ops, a, 0, 0);
    const std::int64_t kept_all = tf::walk_counts_now().kept_at_end;
    tf::set_sliding(true);
    const tf::total_fit_result live = tf::total_fit_from(ops, a, 0, 0);
    const std::int64_t kept_live = tf::walk_counts_now().kept_at_end;
    EXPECT_GT(kept_all, 70000);
    EXPECT_LT(kept_live, 70000);
    ASSERT_EQ(all.lines.size(), live.lines.size());
    ASSERT_GT(all.lines.size(), 1000u);
    for (std::size_t i = 0; i < all.lines.size(); ++i) {
      const k::knuth_line &x = all.lines[i], &y = live.lines[i];
      ASSERT_EQ(x.start_index, y.start_index) << i;
      ASSERT_EQ(x.end_index, y.end_index) << i;
      ASSERT_EQ(x.cost_to_end, y.cost_to_end) << i;
      ASSERT_EQ(x.adjustment_ratio, y.adjustment_ratio) << i;
    }
  }
}


}  // namespace
}  // namespace zelvar::test::totalfit
