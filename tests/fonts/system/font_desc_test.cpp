/*
 * Checks how a font face is scored against a request and how a font-face rule becomes a
 * description. The tests build faces and requests through two helpers, hand them to quality, and
 * read either one part of the score or the index that best picks by comparing whole scores. A
 * lower score is the nearer match, so zero in a part means no penalty there.
 */
#include "fonts/system/font_desc.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace zelvar::font_desc {
namespace {

using css::fonts::font_props;
using css::fonts::font_stretch;
using css::fonts::font_style;
using css::fonts::font_variant_caps;

font_desc0 face(font_style s, std::int64_t w, int width = 5,
                font_variant_caps c = font_variant_caps::font_variant_caps_normal) {
  font_desc0 d;
  d.style = s;
  d.weight = w;
  d.width = width;
  d.variant_caps = c;
  return d;
}

font_props request(font_style s, std::int64_t w, font_stretch st = font_stretch::normal,
                   font_variant_caps c = font_variant_caps::font_variant_caps_normal) {
  font_props p;
  p.style = s;
  p.weight.value = w;
  p.stretch = st;
  p.variant_caps = c;
  return p;
}

// Index of the best of the faces; the first of equals wins, as in matching.
size_t best(const std::vector<font_desc0>& faces, const font_props& r) {
  // The list must not be empty: with no faces this still gives index 0.
  size_t b = 0;
  for (size_t i = 1; i < faces.size(); ++i)
    if (quality(faces[i], r) < quality(faces[b], r)) b = i;
  return b;
}

TEST(Quality, WeightPrefersTheCssDirection) {
  struct case_t {
    // Both faces lie 100 from the wanted weight, so distance alone cannot choose: 400 must go up
    // to 500, while 500 goes down to 400.
    std::int64_t want, a, b, pick;
  } cases[] = {{400, 300, 500, 500}, {500, 400, 600, 400}, {300, 200, 400, 200}, {600, 500, 700, 700}};
  for (auto c : cases) {
    auto r = request(font_style::normal, c.want);
    auto pick = best({face(font_style::normal, c.a), face(font_style::normal, c.b)}, r);
    EXPECT_EQ(pick == 0 ? c.a : c.b, c.pick) << c.want;
  }
  EXPECT_EQ(quality(face(font_style::normal, 500), request(font_style::normal, 400)).weight, 98);
  EXPECT_EQ(quality(face(font_style::normal, 400), request(font_style::normal, 500)).weight, 99);
}

TEST(Quality, StyleOutweighsEverythingElse) {
  EXPECT_EQ(best({face(font_style::normal, 400), face(font_style::oblique, 400)}, request(font_style::italic, 400)),
            1u);
  EXPECT_EQ(best({face(font_style::normal, 400), face(font_style::italic, 400)}, request(font_style::oblique, 400)),
            1u);
  // Index 0 would also come from a tie, so this shows no more than that oblique does not beat
  // italic for an upright request.
  EXPECT_EQ(best({face(font_style::italic, 400), face(font_style::oblique, 400)}, request(font_style::normal, 400)),
            0u);
  // The upright face wins although its weight is 500 off and the italic's is exact.
  EXPECT_EQ(best({face(font_style::italic, 400), face(font_style::normal, 900)}, request(font_style::normal, 400)),
            1u);
}

TEST(Quality, StretchAndCapitals) {
  auto condensed = request(font_style::normal, 400, font_stretch::condensed);
  EXPECT_EQ(quality(face(font_style::normal, 400, 3), condensed).stretch, 0);
  // Condensed is width 3, so width 4 is one step away and costs 100.
  EXPECT_EQ(quality(face(font_style::normal, 400, 4), condensed).stretch, 100);
  EXPECT_EQ(best({face(font_style::normal, 400, 4), face(font_style::normal, 400, 7)}, condensed), 0u);
  // A width outside 1 to 9 counts as condensed.
  EXPECT_EQ(quality(face(font_style::normal, 400, 0), condensed).stretch, 0);

  auto small = request(font_style::normal, 400, font_stretch::normal, font_variant_caps::small_caps);
  EXPECT_EQ(quality(face(font_style::normal, 400), small).caps, 1000);
  // All small capitals meet a request for small capitals at no cost.
  EXPECT_EQ(quality(face(font_style::normal, 400, 5, font_variant_caps::all_small_caps), small).caps, 0);
  EXPECT_EQ(quality(face(font_style::normal, 400, 5, font_variant_caps::small_caps), request(font_style::normal, 400))
                .caps,
            1000);
}

TEST(FontDesc, FromRule) {
  css::fonts::font_face rule;
  rule.family = "serif";
  rule.width = font_stretch::ultra_expanded;
  // The weight comes through as 650, not rounded to a hundred.
  rule.weight.value = 650;
  auto d = from_font_face(rule);
  EXPECT_TRUE(d.desc0.fallback);
  EXPECT_EQ(d.desc0.width, 9);
  EXPECT_EQ(d.desc0.weight, 650);
  EXPECT_EQ(d.desc0.origin, font_desc_origin::font_desc_origin_font_face);
  // Case matters: "serif" marks the description as a fallback, "Serif" does not.
  rule.family = "Serif";
  EXPECT_FALSE(from_font_face(rule).desc0.fallback);
}

}  // namespace
}  // namespace zelvar::font_desc
