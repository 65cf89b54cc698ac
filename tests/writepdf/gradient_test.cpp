// Gradient stops as shading functions need them: one colour model, alpha
// beside the colour, intervals with mid stops where straight interpolation
// of the ends would be wrong.
#include <gtest/gtest.h>

#include "image/icc_files.h"
#include "image/icc_profiles.h"
#include "support/kept_log.h"
#include "support/raised.h"
#include "fixture.h"
#include "writepdf/gradient.h"

namespace zelvar::test {
namespace {

namespace gs = writepdf::pattern::gradient_stop;
namespace gr = writepdf::pattern::gradient;
namespace cc = css::color::computed;
using css::color::color;

gs::stop at(double offset, color c, double opacity = 1) { return {offset, std::move(c), opacity}; }
color rgb(double r, double g, double b) { return color{cc::rgb{r, g, b}}; }
color rgba(double r, double g, double b, double a) { return color{cc::rgba{r, g, b, a}}; }

// Member order matters: loader is built from log.handle and cache from a file found through
// loader, and C++ initialises members in the order they are declared.
struct stops_fixture {
  kept_log log;
  resource::loader::loader loader = make_loader(log.handle);
  css::color::colors rules;
  icc_cache::icc_cache cache =
      icc_cache::init_icc_cache(std::nullopt, std::nullopt, icc_files::fallback_cmyk_profile_file(loader));
  // Built anew on each call, so rules a test changes between calls are seen by the next one.
  gr::stop_context context() { return {log.handle, loader, rules, cache}; }
  std::pair<std::vector<gr::interval>, gr::gradient_colorspace> intervals(
      const std::vector<gs::stop>& stops, gr::color_interpolation i = gr::color_interpolation::normal_color_interpolation,
      const std::optional<colorconv::colorconv>& conversion = std::nullopt) {
    return gr::normal_stop_intervals(context(), conversion, stops, i);
  }
};

TEST(GradientStops, ModelAndAlpha) {
  stops_fixture f;
  // Two stops make one interval, and the opaque red gains alpha 1 next to blue's 0.5, so both ends
  // have the same shape. Normal interpolation of colours already in the target model is straight,
  // hence no mid stops.
  auto [red_blue, model] = f.intervals({at(0, rgb(1, 0, 0)), at(1, rgba(0, 0, 1, 0.5))});
  EXPECT_EQ(model, gr::gradient_colorspace::rgb);
  ASSERT_EQ(red_blue.size(), 1u);
  EXPECT_EQ(red_blue[0].start_stop, (gs::normal_stop{0, gs::rgba{1, 0, 0, 1}}));
  EXPECT_EQ(red_blue[0].end_stop, (gs::normal_stop{1, gs::rgba{0, 0, 1, 0.5}}));
  EXPECT_TRUE(red_blue[0].mid_stops.empty());

  // Stop opacity multiplies the colour's alpha.
  const auto quarter = gr::to_normal_stop(f.context(), gr::gradient_colorspace::rgb, at(0, rgba(0, 0, 0, 0.5), 0.5));
  EXPECT_EQ(gs::alpha_of(quarter.normal_stop_color), 0.25);

  // One CMYK stop makes every stop CMYK, the RGB ones through sRGB to CMYK.
  auto [mixed, cmyk_model] = f.intervals({at(0, rgb(1, 1, 1)), at(1, color{cc::cmyk{0, 1, 0, 0}})});
  EXPECT_EQ(cmyk_model, gr::gradient_colorspace::cmyk);
  const auto* white = std::get_if<gs::cmyka>(&mixed[0].start_stop.normal_stop_color);
  ASSERT_TRUE(white);
  // White goes through a profile conversion, so its inks are only near zero and their sum is
  // bounded, not compared exactly. The CMYK stop keeps its numbers and gains alpha 1.
  EXPECT_LT(white->c + white->m + white->y + white->k, 0.05);
  EXPECT_EQ(mixed[0].end_stop.normal_stop_color, (gs::normal_stop_color{gs::cmyka{0, 1, 0, 0, 1}}));

  // A named colour stands for its rule's alternate; unknown names are black.
  f.rules[{"Spot"}] = {{"Spot"}, color{cc::cmyk{0.1, 0.2, 0.3, 0.4}}};
  const color spot{cc::zelvar_overprint{color{cc::named_color{{"Spot"}, 0.3}}}};
  // The model is found through the overprint wrapper and the rule's alternate, CMYK here, which
  // then wins over the RGB stop.
  EXPECT_EQ(gr::stops_colorspace(f.rules, {at(0, rgb(0, 0, 0)), at(1, spot)}), gr::gradient_colorspace::cmyk);
  // The tint 0.3 has no effect on this path: the alternate's inks come out unscaled.
  EXPECT_EQ(gr::to_normal_stop(f.context(), gr::gradient_colorspace::cmyk, at(0, spot)).normal_stop_color,
            (gs::normal_stop_color{gs::cmyka{0.1, 0.2, 0.3, 0.4, 1}}));
  EXPECT_EQ(gr::to_normal_stop(f.context(), gr::gradient_colorspace::rgb, at(0, color{cc::named_color{{"None"}, 1}}))
                .normal_stop_color,
            (gs::normal_stop_color{gs::rgba{0, 0, 0, 1}}));
  // Transparent still needs values in the chosen model: alpha 0 with all four inks at 1.
  EXPECT_EQ(gr::to_normal_stop(f.context(), gr::gradient_colorspace::cmyk, at(0, color{cc::transparent{}}))
                .normal_stop_color,
            (gs::normal_stop_color{gs::cmyka{1, 1, 1, 1, 0}}));

  // Tints per colourant, through overprint wrappers.
  const std::vector<css::color::color_rule> colourants = {{{"Other"}, rgb(0, 0, 0)}, f.rules[{"Spot"}]};
  // Tints follow the order of the colourant list: Other is not the stop's colour and gets 0, Spot
  // gets its tint 0.3.
  const auto tints = gr::stop_tints(at(0, spot), colourants);
  ASSERT_EQ(tints.size(), 2u);
  EXPECT_EQ(tints[0], pdf::number::of_int(0));
  EXPECT_EQ(tints[1], pdf::number::of_float(0.3));
  // 0.5 * 255 = 127.5 rounds up to 128, and alpha is left out of the sample.
  EXPECT_EQ(gr::stop_sample({0, gs::rgba{1, 0.5, 0, 0.2}}), (std::vector<std::int64_t>{255, 128, 0}));
}

TEST(GradientStops, PremultipliedIntervals) {
  stops_fixture f;
  const auto premul = gr::color_interpolation::premultiplied_color_interpolation;
  // A transparent end takes the other end's colour.
  auto [clear, m1] = f.intervals({at(0, color{cc::transparent{}}), at(1, rgb(1, 0, 0))}, premul);
  // With red on both ends the colour is constant and alpha alone changes, so straight
  // interpolation is already right.
  EXPECT_EQ(clear[0].start_stop, (gs::normal_stop{0, gs::rgba{1, 0, 0, 0}}));
  EXPECT_TRUE(clear[0].mid_stops.empty());

  auto [fading, m2] = f.intervals({at(0, rgb(1, 0, 0)), at(1, rgba(0, 0, 1, 0.5))}, premul);
  // Index 31 is offset 0.5, as (31 + 1) / 64. Alpha there is (1 + 0.5) / 2 = 0.75. Red is mixed
  // after multiplying by alpha, (1 * 1 + 0 * 0.5) / 2 = 0.5, then divided by 0.75, about 0.667.
  // Straight interpolation would give 0.5, which is why such an interval needs mid stops.
  ASSERT_EQ(fading[0].mid_stops.size(), 62u);
  const auto& middle = std::get<gs::rgba>(fading[0].mid_stops[31].normal_stop_color);
  EXPECT_DOUBLE_EQ(middle.alpha, 0.75);
  EXPECT_NEAR(middle.r, 0.5 / 0.75, 1e-12);
  EXPECT_DOUBLE_EQ(fading[0].mid_stops[31].normal_stop_offset, 0.5);

  // Equal alphas need nothing, whatever the colours.
  auto [same, m3] = f.intervals({at(0, rgba(1, 0, 0, 0.5)), at(1, rgba(0, 0, 1, 0.5))}, premul);
  // With one alpha a on both ends the factor cancels: (a * c0 + a * c1) / 2 / a is the plain mean.
  EXPECT_TRUE(same[0].mid_stops.empty());

  // Colours of two models have no common components to mix; stops have to be brought to one model
  // by to_normal_stop first.
  EXPECT_EQ(test_support::raised_by([] {
              gr::interpolate_stop_color_normal({0, gs::rgba{}}, {1, gs::cmyka{}}, 1, 2);
            }),
            "interpolate_stop_color_normal: stop color mismatch");
}

TEST(GradientStops, ConversionToGrayAddsMidStops) {
  stops_fixture f;
  const auto gray = lcms::open_profile_from_memory(icc_profiles::gray());
  ASSERT_TRUE(gray);
  // The transforms are made for the same gray profile that conversion names as its destination
  // below; the two have to agree.
  auto transforms = colorconv::make_colorconv(f.log.handle, f.loader, f.cache, *gray,
                                              color_conversion::rendering_intent::relative_colorimetric_bpc);
  ASSERT_TRUE(transforms);
  colorconv::colorconv conversion;
  conversion.colorconv_dest_profile_ref = colorconv::dest_profile_not_embedded{pdf::color::device_gray{}};
  conversion.colorconv_dest_profile = *gray;
  conversion.colorconv_transforms = *transforms;
  auto [intervals, model] = f.intervals({at(0, rgb(1, 0, 0)), at(1, rgb(0, 0, 1))},
                                        gr::color_interpolation::normal_color_interpolation, conversion);
  // The destination decides the model, although both stops are RGB.
  EXPECT_EQ(model, gr::gradient_colorspace::gray);
  ASSERT_EQ(intervals.size(), 1u);
  // The gray of a mixed RGB colour is in general not the mix of the two grays, so points in
  // between are converted too.
  EXPECT_EQ(intervals[0].mid_stops.size(), 30u);
  EXPECT_TRUE(std::holds_alternative<gs::graya>(intervals[0].start_stop.normal_stop_color));
  for (const auto& m : intervals[0].mid_stops) EXPECT_TRUE(std::holds_alternative<gs::graya>(m.normal_stop_color));
  EXPECT_DOUBLE_EQ(intervals[0].mid_stops[0].normal_stop_offset, 1.0 / 32);
}

}  // namespace
}  // namespace zelvar::test

