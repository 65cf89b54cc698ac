/*
 * Adds up a run's advances to find the last glyph's origin and the matrix after the run, then
 * joins the font box placed at the first and last origins. The scaled box travels in the cache,
 * which callers pass on to the next run.
 */
#include "gir/gir_text_bbox.h"

namespace zelvar::gir_text_bbox {

run_box glyph_run_bbox(const font_provider& fonts, const text_bbox_gs& gs, const fonts::font_ref& font,
                       std::span<const gir::shown_glyph> glyphs,
                       const matrix::matrix& tm, const font_cache& cache) {
  if (glyphs.empty()) return {std::nullopt, tm, cache};
  const bool vertical = gs.writing_mode == css::box::writing_mode::vertical;
  double total = 0, before_last = 0;
  for (std::size_t i = 0; i < glyphs.size(); ++i) {
    // The last glyph's origin: at size 10 and spacing 1, advances 0.5 and 0.6 give 6 here and a
    // total of 13.
    if (i + 1 == glyphs.size()) before_last = total;
    const double adv = vertical ? glyphs[i].vert_advance : glyphs[i].hori_advance;
    total += adv * gs.text_font_size + gs.text_character_spacing;
  }
  // Vertical text advances along the matrix's second axis.
  const double ax = vertical ? tm.c : tm.a, ay = vertical ? tm.d : tm.b;
  matrix::matrix after = tm, last = tm;
  after.tx = tm.tx + total * ax;
  after.ty = tm.ty + total * ay;
  last.tx = tm.tx + before_last * ax;
  last.ty = tm.ty + before_last * ay;

  const fonts::font_id id = fonts.get_glyph_font_id(font, glyphs.front().index);
  font_cache out_cache = cache;
  const auto* hit = std::get_if<last_used_font>(&cache);
  // Size must match as well as font, since the cached corners are already scaled. The first
  // glyph's font stands for the whole run.
  if (!hit || hit->last_used_font_id != id || !(hit->last_used_font_size == geom::real(gs.text_font_size))) {
    const font_box fb = fonts.glyph_font_box(font);
    if (fb.units_per_em == 0) return {std::nullopt, after, cache};
    const double k = gs.text_font_size / static_cast<double>(fb.units_per_em);
    const double x0 = fb.x_min * k, y0 = fb.y_min * k, x1 = fb.x_max * k, y1 = fb.y_max * k;
    out_cache = last_used_font{id, gs.text_font_size, {x0, y0}, {x1, y0}, {x0, y1}, {x1, y1}};
  }
  const auto& f = std::get<last_used_font>(out_cache);
  gir_bbox::bbox b = gir_bbox::of_transformed_points(tm, f.corner0, {f.corner1, f.corner2, f.corner3});
  for (const point& c : {f.corner0, f.corner1, f.corner2, f.corner3}) b = gir_bbox::add_transformed_point(last, c, b);
  if (!gir_bbox::is_finite(b)) return {std::nullopt, after, out_cache};
  return {b, after, out_cache};
}

gir_bbox::bbox stroke_bbox(geom::stroke_linejoin join, const gir_bbox::bbox& box, double w,
                           double miter_limit) {
  const double m = miter_limit >= 1 ? miter_limit : 1;
  // Width 2 with miter limit 10 grows each side by 11, other joins by 1.
  const double e = join == geom::stroke_linejoin::miter ? (w + m * w) / 2 : w / 2;
  return {box.x_min - e, box.y_min - e, box.x_max + e, box.y_max + e};
}

}  // namespace zelvar::gir_text_bbox
