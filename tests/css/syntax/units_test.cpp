#include <gtest/gtest.h>

#include <cmath>

#include "base/abort.h"
#include "css/syntax/css.h"
#include "css/syntax/units.h"

namespace zelvar::css::units {
namespace {

using vr = viewport_rel_unit;

value dim(double n, const char* unit) { return values::dimension{n, unit}; }
value idim(std::int64_t n, const char* unit) { return values::dimension{n, unit}; }
value num(number::number n) { return values::number{n}; }
value pct(double n) { return values::percent{n}; }

// Restores the process-wide resolution whatever a test does to it.
class Resolution : public ::testing::Test {
 protected:
  void TearDown() override { set_px_resolution(96.0); }
};

testing::AssertionResult same(const std::optional<length>& got, const length& want) {
  if (!got) return testing::AssertionFailure() << "no length";
  if (!unify_length(*got, want))
    return testing::AssertionFailure() << "got " << length_magnitude(*got) << length_unit_text(*got) << " index "
                                       << got->index();
  return testing::AssertionSuccess();
}

TEST(ParseLength, UnitTable) {
  struct row {
    value v;
    length want;
  };
  const row rows[] = {
      {idim(1, "in"), points{72}},
      {dim(2.54, "cm"), points{72}},
      {idim(6, "pc"), points{72}},
      {idim(4, "q"), points{2.8346456692913384}},
      {idim(-2, "cm"), points{-56.69291338582677}},
      {idim(10, "mm"), points{10 / 25.4 * 72}},
      {dim(1.5, "pt"), points{1.5}},
      {idim(12, "px"), pixels{12}},
      {idim(2, "rem"), root_em{2}},
      {dim(1.5, "em"), font_em{1.5}},
      {idim(2, "ex"), font_ex{2}},
      {idim(10, "vw"), viewport{vr::vw, 10}},
      {idim(10, "vmax"), viewport{vr::vmax, 10}},
      {idim(10, "pvh"), page{vr::vh, 10}},
      {idim(10, "pvmin"), page{vr::vmin, 10}},
      {num(std::int64_t{0}), points{0}},
      {num(0.0), points{0}},
      {num(-0.0), points{0}},
  };
  for (const auto& r : rows) EXPECT_TRUE(same(parse_length(r.v), r.want)) << length_unit_text(r.want);
}

TEST(ParseLength, Refusals) {
  // Units arrive lower-cased from the value-list parser; anything else is not a length.
  const value rows[] = {num(std::int64_t{5}), num(0.5), pct(0), pct(50), idim(1, "PX"), idim(1, "Q"),
                        idim(1, "deg"), idim(1, "%"), values::ident{"auto"}, values::string{"1px"}};
  for (const auto& v : rows) EXPECT_FALSE(parse_length(v).has_value());
}

TEST(ParseLength, NonNegativeRefusesNegativeButKeepsMinusZero) {
  EXPECT_FALSE(parse_nonneg_length(idim(-2, "cm")));
  EXPECT_FALSE(parse_nonneg_length(dim(-0.5, "px")));
  EXPECT_TRUE(same(parse_nonneg_length(dim(-0.0, "px")), pixels{-0.0}));
  EXPECT_TRUE(same(parse_nonneg_length(num(-0.0)), points{0}));
  EXPECT_TRUE(same(parse_nonneg_length(idim(3, "em")), font_em{3}));
}

TEST(ParseLengthUnit, ExactNamesOnly) {
  const char* names[] = {"cm", "in", "mm", "q", "pc", "pt", "rem", "em", "ex",
                         "px", "pvw", "pvh", "pvmin", "pvmax", "vw", "vh", "vmin", "vmax"};
  for (const char* n : names) {
    auto u = parse_length_unit(n);
    ASSERT_TRUE(u) << n;
    EXPECT_EQ(length_unit_to_string(*u), n);
  }
  for (const char* n : {"Q", "PX", "%", "", "deg", "vm", "pv", "ptx"}) EXPECT_FALSE(parse_length_unit(n)) << n;
}

TEST_F(Resolution, LengthPointsUsesCurrentResolution) {
  EXPECT_DOUBLE_EQ(*parse_length_points(idim(12, "px")), 9);
  EXPECT_DOUBLE_EQ(*parse_length_points(idim(1, "in")), 72);
  EXPECT_FALSE(parse_length_points(idim(1, "em")));
  EXPECT_FALSE(parse_length_points(idim(1, "vw")));
  set_px_resolution(72);
  EXPECT_DOUBLE_EQ(*parse_length_points(idim(12, "px")), 12);
  EXPECT_EQ(get_px_resolution(), 72);
  EXPECT_DOUBLE_EQ(pt_to_px(9), 9);
}

TEST_F(Resolution, ResolvingByAlternative) {
  const page_size_info pg = default_page_size_info();
  struct row {
    length len;
    double want;
  };
  const row rows[] = {
      {points{7}, 7},
      {pixels{12}, 9},
      {font_em{1.5}, 18},
      {font_ex{2}, 12},
      {root_em{2}, 20},
      {viewport{vr::vw, 10}, 50.4},
      {viewport{vr::vh, 10}, 68.4},
      {viewport{vr::vmin, 10}, 50.4},
      {viewport{vr::vmax, 10}, 68.4},
      {page{vr::vw, 10}, 61.2},
      {page{vr::vh, 10}, 79.2},
      {page{vr::vmin, 10}, 61.2},
      {page{vr::vmax, 10}, 79.2},
  };
  for (const auto& r : rows)
    EXPECT_DOUBLE_EQ(length_to_points(pg, 10, 12, r.len), r.want) << length_unit_text(r.len);
  // Pixels are converted when resolved, with the resolution of that moment.
  set_px_resolution(72);
  EXPECT_DOUBLE_EQ(length_to_points(pg, 10, 12, pixels{12}), 12);
}

TEST_F(Resolution, LandscapePageSwapsSmallerAndLargerSide) {
  page_size_info pg{792, 612, 684, 504};
  EXPECT_DOUBLE_EQ(length_to_points(pg, 0, 0, page{vr::vmin, 100}), 612);
  EXPECT_DOUBLE_EQ(length_to_points(pg, 0, 0, viewport{vr::vmax, 100}), 684);
}

TEST_F(Resolution, ZeroResolutionFailsPixelsOnly) {
  set_px_resolution(0);
  const page_size_info pg = default_page_size_info();
  EXPECT_THROW(length_to_points(pg, 10, 12, pixels{1}), abort::program_error);
  EXPECT_THROW(px_to_pt(1), abort::program_error);
  EXPECT_THROW(parse_length_points(idim(1, "px")), abort::program_error);
  EXPECT_DOUBLE_EQ(length_to_points(pg, 10, 12, points{3}), 3);
  EXPECT_EQ(pt_to_px(10), 0);
}

TEST(Angles, UnitsAndZero) {
  constexpr double pi = 3.141592653589793;
  struct row {
    value v;
    double deg;
    double rad;
  };
  const row rows[] = {
      {idim(90, "deg"), 90, pi / 2},
      {idim(100, "grad"), 90, pi / 2},
      {dim(0.25, "turn"), 90, pi / 2},
      {idim(1, "rad"), 57.29577951308232, 1},
      {num(std::int64_t{0}), 0, 0},
      {num(-0.0), 0, 0},
  };
  for (const auto& r : rows) {
    EXPECT_DOUBLE_EQ(*parse_angle_degrees(r.v), r.deg);
    EXPECT_DOUBLE_EQ(*parse_angle_radians(r.v), r.rad);
  }
  for (const value& v : {num(std::int64_t{90}), idim(90, "px"), pct(90), idim(1, "DEG")}) {
    EXPECT_FALSE(parse_angle_degrees(v));
    EXPECT_FALSE(parse_angle_radians(v));
  }
  EXPECT_FALSE(string_to_angle_unit("DEG"));
  EXPECT_EQ(string_to_angle_unit("grad"), angle_unit::grad);
  EXPECT_EQ(parse_angle_unit("turn"), angle_unit::turn);
  for (auto u : {angle_unit::deg, angle_unit::rad, angle_unit::turn, angle_unit::grad})
    EXPECT_EQ(string_to_angle_unit(angle_unit_to_string(u)), u);
}

TEST(Trigonometry, ExactAtCommonAngles) {
  // Angles that are not exact come from the cosine of the reflected angle.
  const double c30 = std::cos(30 * 3.141592653589793 / 180);
  struct row {
    double x, sin, cos;
  };
  const row rows[] = {
      {0, 0, 1},      {30, 0.5, c30},   {60, c30, 0.5},     {90, 1, 0},        {120, c30, -0.5},
      {150, 0.5, -c30}, {180, 0, -1},   {270, -1, 0},       {-90, -1, 0},      {-30, -0.5, c30},
      {390, 0.5, c30},  {720, 0, 1},
  };
  for (const auto& r : rows) {
    EXPECT_EQ(sin_degrees(r.x), r.sin) << "sin " << r.x;
    EXPECT_EQ(cos_degrees(r.x), r.cos) << "cos " << r.x;
  }
  EXPECT_NEAR(sin_degrees(45), std::sqrt(0.5), 1e-15);
  EXPECT_TRUE(std::isnan(sin_degrees(NAN)));
  EXPECT_TRUE(std::isnan(cos_degrees(INFINITY)));
}

TEST(LengthOps, ArithmeticKeepsTheUnit) {
  EXPECT_TRUE(same(add_lengths(font_em{1}, font_em{2}), font_em{3}));
  EXPECT_FALSE(add_lengths(font_em{1}, pixels{1}));
  EXPECT_FALSE(add_lengths(viewport{vr::vw, 1}, viewport{vr::vh, 1}));
  EXPECT_FALSE(add_lengths(page{vr::vw, 1}, viewport{vr::vw, 1}));
  EXPECT_TRUE(same(add_lengths(page{vr::vmin, 1}, page{vr::vmin, 2}), page{vr::vmin, 3}));
  EXPECT_TRUE(same(multiply_length(viewport{vr::vh, 2}, 3), viewport{vr::vh, 6}));
  EXPECT_TRUE(same(divide_length(pixels{6}, 4), pixels{1.5}));
  EXPECT_FALSE(divide_length(pixels{6}, 0));
  EXPECT_FALSE(divide_length(pixels{6}, -0.0));
  EXPECT_TRUE(same(negate_length(root_em{2}), root_em{-2}));
  EXPECT_EQ(length_magnitude(page{vr::vmax, 4}), 4);
  EXPECT_TRUE(is_nonneg_length(points{0}));
  EXPECT_FALSE(is_positive_length(points{0}));
  EXPECT_TRUE(is_positive_length(font_ex{0.1}));
}

TEST(LengthText, UnitNames) {
  EXPECT_EQ(length_unit_text(*parse_length(idim(1, "in"))), "pt");
  EXPECT_EQ(length_unit_text(page{vr::vmax, 1}), "pvmax");
  EXPECT_EQ(length_unit_text(viewport{vr::vmin, 1}), "vmin");
  EXPECT_EQ(length_unit_name(font_ex{1}), "ex");
}

TEST(Numbers, PlainNumbersAndPercentages) {
  EXPECT_EQ(parse_number(num(std::int64_t{3})), 3.0);
  EXPECT_EQ(parse_number(num(-1.5)), -1.5);
  EXPECT_FALSE(parse_number(idim(3, "px")));
  EXPECT_FALSE(parse_number(pct(3)));
  EXPECT_EQ(parse_percent(pct(50)), 50.0);
  EXPECT_FALSE(parse_percent(num(0.5)));
  EXPECT_FALSE(parse_nonneg_percent(pct(-1)));
  EXPECT_EQ(parse_nonneg_percent(pct(0)), 0.0);
}

}  // namespace
}  // namespace zelvar::css::units
