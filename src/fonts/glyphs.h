#pragma once
// Glyphs of used fonts and the pen arithmetic layout shares. A glyph is made
// once per (used font, glyph index), with its advances from the font (or
// from its image, for emoji and SVG glyphs), and kept in the used font's
// glyph cache; shaping copies it only to set the small-capitals and
// synthetic flags. Advances are per unit of font size.
//
// Lists and arrays of graphemes are both taken as spans: the measures are
// one walk, whatever holds the graphemes.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "fonts/font_context.h"
#include "fonts/font_metrics.h"
#include "fonts/grapheme.h"
#include "fonts/shaping/grapheme.h"
#include "log/log.h"

namespace zelvar::fonts {

// An image fetch that fails is a warning and the glyph keeps its outline.
std::shared_ptr<const shaped_glyph> make_glyph(const log::log& g, const font_ref& font, std::uint16_t index,
                                               char32_t origin, std::u32string unicodes, bool is_vert_alt,
                                               std::uint8_t variation);
// The cached grapheme of the index, made (origin 0, no characters) on a miss.
grapheme glyph_cache_grapheme(const log::log& g, const font_ref& font, std::uint16_t index);
// Made and stored without a look-up first: the caller looked. `open`: the
// record gives no text yet (own_text), for shaping's use with none.
grapheme make_glyph_grapheme(const log::log& g, const font_ref& font, std::uint16_t index, char32_t origin,
                             std::u32string unicodes, bool is_vert_alt, std::uint8_t variation, bool open = false);
// The font's glyph_cache::give_text, but nothing while unkept_glyphs lives:
// a mapping made only to look leaves the records as they were.
const grapheme* give_glyph_text(const font_ref& font, std::uint16_t index, const std::u32string& unicodes,
                                char32_t origin);
std::optional<grapheme> glyph_cache_lookup(const font_ref& font, std::uint32_t index);
// While one lives on its thread, a glyph a font's cache lacks is made
// apart, without its image, and kept nowhere, and the scope is told: a
// mapping made only to look leaves the fonts' glyphs, and so the
// document's embedded fonts, as they were. Not nested.
class unkept_glyphs {
 public:
  unkept_glyphs();
  ~unkept_glyphs();
  unkept_glyphs(const unkept_glyphs&) = delete;
  unkept_glyphs& operator=(const unkept_glyphs&) = delete;
  // Whether a glyph was met that the cache lacked.
  bool met_new() const { return met_new_; }

 private:
  bool met_new_ = false;
};
bool glyph_index_valid(const font_ref& font, std::uint32_t index);

// 0.8 of the size for a small-capitals glyph.
double glyph_font_size(const shaped_glyph& g, double size);
bool is_upright(bool vertical, const shaped_glyph& g);
// The advance in em along the writing direction.
double glyph_unscaled_advance(bool vertical, const shaped_glyph& g);
// (scaled, unscaled) advance.
std::pair<double, double> glyph_advance(bool vertical, const grapheme& g, double size);
// The pen position after the graphemes.
double graphemes_width(bool vertical, std::span<const grapheme> gs, double size);
// The start and size of the last grapheme a walk passed: a grapheme after
// it that hangs on a cursive anchor is placed from there, not from the pen.
struct walk_last {
  double start = 0, size = 0;
};
// The pen after the graphemes walked on from `pen`: graphemes_width of
// graphemes before them that end there, then these. `last` holds what the
// walk over those left (none where there were none), and then what this
// one leaves.
double graphemes_width_from(bool vertical, std::span<const grapheme> gs, double size, double pen,
                            std::optional<walk_last>& last);
// Whether `g` carries on the character the reader sees in `before`, the
// grapheme laid just ahead of it in reading order: a combining or spacing
// mark the font left unattached. No break falls between the two (the
// overflow cut's rule), and no letter spacing either.
bool continues_cluster(const grapheme& before, const grapheme& g);
// How many letter spacings the graphemes take: one after each, but none
// inside a character the font left in pieces (continues_cluster), read in
// reverse when `reversed` (right-to-left text held in visual order).
std::size_t letter_spacings_of_pieces(std::span<const grapheme> gs, bool reversed);
// The same, but every grapheme when the spacing is 0, where the count
// changes nothing: text without letter spacing pays no look-up of its
// characters. Inline: every word measured asks.
inline std::size_t letter_spacings(std::span<const grapheme> gs, double letter_spacing, bool reversed = false) {
  return letter_spacing == 0 ? gs.size() : letter_spacings_of_pieces(gs, reversed);
}
// (count, width): the width with the letter spacing after every grapheme
// as letter_spacings counts it; right-to-left runs are walked from their
// end.
std::pair<std::size_t, double> graphemes_advance(bool right_to_left, bool vertical, std::span<const grapheme> gs,
                                                 double letter_spacing, double size);

// The metrics of a glyph's font at a size (cached per size), and its
// bounding box (not cached).
font_metrics::font_metrics_scaled glyph_font_metrics(const shaped_glyph& g, double size);
font_metrics::font_bbox_scaled glyph_font_bbox(const shaped_glyph& g, double size);
// (ascent, descent) raised to cover the glyph's font at its glyph size.
std::pair<double, double> extend_glyph_metrics(const shaped_glyph& g, double size, double ascent, double descent);
// The largest (ascent, descent) of the graphemes' fonts, from (0, 0).
std::pair<double, double> max_grapheme_metrics(std::span<const grapheme> gs, double size);

// An overlong run cut for overflow-wrap at a grapheme boundary: as late as
// the width allows, else at the first boundary after it. None when the run
// has no boundary at all.
struct grapheme_split {
  std::vector<grapheme> before;
  double width = 0;  // the end of the last grapheme before the cut
  std::vector<grapheme> rest;
};
std::optional<grapheme_split> split_graphemes_at_width(bool vertical, std::span<const grapheme> gs,
                                                       double letter_spacing, double size, double width);

}  // namespace zelvar::fonts

namespace zelvar::fonts {

// A used font as the shaping front end sees it: its glyph cache, and
// glyphs made with its advances.
class used_font_graphemes : public grapheme_source {
 public:
  // Borrows both: a source lives for one mapping, inside its caller's
  // hold on the log and the face, and a copy of each cost a log copy and
  // two atomic counts per run shaped. A temporary would die before the
  // source does, and a copy could be kept past its caller's hold: both
  // are refused.
  used_font_graphemes(const log::log& g, const font_ref& font) : log_(g), font_(font) {}
  used_font_graphemes(log::log&&, const font_ref&) = delete;
  used_font_graphemes(const log::log&, font_ref&&) = delete;
  used_font_graphemes(const used_font_graphemes&) = delete;
  used_font_graphemes& operator=(const used_font_graphemes&) = delete;
  const grapheme* lookup(std::uint16_t glyph) override { return font_.font->glyphs.lookup(glyph); }
  grapheme new_glyph_grapheme(std::uint16_t glyph, char32_t origin, std::u32string unicodes, bool is_vert_alt,
                              std::uint8_t variation) override {
    const bool open = origin == 0 && unicodes.empty();
    return make_glyph_grapheme(log_, font_, glyph, origin, std::move(unicodes), is_vert_alt, variation, open);
  }
  const grapheme* give_text(std::uint16_t glyph, const std::u32string& unicodes, char32_t origin) override {
    return give_glyph_text(font_, glyph, unicodes, origin);
  }
  std::string display_name() const override { return used_font_name(font_); }

 private:
  const log::log& log_;
  const font_ref& font_;
};

}  // namespace zelvar::fonts
