/*
 * Checks the evaluation of calc() trees and the typed reading of attribute text, on which the
 * computed values of single properties rest. Text is parsed and converted to a tree, or a tree is
 * built by hand, and eval_calc reduces it to a number, a percentage, a dimension or a percentage
 * plus a length, or to nothing when the parts do not fit together. Attribute leaves are read by
 * their declared type and fall back when the text does not match. The last tests turn results into
 * integers and points.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "css/style/compute_vals.h"
#include "style_test_util.h"

namespace zelvar::css::style::compute_vals {
namespace {

using namespace testing;

// Accepts only text that is a single calc() which the parser also converts. Both failures throw,
// because there is no tree to return; a refused conversion is recorded with its text first, so the
// report shows which row was at fault.
calc::spec_calc_expr typed_calc(std::string_view text) {
  auto v = parse(text);
  auto c = v.get_if<values::calc>();
  if (!c) throw std::runtime_error("not calc()");
  auto t = calc::convert_calc_expr(c->expr);
  if (!t) {
    ADD_FAILURE() << "calc() refused by the parser: " << text;
    throw std::runtime_error("refused calc()");
  }
  return t->tree;
}

// Hand-built trees for combinations the parser already refuses: evaluation
// must refuse them too, since attr() can bring them in after parsing.
calc::spec_calc_expr num(double n) { return {calc::nodes::number{n}}; }
calc::spec_calc_expr pct(double n) { return {calc::nodes::percent{n}}; }
calc::spec_calc_expr pts(double n) { return {calc::nodes::dimension{calc::dims::length{units::points{n}}}}; }
calc::spec_calc_expr deg(double n) { return {calc::nodes::dimension{calc::dims::degrees{n}}}; }
calc::spec_calc_expr op(calc_op o, calc::spec_calc_expr a, calc::spec_calc_expr b) {
  return {calc::nodes::calc{o, std::move(a), std::move(b)}};
}

computed_calc_expr N(double n) { return {results::number{n}}; }
computed_calc_expr P(double n) { return {results::percent{n}}; }
computed_calc_expr D(double n) { return {results::dimension{dims::points{n}}}; }
computed_calc_expr DEG(double n) { return {results::dimension{dims::degrees{n}}}; }
// The percentage comes first and the points second, whatever order the CSS text uses, so 10pt + 5%
// and 5% + 10pt are both expected as PD(5, 10).
computed_calc_expr PD(double p, double n) { return {results::percent_plus_dimension{p, dims::points{n}}}; }

TEST(EvalCalc, CombinationsOfTheWrittenForms) {
  const auto ctx = make_context();
  struct row {
    const char* text;
    double font_size;
    std::optional<computed_calc_expr> want;
  };
  // Percentages and lengths are summed separately and scaled together: (1em + 10%) * 2 at 12pt
  // gives 20% plus 24pt. Angles end in degrees, 90deg + 0.5turn being 90 + 180. The page units use
  // two boxes, so 10pvmin + 10vmax takes 60 from the trim box and 70 from the page body, 130 in
  // all.
  const row rows[] = {
      {"calc(10pt + 5%)", 12, PD(5, 10)},
      {"calc(5% + 10pt)", 12, PD(5, 10)},
      {"calc(2 * 3%)", 12, P(6)},
      {"calc(3% / 2)", 12, P(1.5)},
      {"calc((1em + 10%) * 2)", 12, PD(20, 24)},
      {"calc(1em - 10pt)", 12, D(2)},
      {"calc(10% - 4%)", 12, P(6)},
      {"calc(10% + 1pt - 4%)", 12, PD(6, 1)},
      {"calc((10% + 1pt) - (4% + 3pt))", 12, PD(6, -2)},
      {"calc(1rem)", 12, D(16)},
      {"calc(2ex)", 12, D(12)},
      {"calc(10vw)", 12, D(50)},   // a tenth of the page body's width
      {"calc(10pvw)", 12, D(60)},  // a tenth of the trim box's width
      {"calc(10pvmin + 10vmax)", 12, D(130)},
      {"calc(96px)", 12, D(72)},
      {"calc(90deg + 0.5turn)", 12, DEG(270)},
      {"calc(7 / 2)", 12, N(3.5)},
  };
  for (const auto& r : rows) EXPECT_EQ(eval_calc(ctx, typed_calc(r.text), r.font_size), r.want) << r.text;
}

TEST(EvalCalc, CombinationsThatFail) {
  const auto ctx = make_context();
  // Besides operands of unlike kinds, the result itself must be finite. The product of 1e308 and
  // 10 is infinite, and the difference of two such products would be NaN, so both trees give
  // nothing instead of passing such a value on to layout.
  const calc::spec_calc_expr trees[] = {
      op(calc_op::calc_add, pts(10), deg(1)),                              // unlike dimensions
      op(calc_op::calc_add, num(2), pts(3)),                               // number plus dimension
      op(calc_op::calc_sub, pct(2), num(3)),                               // number minus percentage
      op(calc_op::calc_mul, pts(5), pts(2)),                               // product of two non-numbers
      op(calc_op::calc_div, pts(5), num(0)),                               // zero divisor
      op(calc_op::calc_div, pts(5), pct(2)),                               // non-number divisor
      op(calc_op::calc_add, op(calc_op::calc_add, pct(1), pts(1)), deg(1)),  // sum mixing kinds
      op(calc_op::calc_mul, num(1e308), num(10)),                          // overflows to infinity
      op(calc_op::calc_sub, op(calc_op::calc_mul, num(1e308), num(10)), op(calc_op::calc_mul, num(1e308), num(10))),
      op(calc_op::calc_div, num(1e-300), num(1e-300 * 1e-10)),  // divisor underflows to 0
  };
  for (const auto& t : trees) EXPECT_EQ(eval_calc(ctx, t, 12), std::nullopt) << calc::spec_calc_expr_to_string(t);
  // A huge em size is no length either.
  EXPECT_EQ(eval_calc(ctx, typed_calc("calc(1e300em)"), 1e300), std::nullopt);
}

TEST(EvalCalc, AttrLeavesReadTheirTypeOrFallBack) {
  struct row {
    const char* text;
    const char* attr_text;  // nullptr: no attribute
    std::optional<computed_calc_expr> want;
  };
  // Surrounding spaces are ignored, but trailing letters make a number invalid, so 4.5x takes the
  // fallback 4. With a unit as the type, the attribute must hold a bare number: 2 read as em gives
  // 24pt at font size 12, while 2px does not fit and the fallback 3pt is used. Typed as a length,
  // 12px is 9pt, and adding 1pt gives 10.
  const row rows[] = {
      {"calc(attr(n number, 4) * 1pt)", " 42 ", D(42)},
      {"calc(attr(n number, 4) * 1pt)", "4.5", D(4.5)},
      {"calc(attr(n number, 4) * 1pt)", "4.5x", D(4)},
      {"calc(attr(n number, 4) * 1pt)", "", D(4)},
      {"calc(attr(n number, 4) * 1pt)", nullptr, D(4)},
      {"calc(attr(n integer, 4) * 1pt)", "1.5", D(1.5)},  // an integer attribute may hold 1.5 here
      {"calc(attr(n length, 3pt) + 1pt)", "12px", D(10)},
      {"calc(attr(n em, 3pt) + 0pt)", "2", D(24)},
      {"calc(attr(n em, 3pt) + 0pt)", "2px", D(3)},
      {"calc(attr(n percent, 1%) + 0%)", "50%", P(50)},
      {"calc(attr(n angle, 1deg) + 0deg)", "0.25turn", DEG(90)},
      {"calc(attr(n deg, 1deg) + 0deg)", "30", DEG(30)},
  };
  for (const auto& r : rows) {
    auto ctx = r.attr_text ? make_context({{"n", r.attr_text}}) : make_context();
    EXPECT_EQ(eval_calc(ctx, typed_calc(r.text), 12), r.want) << r.text << " with " << (r.attr_text ? r.attr_text : "none");
  }
  // Without a base only the number readings work.
  auto no_base = make_context({{"n", "12px"}}, false);
  // Reading a length needs the base, so the 12px in the attribute is passed over and the fallback
  // 3pt plus 1pt gives 4.
  EXPECT_EQ(eval_calc(no_base, typed_calc("calc(attr(n length, 3pt) + 1pt)"), 12), D(4));
  auto no_base_num = make_context({{"n", "7"}}, false);
  EXPECT_EQ(eval_calc(no_base_num, typed_calc("calc(attr(n number, 4) * 1pt)"), 12), D(7));
}

TEST(ValueReadings, IntegerAndNumberText) {
  struct row {
    const char* text;
    std::optional<std::int64_t> integer;
    std::optional<double> number;
  };
  // The two readers differ on purpose: 4.5 and 1e3 are numbers but not integers, and one past the
  // largest 64-bit integer is still a number. At most one sign is allowed, and the words inf and
  // nan as well as 1e400, which no double can hold, are refused by both.
  const row rows[] = {
      {"42", 42, 42},
      {"  -7\t\n", -7, -7},
      {"+3", 3, 3},
      {"+-3", std::nullopt, std::nullopt},
      {"--3", std::nullopt, std::nullopt},
      {"4.5", std::nullopt, 4.5},
      {"1e3", std::nullopt, 1000},
      {"4.5x", std::nullopt, std::nullopt},
      {"", std::nullopt, std::nullopt},
      {"  ", std::nullopt, std::nullopt},
      {"9223372036854775807", INT64_MAX, 9223372036854775807.0},
      {"9223372036854775808", std::nullopt, 9223372036854775808.0},
      {"inf", std::nullopt, std::nullopt},
      {"nan", std::nullopt, std::nullopt},
      {"1e400", std::nullopt, std::nullopt},
  };
  for (const auto& r : rows) {
    EXPECT_EQ(read_integer(r.text), r.integer) << '"' << r.text << '"';
    EXPECT_EQ(read_number(r.text), r.number) << '"' << r.text << '"';
  }
}

TEST(ValueReadings, TypedAttributeReadings) {
  // The name w appears twice and the first entry counts, so 12px is expected below and 99px is
  // ignored.
  auto ctx = make_context({{"w", "12px"}, {"w", "99px"}, {"two", "2"}, {"t", "  a  b "}, {"id", "sec 1"}});
  auto px = attr_length(ctx, xmlname::make_name("w"), std::nullopt);
  ASSERT_TRUE(px);
  EXPECT_TRUE(units::unify_length(*px, units::pixels{12}));
  auto em = attr_length(ctx, xmlname::make_name("two"), units::length_unit{units::unit::em{}});
  ASSERT_TRUE(em);
  EXPECT_TRUE(units::unify_length(*em, units::font_em{2}));
  // When the type already supplies the unit, text with a unit of its own is refused, not
  // converted.
  EXPECT_FALSE(attr_length(ctx, xmlname::make_name("w"), units::length_unit{units::unit::em{}}));
  EXPECT_EQ(attr_string(ctx, xmlname::make_name("t")), "  a  b ");
  auto idref = attr_locator(ctx, xmlname::make_name("id"), attr_type{attr_types::idref{}});
  ASSERT_TRUE(idref);
  // The attribute holds an identifier without the hash sign; it is added before resolving against
  // the base, and the space is passed along as it stands.
  EXPECT_EQ(*idref, resource::locator::resolve(test_base(), "#sec 1"));
  // The declared type decides before the text is looked at: 2 would be a valid integer, but under
  // the number type it is not read as one.
  EXPECT_EQ(attr_integer(ctx, xmlname::make_name("two"), attr_type{attr_types::number{}}), std::nullopt);
  EXPECT_EQ(attr_integer(ctx, xmlname::make_name("two"), attr_type{attr_types::integer{}}), 2);

  auto no_base = make_context({{"w", "12px"}, {"two", "2"}}, false);
  EXPECT_FALSE(attr_length(no_base, xmlname::make_name("w"), std::nullopt));
  // Even a plain string can't be read without a base, while the integer reading below still works.
  EXPECT_EQ(attr_string(no_base, xmlname::make_name("w")), std::nullopt);
  EXPECT_EQ(attr_integer(no_base, xmlname::make_name("two"), attr_type{attr_types::integer{}}), 2);
}

TEST(IntegerRounding, HalfUpAndClampedToTheIntegerRange) {
  // Ties go upwards and not away from zero, so 2.5 gives 3 but -2.5 gives -2. Converting an
  // out-of-range double or NaN to an integer is undefined in C++, so such values are mapped to the
  // limits or to 0 beforehand.
  EXPECT_EQ(round_to_integer(2.5), 3);
  EXPECT_EQ(round_to_integer(-2.5), -2);
  EXPECT_EQ(round_to_integer(1e30), std::numeric_limits<std::int64_t>::max());
  EXPECT_EQ(round_to_integer(-1e30), std::numeric_limits<std::int64_t>::min());
  EXPECT_EQ(round_to_integer(std::nan("")), 0);
  const auto ctx = make_context();
  EXPECT_EQ(calc_integer(ctx, typed_calc("calc(1e30 * 1)"), 1), std::numeric_limits<std::int64_t>::max());
  // An integer can come only from a plain number; a length yields nothing, however whole its value
  // in points is.
  EXPECT_EQ(calc_integer(ctx, typed_calc("calc(1em)"), 1), std::nullopt);
}

TEST(MathmlLengths, PercentNumberOrLength) {
  const page_size_info page{600, 800, 500, 700};
  // The last argument is the font size and the one before it the root's. A percentage refers to
  // the font size, so 50% of 10 is 5; a bare 3 is taken as points, and 2rem uses the root's 16 to
  // give 32.
  EXPECT_EQ(length_string_to_points(test_base(), "50%", page, 16, 10), 5);
  EXPECT_EQ(length_string_to_points(test_base(), "3", page, 16, 10), 3);
  EXPECT_EQ(length_string_to_points(test_base(), "2rem", page, 16, 10), 32);
  EXPECT_EQ(length_string_to_points(test_base(), "red", page, 16, 10), std::nullopt);
  auto ctx = make_context({{"lt", "1em"}});
  // The 9 is the font size that 1em refers to. Without a base the same attribute yields nothing,
  // as with the other length readings.
  EXPECT_EQ(attr_length_to_points(ctx, xmlname::make_name("lt"), 9), 9);
  EXPECT_EQ(attr_length_to_points(make_context({{"lt", "1em"}}, false), xmlname::make_name("lt"), 9), std::nullopt);
}

}  // namespace
}  // namespace zelvar::css::style::compute_vals
