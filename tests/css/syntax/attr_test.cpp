/*
 * Checks how a parsed attr() reference becomes a typed expression for a property. Each builder
 * takes the reference, the types the property accepts, a default fallback and a converter for the
 * property's own values; it returns the expression, or nothing when the type or the written
 * fallback does not fit. A small length type stands in as the property value so that the builders
 * can be tried without a real property. The later tests cover the order of finished expressions
 * and the names of the types.
 */
#include <gtest/gtest.h>

#include <sstream>

#include "css/syntax/css.h"
#include "css/syntax/expr.h"
#include "css/syntax/units.h"
#include "base/float_util.h"

namespace zelvar::css::expr {
namespace {

namespace at = attr_types;

// A stand-in for a property's specified length: points only.
struct spec_len {
  double points = 0;
  friend bool operator==(const spec_len&, const spec_len&) = default;
  // The comparison of doubles built into the language is only a partial order, so a weak order has
  // to come from float_util::compare. Equality is the defaulted one and compares the points
  // exactly.
  friend std::weak_ordering operator<=>(const spec_len& a, const spec_len& b) {
    return float_util::compare(a.points, b.points);
  }
};

// Yields nothing for a value that is not a length it can express in points, such as the identifier
// auto. The tests use that to provoke a refused fallback.
const fallback_converter<spec_len> to_len = [](const value& v) -> std::optional<spec_len> {
  if (auto p = units::parse_length_points(v)) return spec_len{*p};
  return std::nullopt;
};

// An empty type means that attr() was written without one, which is different from declaring
// string; an empty fallback means that none was written.
attr ref(const char* name, std::optional<attr_type> type, std::optional<value> fallback = std::nullopt) {
  attr a{xmlname::make_name(name), std::move(type), std::nullopt};
  if (fallback) a.fallback = boxed<value>(*fallback);
  return a;
}

value dim(double n, const char* unit) { return values::dimension{n, unit}; }

// The array follows the order of the alternatives in attr_type, since it is indexed by the
// variant's index; a change there must be repeated here. A unit is added in brackets, so a length
// in px reads "len(px)" and one without a unit "len".
std::string type_name(const attr_type& t) {
  const char* names[] = {"string", "color", "url", "idref", "ff", "int", "num", "pct", "len", "ang"};
  std::string out = names[t.index()];
  if (auto l = std::get_if<at::length>(&t); l && l->unit) out += "(" + units::length_unit_to_string(*l->unit) + ")";
  if (auto a = std::get_if<at::angle>(&t); a && a->unit) out += "(" + units::angle_unit_to_string(*a->unit) + ")";
  return out;
}

TEST(AttrBuilders, AcceptedDeclaredTypesAndStoredType) {
  // Declared types in this column order; "-" is a refusal.
  const std::optional<attr_type> declared[] = {
      std::nullopt, at::string{}, at::color{}, at::url{}, at::idref{}, at::font_family{}, at::integer{},
      at::number{}, at::percent{}, at::length{}, at::length{units::unit::px{}}, at::angle{},
      at::angle{units::angle_unit::deg}};
  struct row {
    accepted_types set;
    const char* want;
  };
  // Each text has one word per declared type. The first column is the type stored when none was
  // declared, for example len for length_percent. An accepted type is mostly stored as declared,
  // unit included, but number accepts an integer and stores it as num, while integer refuses a
  // number.
  const row rows[] = {
      {accepted_types::textual, "string string - url idref - - - - - - - -"},
      {accepted_types::length_percent, "len - - - - - - - pct len len(px) - -"},
      {accepted_types::font_family, "ff - - - - ff - - - - - - -"},
      {accepted_types::angle, "ang - - - - - - - - - - ang ang(deg)"},
      {accepted_types::length, "len - - - - - - - - len len(px) - -"},
      {accepted_types::integer_percent, "int - - - - - int - pct - - - -"},
      {accepted_types::number, "num - - - - - num num - - - - -"},
      {accepted_types::integer, "int - - - - - int - - - - - -"},
      {accepted_types::url_idref, "url - - url idref - - - - - - - -"},
      {accepted_types::color, "color - color - - - - - - - - - -"},
      {accepted_types::string, "string string - - - - - - - - - - -"},
  };
  for (const auto& r : rows) {
    std::string got;
    for (const auto& d : declared) {
      // No fallback is written, so a refusal here can come only from the declared type.
      auto e = typed_attr_expr(ref("w", d), r.set, spec_len{0}, to_len);
      got += (got.empty() ? "" : " ") + (e ? type_name(e->attr_type) : std::string("-"));
    }
    EXPECT_EQ(got, r.want) << static_cast<int>(r.set);
  }
}

// Spot checks that each named builder applies the matching set from the table above, and that the
// default fallback is stored when the reference has none.
TEST(AttrBuilders, NamedBuildersFollowTheirSets) {
  auto e = length_attr_expr(ref("data-w", std::nullopt), spec_len{0}, to_len);
  ASSERT_TRUE(e);
  EXPECT_EQ(e->attr_name, xmlname::make_name("data-w"));
  EXPECT_EQ(type_name(e->attr_type), "len");
  EXPECT_EQ(e->attr_fallback, spec_len{0});
  EXPECT_EQ(type_name(number_attr_expr(ref("n", at::integer{}), spec_len{1}, to_len)->attr_type), "num");
  EXPECT_FALSE(integer_attr_expr(ref("n", at::number{}), spec_len{1}, to_len));
  EXPECT_TRUE(url_idref_attr_expr(ref("n", at::idref{}), spec_len{1}, to_len));
  EXPECT_FALSE(color_attr_expr(ref("n", at::string{}), spec_len{1}, to_len));
}

// A written fallback goes through the converter and replaces the default: 2in gives 144 points,
// not 0. If it cannot be converted, the whole reference is refused rather than falling back to the
// default.
TEST(AttrBuilders, FallbackIsConvertedOrRefusesTheReference) {
  auto e = length_attr_expr(ref("w", at::length{}, dim(2, "in")), spec_len{0}, to_len);
  ASSERT_TRUE(e);
  EXPECT_EQ(e->attr_fallback, spec_len{144});
  // An acceptable type does not save a fallback the property cannot read...
  EXPECT_FALSE(length_attr_expr(ref("w", at::length{}, values::ident{"auto"}), spec_len{0}, to_len));
  // ...and a good fallback does not save a type the property refuses.
  EXPECT_FALSE(length_attr_expr(ref("title", at::string{}, dim(10, "px")), spec_len{0}, to_len));
}

// Here the declared type must equal the given one, unit included: px against a length without unit
// is refused, though the length builder accepts the same reference. An undeclared type takes the
// given one whole, hence "len(px)".
TEST(AttrBuilders, ExactBuilderComparesUnits) {
  EXPECT_FALSE(attr_to_expr(ref("w", at::length{units::unit::px{}}), attr_type{at::length{}}, spec_len{0}, to_len));
  EXPECT_TRUE(length_attr_expr(ref("w", at::length{units::unit::px{}}), spec_len{0}, to_len));
  auto e = attr_to_expr(ref("w", std::nullopt), attr_type{at::length{units::unit::px{}}}, spec_len{3}, to_len);
  ASSERT_TRUE(e);
  EXPECT_EQ(type_name(e->attr_type), "len(px)");
  EXPECT_EQ(e->attr_fallback, spec_len{3});
  EXPECT_FALSE(attr_to_expr(ref("w", at::length{}, values::ident{"x"}), attr_type{at::length{}}, spec_len{0}, to_len));
}

// The given type is used only when the reference declares none, so color survives although length
// was passed. The fallback must still convert, whatever the type.
TEST(AttrBuilders, PartsWithoutTypeCheck) {
  auto e = attr_parts(ref("w", at::color{}, dim(1, "pt")), attr_type{at::length{}}, spec_len{0}, to_len);
  ASSERT_TRUE(e);
  EXPECT_EQ(type_name(e->attr_type), "color");
  EXPECT_EQ(e->attr_fallback, spec_len{1});
  EXPECT_EQ(type_name(attr_parts(ref("w", std::nullopt), attr_type{at::url{}}, spec_len{0}, to_len)->attr_type),
            "url");
  EXPECT_FALSE(attr_parts(ref("w", at::color{}, values::ident{"x"}), attr_type{at::length{}}, spec_len{0}, to_len));
}

// Fields count in the order name, type, fallback. A length without a unit sorts before one in px,
// as an empty optional sorts before a filled one.
TEST(AttrExpr, EqualityAndOrderFieldByField) {
  using E = expr<spec_len>;
  const E a{xmlname::make_name("a"), at::length{}, spec_len{1}};
  const E a2{xmlname::make_name("a"), at::length{}, spec_len{2}};
  const E a_px{xmlname::make_name("a"), at::length{units::unit::px{}}, spec_len{1}};
  EXPECT_EQ(a, (E{xmlname::make_name("a"), at::length{}, spec_len{1}}));
  EXPECT_TRUE(a < a2);
  EXPECT_FALSE(a == a_px);
  EXPECT_TRUE(a < a_px);
  // Both the type and the fallback of b sort before those of a, so an order that looked at either
  // of them first would put b in front.
  const E b{xmlname::make_name("b"), at::string{}, spec_len{0}};
  // The name decides before the type.
  EXPECT_EQ(a < b, xmlname::make_name("a") < xmlname::make_name("b"));
  EXPECT_FALSE(a == b);
}

// The names are the CSS spellings: a unit stands for its type when one is set, as px does, and the
// keyword is used otherwise. Page-relative viewport units carry a leading p, giving pvmin.
TEST(AttrTypeName, UnitsAndKeywords) {
  EXPECT_EQ(attr_type_name(attr_types::percent{}), "%");
  EXPECT_EQ(attr_type_name(attr_types::length{units::unit::px{}}), "px");
  EXPECT_EQ(attr_type_name(attr_types::length{units::unit::page{units::viewport_rel_unit::vmin}}), "pvmin");
  EXPECT_EQ(attr_type_name(attr_types::angle{}), "angle");
  EXPECT_EQ(attr_type_name(attr_types::font_family{}), "font-family");
}

}  // namespace
}  // namespace zelvar::css::expr
