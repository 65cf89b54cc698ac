/*
 * Walks a shaped run once with a pen that moves by advance, kerning and spacing, and places each
 * grapheme at the pen, shifted from it, or anchored to the grapheme placed just before.
 */
#include "fonts/glyph_run_metrics.h"

#include "fonts/glyphs.h"

namespace zelvar::glyph_run_metrics {

std::pair<std::vector<std::pair<fonts::grapheme, position>>, double> grapheme_positions(
    bool vertical, const std::vector<fonts::grapheme>& run, double size, double spacing) {
  std::vector<std::pair<fonts::grapheme, position>> placed;
  if (run.empty()) return {placed, 0};
  position pen, previous;
  for (const fonts::grapheme& g : run) {
    double w = fonts::glyph_font_size(*g.base_glyph, size);
    double a = fonts::glyph_advance(vertical, g, size).first;
    double k = g.kerning == 0 ? 0 : g.kerning * w;
    position at = pen;
    double x_from = pen.x;
    if (const auto* an = std::get_if<fonts::adjust_anchor>(&g.place.value())) {
      // Brings the previous grapheme's point onto this one's.
      at = {previous.x + an->first.x * w - an->second.x * w, previous.y - (an->first.y * w - an->second.y * w)};
      x_from = at.x;
    } else if (const auto* d = std::get_if<fonts::adjust_distance>(&g.place.value())) {
      at = {pen.x + d->dx * w, pen.y - d->dy * w};
    }
    // Counts on from x_from: an anchored grapheme moves the pen from its own x, a distance
    // adjustment leaves the pen's path alone.
    pen = {x_from + a + k + spacing, 0};
    placed.emplace_back(g, at);
    previous = at;
  }
  // Two advances of 10 with spacing 2 leave the pen at 24, so the total is 22.
  return {std::move(placed), pen.x - spacing};
}

}  // namespace zelvar::glyph_run_metrics
