#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "pack/costs/break_cost.h"
#include "pack/costs/break_tuning.h"
#include "pack/costs/para_cost_curves.h"
#include "pack/costs/para_costs.h"
#include "support/raised.h"

namespace zelvar::para_cost_curves {
namespace {

using adj_ratio::ratio;
using test_support::raised_by;

// The coefficients the built-in curves were tuned with, as stored before the
// derivation existed: the derived block must reproduce them.
constexpr double k_tuned_coefficients[48] = {
    0.0,        0.0,        72.667067, 72.667067,  -53.446851, 99.390494,
    -19.764501, -6.958923,  87.768512, 4.638899,   -23.227857, 90.48,
    0.0,        0.0,        17.266161, 17.266161,  -28.344666, 31.438493,
    108.446697, -122.619029, 55.007081, -386.61705, 207.423469, 0.0,
    0.0,        0.0,        24.0,      24.0,       -28.454224, 38.227112,
    -3.652832,  -10.57428,  33.757126, 5.733063,   -16.831543, 34.800003,
    0.0,        0.0,        6.640839,  6.640839,   -10.901764, 12.091721,
    53.084,     -58.534882, 24.0,      -126.916,   61.465118,  4.0,
};

TEST(CostBlock, BuiltInCurvesDeriveFromTheirInputs) {
  const auto& block = para_costs::built_in_block();
  for (int i = 0; i < 48; ++i) EXPECT_NEAR(block[i], k_tuned_coefficients[i], 2e-5) << "word " << i;
  // Named words past the curves hold the inputs unchanged.
  const auto& in = para_costs::built_in_inputs();
  for (int i = 16; i < para_costs::patch_values; ++i) EXPECT_EQ(block[i + 32], in[i]) << "input " << i;
  EXPECT_EQ(para_costs::stretch_y4(), 0.0);
  EXPECT_EQ(para_costs::patch_defaults()[7], 10.0);
  EXPECT_EQ(break_tuning::single_line_cost(), 32.0);
  EXPECT_EQ(break_tuning::hard_penalty_cost(), 20.0);
  EXPECT_EQ(para_costs::first_line_stretch_weight_de(), 0.95);
}

TEST(CostCurves, RatioCostAtTheTunedPoints) {
  struct cost_case {
    const char* what;
    int line;
    bool use_de;
    adj_ratio::adjustment_ratio r;
    double cost;
  };
  const cost_case cases[] = {
      {"natural width", 2, false, ratio{0.0}, 0.0},
      {"stretch 1 enters piece 2", 2, false, ratio{1.0}, 20.359988},
      {"shrink limit", 2, false, ratio{-4.0}, 10000},
      {"below the shrink limit", 2, false, ratio{-9.0}, 10000},
      {"shrink limit on line 1 is weighed", 1, false, ratio{-4.0}, 10000 * 0.628662},
      {"shrink -1 takes piece 2", 2, false, ratio{-1.0}, 118.610712},
      {"just above -1 stays on piece 1", 2, false, ratio{-0.999999}, 72.667067 * 0.999998},
      {"infinite stretch has no first-line weight", 1, false, adj_ratio::positive_infinite{}, 10000},
      {"infinite shrink", 1, true, adj_ratio::negative_infinite{}, 10000},
      {"stretch on line 1", 1, false, ratio{1.0}, 20.359988 * 0.867177},
      {"de stretch 0.5", 2, true, ratio{0.5}, 6.640839 * 0.25},
      {"de shrink on line 1", 1, true, ratio{-0.5}, 24.0 * 0.25 * 0.98},
      {"last stretch piece", 2, false, ratio{3.5}, -386.61705 + 207.423469 * 3.5},
  };
  for (const auto& c : cases)
    EXPECT_NEAR(ratio_cost(c.line, c.use_de, c.r), c.cost, 1e-4) << c.what;
}

// The built-in block with every word the curves read distinct and
// nonzero, the knots still in their order: the built-in curves hold zeros,
// where reading the wrong word can come out right. `shift` moves every such
// word, so that two of these blocks differ in all of them.
para_costs::cost_block distinct_curve_words(double shift) {
  namespace ix = para_costs::word_index;
  auto b = para_costs::built_in_block();
  for (int i = 0; i < 48; ++i) b[i] = shift + 1 + 0.125 * i;
  const double shrink_knots[] = {-0.9, -1.9, -2.9, -3.9}, stretch_knots[] = {1.1, 2.1, 3.1};
  for (int i = 0; i < 4; ++i) b[ix::shrink_knot1 + i] = shrink_knots[i] - shift / 8;
  for (int i = 0; i < 3; ++i) b[ix::stretch_knot1 + i] = stretch_knots[i] + shift / 8;
  for (int i = 0; i < 4; ++i) b[ix::first_line_shrink_weight + i] = 0.55 + 0.1 * i + shift / 16;
  return b;
}

// A ratio and the piece of its curve it falls on (1 to 4), on line 2.
struct piece_case {
  double x;
  int piece;  // 0: at or past the shrink limit
};

// Each case priced exactly from its piece's three words of the block now
// restored, by both curve pairs.
void expect_pieces(const std::vector<piece_case>& shrink, const std::vector<piece_case>& stretch,
                   const std::string& what) {
  using para_costs::curve;
  for (bool de : {false, true}) {
    for (const auto& c : shrink) {
      auto k = [&](int i) { return para_costs::curve_coefficient(de ? curve::shrink_de : curve::shrink, c.piece, i); };
      const double want = c.piece ? k(0) - k(1) * c.x + k(2) * c.x * c.x : 10000;
      EXPECT_EQ(ratio_cost(2, de, ratio{c.x}), want) << what << " " << de << " " << c.x;
    }
    for (const auto& c : stretch) {
      auto k = [&](int i) { return para_costs::curve_coefficient(de ? curve::stretch_de : curve::stretch, c.piece, i); };
      EXPECT_EQ(ratio_cost(2, de, ratio{c.x}), k(0) + k(1) * c.x + k(2) * c.x * c.x) << what << " " << de << " " << c.x;
    }
  }
}

// Every piece of the four curves, priced exactly from its own three words
// of the block, inside it and at the knot it starts at: a piece, curve or
// knot read from the wrong place shows here. Over the built-in block and
// over one whose curve words are all distinct and nonzero, where a wrong
// word shows even where the built-in one is zero. Each price is a new
// call's first, which reads every word its curve may read.
TEST(CostCurves, EachPieceIsPricedFromItsOwnWords) {
  namespace ix = para_costs::word_index;
  const auto built_in = para_costs::snapshot();
  for (bool distinct : {false, true}) {
    para_costs::restore(distinct ? distinct_curve_words(0) : built_in);
    std::vector<piece_case> shrink = {{-0.5, 1}, {-1.5, 2}, {-2.5, 3}, {-3.5, 4}, {-9, 0}};
    std::vector<piece_case> stretch = {{-0.0, 1}, {0.0, 1}, {0.5, 1}, {1.5, 2}, {2.5, 3}, {3.5, 4}, {12.0, 4}};
    // A knot starts the next piece; the last shrink knot is the limit.
    const int shrink_knots[] = {ix::shrink_knot1, ix::shrink_knot2, ix::shrink_knot3, ix::shrink_limit};
    const int stretch_knots[] = {ix::stretch_knot1, ix::stretch_knot2, ix::stretch_knot3};
    for (int i = 0; i < 4; ++i) shrink.push_back({para_costs::word(shrink_knots[i]), i < 3 ? i + 2 : 0});
    for (int i = 0; i < 3; ++i) stretch.push_back({para_costs::word(stretch_knots[i]), i + 2});
    expect_pieces(shrink, stretch, distinct ? "distinct" : "built-in");
  }
  para_costs::restore(built_in);
}

// A patched block may hold its knots out of order: a ratio then falls on
// the first piece whose knot it passes, read from the curve's middle out
// (on the shrink side, the limit tested last), as a chain of tests reads
// them. Counting the knots a ratio passes, or taking the last that holds,
// gives other pieces for these.
TEST(CostCurves, KnotsOutOfOrderTakeTheFirstPieceThatHolds) {
  namespace ix = para_costs::word_index;
  const auto built_in = para_costs::snapshot();
  auto b = distinct_curve_words(0);
  // Shrink: knot 2 above knot 1, and the limit above knot 3.
  const double shrink_knots[] = {-1.9, -0.9, -2.9, -2.5}, stretch_knots[] = {2.1, 1.1, 3.1};
  for (int i = 0; i < 4; ++i) b[ix::shrink_knot1 + i] = shrink_knots[i];
  for (int i = 0; i < 3; ++i) b[ix::stretch_knot1 + i] = stretch_knots[i];
  para_costs::restore(b);
  expect_pieces({{-0.5, 1}, {-1.5, 1}, {-2.0, 3}, {-2.7, 3}, {-2.95, 0}}, {{0.5, 1}, {1.5, 1}, {2.5, 3}, {3.5, 4}},
                "out of order");
  para_costs::restore(built_in);
}

// A call that has read every word of the curves reads them straight from
// then on; it must price as a new call for each price does, on every
// piece, at the knots and past the shrink limit.
TEST(CostCurves, ACallKeepingItsCurveWordsPricesAsANewCallForEachPrice) {
  // The prices at xs on both lines by both curve pairs: by a call's words,
  // or, without one, each by a new call, which reads its words anew.
  auto prices = [](para_costs::call_words* w, const std::vector<double>& xs) {
    std::vector<double> out;
    for (double x : xs)
      for (int line : {1, 2})
        for (bool de : {false, true})
          out.push_back(w ? ratio_cost(*w, line, de, ratio{x}) : ratio_cost(line, de, ratio{x}));
    return out;
  };
  para_costs::call_words all;
  const std::vector<double> xs = {-5, -4, -3.5, -3, -2.5, -2, -1.5, -1, -0.5, -0.0, 0, 0.5, 1, 1.5, 2, 2.5, 3, 3.5, 12};
  for (int pass = 0; pass < 2; ++pass)  // the first pass reads the words
    EXPECT_EQ(prices(&all, xs), prices(nullptr, xs)) << "pass " << pass;

  // The built-in curves hold zeros, where reading the wrong word can come
  // out right: again over blocks whose words the curves read are all
  // distinct and nonzero, the knots still in their order. A call keeps the
  // words it has read, so a block restored after it leaves its prices as
  // they were, while a new call prices by the new block.
  namespace ix = para_costs::word_index;
  const auto built_in = para_costs::snapshot();
  const auto first = distinct_curve_words(0), changed = distinct_curve_words(1);
  // Each piece inside and at its knot, and past the shrink limit.
  std::vector<double> at = {-9, -0.0, 0, 12};
  for (int i = 0; i < 4; ++i) at.insert(at.end(), {first[ix::shrink_knot1 + i] + 0.25, first[ix::shrink_knot1 + i]});
  for (int i = 0; i < 3; ++i) at.insert(at.end(), {first[ix::stretch_knot1 + i] - 0.25, first[ix::stretch_knot1 + i]});

  para_costs::restore(first);
  const auto asked = prices(nullptr, at);
  para_costs::call_words a;
  for (int pass = 0; pass < 2; ++pass) EXPECT_EQ(prices(&a, at), asked) << "pass " << pass;
  para_costs::restore(changed);
  EXPECT_EQ(prices(&a, at), asked);
  const auto now = prices(nullptr, at);
  para_costs::call_words fresh;
  for (int pass = 0; pass < 2; ++pass) EXPECT_EQ(prices(&fresh, at), now) << "pass " << pass;
  for (std::size_t i = 0; i < now.size(); ++i) {
    // Past the shrink limit on line 2 both are 10000.
    if (now[i] != 10000) { EXPECT_NE(now[i], asked[i]) << i; }
  }
  para_costs::restore(built_in);
}

TEST(CostCurves, ShrinkCurveJumpsAtTheFirstTwoKnotsAndIsSmoothAtTheThird) {
  auto cost = [](double x) { return ratio_cost(2, false, ratio{x}); };
  const double eps = 1e-9;
  EXPECT_NEAR(cost(-1 + eps), 72.667, 1e-3);
  EXPECT_NEAR(cost(-1), 118.611, 1e-3);
  EXPECT_GT(std::abs(cost(-2) - cost(-2 + eps)), 1.0);
  EXPECT_NEAR(cost(-3), cost(-3 + eps), 1e-5);
  // The slope, too, carries across -3.
  EXPECT_NEAR((cost(-3 + 1e-4) - cost(-3)) / 1e-4, (cost(-3) - cost(-3 - 1e-4)) / 1e-4, 0.05);
}

TEST(CostCurves, Ramps) {
  EXPECT_EQ(smoothstep(-1), 0);
  EXPECT_EQ(smoothstep(0.5), 0.5);
  EXPECT_EQ(smoothstep(2), 1);
  EXPECT_EQ(ease2(0.25), 0.125);
  EXPECT_EQ(ease2(0.75), 0.875);
  EXPECT_EQ(ease2(1), 1);
  EXPECT_EQ(ramp3(5, 20, 12.5), 0.5);
  EXPECT_EQ(ramp3(5, 5, 5), 0);
  EXPECT_EQ(ramp3(5, 5, 6), 1);
  EXPECT_EQ(raised_by([] { ramp3(2, 1, 0); }), "R7315");
  EXPECT_EQ(raised_by([] { ease_ramp(2, 1, 0); }), "R1803");
}

TEST(CostCurves, LastLineCost) {
  const used_style::used_indent none{};
  const used_style::used_indent indent{used_style::indent_type::indent, 20};
  const used_style::used_indent hanging{used_style::indent_type::hanging, 20};
  struct last_case {
    const char* what;
    bool use_de, full_check;
    used_style::used_indent indent;
    double w_avail, em, w;
    double cost;
  };
  const last_case cases[] = {
      {"middling line costs nothing", false, true, none, 300, 10, 200, 0},
      {"full line", false, true, none, 300, 10, 300, 80},
      {"nearly full without the check", false, false, none, 300, 10, 300, 0},
      {"nearly full, half way", false, true, none, 300, 10, 293.75, 40},
      {"empty line: short fill and very short", false, false, none, 300, 10, 0, 12 + 196},
      {"de has neither fill nor full term", true, true, none, 300, 10, 300, 0},
      {"de empty line", true, false, none, 300, 10, 0, 50},
      {"shorter than the indent", false, false, indent, 300, 10, 0, 12 + 64 + 196},
      {"a hanging indent is not priced", false, false, hanging, 300, 10, 0, 12 + 196},
      {"zero em never divides", false, false, none, 300, 0, 0, 12},
  };
  for (const auto& c : cases)
    EXPECT_NEAR(last_line_cost(c.use_de, c.full_check, c.indent, c.w_avail, c.em, c.w), c.cost, 1e-6)
        << c.what;
  EXPECT_EQ(raised_by([] { last_line_cost(false, true, {}, 300, -1, 10); }), "R7315");
  EXPECT_EQ(raised_by([] { last_line_cost(true, false, {}, 300, -1, 10); }), "R1803");
}

TEST(CostCurves, WidowCost) {
  EXPECT_EQ(widow_cost(0.4 * 300, 300), 512);
  EXPECT_EQ(widow_cost(300, 300), 128);
  EXPECT_EQ(widow_cost(0, 100), 512);  // fill 0.153 on a narrow measure
  EXPECT_NEAR(widow_cost(0.7 * 300, 300), 128 + 0.5 * 384, 1e-9);
  // A zero width is a narrow measure: fill 0.5, no division by it.
  EXPECT_NEAR(widow_cost(0, 0), 128 + 384 * smoothstep(0.5 / 0.6), 1e-9);
}

TEST(CostCurves, HyphenLinesAndLineStartsAndScores) {
  EXPECT_EQ(hyphen_lines_cost(std::nullopt, 1), 0);
  EXPECT_EQ(hyphen_lines_cost(0, 1), 14.958007 + 1024);
  EXPECT_EQ(hyphen_lines_cost(std::nullopt, 3), 3 * 14.958007);
  EXPECT_EQ(hyphen_lines_cost(3, 3), 3 * 14.958007);

  EXPECT_EQ(line_start_cost(U'\u2014', true), 100);
  EXPECT_EQ(line_start_cost(U'\u2013', false), 30);
  EXPECT_EQ(line_start_cost(U'\u2026', false), 15);
  EXPECT_EQ(line_start_cost(U'a', true), 0);
  EXPECT_EQ(line_start_cost(std::nullopt, true), 0);

  EXPECT_EQ(break_cost::hyphen_score_factor(20), 1.25);
  EXPECT_EQ(break_cost::hyphen_score_factor(21), 1.0);
  EXPECT_EQ(break_cost::hyphen_score_factor(512), 0.5);
}

// A call prices with the words it read first; a block rewritten meanwhile
// reaches the next call, and words it had not read yet.
TEST(CostCurves, ACallKeepsTheWordsItRead) {
  const auto built_in = para_costs::built_in_block();
  para_costs::call_words w;
  // Priced from the call's words, the costs are the block's own.
  for (double x : {-4.5, -3.5, -2.5, -1.5, -0.5, 0.0, 0.5, 1.5, 2.5, 3.5})
    for (int line : {1, 2})
      for (bool de : {false, true})
        EXPECT_EQ(ratio_cost(w, line, de, ratio{x}), ratio_cost(line, de, ratio{x})) << x << " " << line << " " << de;
  EXPECT_EQ(last_line_cost(w, false, true, {}, 300, 12, 200), last_line_cost(false, true, {}, 300, 12, 200));
  EXPECT_EQ(hyphen_lines_cost(w, 0, 1), hyphen_lines_cost(0, 1));
  EXPECT_EQ(line_start_cost(w, U'\u2014', true), 100);

  auto patched = built_in;
  patched[56] = 40;  // line_cost_body
  patched[64] = 1;   // hyphen_line_cost, read above
  patched[69] = 7;   // dash_line_start_cost, not read yet
  para_costs::restore(patched);
  EXPECT_EQ(w.hyphen_line_cost(), 14.958007);
  EXPECT_EQ(w.dash_line_start_cost(), 7);
  para_costs::call_words next;
  EXPECT_EQ(next.hyphen_line_cost(), 1);
  EXPECT_EQ(next.line_cost_body(), 40);
  para_costs::restore(built_in);

  EXPECT_EQ(raised_by([&] { w.get(98); }), "para_costs.word: index out of range");
  EXPECT_EQ(raised_by([&] { w.get(-1); }), "para_costs.word: index out of range");
  EXPECT_EQ(raised_by([&] { w.curve_coefficient(para_costs::curve::stretch, 5, 0); }),
            "para_costs.curve_coefficient: no such piece or coefficient");
}

// A curve's first price reads only the words the call lacks: a word of
// the curve the call read alone before a patch stays as it read it, and
// the rest come from the patched block.
TEST(CostCurves, ACurvesFirstPriceKeepsTheWordsTheCallHasRead) {
  using para_costs::curve;
  const auto built_in = para_costs::snapshot();
  para_costs::restore(distinct_curve_words(0));
  para_costs::call_words w;
  const double kept = w.curve_coefficient(curve::stretch, 1, 2);
  para_costs::restore(distinct_curve_words(1));
  const auto now = [](int k) { return para_costs::curve_coefficient(curve::stretch, 1, k); };
  ASSERT_NE(now(2), kept);
  // On the first piece in both blocks.
  const double x = 0.5;
  EXPECT_EQ(ratio_cost(w, 2, false, ratio{x}), now(0) + now(1) * x + kept * x * x);
  para_costs::restore(built_in);
}

TEST(CostCurves, NotANumberGivesNoError) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  EXPECT_EQ(raised_by([&] { ratio_cost(2, false, ratio{nan}); }), "");
  EXPECT_EQ(raised_by([&] { widow_cost(nan, nan); }), "");
  EXPECT_EQ(raised_by([&] { last_line_cost(false, true, {}, nan, nan, nan); }), "");
}

}  // namespace
}  // namespace zelvar::para_cost_curves
