#pragma once
// The box of a run of glyphs shown by a text operator: the font's overall box
// at the font size, placed at the first glyph's origin and at the last
// glyph's, in the space the text matrix maps to. The text matrix advances by
// each glyph's advance times the size plus the character spacing; the box of
// the last font used is kept so that runs in one font compute it once.
// Fonts are reached through a provider, which font loading implements.
#include <compare>
#include <cstdint>
#include <optional>
#include <span>
#include <tuple>
#include <variant>
#include <vector>

#include "css/props/writing_mode.h"
#include "fonts/fonts.h"
#include "geom/gir_bbox.h"
#include "geom/path.h"
#include "gir/pooled.h"

namespace zelvar::gir_text_bbox {

using geom::real;
using matrix::point;

// A font's overall box in font units, with its units per em.
struct font_box {
  std::int64_t x_min = 0, y_min = 0, x_max = 0, y_max = 0;
  std::int64_t units_per_em = 0;
};

// What text boxes need of the fonts in use.
class font_provider {
 public:
  virtual ~font_provider() = default;
  // The PDF number of the subfont of the glyph's used font that holds the
  // glyph; throws program_error "attempt to get font id of unused glyph"
  // when none does.
  virtual fonts::font_id get_glyph_font_id(const fonts::font_ref& font, std::uint32_t index) const = 0;
  virtual font_box glyph_font_box(const fonts::font_ref& font) const = 0;
};

struct text_bbox_gs {
  real text_character_spacing, text_font_size;
  css::box::writing_mode writing_mode = css::box::writing_mode::horizontal;
  friend bool operator==(const text_bbox_gs&, const text_bbox_gs&) = default;
  friend auto operator<=>(const text_bbox_gs&, const text_bbox_gs&) = default;
};

struct no_used_font {
  friend bool operator==(const no_used_font&, const no_used_font&) = default;
  friend auto operator<=>(const no_used_font&, const no_used_font&) = default;
};
// The font box at a size, corners (x_min, y_min), (x_max, y_min),
// (x_min, y_max), (x_max, y_max) in text space.
struct last_used_font {
  fonts::font_id last_used_font_id = 0;
  real last_used_font_size;
  point corner0, corner1, corner2, corner3;
  friend bool operator==(const last_used_font&, const last_used_font&) = default;
  friend auto operator<=>(const last_used_font&, const last_used_font&) = default;
};
using font_cache = std::variant<no_used_font, last_used_font>;

struct run_box {
  gir_bbox::maybe_bbox box;  // user space; absent for no glyph or no font box
  matrix::matrix tm;         // after the run
  font_cache cache;
};

// A font whose units per em is 0 has no box: the run advances and boxes
// nothing. So does a run whose box would not be finite.
run_box glyph_run_bbox(const font_provider& fonts, const text_bbox_gs& gs, const fonts::font_ref& font,
                       std::span<const gir::shown_glyph> glyphs,
                       const matrix::matrix& tm, const font_cache& cache);

// The box grown for a stroke: by half the line width for round and bevel
// joins, by (w + miter limit w) / 2 for miter joins (a limit below 1 counts
// as 1).
gir_bbox::bbox stroke_bbox(geom::stroke_linejoin join, const gir_bbox::bbox& box, double line_width,
                           double miter_limit);

}  // namespace zelvar::gir_text_bbox
