// Colour syntaxes into specified colours, opacity, and the answers about
// computed colours.
#include <gtest/gtest.h>

#include <limits>
#include <set>
#include <vector>

#include "css/syntax/color.h"
#include "css/syntax/compute_vals.h"
#include "css/syntax/parse_values.h"

namespace zelvar::css::color {
namespace {

// Both failures give nullopt: text that is no CSS value at all, and a value that the colour parser
// refuses. A nullopt expectation therefore does not tell which step said no.
std::optional<spec_color> spec(std::string_view text) {
  auto v = parser::parse_value_string(resource::locator::parse_absolute("file:///x.css"), text);
  if (!v) return std::nullopt;
  return parse_spec_color(*v);
}

// Components run from 0 to 1, so byte values are divided by 255 where the tables use them.
color rgb(double r, double g, double b) { return color{computed::rgb{r, g, b}}; }
spec_color comp(color c) { return spec_color{spec::computed{std::move(c)}}; }
spec_color_value num(double v) { return component::number{v}; }
spec_color_value pct(double v) { return component::percent{v}; }

TEST(Color, Syntaxes) {
  // The tint of 1 is what a bare zelvar-color(Spot) must yield when no amount is written. The same
  // value serves again as the inner colour of the overprint case.
  const spec_color spot{spec::named_color{{"Spot"}, num(1)}};
  // Keywords and hex colours come out already computed, with #ff000080 giving alpha 0x80 = 128, so
  // 128/255. Functional forms keep their components as written: rgb(255, 0, 0) holds 255, not 1,
  // and percentages stay percentages. hsl() without an alpha is stored as hsla with alpha 1, and
  // 0.5turn becomes 180 degrees.
  const struct {
    const char* text;
    // nullopt marks a refusal, as for numbers mixed with percentages, missing commas, or a fourth
    // argument to rgb(). The overprint wrapper also refuses rgba(), hsl(), transparent and a
    // colour that already overprints.
    std::optional<spec_color> expected;
  } cases[] = {
      {"RED", comp(rgb(1, 0, 0))},
      {"Red", comp(rgb(1, 0, 0))},
      {"rebeccapurple", comp(rgb(102 / 255.0, 51 / 255.0, 153 / 255.0))},
      {"ButtonFace", comp(rgb(236 / 255.0, 233 / 255.0, 216 / 255.0))},
      {"CurrentColor", spec_color{spec::current{}}},
      {"Transparent", comp(color{computed::transparent{}})},
      {"notacolor", std::nullopt},
      {"#f00", comp(rgb(1, 0, 0))},
      {"#ff000080", comp(color{computed::rgba{1, 0, 0, 128 / 255.0}})},
      {"rgb(255, 0, 0)", spec_color{spec::rgb{num(255), num(0), num(0)}}},
      {"RGB(255, 0, 0)", spec_color{spec::rgb{num(255), num(0), num(0)}}},
      {"rgb(100%, 0%, 0%)", spec_color{spec::rgb{pct(100), pct(0), pct(0)}}},
      {"rgb(100%, 0, 0)", std::nullopt},
      {"rgb(255 0 0)", std::nullopt},
      {"rgb(255, 0, 0, 0.5)", std::nullopt},
      {"rgba(255, 0, 0, 50%)", spec_color{spec::rgba{num(255), num(0), num(0), pct(50)}}},
      {"hsl(120, 100%, 50%)", spec_color{spec::hsla{num(120), pct(100), pct(50), num(1)}}},
      {"hsl(0.5turn, 100%, 50%)", spec_color{spec::hsla{component::degrees{180}, pct(100), pct(50), num(1)}}},
      {"hsl(120, 1, 0.5)", std::nullopt},
      {"cmyk(0, 1, 1, 0)", spec_color{spec::cmyk{num(0), num(1), num(1), num(0)}}},
      {"device-cmyk(0%, 100%, 100%, 0%)", spec_color{spec::cmyk{pct(0), pct(100), pct(100), pct(0)}}},
      {"cmyk(0, 1, 1, 0, 0.5)", spec_color{spec::cmyka{num(0), num(1), num(1), num(0), num(0.5)}}},
      {"cmyka(0, 1, 1, 0, 0.5)", std::nullopt},
      {"zelvar-color(Spot)", spot},
      {"zelvar-color(\"Spot\", 50%, overprint)",
       spec_color{spec::zelvar_overprint{spec_color{spec::named_color{{"Spot"}, pct(50)}},
                                         overprint_mode::overprint_mode_nonzero}}},
      {"zelvar-color(Spot, overprint)", spec_color{spec::zelvar_overprint{spot, overprint_mode::overprint_mode_nonzero}}},
      {"zelvar-color(Spot, 0.5, knockout)", std::nullopt},
      {"zelvar-overprint(#00f)",
       spec_color{spec::zelvar_overprint{comp(rgb(0, 0, 1)), overprint_mode::overprint_mode_nonzero}}},
      {"zelvar-overprint(cmyk(0, 0, 0, 1), overprint-mode-zero)",
       spec_color{spec::zelvar_overprint{spec_color{spec::cmyk{num(0), num(0), num(0), num(1)}},
                                         overprint_mode::overprint_mode_zero}}},
      {"zelvar-overprint(rgba(0, 0, 255, 1))", std::nullopt},
      {"zelvar-overprint(hsl(0, 100%, 50%))", std::nullopt},
      {"zelvar-overprint(transparent)", std::nullopt},
      {"zelvar-overprint(zelvar-color(Spot, overprint))", std::nullopt},
      {"attr(data-c string)", std::nullopt},
  };
  // The text is streamed because all rows share this one assertion; without it a failure would not
  // show which row broke.
  for (const auto& c : cases) EXPECT_EQ(spec(c.text), c.expected) << c.text;
}

TEST(Color, AttrFallbacks) {
  auto v = parser::parse_value_string(resource::locator::parse_absolute("file:///x.css"), "attr(data-c)");
  ASSERT_TRUE(v);
  // One attr() value goes through both entry points, which differ in the fallback they supply when
  // the author wrote none: opaque black here, transparent below.
  auto black = parse_spec_color(*v);
  auto clear = parse_spec_color_or_transparent(*v);
  ASSERT_TRUE(black && clear);
  EXPECT_EQ(std::get<spec::expr>(black->v).ref.attr_fallback.get(), comp(rgb(0, 0, 0)));
  EXPECT_EQ(std::get<spec::expr>(clear->v).ref.attr_fallback.get(), comp(color{computed::transparent{}}));
  // A fallback written in the attr() itself takes the place of the default, and stays an
  // unresolved current colour.
  auto cur = spec("attr(data-c color, currentcolor)");
  ASSERT_TRUE(cur);
  EXPECT_EQ(std::get<spec::expr>(cur->v).ref.attr_fallback.get(), spec_color{spec::current{}});
}

TEST(Color, Opacity) {
  const auto parse = [](std::string_view t) -> std::optional<spec_opacity> {
    auto v = parser::parse_value_string(resource::locator::parse_absolute("file:///x.css"), t);
    return v ? parse_spec_opacity(*v) : std::nullopt;
  };
  EXPECT_EQ(parse("0.5"), (spec_opacity{opacity_spec::computed{0.5}}));
  // A percentage is refused as an opacity, although rgba() accepts one as its alpha.
  EXPECT_EQ(parse("50%"), std::nullopt);
  auto half = parse("calc(1 / 2)");
  ASSERT_TRUE(half);
  // The tree is already a single number node, so the division was folded while parsing. 0.5 is
  // exact in binary, which lets the test compare with plain equality.
  EXPECT_EQ(std::get<calc::nodes::number>(std::get<opacity_spec::calc_expr>(half->v).tree.node).value, 0.5);
  auto a = parse("attr(data-o)");
  ASSERT_TRUE(a);
  // Without a written fallback, a missing attribute means fully opaque.
  EXPECT_EQ(std::get<opacity_spec::expr>(a->v).ref.attr_fallback.get(), (spec_opacity{opacity_spec::computed{1}}));
  EXPECT_EQ(parse("attr(data-o percent)"), std::nullopt);
}

// Colours key ordered sets: a NaN component must neither merge entries nor
// hide one.
TEST(Color, OrderIsTotalWithNaN) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // The first three differ only in red: NaN, 1 and 2. Under the built-in < a NaN is neither below
  // nor above 1 or 2, so it would count as equivalent to both while 1 < 2 still holds, which
  // breaks the ordering that std::set requires.
  const std::vector<spec_color> members{
      spec_color{spec::rgb{component::number{nan}, component::number{1}, component::number{0}}},
      spec_color{spec::rgb{component::number{1}, component::number{1}, component::number{0}}},
      spec_color{spec::rgb{component::number{2}, component::number{1}, component::number{0}}},
      spec_color{spec::computed{color{computed::rgba{0, 0, 0, nan}}}},
      spec_color{spec::computed{color{computed::rgba{0, 0, 0, 1}}}},
      spec_color{spec::named_color{{"Spot"}, component::percent{nan}}},
  };
  // The set drops an element equivalent to one it already holds, so a smaller size means that two
  // distinct colours were merged.
  const std::set<spec_color> set(members.begin(), members.end());
  EXPECT_EQ(set.size(), members.size());
  // Lookup descends by the same comparison as insertion; an inconsistent order could miss a member
  // that is present.
  for (const auto& m : members) EXPECT_EQ(set.count(m), 1u);
  // Unlike raw doubles, a NaN opacity equals itself, and the next line places it above 1.
  EXPECT_EQ(spec_opacity{opacity_spec::computed{nan}}, spec_opacity{opacity_spec::computed{nan}});
  EXPECT_LT(spec_opacity{opacity_spec::computed{1}}, spec_opacity{opacity_spec::computed{nan}});
}

TEST(Color, ComputedAnswers) {
  const color over{computed::zelvar_overprint{color{computed::rgba{0, 0, 0, 0.25}}, overprint_mode::overprint_mode_nonzero}};
  // The alpha is read through the overprint wrapper, from the colour inside.
  EXPECT_EQ(color_alpha(over), 0.25);
  // An overprinted colour does not count as transparent even when the colour inside it is, whereas
  // a plain rgba with alpha 0 does, whatever its other channels.
  EXPECT_FALSE(is_transparent(color{computed::zelvar_overprint{color{computed::transparent{}},
                                                               overprint_mode::overprint_mode_nonzero}}));
  EXPECT_TRUE(is_transparent(color{computed::rgba{1, 1, 1, 0}}));
  // White darkens to mid grey and black lightens to the same grey, while lightening white leaves
  // it unchanged.
  EXPECT_EQ(darken_color(rgb(1, 1, 1)), rgb(0.5, 0.5, 0.5));
  EXPECT_EQ(lighten_color(rgb(1, 1, 1)), rgb(1, 1, 1));
  EXPECT_EQ(lighten_color(rgb(0, 0, 0)), rgb(0.5, 0.5, 0.5));
  const color k{computed::cmyk{0, 0, 0, 1}};
  // CMYK colours pass through both functions untouched.
  EXPECT_EQ(darken_color(k), k);
  // The change applies to the wrapped colour, and the overprint mode must survive it.
  EXPECT_EQ(lighten_color(color{computed::zelvar_overprint{rgb(0, 0, 0), overprint_mode::overprint_mode_zero}}),
            (color{computed::zelvar_overprint{rgb(0.5, 0.5, 0.5), overprint_mode::overprint_mode_zero}}));
}

TEST(Color, ComputeWithoutContext) {
  using style::compute_vals::compute_color;
  // Out-of-range components are clamped on computing, not on parsing: 300 becomes 255 and so 1,
  // and 51/255 is 0.2. For cmyk below, 1.5 becomes 1 and -1 becomes 0.
  EXPECT_EQ(compute_color(*spec("rgb(300, 0, 51)")), rgb(1, 0, 0.2));
  EXPECT_EQ(compute_color(*spec("cmyk(0, 1.5, -1, 0.5)")), (color{computed::cmyk{0, 1, 0, 0.5}}));
  // The current colour depends on a surrounding colour; with none passed in there is no answer.
  EXPECT_EQ(compute_color(*spec("currentcolor")), std::nullopt);
}

}  // namespace
}  // namespace zelvar::css::color
