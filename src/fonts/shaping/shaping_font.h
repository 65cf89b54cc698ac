#pragma once
// The layout tables of one font as the shaping engine uses them: GDEF read
// once, the GSUB and GPOS caches built on first use and kept for the font's
// lifetime, with the first read failure of each remembered so that a run can
// report it while shaping goes on without that table. The font bridge's font
// object owns one of these; `font` below is a small self-contained font for
// the engine's own tests, benchmarks and fuzzing, which open font files
// without the bridge.
//
// shape() runs one run of raw glyphs: GSUB, then GPOS when the font has the
// table, or marks overprinted on their base when it has none. The tables
// are used by one thread at a time.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/result.h"
#include "fonts/glyphery/cmap.h"
#include "fonts/glyphery/sfnt.h"
#include "fonts/glyphery/tables.h"
#include "fonts/shaping/gpos.h"
#include "fonts/shaping/gsub.h"
#include "fonts/shaping/layout.h"
#include "fonts/shaping/seam_reach.h"

namespace zelvar::glyphery::shaping_font {

// GSUB, then GPOS or the overprint fallback. The records come back in
// every case: after an error they hold what was done before it (no
// positioning after a substitution error), so no text is lost.
struct shaped_run {
  std::vector<gpos::info> infos;
  std::optional<gsub::shape_error> error;
};

class layout_tables {
 public:
  // The tables stay with `tables`, which must outlive this object.
  explicit layout_tables(std::shared_ptr<const table_source> tables);

  // The tables read on first use; none when the font has no such table or
  // it cannot be read (the read error is then kept and given by *_error).
  const layout::glyph_definitions* gdef();
  layout::table_cache* gsub_cache();
  layout::table_cache* gpos_cache();
  std::optional<binary::read_error> gdef_error() const { return gdef_error_; }
  std::optional<binary::read_error> gsub_error() const { return gsub_error_; }
  std::optional<binary::read_error> gpos_error() const { return gpos_error_; }
  bool has_gpos() const { return tables_->has_table(tag::make("GPOS")); }
  // The seams of a run this font cannot read across, found on first use;
  // null when GDEF, GSUB or GPOS cannot be read.
  const seam_reach::reach* seams();
  // As seams(), for runs the Arabic shaper substitutes: of GSUB only the
  // lookups of its own features, which are all it applies whatever the
  // run's style asks for (a word ligature under 'dlig' never forms there).
  const seam_reach::reach* arabic_seams();
  // The seams between syllables (seam_reach::cuts_syllables) this font
  // cannot read across, as its positioning reads the glyphs substitution
  // left; null where seams() is, and for a font without GPOS (marks then
  // overprint whatever glyph comes before them), without glyph classes, or
  // with word-initial forms ('init'), but for seams before a syllable that
  // takes none (seam_reach::takes_no_initial_form) where `no_initial_form`.
  const seam_reach::reach* syllable_seams(bool no_initial_form = false);

  // A failure to read GDEF, GSUB or GPOS is the run's error, and shaping
  // goes on without that table.
  shaped_run shape(uint16_t dotted_circle, uint16_t num_glyphs, tag::tag script, std::optional<tag::tag> lang,
                   bool kerning, const gsub::feature_request& features, std::vector<gsub::raw_glyph> glyphs);

 private:
  std::shared_ptr<const table_source> tables_;
  std::optional<binary::table_data> gdef_bytes_, gsub_bytes_, gpos_bytes_;
  std::optional<layout::glyph_definitions> gdef_;
  std::shared_ptr<layout::table_cache> gsub_, gpos_;
  bool gdef_tried_ = false, gsub_tried_ = false, gpos_tried_ = false, seams_tried_ = false,
       arabic_seams_tried_ = false, syllable_seams_tried_ = false, initial_forms_ = false;
  std::optional<seam_reach::reach> seams_, arabic_seams_, syllable_seams_;
  std::optional<binary::read_error> gdef_error_, gsub_error_, gpos_error_;
};

class font {
 public:
  // The font at `index` of a font file (sfnt, collection, WOFF, WOFF2).
  static result<std::shared_ptr<font>> open(std::shared_ptr<const std::vector<uint8_t>> bytes, size_t index = 0);

  uint16_t num_glyphs() const { return num_glyphs_; }
  uint16_t units_per_em() const { return units_per_em_; }
  // The glyph of a character; none when the cmap has no glyph for it.
  std::optional<uint16_t> glyph_for(char32_t c) const;
  uint16_t advance(uint16_t glyph) const;
  const layout::glyph_definitions* gdef() const { return layout_->gdef(); }
  bool has_gpos() const { return layout_->has_gpos(); }
  layout::table_cache* gsub_cache() { return layout_->gsub_cache(); }
  layout::table_cache* gpos_cache() { return layout_->gpos_cache(); }
  const seam_reach::reach* syllable_seams(bool no_initial_form = false) {
    return layout_->syllable_seams(no_initial_form);
  }

  shaped_run shape(tag::tag script, std::optional<tag::tag> lang, bool kerning, const gsub::feature_request& features,
                   std::vector<gsub::raw_glyph> glyphs);

 private:
  std::shared_ptr<const std::vector<uint8_t>> bytes_;
  std::shared_ptr<const table_source> tables_;
  std::unique_ptr<layout_tables> layout_;
  uint16_t num_glyphs_ = 0;
  uint16_t units_per_em_ = 0;
  uint16_t dotted_circle_ = 0;
  std::vector<binary::table_data> kept_;  // tables the views below borrow
  std::optional<cmap::cmap_subtable> cmap_;
  std::optional<tables::hmtx_table> hmtx_;
  uint16_t num_h_metrics_ = 0;
};

}  // namespace zelvar::glyphery::shaping_font
