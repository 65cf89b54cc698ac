#include "fonts/glyph_run_metrics.h"

#include <gtest/gtest.h>

#include "fonts/glyphs.h"

namespace zelvar::glyph_run_metrics {
namespace {

fonts::grapheme of(double advance_em, fonts::place_adjust place = fonts::adjust_none{}, bool small_caps = false,
                   double kerning = 0) {
  auto g = std::make_shared<fonts::shaped_glyph>();
  g->glyph.hori_advance = advance_em;
  g->small_caps = small_caps;
  return {g, place, kerning, {}};
}

TEST(GraphemePositions, PenPlacementsAndSpacing) {
  EXPECT_EQ(grapheme_positions(false, {}, 10, 1).second, 0);
  auto [plain, total] = grapheme_positions(false, {of(0.6), of(0.5)}, 10, 1);
  EXPECT_EQ(plain[0].second, (position{0, 0}));
  EXPECT_EQ(plain[1].second, (position{7, 0}));
  EXPECT_DOUBLE_EQ(total, 12);

  // A distance moves the drawing, not the pen.
  auto moved = grapheme_positions(false, {of(0.5, fonts::adjust_distance{0.1, 0.2}), of(0.5)}, 10, 0).first;
  EXPECT_DOUBLE_EQ(moved[0].second.x, 1);
  EXPECT_DOUBLE_EQ(moved[0].second.y, -2);
  EXPECT_DOUBLE_EQ(moved[1].second.x, 5);

  // An anchor moves the pen: the next grapheme follows the anchored one.
  auto anchored =
      grapheme_positions(false, {of(0.5), of(0.4, fonts::adjust_anchor{{0.6, 0}, {0.1, 0}}), of(0.5)}, 10, 0).first;
  EXPECT_DOUBLE_EQ(anchored[1].second.x, 5);
  EXPECT_DOUBLE_EQ(anchored[2].second.x, 9);

  // Small capitals measure and kern at 0.8 of the size.
  auto [small, width] = grapheme_positions(false, {of(0.5, fonts::adjust_none{}, true, 0.1)}, 10, 0);
  EXPECT_DOUBLE_EQ(width, 4.8);
  EXPECT_DOUBLE_EQ(fonts::graphemes_width(false, std::vector{of(0.5, fonts::adjust_none{}, true)}, 10), 4);
}

}  // namespace
}  // namespace zelvar::glyph_run_metrics
