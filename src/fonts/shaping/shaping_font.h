#pragma once
// One font opened for shaping: the least the font bridge must hold per font
// for the engine (until font selection owns it). It keeps the font's bytes,
// its glyph count and units per em (a head table with 0 units per em is
// refused when the font is opened), its preferred cmap subtable and
// horizontal metrics, GDEF read once, and the GSUB and GPOS caches built on
// first use and kept for the font's lifetime.
//
// shape() is the bridge's shape operation for one run of raw glyphs: GSUB,
// then GPOS when the font has the table, or marks overprinted on their base
// when it has none. A font object is used by one thread at a time.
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

namespace zelvar::glyphery::shaping_font {

class font {
 public:
  // The font at `index` of a font file (sfnt, collection, WOFF, WOFF2).
  static result<std::shared_ptr<font>> open(std::shared_ptr<const std::vector<uint8_t>> bytes, size_t index = 0);

  uint16_t num_glyphs() const { return num_glyphs_; }
  uint16_t units_per_em() const { return units_per_em_; }
  // The glyph of a character; none when the cmap has no glyph for it.
  std::optional<uint16_t> glyph_for(char32_t c) const;
  uint16_t advance(uint16_t glyph) const;
  const layout::glyph_definitions* gdef() const { return gdef_ ? &*gdef_ : nullptr; }
  bool has_gpos() const { return has_gpos_; }

  // The caches, read on first use; none when the font has no such table or
  // the table cannot be read.
  layout::table_cache* gsub_cache();
  layout::table_cache* gpos_cache();

  // GSUB, then GPOS or the overprint fallback. The records come back in
  // every case: after an error they hold what was done before it (no
  // positioning after a substitution error), so no text is lost.
  struct shaped_run {
    std::vector<gpos::info> infos;
    std::optional<gsub::shape_error> error;
  };
  shaped_run shape(tag::tag script, std::optional<tag::tag> lang, bool kerning, const gsub::feature_request& features,
                   std::vector<gsub::raw_glyph> glyphs);

 private:
  std::shared_ptr<const std::vector<uint8_t>> bytes_;
  std::shared_ptr<const table_source> tables_;
  uint16_t num_glyphs_ = 0;
  uint16_t units_per_em_ = 0;
  uint16_t dotted_circle_ = 0;
  std::vector<binary::table_data> kept_;  // tables the views below borrow
  std::optional<cmap::cmap_subtable> cmap_;
  std::optional<tables::hmtx_table> hmtx_;
  uint16_t num_h_metrics_ = 0;
  std::optional<layout::glyph_definitions> gdef_;
  bool has_gpos_ = false;
  std::optional<binary::table_data> gsub_bytes_, gpos_bytes_;
  std::shared_ptr<layout::table_cache> gsub_, gpos_;
  bool gsub_tried_ = false, gpos_tried_ = false;
};

}  // namespace zelvar::glyphery::shaping_font
