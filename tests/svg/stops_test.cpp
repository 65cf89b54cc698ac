#include <gtest/gtest.h>

#include "svg/stops.h"

namespace zelvar::svg {
namespace {

namespace cc = css::color::computed;

css::color::color rgb(double r, double g, double b) { return {cc::rgb{r, g, b}}; }
const css::color::color red = rgb(1, 0, 0), blue = rgb(0, 0, 1);

std::vector<double> offsets(const stops& l) {
  std::vector<double> out;
  for (const auto& s : l) out.push_back(s.stop_offset);
  return out;
}

TEST(Stops, Normalise) {
  // Made non-decreasing, then completed at both ends with the end colours.
  const stops out = normalise_svg_stops({{0.3, red, 1}, {0.2, blue, 1}, {0.5, red, 1}});
  EXPECT_EQ(offsets(out), (std::vector<double>{0, 0.3, 0.3, 0.5, 1}));
  EXPECT_EQ(out.front().stop_color, red);
  EXPECT_EQ(out.back().stop_color, red);
  // A run of nearly equal offsets keeps its first and last stop; a hard
  // edge of two stays.
  const stops run = drop_redundant_stops({{0.5, red, 1}, {0.50005, blue, 1}, {0.5, red, 1}, {0.5, blue, 0.5}});
  ASSERT_EQ(run.size(), 2u);
  EXPECT_EQ(run[1].stop_opacity, 0.5);
  EXPECT_EQ(drop_redundant_stops({{0.5, red, 1}, {0.5, blue, 1}}).size(), 2u);
  // Alike stops collapse to one.
  EXPECT_EQ(normalise_svg_stops({{0, red, 1}, {1, red, 1}}).size(), 1u);
  EXPECT_TRUE(normalise_svg_stops({}).empty());
}

TEST(Stops, ClipToUnitInterpolatesAtTheCuts) {
  // Red at -0.5 and blue at 0.5: the colour at 0 is the premultiplied
  // halfway colour.
  const stops out = clip_stops_to_unit({{-0.5, red, 1}, {0.5, blue, 1}});
  ASSERT_EQ(offsets(out), (std::vector<double>{0, 0.5, 1}));
  EXPECT_EQ(out[0].stop_color, rgb(0.5, 0, 0.5));
  EXPECT_EQ(out[2].stop_color, blue);
  // Both sides outside: the two cuts interpolated.
  const stops across = clip_stops_to_unit({{-1, red, 1}, {3, blue, 1}});
  ASSERT_EQ(offsets(across), (std::vector<double>{0, 1}));
  EXPECT_EQ(across[1].stop_color, rgb(0.5, 0, 0.5));
  // Several stops at exactly 0 keep the last, at exactly 1 the first.
  const stops ends = clip_stops_to_unit({{0, red, 1}, {0, blue, 1}, {1, red, 1}, {1, blue, 1}});
  ASSERT_EQ(ends.size(), 2u);
  EXPECT_EQ(ends[0].stop_color, blue);
  EXPECT_EQ(ends[1].stop_color, red);
  // Everything beyond one end: that colour throughout, one stop.
  EXPECT_EQ(clip_stops_to_unit({{2, red, 1}, {3, red, 1}}).size(), 1u);
  // Named colours cannot be interpolated: the nearest colour is used.
  const css::color::color named{cc::named_color{{"spot"}, 1}};
  const stops kept = clip_stops_to_unit({{-1, named, 1}, {0.5, blue, 1}});
  EXPECT_EQ(kept.front().stop_color, named);
}

TEST(Stops, InterpolationStaysInItsColourFamily) {
  // Towards transparent the colour keeps its hue (premultiplied).
  auto fade = interpolate_stop({0, red, 1}, {1, {cc::transparent{}}, 1}, 0.5);
  ASSERT_TRUE(fade);
  EXPECT_EQ(fade->stop_color, (css::color::color{cc::rgba{1, 0, 0, 0.5}}));
  // CMYK with transparent, and the opacity interpolated.
  auto ink = interpolate_stop({0, {cc::cmyk{0, 0, 0, 1}}, 1}, {1, {cc::transparent{}}, 0}, 0.25);
  ASSERT_TRUE(ink);
  EXPECT_EQ(ink->stop_color, (css::color::color{cc::cmyka{0, 0, 0, 1, 0.75}}));
  EXPECT_DOUBLE_EQ(ink->stop_opacity, 0.75);
  // Mixed families and a shared offset give nothing.
  EXPECT_FALSE(interpolate_stop({0, red, 1}, {1, {cc::cmyk{0, 0, 0, 1}}, 1}, 0.5));
  EXPECT_FALSE(interpolate_stop({0.5, red, 1}, {0.5, blue, 1}, 0.5));
}

}  // namespace
}  // namespace zelvar::svg
