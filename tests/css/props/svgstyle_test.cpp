// The SVG painting properties.
#include <gtest/gtest.h>

#include <initializer_list>

#include "css/props/svgstyle.h"
#include "support/css_value.h"

namespace zelvar::css::svgstyle {
namespace {

using testing::parse;

template <class Parse>
void accepts(Parse parse_fn, std::initializer_list<std::pair<const char*, bool>> rows) {
  // Only success or failure is compared here; tests that care about the parsed value check it
  // separately.
  for (const auto& [text, ok] : rows) EXPECT_EQ(parse_fn(parse(text)).has_value(), ok) << text;
}

// Builds the value expected for a bare number, which is computed at parse time and needs no unit.
spec_svg_length units(double n) { return spec_svg_length(spec_svg_length::computed{svg_length(svg_units{n})}); }

TEST(SvgStyle, Paint) {
  EXPECT_EQ(*parse_paint(parse("none")), spec_paint(spec_paint::computed{paint_none{}}));
  // url alone and url followed by none are the same paint.
  auto alone = parse_paint(parse("url(#g)"));
  ASSERT_TRUE(alone);
  EXPECT_EQ(alone, parse_paint(parse("url(#g) none")));
  auto server = std::get_if<spec_paint_url>(&alone->v);
  ASSERT_TRUE(server);
  // A fallback of none is dropped rather than stored, which is what makes the two spellings above
  // compare equal.
  EXPECT_FALSE(server->fallback);
  auto with_red = parse_paint(parse("url(#g) red"));
  ASSERT_TRUE(with_red);
  EXPECT_EQ(std::get<spec_paint_url>(with_red->v).fallback, color::parse_spec_color(parse("red")));
  // currentColor is kept as a colour, not as a paint keyword of its own.
  EXPECT_TRUE(std::holds_alternative<spec_paint_color>(parse_paint(parse("currentColor"))->v));
  // The url has to come first, and at most one colour may follow it, without a comma.
  accepts(parse_paint, {{"red url(#g)", false}, {"url(#g), red", false}, {"url(#g) red blue", false},
                        {"url(#g) 5", false}, {"5", false}});
}

TEST(SvgStyle, KeywordsAreExact) {
  EXPECT_EQ(parse_fillrule(parse("evenodd")), fillrule::evenodd);
  EXPECT_EQ(parse_color_interpolation(parse("sRGB")), color_interpolation::sRGB);
  EXPECT_EQ(parse_dominant_baseline(parse("use-script")), dominant_baseline::use_script);
  EXPECT_EQ(parse_text_anchor(parse("end")), text_anchor::text_anchor_end);
  // Keywords match by exact case and must be the whole value, so a second keyword is refused even
  // when each is valid alone.
  accepts(parse_fillrule, {{"EvenOdd", false}, {"evenodd nonzero", false}});
  accepts(parse_color_interpolation, {{"srgb", false}, {"linearRGB", true}});
  accepts(parse_linejoin, {{"round", true}, {"miter-clip", false}});
}

TEST(SvgStyle, LengthsWidthsAndShifts) {
  EXPECT_EQ(parse_nonneg_svg_length(parse("3")), units(3));
  EXPECT_EQ(parse_nonneg_svg_length(parse("50%")),
            spec_svg_length(spec_svg_length::computed{svg_length(svg_percent{50})}));
  // A length with a unit stays in its specified form, while the bare number and the percentage
  // above are already computed.
  EXPECT_TRUE(std::holds_alternative<spec_svg_length::length>(parse_nonneg_svg_length(parse("12pt"))->v));
  // The lower bound applies to numbers, lengths and percentages alike, and zero is within it. The
  // signed parser below takes the negative forms.
  accepts(parse_nonneg_svg_length, {{"0", true}, {"-1", false}, {"-1px", false}, {"-5%", false}, {"auto", false},
                                    {"attr(w length)", false}});
  accepts(parse_svg_length, {{"-1px", true}, {"-2", true}});
  EXPECT_EQ(*parse_baseline_shift(parse("super")), spec_baseline_shift(shift_super{}));
  auto shift = parse_baseline_shift(parse("20%"));
  ASSERT_TRUE(shift);
  // A percentage shift is wrapped twice: the computed SVG length sits inside the shift's own
  // length alternative.
  EXPECT_EQ(*shift, spec_baseline_shift(spec_baseline_shift::length{
                        spec_svg_length(spec_svg_length::computed{svg_length(svg_percent{20})})}));
  accepts(parse_baseline_shift, {{"-3pt", true}, {"top", false}});
  // A limit below 1 is raised to 1 instead of being refused, so 0.5 gives 1.0 while 7 passes
  // unchanged.
  EXPECT_EQ(parse_miterlimit(parse("0.5")), 1.0);
  EXPECT_EQ(parse_miterlimit(parse("7")), 7.0);
  accepts(parse_miterlimit, {{"4px", false}, {"50%", false}, {"auto", false}});
  EXPECT_EQ(*parse_dashoffset(parse("-5")), spec_dashoffset(spec_dashoffset::computed{-5}));
  // Dash offsets take numbers and lengths but no percentages, unlike the widths and dash arrays.
  accepts(parse_dashoffset, {{"10%", false}, {"2em", true}});
}

TEST(SvgStyle, DashArrays) {
  auto dashes = [](const char* text) {
    auto d = parse_dasharray(parse(text));
    // Failure returns a list holding -99. Negative dashes are refused, so no parsed list can equal
    // it, and a failure cannot be mistaken for the empty list that none gives.
    return d ? std::get<spec_dash_list>(d->v).lengths : std::vector<spec_svg_length>{units(-99)};
  };
  EXPECT_EQ(dashes("5"), (std::vector{units(5), units(5)}));
  // A list of odd length is repeated once to make it even: three entries become six, and the
  // single 5 above becomes a pair. Even lists are kept as written.
  EXPECT_EQ(dashes("5 3 2"), (std::vector{units(5), units(3), units(2), units(5), units(3), units(2)}));
  EXPECT_EQ(dashes("5,3"), (std::vector{units(5), units(3)}));
  EXPECT_EQ(dashes("5, 3"), (std::vector{units(5), units(3)}));
  EXPECT_EQ(dashes("none"), std::vector<spec_svg_length>{});
  EXPECT_EQ(dashes("0 0"), (std::vector{units(0), units(0)}));
  // A comma may only stand between two lengths: doubled, leading and trailing ones all fail.
  accepts(parse_dasharray, {{"5,,3", false}, {"5 3,", false}, {",5", false}, {"-1 2", false}, {"10% 5", true},
                            {"none 5", false}});
}

TEST(SvgStyle, ReferencesAndRecord) {
  accepts(parse_marker, {{"url(#m)", true}, {"none", true}, {"auto", false}});
  EXPECT_EQ(*parse_clip_path(parse("none")), clip_path(clip_path::none{}));
  accepts(parse_mask, {{"url(#k)", true}, {"luminance", false}});
  // The url orders before none in clip-path and mask, unlike markers.
  EXPECT_TRUE(compare_clip_path(*parse_clip_path(parse("url(#c)")), clip_path(clip_path::none{})) < 0);
  EXPECT_TRUE(compare_marker_value(marker_value(marker_none{}), *parse_marker(parse("url(#m)"))) < 0);

  // A default-constructed style holds the initial values, and each copy below changes one field,
  // so a comparison result can be traced to that field.
  const svgstyle initial;
  EXPECT_TRUE(unify_svgstyle(initial, initial));
  svgstyle wider = initial;
  wider.stroke_width = svg_units{2};
  // Unifying fails on a single differing field.
  EXPECT_FALSE(unify_svgstyle(initial, wider));
  EXPECT_TRUE(compare_svgstyle(initial, wider) < 0);
  svgstyle later_field = initial;
  later_field.lighting_color = color::color{color::computed::rgb{0, 0, 0}};
  // The first differing field decides: stroke width before lighting colour.
  EXPECT_TRUE(compare_svgstyle(wider, later_field) > 0);
  // The filter variant has its own enum in filter_props, separate from the color_interpolation
  // used above.
  EXPECT_EQ(initial.color_interpolation_filters, filter_props::color_interpolation_filters::linearRGB);
}

}  // namespace
}  // namespace zelvar::css::svgstyle
