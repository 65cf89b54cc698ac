#include <gtest/gtest.h>

#include <vector>

#include "css/syntax/css.h"
#include "resource/locator.h"

namespace zelvar::css {
namespace {

value id(const char* name) { return values::ident{name}; }
value num(std::int64_t i) { return values::number{zelvar::number::number{i}}; }
value numf(double d) { return values::number{zelvar::number::number{d}}; }
value vals(value_list items) { return values::values{std::move(items)}; }
const value comma = values::comma{};
value var_ref(const char* name) { return values::var{var_name{name}, std::nullopt}; }
calc_expr leaf(value v) { return calc_expr{calc_value{boxed<value>(std::move(v))}}; }
value leaf_calc(value v) { return values::calc{leaf(std::move(v))}; }
value calc_of(calc_op op, calc_expr left, calc_expr right) {
  return values::calc{calc_expr{calc_apply{op, boxed<calc_expr>(std::move(left)), boxed<calc_expr>(std::move(right))}}};
}

TEST(SplitAtCommas, OneValuePerGroup) {
  const value a = id("a"), b = id("b"), c = id("c");
  struct case_t {
    value_list in;
    value_list want;
  };
  const case_t cases[] = {
      {{}, {}},
      {{a}, {a}},
      {{a, comma, b}, {a, b}},
      {{a, b, comma, c}, {vals({a, b}), c}},
      {{a, comma}, {a, vals({})}},
      {{comma}, {vals({}), vals({})}},
      {{a, comma, comma, b}, {a, vals({}), b}},
  };
  for (const auto& k : cases) EXPECT_EQ(split_at_commas(k.in), k.want) << k.in.size();
}

TEST(ValuesToValue, WrapsAllButOne) {
  EXPECT_EQ(values_to_value({}), vals({}));
  EXPECT_EQ(values_to_value({id("a")}), id("a"));
  EXPECT_EQ(values_to_value({id("a"), id("b")}), vals({id("a"), id("b")}));
}

TEST(HasVar, FindsNestedReferences) {
  const attr with_var_fallback{xmlname::make_name("title"), attr_type{attr_types::string{}},
                               boxed<value>(var_ref("--x"))};
  const attr plain{xmlname::make_name("title"), std::nullopt, std::nullopt};
  EXPECT_TRUE(value_has_var(var_ref("--a")));
  EXPECT_TRUE(value_has_var(value(with_var_fallback)));
  EXPECT_TRUE(value_has_var(calc_of(calc_op::calc_add, leaf(num(1)), leaf(var_ref("--y")))));
  EXPECT_TRUE(value_has_var(value(values::function{"f", {id("a"), vals({id("b"), var_ref("--c")})}})));
  EXPECT_TRUE(value_has_var(value(values::simple_block{simple_block_type::square, {var_ref("--d")}})));
  EXPECT_FALSE(value_has_var(value(values::tokens{{value_token{vt::kind::at, "var", 0}}})));
  EXPECT_FALSE(value_has_var(value(values::url{resource::locator::parse_absolute("http://example.com/a")})));
  EXPECT_FALSE(value_has_var(value(plain)));
  EXPECT_FALSE(value_has_var(leaf_calc(num(2))));
  EXPECT_TRUE(list_has_var({id("a"), var_ref("--b")}));
  EXPECT_FALSE(list_has_var({}));
}

TEST(ValueOrder, AlternativeThenFields) {
  // Listed in ascending order.
  const std::vector<value> ascending = {
      id("a"),
      id("b"),
      values::string{"a"},
      value(attr{xmlname::make_name("b"), std::nullopt, std::nullopt}),
      value(attr{xmlname::make_name("a"), attr_type{attr_types::string{}}, std::nullopt}),
      value(attr{xmlname::make_name("a"), attr_type{attr_types::length{}}, std::nullopt}),
      value(attr{xmlname::make_name("a"), attr_type{attr_types::length{units::unit::cm{}}}, std::nullopt}),
      value(attr{xmlname::make_name("a"), attr_type{attr_types::string{}}, boxed<value>(id("x"))}),
      num(2),
      num(10),
      numf(1.0),
      values::dimension{zelvar::number::number{std::int64_t{1}}, "em"},
      values::dimension{zelvar::number::number{std::int64_t{1}}, "px"},
      values::percent{zelvar::number::number{std::int64_t{5}}},
      values::hexcolor{0x00000001},
      values::hexcolor{0xFF000000},
      values::function{"a", {id("z")}},
      values::function{"a", {id("z"), id("z")}},
      values::simple_block{simple_block_type::brace, {}},
      values::simple_block{simple_block_type::paren, {}},
      values::unicode_range{{{0, 1}}},
      var_ref("--a"),
      values::var{var_name{"--a"}, boxed<value>(id("x"))},
      leaf_calc(num(1)),
      vals({}),
      vals({id("a")}),
      values::slash{},
      values::comma{},
      values::tokens{{value_token{vt::kind::tilde_eq, "", 0}}},
      values::tokens{{value_token{vt::kind::delim, "", '$'}}},
  };
  for (std::size_t i = 0; i < ascending.size(); ++i) {
    for (std::size_t j = 0; j < ascending.size(); ++j) {
      EXPECT_EQ(compare_value(ascending[i], ascending[j]), i <=> j) << i << " vs " << j;
      EXPECT_EQ(unify_value(ascending[i], ascending[j]), i == j) << i << " vs " << j;
    }
  }
}

TEST(ValueOrder, IntAndFloatDiffer) {
  EXPECT_FALSE(unify_value(num(1), numf(1.0)));
  EXPECT_TRUE(compare_value(num(100), numf(0.5)) < 0);
  EXPECT_TRUE(unify_value(vals({num(1), id("a")}), vals({num(1), id("a")})));
}

TEST(AttrType, Unify) {
  EXPECT_TRUE(unify_attr_type(attr_types::length{units::unit::px{}}, attr_types::length{units::unit::px{}}));
  EXPECT_FALSE(unify_attr_type(attr_types::length{units::unit::px{}}, attr_types::length{}));
  EXPECT_FALSE(unify_attr_type(attr_types::angle{units::angle_unit::deg}, attr_types::angle{units::angle_unit::rad}));
  EXPECT_TRUE(compare_attr_type(attr_types::string{}, attr_types::angle{}) < 0);
}

TEST(CalcOrder, LeafBeforeApplyThenOperator) {
  const calc_expr one{calc_value{boxed<value>(num(1))}};
  const calc_expr two{calc_value{boxed<value>(num(2))}};
  const calc_expr add{calc_apply{calc_op::calc_add, boxed<calc_expr>(one), boxed<calc_expr>(two)}};
  const calc_expr sub{calc_apply{calc_op::calc_sub, boxed<calc_expr>(one), boxed<calc_expr>(one)}};
  EXPECT_TRUE(compare_calc_expr(two, add) < 0);
  EXPECT_TRUE(compare_calc_expr(add, sub) < 0);
  EXPECT_TRUE(unify_calc_expr(add, calc_expr{calc_apply{calc_op::calc_add, boxed<calc_expr>(one),
                                                        boxed<calc_expr>(two)}}));
}

declaration decl(propnames::prop_id prop, value v, origin o, bool imp, int index) {
  return declaration{prop, std::move(v), o, imp, index};
}

TEST(Cascade, OriginWeights) {
  EXPECT_EQ(origin_priority(origin::program, false), 0);
  EXPECT_EQ(origin_priority(origin::user, false), 1);
  EXPECT_EQ(origin_priority(origin::author, false), 2);
  EXPECT_EQ(origin_priority(origin::style_attribute, false), 3);
  EXPECT_EQ(origin_priority(origin::author, true), 4);
  EXPECT_EQ(origin_priority(origin::style_attribute, true), 5);
  EXPECT_EQ(origin_priority(origin::user, true), 6);
  EXPECT_EQ(origin_priority(origin::program, true), 7);
}

TEST(Cascade, KeyClampsEachPart) {
  EXPECT_EQ(declaration_weight(2, {1, 300, 0}, 0), declaration_weight(2, {1, 255, 0}, 0));
  EXPECT_EQ(declaration_weight(3, {0, 0, 0}, 0), 3.0 * (1LL << 50));
  EXPECT_EQ(declaration_weight(2, {255, 255, 255}, (1 << 26) - 1), 3.0 * (1LL << 50) - 1);
  EXPECT_EQ(declaration_weight(7, {300, 300, 300}, 1 << 30), static_cast<double>((1LL << 53) - 1));
  // Sheets of more than 65535 declarations keep their order; the index
  // clamps only at 2^26.
  EXPECT_LT(declaration_weight(2, {0, 1, 0}, 65535), declaration_weight(2, {0, 1, 0}, 70000));
  EXPECT_EQ(declaration_weight(2, {0, 1, 0}, (1 << 26) - 1), declaration_weight(2, {0, 1, 0}, 1 << 27));
  EXPECT_LT(declaration_weight(1, {0, 0, 1}, 0), declaration_weight(1, {0, 1, 0}, 0));
}

TEST(Cascade, PrecedenceByWeightThenLaterIndex) {
  const declarations list = {
      decl(propnames::prop_color, id("a"), origin::author, false, 1),
      decl(propnames::prop_color, id("b"), origin::user, true, 0),
      decl(propnames::prop_color, id("c"), origin::author, false, 9),
      decl(propnames::prop_color, id("d"), origin::author, true, 2),
      decl(propnames::prop_color, id("e"), origin::program, true, 3),
  };
  const declarations sorted = sort_by_precedence(list);
  std::vector<std::string> names;
  for (const auto& d : sorted) names.push_back(d.value.get_if<values::ident>()->name);
  EXPECT_EQ(names, (std::vector<std::string>{"e", "b", "d", "c", "a"}));
  EXPECT_EQ(compare_precedence(list[0], list[0]), std::weak_ordering::equivalent);
}

TEST(SortDeclarations, MergesEqualPairs) {
  const declarations sorted = sort_declarations({
      decl(propnames::prop_color, id("red"), origin::author, false, 1),
      decl(propnames::prop_color, id("red"), origin::author, false, 5),
      decl(propnames::prop_color, id("blue"), origin::author, false, 3),
  });
  EXPECT_EQ(sorted.size(), 2u);
  EXPECT_EQ(sorted[0].value, id("blue"));
  EXPECT_EQ(sorted[0].index, 3);
  EXPECT_EQ(sorted[1].value, id("red"));
  EXPECT_EQ(sorted[1].index, 5);
}

TEST(SortDeclarations, PropertyThenValueAndStrongerWins) {
  const declarations sorted = sort_declarations({
      decl(propnames::prop_width, num(1), origin::author, false, 0),
      decl(propnames::prop_color, id("red"), origin::author, true, 1),
      decl(propnames::prop_color, id("red"), origin::author, false, 7),
      decl(propnames::prop_align_content, id("x"), origin::author, false, 2),
      decl(propnames::prop_width, num(2), origin::author, false, 3),
  });
  ASSERT_EQ(sorted.size(), 4u);
  EXPECT_EQ(sorted[0].prop_name, propnames::prop_align_content);
  EXPECT_EQ(sorted[1].prop_name, propnames::prop_color);
  EXPECT_TRUE(sorted[1].important);  // weight beats a later index
  EXPECT_EQ(sorted[2].value, num(1));
  EXPECT_EQ(sorted[3].value, num(2));
}

TEST(MergeDeclarations, HigherWeightWinsWhicheverList) {
  const declaration author = decl(propnames::prop_color, id("red"), origin::author, false, 4);
  const declaration user = decl(propnames::prop_color, id("red"), origin::user, false, 9);
  for (const auto& out : {merge_declarations({author}, {user}), merge_declarations({user}, {author})}) {
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0].origin, origin::author);
  }
  const declarations tail =
      merge_declarations({decl(propnames::prop_align_content, id("x"), origin::author, false, 0)},
                         {decl(propnames::prop_align_items, id("x"), origin::author, false, 1), user});
  ASSERT_EQ(tail.size(), 3u);
  EXPECT_EQ(tail[2].prop_name, propnames::prop_color);
}

TEST(Specificity, ListIsTheComponentSum) {
  EXPECT_EQ(specificity_of(std::vector<specific>{}), (specific{0, 0, 0}));
  EXPECT_EQ(specificity_of(std::vector<specific>{{1, 0, 2}, {0, 3, 1}}), (specific{1, 3, 3}));
  EXPECT_EQ(specificity_of(specific{4, 5, 6}), (specific{4, 5, 6}));
}

TEST(PageSize, DefaultIsLetterWithMargins) {
  const page_size_info p = default_page_size_info();
  EXPECT_TRUE(unify_page_size_info(p, page_size_info{612, 792, 504, 684}));
  EXPECT_TRUE(compare_page_size_info(p, page_size_info{612, 792, 504, 685}) < 0);
}

}  // namespace
}  // namespace zelvar::css
