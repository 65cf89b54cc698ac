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
#include <vector>

#include "fonts/font_context.h"
#include "pdf/writer.h"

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
