/*
 * Checks the typing of calc() expressions. The tests build trees by hand from small helpers and
 * pass them to convert_calc_expr, which returns a type with a normalised tree, or nothing when the
 * operands do not fit together. The tree is then compared as text or directly, and the converters
 * for properties are tried on top of it, each letting through only certain types.
 */
#include <gtest/gtest.h>

#include "css/syntax/calc.h"
#include "css/syntax/css.h"

namespace zelvar::css::calc {
namespace {

using dk = calc_expr_dimension_type;

value dim(double n, const char* unit) { return values::dimension{n, unit}; }
value num(double n) { return values::number{n}; }
// Holds an integer where num holds a floating value, so both kinds of number literal are
// exercised.
value inum(std::int64_t n) { return values::number{n}; }
value pct(double n) { return values::percent{n}; }
// The fallback is boxed because a value can itself be an attr reference, which makes the type
// recursive.
value attr_ref(const char* name, std::optional<attr_type> type, std::optional<value> fallback = std::nullopt) {
  values::attr a{xmlname::make_name(name), std::move(type), std::nullopt};
  if (fallback) a.fallback = boxed<value>(*fallback);
  return a;
}

// Boxed for the same reason: a value may be a calc that contains another expression tree.
calc_expr leaf(const value& v) { return calc_expr{calc_value{boxed<value>(v)}}; }
// Operands are taken by value and moved into the new node, so a long chain can be built without
// copying the growing tree at each step.
calc_expr op(calc_op o, calc_expr l, calc_expr r) { return calc_expr{calc_apply{o, std::move(l), std::move(r)}}; }
calc_expr add(calc_expr l, calc_expr r) { return op(calc_op::calc_add, std::move(l), std::move(r)); }
calc_expr sub(calc_expr l, calc_expr r) { return op(calc_op::calc_sub, std::move(l), std::move(r)); }
calc_expr mul(calc_expr l, calc_expr r) { return op(calc_op::calc_mul, std::move(l), std::move(r)); }
calc_expr dvd(calc_expr l, calc_expr r) { return op(calc_op::calc_div, std::move(l), std::move(r)); }

// The types a tree can end up with. A sum of a percentage and a dimension gets a type of its own,
// which remembers whether the dimension is a length or an angle.
const calc_expr_type number_t = types::number{};
const calc_expr_type length_t = types::dimension{dk::length};
const calc_expr_type angle_t = types::dimension{dk::angle};
const calc_expr_type percent_t = types::percent{};
const calc_expr_type pct_length_t = types::percent_plus_dimension{dk::length};
const calc_expr_type pct_angle_t = types::percent_plus_dimension{dk::angle};

// Operations on two literal numbers are folded: 1 / 4 gives 0.25 and 1.5 - 0.25 prints as
// calc(1.25). Anything with a unit or a percentage keeps its operation, so 2 * 50% is not reduced.
// Numbers print with six significant digits, as 1234567 shows.
TEST(CalcTyping, TypesAndTextOfAcceptedTrees) {
  struct row {
    const char* what;
    calc_expr e;
    calc_expr_type type;
    const char* text;
  };
  // Angles are turned into degrees, so 100grad becomes 90deg and half a turn 180deg. Inches and
  // centimetres become points, 1in giving 72pt, while px, em and viewport units stay as written.
  // An attr reference without a fallback gets a zero of its type, 0 or 0pt, and a written one is
  // normalised like other values: 1turn becomes 360deg.
  const row rows[] = {
      {"fold", mul(leaf(inum(2)), leaf(inum(3))), number_t, "calc(6)"},
      {"fold nested", sub(leaf(num(1.5)), dvd(leaf(inum(1)), leaf(inum(4)))), number_t, "calc(1.25)"},
      {"sum", add(leaf(pct(10)), leaf(dim(5, "px"))), pct_length_t, "calc(10% + 5px)"},
      {"sum keeps type", sub(add(leaf(dim(5, "px")), leaf(pct(10))), leaf(dim(2, "px"))), pct_length_t,
       "calc((5px + 10%) - 2px)"},
      {"angles to degrees", add(leaf(dim(10, "deg")), leaf(dim(1, "rad"))), angle_t,
       "calc(10deg + 57.2958deg)"},
      {"grad and turn", add(leaf(dim(100, "grad")), leaf(dim(0.5, "turn"))), angle_t, "calc(90deg + 180deg)"},
      {"percent plus angle", add(leaf(pct(1)), leaf(dim(1, "deg"))), pct_angle_t, "calc(1% + 1deg)"},
      {"number times percent", mul(leaf(inum(2)), leaf(pct(50))), percent_t, "calc(2 * 50%)"},
      {"percent by number", dvd(leaf(pct(50)), leaf(inum(2))), percent_t, "calc(50% / 2)"},
      {"percent sum", add(leaf(pct(50)), leaf(pct(2))), percent_t, "calc(50% + 2%)"},
      {"product grouped first", add(mul(leaf(inum(2)), leaf(dim(3, "px"))), leaf(dim(1, "em"))), length_t,
       "calc((2 * 3px) + 1em)"},
      {"absolute units in points", leaf(dim(1, "in")), length_t, "calc(72pt)"},
      {"centimetre", leaf(dim(1, "cm")), length_t, "calc(28.3465pt)"},
      {"page units", add(leaf(dim(1, "pvmin")), leaf(dim(2, "vw"))), length_t, "calc(1pvmin + 2vw)"},
      {"small number", leaf(num(0.00001)), number_t, "calc(1e-05)"},
      {"large number", leaf(inum(1234567)), number_t, "calc(1.23457e+06)"},
      {"nested calc", leaf(values::calc{leaf(dim(1, "px"))}), length_t, "calc(1px)"},
      {"attr divisor not tested", dvd(leaf(dim(1, "px")), leaf(attr_ref("n", attr_types::number{}))), length_t,
       "calc(1px / attr(n number, 0))"},
      {"attr default fallback", add(leaf(attr_ref("w", attr_types::length{})), leaf(dim(1, "px"))), length_t,
       "calc(attr(w length, 0pt) + 1px)"},
      {"attr unit and fallback", leaf(attr_ref("w", attr_types::length{units::unit::px{}}, dim(5, "px"))),
       length_t, "calc(attr(w px, 5px))"},
      {"attr integer kept", add(leaf(attr_ref("n", attr_types::integer{})), leaf(inum(1))), number_t,
       "calc(attr(n integer, 0) + 1)"},
      {"attr percent", leaf(attr_ref("p", attr_types::percent{}, pct(5))), percent_t, "calc(attr(p %, 5%))"},
      {"attr angle", leaf(attr_ref("a", attr_types::angle{units::angle_unit::turn}, dim(1, "turn"))), angle_t,
       "calc(attr(a turn, 360deg))"},
  };
  for (const auto& r : rows) {
    auto t = convert_calc_expr(r.e);
    // Ends the test on a refused tree, since the next checks read through the result.
    ASSERT_TRUE(t) << r.what;
    EXPECT_TRUE(t->type == r.type) << r.what;
    EXPECT_EQ(spec_calc_expr_to_string(t->tree), r.text) << r.what;
  }
}

// Addition needs operands of one kind, with percentages allowed beside a dimension; multiplication
// needs a number on one side, and division a number as divisor.
TEST(CalcTyping, Refusals) {
  struct row {
    const char* what;
    calc_expr e;
  };
  // The zero test sees folded values, so 2 - 2 is caught as a divisor, and minus zero counts as
  // zero. A plain 0 is a number and cannot be added to a length. The fallback of an attr must be a
  // literal of the declared kind: 10 without a unit fails for a length, and so does a nested attr
  // or calc, even one that would yield a length.
  const row rows[] = {
      {"divide by folded zero", dvd(leaf(dim(1, "px")), sub(leaf(inum(2)), leaf(inum(2))))},
      {"divide by minus zero", dvd(leaf(dim(1, "px")), leaf(num(-0.0)))},
      {"number by zero", dvd(leaf(inum(1)), leaf(inum(0)))},
      {"unitless zero is a number", add(leaf(inum(0)), leaf(dim(1, "px")))},
      {"length plus angle", add(leaf(dim(10, "deg")), leaf(dim(1, "px")))},
      {"percent sums of two kinds", add(add(leaf(pct(1)), leaf(dim(1, "px"))), leaf(dim(1, "deg")))},
      {"percent times percent", mul(leaf(pct(50)), leaf(pct(50)))},
      {"length times length", mul(leaf(dim(1, "px")), leaf(dim(2, "px")))},
      {"number by length", dvd(leaf(inum(2)), leaf(dim(1, "px")))},
      {"number plus percent", add(leaf(inum(2)), leaf(pct(1)))},
      {"unknown unit", leaf(dim(1, "dpi"))},
      {"identifier", leaf(values::ident{"auto"})},
      {"var", leaf(values::var{{"--x"}, std::nullopt})},
      {"failing right operand", add(leaf(dim(1, "px")), leaf(values::string{"x"}))},
      {"attr without type", leaf(attr_ref("w", std::nullopt))},
      {"attr string", leaf(attr_ref("w", attr_types::string{}))},
      {"attr color", leaf(attr_ref("w", attr_types::color{}))},
      {"attr number fallback for length", leaf(attr_ref("w", attr_types::length{}, inum(10)))},
      {"attr number fallback for percent", leaf(attr_ref("p", attr_types::percent{}, inum(5)))},
      {"attr fallback attr", leaf(attr_ref("w", attr_types::length{}, attr_ref("v", attr_types::length{})))},
      {"attr fallback calc", leaf(attr_ref("w", attr_types::length{}, values::calc{leaf(dim(1, "px"))}))},
      {"attr fallback ident", leaf(attr_ref("n", attr_types::number{}, values::ident{"auto"}))},
  };
  for (const auto& r : rows) EXPECT_FALSE(convert_calc_expr(r.e)) << r.what;
}

TEST(CalcTyping, DeepChainsAreRefusedNotRecursedThrough) {
  // Each addition puts the whole previous tree on the left, so the depth grows by one with each
  // step.
  auto chain = [](int n) {
    calc_expr e = leaf(dim(1, "px"));
    for (int i = 0; i < n; ++i) e = add(std::move(e), leaf(dim(1, "px")));
    return e;
  };
  // The depth limit lies somewhere between the two sizes tried: 500 additions convert and 5000 are
  // refused, although each single step is valid.
  auto ok = convert_calc_expr(chain(500));
  ASSERT_TRUE(ok);
  EXPECT_TRUE(ok->type == length_t);
  EXPECT_FALSE(convert_calc_expr(chain(5000)));
  calc_expr nested = leaf(dim(1, "px"));
  // Nesting calc inside calc counts against the limit as well, even though it leaves no trace in
  // the converted tree.
  for (int i = 0; i < 5000; ++i) nested = leaf(values::calc{std::move(nested)});
  EXPECT_FALSE(convert_calc_expr(nested));
}

// A nested calc is replaced by its content, so 1px inside two further calcs gives the same tree as
// 1px alone. Converting the bare value directly gives that tree too.
TEST(CalcTyping, NestedCalcAddsNoLevel) {
  auto inner = convert_calc_expr(leaf(dim(1, "px")));
  auto outer = convert_calc_expr(leaf(values::calc{leaf(values::calc{leaf(dim(1, "px"))})}));
  ASSERT_TRUE(inner && outer);
  EXPECT_EQ(inner->tree, outer->tree);
  EXPECT_TRUE(convert_calc_value(dim(1, "px"))->tree == inner->tree);
}

// Each converter types the tree and then accepts only the types its property can use.
// Length-percentage takes a length, a percentage or a sum of both, but neither a plain number nor
// a sum with an angle; the length converter refuses as soon as a percentage is involved.
TEST(CalcTyping, ConversionsForProperties) {
  const calc_expr sum = add(leaf(pct(10)), leaf(dim(5, "px")));
  const calc_expr len = leaf(dim(5, "px"));
  const calc_expr per = leaf(pct(5));
  const calc_expr ang = leaf(dim(5, "deg"));
  const calc_expr pct_ang = add(leaf(pct(10)), leaf(dim(5, "deg")));
  const calc_expr n = mul(leaf(inum(2)), leaf(inum(3)));
  EXPECT_TRUE(convert_length_percentage_calc(sum));
  EXPECT_TRUE(convert_length_percentage_calc(len));
  EXPECT_TRUE(convert_length_percentage_calc(per));
  EXPECT_FALSE(convert_length_percentage_calc(ang));
  EXPECT_FALSE(convert_length_percentage_calc(pct_ang));
  EXPECT_FALSE(convert_length_percentage_calc(n));
  EXPECT_TRUE(convert_length_calc(len));
  EXPECT_FALSE(convert_length_calc(sum));
  EXPECT_FALSE(convert_length_calc(per));
  EXPECT_TRUE(convert_angle_calc(ang));
  EXPECT_FALSE(convert_angle_calc(len));
  EXPECT_TRUE(convert_number_calc(n));
  EXPECT_FALSE(convert_number_calc(per));
  // The product 2 * 3 has been folded, so the root is a single number node that can be read
  // directly.
  EXPECT_EQ(std::get<nodes::number>(convert_number_calc(n)->node).value, 6);
}

// True only when both types carry a dimension, have the same form and agree on the dimension. Two
// percentages or two numbers are equal types and still give false, having no dimension to compare.
TEST(CalcTyping, SameDimensionKind) {
  EXPECT_TRUE(same_dimension_kind(length_t, length_t));
  EXPECT_TRUE(same_dimension_kind(pct_angle_t, pct_angle_t));
  EXPECT_FALSE(same_dimension_kind(length_t, angle_t));
  EXPECT_FALSE(same_dimension_kind(length_t, pct_length_t));
  EXPECT_FALSE(same_dimension_kind(percent_t, percent_t));
  EXPECT_FALSE(same_dimension_kind(number_t, number_t));
}

// The kind of node decides first: attr, number, length, angle, percentage, sum, difference. Fields
// decide within a kind. The order is structural and not by size: 1pt sorts before 1px although 1px
// is the shorter length.
TEST(CalcTyping, OrderByAlternativeThenFields) {
  // Reads through the result unchecked, so it may be given only expressions that convert.
  auto tree = [](const calc_expr& e) { return convert_calc_expr(e)->tree; };
  const spec_calc_expr attr = tree(leaf(attr_ref("w", attr_types::length{})));
  const spec_calc_expr n1 = tree(leaf(inum(1))), n2 = tree(leaf(inum(2)));
  const spec_calc_expr px = tree(leaf(dim(1, "px"))), pt = tree(leaf(dim(1, "pt")));
  const spec_calc_expr deg = tree(leaf(dim(1, "deg")));
  const spec_calc_expr p = tree(leaf(pct(1)));
  const spec_calc_expr sum = tree(add(leaf(dim(1, "px")), leaf(pct(1))));
  const spec_calc_expr diff = tree(sub(leaf(dim(1, "px")), leaf(pct(1))));
  const spec_calc_expr in_order[] = {attr, n1, n2, pt, px, deg, p, sum, diff};
  // Comparing neighbours is enough, because the order is transitive.
  for (size_t i = 0; i + 1 < std::size(in_order); ++i) {
    EXPECT_TRUE(in_order[i] < in_order[i + 1]) << i;
    EXPECT_FALSE(in_order[i] == in_order[i + 1]) << i;
  }
  // The sum is built a second time from new nodes, so equality has to look at the content of the
  // boxes.
  EXPECT_EQ(sum, tree(add(leaf(dim(1, "px")), leaf(pct(1)))));
  // Integer and float leaves type to the same number.
  EXPECT_EQ(n1, tree(leaf(num(1.0))));
}

}  // namespace
}  // namespace zelvar::css::calc
