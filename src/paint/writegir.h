#pragma once
// The content-stream writer: one walk over a drawing tree that writes its
// PDF operators in tree order. Graphics-state operators go through the
// content state, which drops those whose value is already in force and
// records the resources the stream uses; transparency groups are recorded
// in the stream's group table and drawn with "Do"; tagged content gets
// marked-content sequences, and content items tied to the structure tree
// receive their MCIDs here, each exactly once.
//
// The writer keeps nothing between calls. Everything it changes is handed
// in by reference: the content state, the group table, the implementation
// limits of the document (a real outside them is still written, and the
// limits record it). The colour-space map is only read, for the Separation
// spaces that exist. Trees nested a hundred thousand deep are walked through
// stack_guard, so "q" and "Q" stay balanced without overflowing the stack.
#include <optional>
#include <string>
#include <vector>

#include "fonts/fonts.h"
#include "fonts/subsetting.h"
#include "gir/gir.h"
#include "image/colorconv.h"
#include "paint/text.h"
#include "paint/transparency_group.h"
#include "pdf/content.h"
#include "pdf/object.h"
#include "pdf/writer.h"
#include "writepdf/colorspace.h"

namespace zelvar::writepdf::writegir {

struct writegir_info {
  std::optional<pdf::ref> maybe_page;    // MCIDs are assigned only with a page
  std::optional<pdf::ref> maybe_stream;  // absent for a page's own contents
  colorconv::simple_colorconv_dest simple_colorconv_dest = colorconv::simple_colorconv_dest::no_color_conversion;
};

// What one stream needs threaded through the walk.
struct stream_state {
  pdf::content::gs& state;
  transparency_group::transparency_groups& groups;
  const colorspace::colorspace_map& colorspaces;
  pdf::implementation_limits& limits;
};

// Any stream but a page's own contents (forms, groups, patterns, Type 3
// glyphs, appearance streams). Answers the MCID map (MCID -> structure
// element); the MCID counter starts at 0.
pdf::struct_parents write_gir(std::optional<pdf::ref> page, pdf::ref stream, pdf::buffer_t& out,
                              const gir::graphics_object& tree, colorconv::simple_colorconv_dest dest,
                              stream_state s);
// A page's own content stream. Its glyphs' subfonts are found through
// `memo` when one is given: a document's pages may share one, as their
// subfonts stay as they are once prepared.
pdf::struct_parents write_page_gir(pdf::ref page, pdf::buffer_t& out, const gir::graphics_object& tree,
                                   colorconv::simple_colorconv_dest dest, stream_state s,
                                   text::subfont_memo* memo = nullptr);

// Glyph codes in their subfont's encoding; a code of the wrong kind is a
// program error ("glyph_get_macroman: macroman_char(65)" style texts).
int glyph_get_macroman(const fonts::pdf_index& p);
int glyph_get_identity(const fonts::pdf_index& p, int new_index);
int glyph_get_custom(const fonts::pdf_index& p);

// A glyph's code in its subfont and its index in the subset font.
struct glyph_code {
  fonts::pdf_index index;
  int new_index = 0;
};
pdf::content::string_to_show codes_to_string(const fonts::font_pdf_encoding& encoding,
                                             const std::vector<glyph_code>& codes);
// The string operand showing the glyphs. Each glyph's code is read from its
// used font's subfonts, which font preparation fills before pages are
// written.
pdf::content::string_to_show glyphs_to_string(const fonts::font_pdf_encoding& encoding,
                                              const gir::glyph_list& glyphs);

// The colour as written: an unregistered Separation becomes DeviceGray 0,
// and a converted colour names its device space unless the destination is
// an embedded profile.
pdf::color::color prepare_converted_color(const pdf::color::color& c, colorconv::simple_colorconv_dest dest,
                                          const colorspace::colorspace_map& m);

}  // namespace zelvar::writepdf::writegir