namespace zelvar::test {
namespace {

// Shading functions of pad gradients, read back from the written objects.
struct shading_fixture : stops_fixture {
  // The file and the map last as long as the fixture: object numbers run on from write to write,
  // and a colour space written once can be found again.
  memory_pdf pdf;
  writepdf::colorspace::colorspace_map map;
  writepdf::device_colors::device_colors dc;  // every device space left device-dependent
  std::optional<colorconv::colorconv> conversion;
  bool compress = false;
  gr::gradient_shading write(const std::vector<gs::stop>& stops,
                                     gr::spread_method spread = gr::spread_method::spreadmethod_pad,
                                     gr::gradient_type type = gr::linear{0, 0, 100, 0}) {
    return gr::write_gradient_shading_function({log.handle, loader, compress, rules, dc, cache, conversion},
                                               {type, stops, spread, matrix::identity()},
                                               gr::color_interpolation::normal_color_interpolation,
                                               std::pair{matrix::point{0, 0}, matrix::point{200, 50}}, map, pdf.w());
  }
};

TEST(GradientShadings, FunctionsAndStitching) {
  const color red = rgb(1, 0, 0), blue = rgb(0, 0, 1);
  struct row {
    std::string what;
    std::vector<gs::stop> stops;
    std::string shading;  // the shading function; "A" and "B" stand for the numbers of the first two written
  };
  // Exponent N 1 makes the function linear, C0 + t * (C1 - C0) for t from 0 to 1, wherever the
  // interval lies in the gradient. Encode in the type 3 rows maps each interval to 0 to 1, so the
  // same colour pair at another place can share an object.
  const std::string red_to_blue =
      "<</FunctionType 2\n/Domain [0 1]\n/Range [0 1 0 1 0 1]\n/C0 [1 0 0]\n/C1 [0 0 1]\n/N 1>>";
  // From three stops on, n stops give n - 1 functions and n - 2 bounds: the long row has seven
  // stops, six functions and five bounds. Bounds at the ends move to 0.00001 and 0.99999, since
  // PDF wants them strictly inside Domain. In the last row red to blue occurs from 0 to 1/3 and
  // from 2/3 to 1, so A is listed twice.
  const std::vector<row> rows = {
      {"two stops", {at(0, red), at(1, blue)}, red_to_blue},
      {"three stops", {at(0, red), at(0.5, blue), at(1, red)},
       "<</FunctionType 3\n/Domain [0 1]\n/Range [0 1 0 1 0 1]\n/Functions [A 0 R B 0 R]\n/Bounds [0.5000]\n"
       "/Encode [0 1 0 1]>>"},
      {"a bound at 0", {at(0, red), at(0, blue), at(1, blue)},
       "<</FunctionType 3\n/Domain [0 1]\n/Range [0 1 0 1 0 1]\n/Functions [A 0 R B 0 R]\n/Bounds [0.00001]\n"
       "/Encode [0 1 0 1]>>"},
      {"bounds at 0 and 1 move in, and never decrease",
       {at(0, red), at(0, blue), at(0, red), at(0.5, blue), at(1, red), at(1, blue), at(1, red)},
       "<</FunctionType 3\n/Domain [0 1]\n/Range [0 1 0 1 0 1]\n/Functions [A 0 R B 0 R A 0 R B 0 R A 0 R B 0 R]\n"
       "/Bounds [0.00001 0.00001 0.5000 0.99999 0.99999]\n/Encode [0 1 0 1 0 1 0 1 0 1 0 1]>>"},
      {"equal intervals shared", {at(0, red), at(1.0 / 3, blue), at(2.0 / 3, red), at(1, blue)},
       "<</FunctionType 3\n/Domain [0 1]\n/Range [0 1 0 1 0 1]\n/Functions [A 0 R B 0 R A 0 R]\n"
       "/Bounds [0.3333 0.6667]\n/Encode [0 1 0 1 0 1]>>"},
  };
  for (const auto& r : rows) {
    // A fresh file for each row restarts object numbering at 1, which the substitution below
    // relies on.
    shading_fixture f;
    auto got = f.write(r.stops);
    std::string want = r.shading;
    // Each replacement takes one letter away, so the search ends, and matching the letter together
    // with 0 R leaves other capitals alone. In the inner loop at is a string position and hides
    // the helper of that name.
    for (auto [letter, n] : {std::pair{'A', 1}, std::pair{'B', 2}})
      for (auto at = want.find(std::string(1, letter) + " 0 R"); at != std::string::npos;
           at = want.find(std::string(1, letter) + " 0 R"))
        want.replace(at, 1, std::to_string(n));
    EXPECT_EQ(f.pdf.object(got.function.index), want) << r.what;
    EXPECT_TRUE(std::holds_alternative<pdf::color::device_rgb>(got.colorspace)) << r.what;
    // With two stops the shading function is object 1 itself. Otherwise object 1 is the first
    // interval, red to blue in all these rows, written ahead of the function that refers to it.
    if (r.what != "two stops") {
      EXPECT_EQ(f.pdf.object(1), red_to_blue) << r.what;
    }
  }
}

TEST(GradientShadings, ColourSpaceAndUnbuiltPaths) {
  {
    // One CMYK stop: a CMYK shading, mapped by the device-colour policy.
    shading_fixture f;
    auto got = f.write({at(0, rgb(1, 0, 0)), at(1, color{cc::cmyk{0, 0, 0, 1}})});
    EXPECT_TRUE(std::holds_alternative<pdf::color::device_cmyk>(got.colorspace));
    // The policy is all that changes between the two writes; the same stops then come out in an
    // ICC-based space.
    f.dc.use_device_cmyk = writepdf::device_colors::device_cmyk_use::device_cmyk_map_to_fallback_cmyk;
    got = f.write({at(0, rgb(1, 0, 0)), at(1, color{cc::cmyk{0, 0, 0, 1}})});
    EXPECT_TRUE(std::holds_alternative<pdf::color::icc_based>(got.colorspace));
  }
  shading_fixture f;
  f.rules[{"Gold"}] = {{"Gold"}, rgb(1, 0.8, 0)};
  f.rules[{"Silver"}] = {{"Silver"}, rgb(0.7, 0.7, 0.7)};
  // All stops named: a DeviceN space of Gold and Silver, tints as components.
  const std::vector<gs::stop> gold_silver = {at(0, color{cc::named_color{{"Gold"}, 0.5}}),
                                             at(1, color{cc::named_color{{"Silver"}, 1}})};
  auto named = f.write(gold_silver);
  const auto* space = std::get_if<pdf::color::separation_or_device_n>(&named.colorspace);
  ASSERT_TRUE(space);
  const std::string devicen = f.pdf.object(space->space.index);
  EXPECT_TRUE(devicen.starts_with("[/DeviceN [/Gold /Silver] /DeviceRGB ")) << devicen;
  // One component per colourant: half Gold is 0.5 0, full Silver 0 1. The alternate space above is
  // DeviceRGB, as both rules hold RGB colours.
  EXPECT_EQ(f.pdf.object(named.function.index),
            "<</FunctionType 2\n/Domain [0 1]\n/Range [0 1 0 1]\n/C0 [0.5000 0]\n/C1 [0 1]\n/N 1>>");
  // A second gradient in the same colours shares the space.
  auto again = f.write(gold_silver, gr::spread_method::spreadmethod_reflect);
  // The spread changes the function but not the space, so the object written first is found again.
  EXPECT_EQ(std::get<pdf::color::separation_or_device_n>(again.colorspace).space, space->space);
  // A name without a rule takes the normal path.
  EXPECT_TRUE(std::holds_alternative<pdf::color::device_rgb>(
      f.write({at(0, color{cc::named_color{{"Gold"}, 0.5}}), at(1, color{cc::named_color{{"Tin"}, 1}})}).colorspace));
  // A single stop spans no interval, so there is no function to write.
  EXPECT_EQ(test_support::raised_by([&] { (void)f.write({at(0, rgb(1, 0, 0))}); }),
            "write_gradient_shading_function: no functions");
}

TEST(GradientShadings, DeviceNTintTransforms) {
  struct row {
    std::string what;
    std::vector<std::vector<double>> values;
    bool additive;
    std::string want;
  };
  // Additive components are 1 less the sum of tint * (1 - value). With Gold 0.5 and Silver 1, red
  // is 1 - 0.25 = 0.75, green 1 - (0.08 + 0.25) = 0.67, blue 1 - (0.5 + 0.25) = 0.25. CMYK sums
  // tint * value. Each result pushed puts the inputs one deeper, so the index numbers grow; the
  // closing roll brings the inputs to the top to be popped. Zero terms are dropped and factors of
  // 1 are not written.
  const std::vector<row> rows = {
      {"gold and silver", {{1, 0.84, 0}, {0.75, 0.75, 0.75}}, true,
       "{ 0 index 0.2500 mul 1 exch sub\n2 index 0.1600 mul 2 index 0.2500 mul add 1 exch sub\n"
       "3 index 3 index 0.2500 mul add 1 exch sub\n5 3 roll pop pop }"},
      {"one red colourant", {{1, 0, 0}}, true, "{ 1\n1 index 1 exch sub\n2 index 1 exch sub\n4 3 roll pop }"},
      {"white adds nothing", {{1, 1, 1}}, true, "{ 1\n1\n1\n4 3 roll pop }"},
      {"black in CMYK", {{0, 0, 0, 1}}, false, "{ 0\n0\n0\n3 index\n5 4 roll pop }"},
  };
  for (const auto& r : rows) EXPECT_EQ(gr::devicen_tint_program(r.values, r.additive), r.want) << r.what;
}

TEST(GradientShadings, RepeatAndReflectAreFunctionBased) {
  struct row {
    std::string what;
    bool compress;
    std::vector<gs::stop> stops;
    bool deflated;
  };
  // The stops are the same in both rows, so the compress flag alone decides.
  const std::vector<row> rows = {
      {"long program, compressing", true, {at(0, rgb(1, 0, 0)), at(0.5, rgb(0, 1, 0)), at(1, rgb(0, 0, 1))}, true},
      {"long program, not compressing", false, {at(0, rgb(1, 0, 0)), at(0.5, rgb(0, 1, 0)), at(1, rgb(0, 0, 1))},
       false},
  };
  for (const auto& r : rows) {
    shading_fixture f;
    f.compress = r.compress;
    auto got = f.write(r.stops, gr::spread_method::spreadmethod_repeat);
    const auto* kind = std::get_if<gr::function_based_shading>(&got.shading_type);
    // y is measured in the same unit as x, the vector's length: 50 / 100 = 0.5.
    ASSERT_TRUE(kind) << r.what;
    // The vector of length 100 along x, over the box 200 wide: t from 0 to 2.
    EXPECT_EQ(kind->domain, (pdf::pattern::function_based_shading_domain{0, 2, 0, 0.5})) << r.what;
    const std::string o = f.pdf.object(got.function.index);
    EXPECT_NE(o.find("/FunctionType 4\n/Domain [0.0000 2.0000 0.0000 0.5000]\n/Range [0 1 0 1 0 1]"), std::string::npos)
        << r.what << o;
    EXPECT_EQ(o.find("/Filter /FlateDecode") != std::string::npos, r.deflated) << r.what << o;
  }
  // A program of 80 bytes or less is never compressed.
  shading_fixture f;
  // The text has 2 + 76 + 1 = 79 bytes, just under the limit, so it stays plain though compression
  // is asked for.
  pdf::function::function short_program{{{pdf::number::of_int(0), pdf::number::of_int(1)}},
                                        {{pdf::number::of_int(0), pdf::number::of_int(1)}},
                                        pdf::function::postscript_calculator{"{ " + std::string(76, ' ') + "}"}};
  const pdf::ref r = gr::write_function_object(true, short_program, f.pdf.w());
  EXPECT_EQ(f.pdf.object(r.index).find("/Filter"), std::string::npos);
}

}  // namespace
}  // namespace zelvar::test

