#pragma once
// The ToUnicode CMaps of embedded fonts: for every glyph of a subfont, the
// code it is shown with and the text it stands for (several code points
// for a ligature), written as bfrange and bfchar blocks. A range never
// crosses a block of 256 source codes and never carries out of the low
// byte of its destination, so every reader expands it the same way.
//
// MacRoman simple fonts are written without a CMap: a glyph addressed as a
// MacRoman character here is a broken invariant.
#include <cstdint>
#include <vector>

#include "fonts/subsetting.h"
#include "pdf/writer.h"

namespace zelvar::writepdf::font {

enum class tounicode_type : std::uint8_t {
  tounicode_byte = 0,  // one-byte codes: simple-identity, custom-encoded and Type 3 fonts
  tounicode_ucs2 = 1,  // two-byte codes: Identity-H fonts
};

// What the CMap reads of one glyph of a subfont.
struct tounicode_glyph {
  fonts::pdf_index pdf_index;
  std::uint16_t new_index = 0;     // the glyph's index in the subset
  std::vector<char32_t> unicodes;  // empty: the glyph maps to no text
};

// The glyphs of a subfont with the character each was mapped from (none
// for a glyph a substitution made).
std::vector<tounicode_glyph> tounicode_glyphs(const std::vector<fonts::used_glyph>& glyphs);

struct bfrange {
  std::uint32_t src_code_lo = 0, src_code_hi = 0;
  std::vector<char32_t> dst_code_lo;
  friend bool operator==(const bfrange&, const bfrange&) = default;
};
std::vector<bfrange> tounicode_ranges(const std::vector<tounicode_glyph>& glyphs);

void write_tounicode_cmap(tounicode_type type, const std::vector<tounicode_glyph>& glyphs, pdf::buffer_t& out);
// One stream object under `r`, compressed when `compress`.
void write_tounicode(tounicode_type type, const std::vector<tounicode_glyph>& glyphs, pdf::ref r, bool compress,
                     pdf::pdf_writer& w);

}  // namespace zelvar::writepdf::font
