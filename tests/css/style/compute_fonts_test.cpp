/*
 * Checks how specified font properties become computed ones: table rows parse a piece of CSS text,
 * hand it to a compute function with the parent's value and compare the result. The parent matters
 * for relative values such as percentages, bolder or wider, while absolute size keywords ignore
 * it. Family names are read from the attributes of the context instead.
 */
#include <gtest/gtest.h>

#include "css/style/compute_fonts.h"
#include "style_test_util.h"

namespace zelvar::css::style::compute_vals {
namespace {

using namespace testing;

TEST(ComputeFonts, FontSizeKeywordsLengthsAndCalc) {
  const auto ctx = make_context();  // root font size 16
  struct row {
    const char* text;
    double parent;
    double want;
  };
  // The rows from medium to xx-large use a parent of 30 to show that it plays no part. A negative
  // result is clamped, so 1em - 20pt under 10 gives 0, while 1e308em overflows and falls back to
  // 12.
  const row rows[] = {
      {"150%", 10, 15},        {"2em", 10, 20},           {"2rem", 10, 32},         {"larger", 10, 12},
      {"smaller", 10, 10 / 1.2}, {"medium", 30, 12},      {"xx-small", 30, 7},      {"x-small", 30, 9},
      {"small", 30, 10},       {"large", 30, 14},         {"x-large", 30, 18},      {"xx-large", 30, 24},
      {"calc(1em - 20pt)", 10, 0}, {"calc(50% + 1pt)", 10, 6}, {"1e308em", 10, 12},
  };
  for (const auto& r : rows)
    EXPECT_DOUBLE_EQ(compute_font_size(ctx, r.parent, parsed(fonts::parse_font_size, r.text)), r.want) << r.text;
  // A number the parser refuses can still arrive through attr() inside calc().
  const calc::spec_calc_expr two{calc::nodes::number{2}};
  EXPECT_EQ(compute_font_size(ctx, 10, fonts::spec_font_size{box::calc_alt{two}}), 12);
}

TEST(ComputeFonts, BolderLighterAndCalcWeights) {
  const auto ctx = make_context();
  struct row {
    const char* text;
    std::int64_t parent;
    std::int64_t want;
  };
  // Calculated weights are truncated, not rounded, and held within 1 to 1000: 450.7 gives 450, 0
  // gives 1 and 2000 gives 1000.
  const row rows[] = {
      {"bolder", 300, 400},  {"bolder", 500, 700},  {"bolder", 800, 900},  {"bolder", 950, 950},
      {"lighter", 50, 50},   {"lighter", 600, 400}, {"lighter", 800, 700}, {"lighter", 300, 100},
      {"calc(450.7)", 400, 450}, {"calc(0)", 400, 1}, {"calc(2000)", 400, 1000},
  };
  for (const auto& r : rows)
    EXPECT_EQ(compute_font_weight(ctx, {r.parent}, parsed(fonts::parse_font_weight, r.text)).value, r.want)
        << r.text << " under " << r.parent;
}

TEST(ComputeFonts, StretchStepsAndFamilyFromAttributes) {
  using fonts::font_stretch;
  const auto wider = parsed(fonts::parse_font_stretch, "wider");
  const auto narrower = parsed(fonts::parse_font_stretch, "narrower");
  // Stepping past either end of the scale stays at that end.
  EXPECT_EQ(compute_font_stretch(font_stretch::ultra_expanded, wider), font_stretch::ultra_expanded);
  EXPECT_EQ(compute_font_stretch(font_stretch::normal, narrower), font_stretch::semi_condensed);
  EXPECT_EQ(compute_font_stretch(font_stretch::ultra_condensed, narrower), font_stretch::ultra_condensed);
  EXPECT_EQ(compute_font_stretch(font_stretch::condensed, wider), font_stretch::semi_condensed);

  const auto family = parsed(fonts::parse_font_family, "attr(f font-family, serif)");
  EXPECT_EQ(compute_font_family(make_context({{"f", "\"My Font\""}}), family), fonts::font_family{"My Font"});
  EXPECT_EQ(compute_font_family(make_context({{"f", ""}}), family), fonts::font_family{"serif"});
  // An attribute whose text is itself an attr() is not followed, so the fallback is taken even
  // though g exists.
  EXPECT_EQ(compute_font_family(make_context({{"f", "attr(g font-family)"}, {"g", "x"}}), family),
            fonts::font_family{"serif"});
}

}  // namespace
}  // namespace zelvar::css::style::compute_vals