#include "writepdf/gradient_opacity.h"

namespace zelvar::test {
namespace {

namespace go = writepdf::pattern::gradient_opacity;

TEST(GradientOpacity, MaskFormAndFunctions) {
  const std::pair<matrix::point, matrix::point> box{{0, 0}, {100, 50.5}};
  struct row {
    std::string what;
    gr::gradient_description gradient;
    std::string function;  // inside the form's shading, or "" for a function object
    std::string content;
  };
  const gr::linear across{0, 0, 100, 0};
  // Alpha alone reaches the mask, as a gray level: opaque is 1, half opacity 0.5, and the red,
  // blue or black is dropped. A matrix other than identity becomes a cm before sh. The functions
  // of three stops stand inline in the shading, not as separate objects.
  const std::vector<row> rows = {
      {"two stops", {across, {at(0, rgb(1, 0, 0)), at(1, rgba(0, 0, 1, 0.5))}, gr::spread_method::spreadmethod_pad,
                     matrix::identity()},
       "/Function <</FunctionType 2\n/Domain [0 1]\n/Range [0 1]\n/C0 [1]\n/C1 [0.5000]\n/N 1>>", "/S1 sh\n"},
      {"stop opacity counts like alpha",
       {across, {at(0, rgb(1, 0, 0)), at(1, rgb(0, 0, 1), 0.5)}, gr::spread_method::spreadmethod_pad,
        matrix::translate(10, 0)},
       "/Function <</FunctionType 2\n/Domain [0 1]\n/Range [0 1]\n/C0 [1]\n/C1 [0.5000]\n/N 1>>", "1.0000 0.0000 0.0000 1.0000 10.0000 0.0000 cm\n/S1 sh\n"},
      {"three stops",
       {across, {at(0, rgb(0, 0, 0)), at(0.4, rgba(0, 0, 0, 0.2)), at(1, rgb(0, 0, 0))},
        gr::spread_method::spreadmethod_pad, matrix::identity()},
       "/Function <</FunctionType 3\n/Domain [0.0000 1.0000]\n/Range [0 1]\n/Functions [<</FunctionType 2\n"
       "/Domain [0 1]\n/Range [0 1]\n/C0 [1]\n/C1 [0.2000]\n/N 1>> <</FunctionType 2\n/Domain [0 1]\n/Range [0 1]\n"
       "/C0 [0.2000]\n/C1 [1]\n/N 1>>]\n/Bounds [0.4000]\n/Encode [0 1 0 1]>>",
       "/S1 sh\n"},
  };
  for (const auto& r : rows) {
    memory_pdf m;
    // The caller reserves the mask's number first, so the mask is object 1 and the form object 2,
    // as /G shows.
    const pdf::ref mask = pdf::new_ref(m.w());
    go::stop_opacity_function(true, mask, box, r.gradient, m.w());
    // A luminosity mask reads the form's gray as opacity, which is why stop alphas can be painted
    // in DeviceGray.
    EXPECT_EQ(m.object(mask.index), "<</Type /Mask\n/S /Luminosity\n/G 2 0 R>>") << r.what;
    const std::string form = m.object(2);
    EXPECT_NE(form.find("/Type /XObject\n/Subtype /Form\n/FormType 1\n/Resources <</Shading <</S1 <</ShadingType 2\n"
                        "/ColorSpace /DeviceGray\n/Coords [0.0000 0.0000 100.0000 0.0000]\n/Extend [true true]\n" +
                        r.function + ">>>>>>\n/BBox [0 0 100 50.5000]\n/Group <</Type /Group\n/S /Transparency\n"
                                     "/CS /DeviceGray\n/I true>>>>\nstream\n" + r.content + "\nendstream"),
              std::string::npos)
        << r.what << form;
    // Compression is asked for, yet the short content stream stays plain.
    EXPECT_EQ(form.find("/Filter"), std::string::npos) << r.what;
  }

  // Reflect: a function-based shading whose program is compressed however short.
  memory_pdf m;
  const pdf::ref mask = pdf::new_ref(m.w());
  go::stop_opacity_function(true, mask, box,
                            {across, {at(0, rgb(0, 0, 0)), at(1, rgba(0, 0, 0, 0))},
                             gr::spread_method::spreadmethod_reflect, matrix::identity()},
                            m.w());
  // Object 2 is now the program instead of the form, so the shading is searched for in the whole
  // file. Domain is the box over the vector's length: 100 / 100 = 1 and 50.5 / 100 = 0.505.
  EXPECT_NE(m.object(2).find("/Filter /FlateDecode\n/FunctionType 4\n/Domain [0.0000 1.0000 0.0000 0.5050]"),
            std::string::npos)
      << m.object(2);
  EXPECT_NE(m.text().find("/ShadingType 1\n/ColorSpace /DeviceGray\n/Domain [0.0000 1.0000 0.0000 0.5050]\n"
                             "/Matrix [100.0000 0.0000 -0.0000 100.0000 0.0000 0.0000]\n/Function 2 0 R>>"),
            std::string::npos)
      << m.text();

  // One stop gives no interval to fade over, so this raises as the colour shading does, with its
  // own message.
  EXPECT_EQ(test_support::raised_by([] {
              memory_pdf p;
              go::stop_opacity_function(false, pdf::new_ref(p.w()), {}, {gr::linear{}, {at(0, rgb(0, 0, 0))}, gr::spread_method::spreadmethod_pad, matrix::identity()}, p.w());
            }),
            "stop_opacity_function: singleton list");
}

}  // namespace
}  // namespace zelvar::test
