/*
 * Feeds CSS text through parse to the box-property parsers and compares what comes back with
 * values built by hand, then checks how the value types themselves compare and sort. A refused
 * text shows up as an empty result, so the tables hold std::nullopt for it. Most values exist in
 * several forms, such as computed, length with unit, attr() and calc(), and a test has to name the
 * form as well as the number. The tests share only small builder helpers and no state, so they can
 * run in any order.
 */
#include "css/props/box.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <set>
#include <vector>
#include <string>

#include "css/props/longhands.h"
#include "support/css_value.h"

namespace zelvar::css::box {
namespace {

using testing::parse;

// The helper has to match the form the parser returns, since equality looks at the form too: "2pt"
// is m_pt(2), while "auto" and "5%" are m_computed values.
spec_margin m_pt(double n) { return spec_margin(spec_length{units::points{n}}); }
spec_margin m_computed(margin m) { return spec_margin(spec_margin::computed{m}); }
spec_padding p_pt(double n) { return spec_padding(spec_length{units::points{n}}); }

// Sides are listed as top, right, bottom, left. A missing left repeats right, a missing bottom
// repeats top and a missing right repeats top, so "1pt 2pt 3pt" gives 1, 2, 3, 2.
TEST(MarginShorthand, SpreadsOneToFourValuesOverTheSides) {
  struct row {
    const char* text;
    // Empty means the whole shorthand is refused: in "1pt red" the good first value is not kept.
    std::optional<edges<spec_margin>> want;
  };
  const auto a = m_computed(margin_auto{});
  const row rows[] = {
      {"1pt", edges<spec_margin>{m_pt(1), m_pt(1), m_pt(1), m_pt(1)}},
      {"10pt -5pt", edges<spec_margin>{m_pt(10), m_pt(-5), m_pt(10), m_pt(-5)}},
      {"1pt 2pt 3pt", edges<spec_margin>{m_pt(1), m_pt(2), m_pt(3), m_pt(2)}},
      {"1pt 2pt 3pt 4pt", edges<spec_margin>{m_pt(1), m_pt(2), m_pt(3), m_pt(4)}},
      {"1pt auto", edges<spec_margin>{m_pt(1), a, m_pt(1), a}},
      {"1pt 2pt 3pt 4pt 5pt", std::nullopt},
      {"1pt, 2pt", std::nullopt},
      {"1pt red", std::nullopt},
      {"Auto", std::nullopt},
      {"5", std::nullopt},
  };
  // All rows fail on this same line, so the text is streamed to tell which row it was.
  for (const auto& r : rows) EXPECT_EQ(parse_margin_shorthand(parse(r.text)), r.want) << r.text;
}

// Each side is a pair of the source value and the margin parsed from it. With three values the
// left side has none of its own and takes both halves from the right.
TEST(MarginShorthand, KeepsEachSidesSourceValue) {
  auto e = expand_box_sides(parse("1pt 2em 3pt"));
  ASSERT_TRUE(e);
  EXPECT_EQ(e->right.first, parse("2em"));
  EXPECT_EQ(e->left.first, parse("2em"));
  EXPECT_EQ(e->bottom.first, parse("3pt"));
  // The em stays an em, because parsing has no font size to resolve it with.
  EXPECT_EQ(e->right.second, spec_margin(spec_length{units::font_em{2}}));
}

// A zero percentage turns into the computed zero length, so "0%" and "0" become the same value.
// Other percentages keep their own type and sign.
TEST(MarginComponent, ZeroPercentIsTheZeroLength) {
  const auto zero = m_computed(margin_length{0});
  EXPECT_EQ(parse_margin_component(parse("0%")), zero);
  EXPECT_EQ(parse_margin_component(parse("0")), zero);
  EXPECT_EQ(parse_margin_component(parse("-0%")), zero);
  EXPECT_EQ(parse_margin_component(parse("5%")), m_computed(margin_percent{5}));
  EXPECT_EQ(parse_margin_component(parse("-5%")), m_computed(margin_percent{-5}));
  EXPECT_EQ(parse_margin_component(parse("12px")), spec_margin(spec_length{units::pixels{12}}));
}

// The sign check applies to plain numbers only. calc(1px - 2px) amounts to -1px but is kept as an
// expression instead of being judged by its result.
TEST(PaddingComponent, RefusesNegativesAndAutoButNotANegativeCalc) {
  EXPECT_FALSE(parse_padding_component(parse("-1px")));
  EXPECT_FALSE(parse_padding_component(parse("-1%")));
  EXPECT_FALSE(parse_padding_component(parse("auto")));
  EXPECT_FALSE(parse_padding_shorthand(parse("1px auto")));
  EXPECT_EQ(parse_padding_component(parse("0")), spec_padding(spec_padding::computed{padding_length{0}}));
  EXPECT_EQ(parse_padding_component(parse("3%")), spec_padding(spec_padding::computed{padding_percent{3}}));
  // The extra parentheses are needed, as the preprocessor would otherwise split the braced list at
  // its commas into several macro arguments.
  EXPECT_EQ(parse_padding_shorthand(parse("1pt 2pt")), (spec_paddings{p_pt(1), p_pt(2), p_pt(1), p_pt(2)}));
  auto c = parse_padding_component(parse("calc(1px - 2px)"));
  ASSERT_TRUE(c);
  EXPECT_TRUE(std::holds_alternative<spec_padding::calc_expr>(c->v));
  // Built by hand, since a plain number in CSS text cannot spell NaN. A check of the form n < 0
  // alone would let it through, because that comparison is false for NaN.
  auto nan = value(values::dimension{std::numeric_limits<double>::quiet_NaN(), "pt"});
  EXPECT_FALSE(parse_padding_component(nan));
}

// The type of the whole expression decides: 2 * 3 is a bare number and 90deg an angle, so both are
// refused. An accepted one stays a calc_expr even when it is as simple as calc(5%).
TEST(MarginComponent, CalcOfTheLengthPercentageKindOnly) {
  for (const char* ok : {"calc(10px - 20px)", "calc(50% + 1em)", "calc(5%)"}) {
    auto c = parse_margin_component(parse(ok));
    ASSERT_TRUE(c) << ok;
    EXPECT_TRUE(std::holds_alternative<spec_margin::calc_expr>(c->v)) << ok;
  }
  for (const char* bad : {"calc(2 * 3)", "calc(90deg)"}) EXPECT_FALSE(parse_margin_component(parse(bad))) << bad;
}

// Points into m, which must outlive the result.
const spec_margin::expr* margin_expr(const spec_margin& m) { return std::get_if<spec_margin::expr>(&m.v); }
// Null covers both a failed parse and a margin of another form, so one check on the pointer
// settles both.
const spec_margin::expr* margin_expr(const std::optional<spec_margin>& m) { return m ? margin_expr(*m) : nullptr; }

TEST(MarginComponent, AttrTakesItsTypeAndFallback) {
  // Without a type: a length, falling back to auto.
  const auto plain = parse_margin_component(parse("attr(data-m)"));
  // The pointer reaches into plain, which is why the parse result is held in a named variable
  // first.
  auto e = margin_expr(plain);
  ASSERT_TRUE(e);
  EXPECT_EQ(e->value.attr_name, xmlname::make_name("data-m"));
  EXPECT_TRUE(std::holds_alternative<attr_types::length>(e->value.attr_type));
  EXPECT_EQ(*e->value.attr_fallback, m_computed(margin_auto{}));

  // The fallback is read by the same parser, so it may be another attr().
  const auto outer = parse_margin_component(parse("attr(data-w length, attr(data-v length, 5pt))"));
  auto nested = margin_expr(outer);
  ASSERT_TRUE(nested);
  auto inner = margin_expr(*nested->value.attr_fallback);
  ASSERT_TRUE(inner);
  EXPECT_EQ(inner->value.attr_name, xmlname::make_name("data-v"));
  EXPECT_EQ(*inner->value.attr_fallback, m_pt(5));

  // Passing a temporary is fine here because only null or not null is tested and the pointer is
  // not kept.
  EXPECT_TRUE(margin_expr(parse_margin_component(parse("attr(data-w %)"))));
  EXPECT_FALSE(parse_margin_component(parse("attr(data-w string)")));
  // A fallback that is no margin makes the whole attr() fail, not just the fallback.
  EXPECT_FALSE(parse_margin_component(parse("attr(data-w length, red)")));
  // "auto" is a margin but no padding.
  EXPECT_TRUE(parse_margin_component(parse("attr(data-w length, auto)")));
  EXPECT_FALSE(parse_padding_component(parse("attr(data-w length, auto)")));
  auto p = parse_padding_component(parse("attr(data-p)"));
  ASSERT_TRUE(p && std::holds_alternative<spec_padding::expr>(p->v));
  // Padding has no auto to fall back to, so the default without a type is the zero length.
  EXPECT_EQ(*std::get<spec_padding::expr>(p->v).value.attr_fallback,
            spec_padding(spec_padding::computed{padding_length{0}}));
}

// The single component is repeated on the sides by value, so two sides holding the same expression
// compare equal.
TEST(MarginShorthand, OneAttrOrCalcServesAllSides) {
  auto e = parse_margin_shorthand(parse("attr(data-m)"));
  ASSERT_TRUE(e);
  EXPECT_TRUE(margin_expr(e->top));
  EXPECT_EQ(e->top, e->left);
  EXPECT_EQ(e->right, e->bottom);
}

// One length fills both members of the pair, and "none" is a computed value of its own instead of
// a pair of zeros.
TEST(MarginAlt, NoneOneOrTwoLengths) {
  using alt1 = spec_margin_alt1;
  const alt1 one(spec_length{units::points{1}});
  const alt1 two(spec_length{units::points{-2}});
  EXPECT_EQ(parse_margin_alt(parse("none")), spec_margin_alt(spec_margin_alt::computed{margin_alt_none{}}));
  EXPECT_EQ(parse_margin_alt(parse("1pt")), spec_margin_alt(spec_margin_alt::margins{one, one}));
  EXPECT_EQ(parse_margin_alt(parse("1pt -2pt")), spec_margin_alt(spec_margin_alt::margins{one, two}));
  // Percentages are refused wherever they hide: alone, in a list, inside calc() or as the type of
  // an attr().
  for (const char* bad : {"1pt 2pt 3pt", "5%", "1pt 5%", "calc(5% + 1pt)", "attr(data-a %)", "auto"})
    EXPECT_FALSE(parse_margin_alt(parse(bad))) << bad;

  // A lone attr() could be read as the whole value or as one length. The whole value wins, which
  // shows in the fallback being none and not zero.
  auto whole = parse_margin_alt(parse("attr(data-a)"));
  ASSERT_TRUE(whole);
  auto e = std::get_if<spec_margin_alt::expr>(&whole->v);
  ASSERT_TRUE(e);
  EXPECT_EQ(*e->value.attr_fallback, spec_margin_alt(spec_margin_alt::computed{margin_alt_none{}}));
  // Inside a list an attr() is a component, falling back to a zero length.
  auto listed = parse_margin_alt(parse("1pt attr(data-a)"));
  ASSERT_TRUE(listed);
  auto second = std::get<spec_margin_alt::margins>(listed->v).second;
  ASSERT_TRUE(std::holds_alternative<alt1::expr>(second.v));
  EXPECT_EQ(*std::get<alt1::expr>(second.v).value.attr_fallback, alt1(alt1::computed{0.0}));
}

// A spec_radius0 is one axis of a corner, and corner() pairs the horizontal one with the vertical
// one.
spec_radius0 r_pt(double n) { return spec_radius0(spec_length{units::points{n}}); }
spec_radius corner(spec_radius0 h, spec_radius0 v) { return spec_radius(spec_radius::radius{h, v}); }

// Each side of the slash is spread over the four corners on its own: 10 20 becomes 10, 20, 10, 20
// and 5 becomes 5, 5, 5, 5 before they are paired. Without a slash the vertical radii repeat the
// horizontal ones. A slash needs values on both sides and may appear once.
TEST(BorderRadius, HorizontalSlashVertical) {
  struct row {
    const char* text;
    std::optional<spec_radii> want;
  };
  const row rows[] = {
      {"10pt 20pt / 5pt", spec_radii{corner(r_pt(10), r_pt(5)), corner(r_pt(20), r_pt(5)),
                                     corner(r_pt(10), r_pt(5)), corner(r_pt(20), r_pt(5))}},
      {"1pt 2pt 3pt", spec_radii{corner(r_pt(1), r_pt(1)), corner(r_pt(2), r_pt(2)), corner(r_pt(3), r_pt(3)),
                                 corner(r_pt(2), r_pt(2))}},
      {"4pt", spec_radii{corner(r_pt(4), r_pt(4)), corner(r_pt(4), r_pt(4)), corner(r_pt(4), r_pt(4)),
                         corner(r_pt(4), r_pt(4))}},
      {"10pt /", std::nullopt},
      {"/ 5pt", std::nullopt},
      {"1pt / 2pt / 3pt", std::nullopt},
      {"1pt 2pt 3pt 4pt 5pt", std::nullopt},
      {"-1pt", std::nullopt},
  };
  for (const auto& r : rows) EXPECT_EQ(parse_border_radius_shorthand(parse(r.text)), r.want) << r.text;
}

// A single corner separates its two axes by a space, not a slash, and one component serves both
// axes.
TEST(CornerRadius, OneOrTwoComponents) {
  const spec_radius0 ten(spec_radius0::spec_radius_percent{10});
  EXPECT_EQ(parse_corner_radius(parse("10%")), corner(ten, ten));
  EXPECT_EQ(parse_corner_radius(parse("1pt 2pt")), corner(r_pt(1), r_pt(2)));
  EXPECT_FALSE(parse_corner_radius(parse("10pt 20pt 30pt")));
  EXPECT_FALSE(parse_corner_radius(parse("-1%")));
  // An empty list succeeds here, so a caller that needs at least one radius cannot rely on this
  // function to refuse it.
  EXPECT_TRUE(parse_radius_components({}));
}

// The combined form counts as non-zero even when both of its parts are 0, so the answer depends on
// the form as well as on the numbers.
TEST(RadiusZero, OnlyPlainZeroLengthsAndPercentages) {
  EXPECT_TRUE(radius0_is_zero(radius_length{-0.0}));
  EXPECT_TRUE(radius0_is_zero(radius_percent{0}));
  EXPECT_FALSE(radius0_is_zero(radius_percent_plus_length{0, 0}));
  EXPECT_FALSE(radius0_is_zero(radius_length{0.5}));
}

// Non-empty input gives one group more than it has commas, so a leading or trailing comma yields
// an empty group at that end. For empty input the flag chooses between no group at all and one
// empty group.
TEST(SplitAtCommas, EmptyGroupsWhereCommasMeet) {
  const value a = values::ident{"a"}, b = values::ident{"b"}, c = values::comma{};
  using groups = std::vector<value_list>;
  EXPECT_EQ(split_value_list_at_commas(false, {a, c, c, b}), (groups{{a}, {}, {b}}));
  EXPECT_EQ(split_value_list_at_commas(false, {a, b, c, a}), (groups{{a, b}, {a}}));
  EXPECT_EQ(split_value_list_at_commas(false, {c, a}), (groups{{}, {a}}));
  EXPECT_EQ(split_value_list_at_commas(false, {a, c}), (groups{{a}, {}}));
  EXPECT_EQ(split_value_list_at_commas(false, {}), groups{});
  EXPECT_EQ(split_value_list_at_commas(true, {}), groups{{}});
}

TEST(BoxValueOrder, AlternativeFirstThenFieldsWithNaNLast) {
  EXPECT_LT(margin(margin_percent_plus_length{10, -5}), margin(margin_percent_plus_length{10, 0}));
  // The form outranks the numbers, so this order is fit for sorting and lookup but does not tell
  // which margin is larger.
  EXPECT_GT(margin(margin_percent_plus_length{-100, -100}), margin(margin_percent{1e9}));
  EXPECT_LT(margin(margin_auto{}), margin(margin_length{-1e9}));
  // Same width, different forms: not equal, computed first.
  const spec_width computed(spec_width::computed{width_length{12}});
  const spec_width length(spec_length{units::points{12}});
  EXPECT_NE(computed, length);
  EXPECT_LT(computed, length);
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // A NaN is one value, after every number: equality and order agree.
  EXPECT_EQ(width(width_length{nan}), width(width_length{nan}));
  // The built-in <=> on doubles calls NaN unordered, which is_eq rejects, so the types need a
  // comparison of their own.
  EXPECT_TRUE(std::is_eq(width(width_length{nan}) <=> width(width_length{nan})));
  EXPECT_LT(width(width_length{HUGE_VAL}), width(width_length{nan}));
  // Zeros of either sign are one value, which rules out comparing bit patterns.
  EXPECT_EQ(margin(margin_percent_plus_length{-0.0, 0}), margin(margin_percent_plus_length{0.0, -0.0}));
  // Sides compare top first.
  const edges<margin> e1{margin_length{1}, margin_length{9}, margin_length{9}, margin_length{9}};
  const edges<margin> e2{margin_length{2}, margin_length{0}, margin_length{0}, margin_length{0}};
  // The top sides, 1 and 2, settle it although the other three sides of e1 are larger.
  EXPECT_LT(e1, e2);
}

TEST(BoxValueOrder, ClipEdgesPutAttrBeforeCalc) {
  const spec_offset by_attr(spec_offset::expr{css::expr::expr<boxed<spec_offset>>{
      xmlname::make_name("data-c"), attr_types::length{}, boxed<spec_offset>(spec_offset::computed{offset_auto{}})}});
  auto c = length_calc(parse("calc(1pt + 1em)"));
  ASSERT_TRUE(c);
  const spec_offset by_calc(spec_offset::calc_expr{*c});
  // Together with the next check this fixes the order of the forms: length, then attr(), then
  // calc().
  EXPECT_LT(by_attr, by_calc);
  EXPECT_LT(spec_offset(spec_length{units::pixels{1}}), by_attr);
  EXPECT_LT(clip(clip_rect{offset_auto{}, offset_length{5}, offset_auto{}, offset_auto{}}),
            clip(clip_rect{offset_auto{}, offset_length{6}, offset_auto{}, offset_auto{}}));
}

// A projection turns "prefer" and "equal" into "only" for its side and drops an insert that
// belongs only to the other side. Applying it twice changes nothing more.
TEST(ResizeInsert, ProjectionsKeepOneSide) {
  using enum resize_insert;
  EXPECT_EQ(resize_insert_end_part(insert_margin_only_start), insert_none);
  EXPECT_EQ(resize_insert_start_part(insert_padding_only_end), insert_none);
  EXPECT_EQ(resize_insert_start_part(insert_padding_prefer_end), insert_padding_only_start);
  EXPECT_EQ(resize_insert_end_part(insert_margin_equal), insert_margin_only_end);
  // The loop counts on the enumerators running from 0 without gaps and insert_none being the last.
  // One added after it would go untested.
  for (int i = 0; i <= static_cast<int>(insert_none); ++i) {
    auto r = static_cast<resize_insert>(i);
    EXPECT_EQ(resize_insert_end_part(resize_insert_end_part(r)), resize_insert_end_part(r)) << i;
    EXPECT_EQ(resize_insert_start_part(resize_insert_start_part(r)), resize_insert_start_part(r)) << i;
  }
}

TEST(ParseProperty, KeywordsVarsAndTheParser) {
  namespace pr = css::property;
  using S = pr::spec<spec_margin>;
  auto top = [](S s) { return pr::property(pr::margin_top{std::move(s)}); };
  EXPECT_EQ(pr::parse_property({propnames::prop_margin_top}, parse("inherit")).value(), top(S::inherit{}));
  EXPECT_EQ(pr::parse_property({propnames::prop_margin_top}, parse("initial")).value(), top(S::initial{}));
  // Only the lower-case keyword is the CSS-wide one.
  EXPECT_FALSE(pr::parse_property({propnames::prop_margin_top}, parse("Inherit")));
  // Once a var() is present the tokens are stored unchecked, as its content is not known yet. The
  // text has two components, more than a single margin side takes, and still succeeds.
  auto with_var = parse("var(--m) 1px");
  EXPECT_EQ(pr::parse_property({propnames::prop_margin_top}, with_var).value(), top(S::value_with_vars{with_var}));
  EXPECT_EQ(pr::parse_property({propnames::prop_margin_top}, parse("2pt")).value(), top(S::value{m_pt(2)}));
  EXPECT_EQ(pr::parse_property({propnames::prop_margin_inside}, parse("2pt")).value(),
            pr::property(pr::margin_inside{S::value{m_pt(2)}}));
  EXPECT_FALSE(pr::parse_property({propnames::prop_padding_left}, parse("-2pt")));
  // A longhand whose family is not wired yet, while one is left.
  for (int i = 0; i < propnames::named_prop_count; ++i) {
    const propnames::prop_name p{static_cast<propnames::prop_id>(i)};
    // If every property is supported, no assertion below runs and the test still passes.
    if (pr::support_of(p) != pr::support::not_built) continue;
    auto other = pr::parse_property(p, parse("none"));
    ASSERT_FALSE(other);
    EXPECT_NE(other.message().find("not built yet"), std::string::npos);
    break;
  }
}

// Computed values key the canonicalising maps: a NaN must neither merge
// entries nor hide one.
TEST(BoxValueOrder, SetOfWidthsWithNaNFindsEveryMember) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // The members are pairwise different under the intended order, including the three forms that
  // carry a NaN.
  const std::vector<width> members{width_length{nan}, width_length{1},     width_length{2},
                                   width_length{-0.0}, width_percent{nan}, width_auto{},
                                   width_percent_plus_length{nan, 1},      width_percent_plus_length{1, nan}};
  std::set<width> set(members.begin(), members.end());
  // With a plain < on doubles NaN would count as equivalent to every number, so insertion could
  // drop 1 or 2, and lookups could miss stored entries.
  EXPECT_EQ(set.size(), members.size());
  for (const auto& m : members) EXPECT_EQ(set.count(m), 1u);
  // The entry was stored as -0.0 and must be found as 0.0.
  EXPECT_EQ(set.count(width(width_length{0.0})), 1u);
}

}  // namespace
}  // namespace zelvar::css::box
