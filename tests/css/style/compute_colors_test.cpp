/*
 * Checks how a specified colour becomes a computed one, given a context and the current colour.
 * The cases cover written CSS text, hand-built values that mix component kinds, and colours read
 * from an attribute. Expected channels run from 0 to 1.
 */
#include <gtest/gtest.h>

#include "css/style/compute_colors.h"
#include "style_test_util.h"

namespace zelvar::css::style::compute_vals {
namespace {

using namespace testing;
using namespace color;

css::color::color rgb(double r, double g, double b) { return {computed::rgb{r, g, b}}; }
css::color::color rgba(double r, double g, double b, double a) { return {computed::rgba{r, g, b, a}}; }
css::color::color cmyk(double c, double m, double y, double k) { return {computed::cmyk{c, m, y, k}}; }

TEST(ComputeColor, WrittenForms) {
  const auto ctx = make_context();
  const css::color::color current = rgb(0.25, 0.5, 0.75);
  struct row {
    const char* text;
    css::color::color want;
  };
  // Channel numbers round to whole steps and clamp: 127.4 gives 127/255, 300 gives 1 and -5 gives
  // 0. Hues wrap round the circle, so 690 acts as 330 and -120 as 240. An hsla colour with alpha 1
  // comes out as plain rgb, while rgba stays rgba even when its alpha clamps to 1.
  const row rows[] = {
      {"rgb(255, 128, 0)", rgb(1, 128.0 / 255, 0)},
      {"rgb(127.4, 0, 0)", rgb(127.0 / 255, 0, 0)},
      {"rgb(300, -5, 0)", rgb(1, 0, 0)},
      {"rgb(100%, 50%, 0%)", rgb(1, 0.5, 0)},
      {"rgb(calc(50% + 10%), 0%, 0%)", rgb(0.6, 0, 0)},
      {"cmyk(0.2, 0.4, 0, 1.5)", cmyk(0.2, 0.4, 0, 1)},
      {"cmyk(20%, 40%, 0%, 0%)", cmyk(0.2, 0.4, 0, 0)},
      {"rgba(0, 0, 0, 50%)", rgba(0, 0, 0, 0.5)},
      {"rgba(0, 0, 0, 2)", rgba(0, 0, 0, 1)},
      {"hsl(120, 100%, 50%)", rgb(0, 1, 0)},
      {"hsl(-120, 100%, 50%)", rgb(0, 0, 1)},
      {"hsl(0, 0%, 100%)", rgb(1, 1, 1)},
      {"hsl(60deg, 100%, 50%)", rgb(1, 1, 0)},
      {"hsl(90, 100%, 50%)", rgb(0.5, 1, 0)},
      {"hsl(300, 100%, 50%)", rgb(1, 0, 1)},
      {"hsl(690, 100%, 50%)", rgb(1, 0, 0.5)},
      {"hsla(240, 100%, 50%, 1)", rgb(0, 0, 1)},
      {"hsla(240, 100%, 50%, 0.5)", rgba(0, 0, 1, 0.5)},
      {"currentcolor", current},
  };
  for (const auto& r : rows) {
    EXPECT_EQ(compute_color(ctx, current, parsed(parse_spec_color, r.text)), r.want) << r.text;
  }
}

TEST(ComputeColor, ComponentsOfMixedModesGiveBlack) {
  const auto ctx = make_context();
  const spec_color_value n{component::number{128}}, p{component::percent{50}}, d{component::degrees{5}};
  // One component of a different kind zeroes all the channels, not just its own. Alpha is worked
  // out apart from them: in the rgba case below, the 50% still gives 0.5.
  EXPECT_EQ(compute_color(ctx, rgb(1, 1, 1), {spec::rgb{p, n, n}}), rgb(0, 0, 0));
  EXPECT_EQ(compute_color(ctx, rgb(1, 1, 1), {spec::rgb{d, n, n}}), rgb(0, 0, 0));
  EXPECT_EQ(compute_color(ctx, rgb(1, 1, 1), {spec::cmyk{p, n, p, p}}), cmyk(0, 0, 0, 0));
  EXPECT_EQ(compute_color(ctx, rgb(1, 1, 1), {spec::rgba{p, n, n, p}}), rgba(0, 0, 0, 0.5));
  // Saturation is a number here and not a percentage, so the channels go to 0. The alpha of 128
  // clamps to 1, which gives rgb without alpha.
  EXPECT_EQ(compute_color(ctx, rgb(1, 1, 1), {spec::hsla{n, n, p, n}}), rgb(0, 0, 0));
  // An alpha in degrees counts as opaque.
  EXPECT_EQ(compute_alpha(ctx, d), 1);
}

TEST(ComputeColor, NamedOverprintAndAttr) {
  const auto current = rgb(0, 0, 0);
  auto named = compute_color(make_context(), current, {spec::named_color{"spot", component::percent{40}}});
  EXPECT_EQ(named, (css::color::color{computed::named_color{"spot", 0.4}}));
  auto over = compute_color(make_context(), current,
                            {spec::zelvar_overprint{spec_color{spec::current{}}, overprint_mode::overprint_mode_zero}});
  EXPECT_EQ(over, (css::color::color{computed::zelvar_overprint{current, overprint_mode::overprint_mode_zero}}));

  const auto red = rgb(1, 0, 0);
  const auto attr_red = parsed(parse_spec_color, "attr(c color, red)");
  EXPECT_EQ(compute_color(make_context({{"c", "#00f"}}), current, attr_red), rgb(0, 0, 1));
  // The text of c is itself an attr(), which is not followed to x, so the fallback red is used.
  EXPECT_EQ(compute_color(make_context({{"c", "attr(x color)"}, {"x", "blue"}}), current, attr_red), red);
  // With false the context has no base, and the fallback wins even though c holds a valid colour.
  EXPECT_EQ(compute_color(make_context({{"c", "#00f"}}, false), current, attr_red), red);
  EXPECT_EQ(compute_color(make_context({{"c", "no colour"}}), current, attr_red), red);
}

}  // namespace
}  // namespace zelvar::css::style::compute_vals
