#pragma once
// The ToUnicode CMaps of the fonts the PDF names: for each glyph of a
// subfont, the code content streams show it with and the text it stands
// for, as the glyph's record in its used font's glyph cache carries it (a
// ligature carries every character it joined, a reordered cluster its
// characters in text order), so copied and searched text comes back as it
// was written.
//
// A range is written only where every reader expands it alike: it never
// crosses a block of 256 source codes, never carries out of the low byte of
// its destination, and never starts or continues with a glyph of several
// characters. MacRoman simple fonts get no CMap; a glyph coded as a MacRoman
// character here is a broken invariant.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "fonts/font_context.h"
#include "fonts/font_info.h"
#include "log/log.h"
#include "pdf/writer.h"
#include "writepdf/colorspace.h"
#include "writepdf/image.h"

namespace zelvar::writepdf::font {

enum class tounicode_type : std::uint8_t {
  tounicode_byte = 0,  // one-byte codes: simple-identity, custom-encoded and Type 3 fonts
  tounicode_ucs2 = 1,  // two-byte codes: Identity-H fonts
};

// What the CMap reads of one glyph of a subfont.
struct tounicode_glyph {
  fonts::pdf_index pdf_index;
  std::uint16_t new_index = 0;  // the glyph's index in the subset
  std::u32string unicodes;      // empty: the glyph stands for no text
};

// The glyphs of subfont `id` in its glyph order, each with the text of its
// glyph-cache record (or the character it was mapped from, when the cache
// has no record). An id the font does not hold raises
// "tounicode_glyphs: unknown font id " and the id.
std::vector<tounicode_glyph> tounicode_glyphs(const fonts::font_ref& font, fonts::font_id id);

// The code a glyph is shown with: its CID, its custom code or its index in
// the subset. A MacRoman character raises "glyph_to_bfchar: " and the
// printed address.
std::uint32_t glyph_to_bfchar(const tounicode_glyph& g);

struct bfrange {
  std::uint32_t src_code_lo = 0, src_code_hi = 0;
  std::u32string dst_code_lo;
  friend bool operator==(const bfrange&, const bfrange&) = default;
};
// The glyphs with text, in list order, joined into ranges; a range of one
// code is a bfchar entry.
std::vector<bfrange> tounicode_ranges(const std::vector<tounicode_glyph>& glyphs);

// A code wider than the codespace (above FF for one-byte codes, above FFFF
// for two-byte codes) raises "write_tounicode_cmap: code out of range: " and
// the code: written, it would make the whole CMap unreadable.
void write_tounicode_cmap(tounicode_type type, const std::vector<tounicode_glyph>& glyphs, pdf::buffer_t& out);
// One stream object under `r` holding the CMap, Flate-compressed when
// `compress`; its dictionary has only /Length and /Filter.
void write_tounicode(tounicode_type type, const std::vector<tounicode_glyph>& glyphs, pdf::ref r, bool compress,
                     pdf::pdf_writer& w);

}  // namespace zelvar::writepdf::font

// ---- Font resources ----
//
// After the pages, every subfont some content stream named ("F" and its id)
// becomes one PDF font: a simple font for MacRoman and custom encodings, a
// Type 0 font over one CID font for the identity encodings, a Type 3 font
// for image glyphs. Metrics are scaled to 1000 units per em with integer
// truncation, as readers recompute them.

namespace zelvar::writepdf::font {

enum class write_glyph_format : std::uint8_t { write_ttf_outlines = 0, write_cff_outlines = 1 };

// What the writers read of one used font: its cell (subfonts, glyph
// records for the text), the record the subsetter filled (widths, subset,
// CFF facts) and the font's facts.
struct font_to_write {
  fonts::font_ref ref;
  const fonts::used_font_record* record = nullptr;
  const font_info::font_info* info = nullptr;
};

// value * 1000 / units_per_em, truncated toward zero; 0 units per em raises
// "int.'//': division by zero".
std::int64_t scale_to_glyph_space(std::int64_t value, int units_per_em);

// The /Differences array of (code, glyph name) pairs in the order given,
// and the last code.
std::pair<pdf::array, int> differences_array(const std::vector<std::pair<int, std::string>>& codes);

struct width_run {
  std::int64_t first_cid = 0, last_cid = 0, glyph_width = 0;
};
// /W from (CID, scaled width) pairs in glyph order; runs of width 1000 are
// left to the default.
pdf::array w_array(const std::vector<std::pair<std::int64_t, std::int64_t>>& widths);
// n glyphs flagged present: CIDs 0 to n - 1.
std::string cidset_bytes(std::size_t n);
std::string identity_cmap_text(const std::string& cmap_name, std::size_t last_code);

void write_font_macroman(const log::log& g, pdf::ref r, fonts::font_id id, bool embed, const font_to_write& font,
                         write_glyph_format outlines, pdf::pdf_writer& w);
void write_font_custom(const log::log& g, pdf::ref r, fonts::font_id id, bool embed, bool compress,
                       const font_to_write& font, fonts::original_encoding original,
                       const std::vector<std::pair<int, std::string>>& codes, write_glyph_format outlines,
                       pdf::pdf_writer& w);
void write_font_identity(const log::log& g, pdf::ref r, fonts::font_id id, bool compress, const font_to_write& font,
                         write_glyph_format outlines, pdf::pdf_writer& w);
void write_font_simple_identity(const log::log& g, pdf::ref r, fonts::font_id id, bool compress,
                                const font_to_write& font, write_glyph_format outlines, pdf::pdf_writer& w);

// What the Type 3 fonts of colour and bitmap glyphs share with the
// document's images: the colour set-up, the colour-space table and the
// conversion errors met so far.
struct type3_services {
  const image::image_context& images;
  colorspace::colorspace_map& spaces;
  image::colorconv_errors& errors;
  color_conversion::color_conversion_bool conversion = color_conversion::color_conversion_bool::color_conversion_off;
};

// The Type 3 font of one image-glyph subfont: a char proc per glyph that
// draws its bitmap in a glyph space of 1000 units per em, and one Resources
// dictionary for them all with names prefixed "F" and the id, so they
// cannot meet a page's.
void write_font_type3(const log::log& g, pdf::ref r, fonts::font_id id, bool compress, const font_to_write& font,
                      const fonts::custom_encoding& encoding, const type3_services& services, pdf::pdf_writer& w);

// Every named subfont of the fonts, in order. `type3` may be null when no
// font has image glyphs; meeting one then raises.
void write_fonts(const log::log& g, bool embed_fonts, bool compress, const std::vector<font_to_write>& fonts,
                 const type3_services* type3, pdf::pdf_writer& w);

}  // namespace zelvar::writepdf::font
