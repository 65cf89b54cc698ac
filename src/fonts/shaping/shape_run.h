#pragma once
// Shaping one run of raw glyphs of one font into graphemes: the feature
// request chosen from the CSS switches or an explicit feature list, the
// engine's substitution and positioning, and the shaped records turned into
// graphemes in em, every mark riding on its base (module shaping.gpos).
//
// A shaping error is logged as a warning in the font's context and the
// records shaped so far still become graphemes, so the run's text is kept.
#include <cstdint>
#include <functional>
#include <string>
#include <optional>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

#include "fonts/glyph_cache.h"
#include "fonts/shaping/grapheme.h"
#include "fonts/shaping/gpos.h"
#include "fonts/shaping/shaping_font.h"
#include "log/log.h"

namespace zelvar::shaping::gpos {

// The graphemes of a shaped run. A mark or cursive record whose target is
// outside the run, or not where such a target can be (a mark on a later
// glyph, a cursive join backwards), becomes a plain grapheme in place.
// `readings`, empty or one per record, gives the records of clusters drawn
// out of text order the text they read as (reordered_readings).
std::vector<fonts::grapheme> positions_to_graphemes(fonts::grapheme_source& source,
                                                    const std::vector<glyphery::gpos::info>& records,
                                                    double units_per_em,
                                                    std::span<const std::optional<std::u32string>> readings = {});
// Where the shaper drew a cluster's glyphs in another order than `text`
// gives its characters, what each record reads as: the cluster's first
// record the cluster's characters in text order, its others nothing, and
// every other record none (its own characters). Empty when every record's
// characters come in text order, and as well when the records' characters
// are not the text's (a glyph inserted with a character of its own): no
// cluster is then told apart.
std::vector<std::optional<std::u32string>> reordered_readings(std::u32string_view text,
                                                              const std::vector<glyphery::gpos::info>& records);
// The grapheme of a record without its placement.
fonts::grapheme read_glyph_infos(fonts::grapheme_source& source, const glyphery::gsub::raw_glyph& g);

}  // namespace zelvar::shaping::gpos

namespace zelvar::shaping {

// The font-variant switches, in the order the caller fills them.
struct feature_switches {
  bool common_ligatures = true, discretionary_ligatures = false, historical_ligatures = false,
       contextual_alternates = true, small_caps = false, all_small_caps = false, lining_figures = false,
       oldstyle_figures = false, proportional_figures = false, tabular_figures = false,
       diagonal_fractions = false, stacked_fractions = false, ordinals = false, slashed_zero = false;
};

bool is_complex_script(uint32_t script_tag);
// ccmp, locl and rlig always, plus the switches' features; VRT2_OR_VERT
// in vertical writing.
glyphery::gsub::feature_mask switch_mask(const feature_switches& s, bool vertical);
// (tag, value): value n > 0 takes alternate n - 1, 0 or none the default.
std::vector<glyphery::gsub::feature_info> explicit_features(
    const std::vector<std::pair<uint32_t, std::optional<int>>>& list);

// A grapheme source over a font opened for shaping, with its glyph cache.
class font_graphemes : public fonts::grapheme_source {
 public:
  explicit font_graphemes(std::shared_ptr<glyphery::shaping_font::font> f, std::string name)
      : font_(std::move(f)), name_(std::move(name)) {}
  const fonts::grapheme* lookup(uint16_t glyph) override { return cache_.lookup(glyph); }
  fonts::grapheme new_glyph_grapheme(uint16_t glyph, char32_t origin, std::u32string unicodes, bool is_vert_alt,
                                     uint8_t variation) override;
  const fonts::grapheme* give_text(uint16_t glyph, const std::u32string& unicodes, char32_t origin) override {
    return cache_.give_text(glyph, unicodes, origin);
  }
  std::string display_name() const override { return name_; }
  glyphery::shaping_font::font& font() { return *font_; }

 private:
  std::shared_ptr<glyphery::shaping_font::font> font_;
  std::string name_;
  glyph_cache::glyph_cache cache_;
};

// One engine call over the run's font: GSUB then GPOS with the feature
// request the front end chose. The records come back even after a failure,
// with its text.
struct shaped_infos {
  std::vector<glyphery::gpos::info> infos;
  std::optional<std::string> error;
};
using run_shaper =
    std::function<shaped_infos(const glyphery::gsub::feature_request&, std::vector<glyphery::gsub::raw_glyph>)>;

// The front end over any font: the feature request from the explicit list
// or the switches, the engine call, the warning for a failure (in the
// source's font context) and the records as graphemes.
std::vector<fonts::grapheme> shape_run(const log::log& g, fonts::grapheme_source& source, double units_per_em,
                                       const run_shaper& shape, bool vertical, uint32_t script_tag,
                                       const std::vector<std::pair<uint32_t, std::optional<int>>>& explicit_list,
                                       const feature_switches& switches, std::vector<glyphery::gsub::raw_glyph> glyphs);

std::vector<fonts::grapheme> shape_run(const log::log& g, font_graphemes& font, bool vertical, uint32_t script_tag,
                                       std::optional<uint32_t> language,
                                       const std::vector<std::pair<uint32_t, std::optional<int>>>& explicit_list,
                                       const feature_switches& switches, bool kerning,
                                       std::vector<glyphery::gsub::raw_glyph> glyphs);

}  // namespace zelvar::shaping
