#pragma once
// Glyph runs written as text-object operations. A run is a stretch of
// glyphs of one subfont that one show operation draws from one starting
// point; writing it decides where the text cursor must go ("Td", "Tm", or
// nothing when it is already there), selects the font and size and shows
// the glyphs, with TJ adjustments only at segment starts and after spaces
// stretched by at least 0.1 pt. Synthetic bold is a second copy moved by 2%
// of the size, synthetic italic a skew of 0.2 in the text matrix, and a
// glyph set upright in vertical writing gets a text matrix turned by 90
// degrees.
//
// The text and line matrices the written operations leave in force are
// tracked across the runs of one text object, so a run continuing where
// the previous show ended needs no positioning at all. Pure functions: the
// tracked state and the operations are threaded through.
#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include "css/props/box.h"
#include "fonts/grapheme.h"
#include "fonts/subsetting.h"
#include "geom/matrix.h"
#include "gir/gir.h"
#include "pdf/color.h"
#include "pdf/content.h"

namespace zelvar::writepdf::text {

// The glyphs are the shaped text's own records, not copies: runs are made
// and written while the text they come from is alive.
struct glyph_segment {
  double x = 0;                                    // where the segment starts
  std::vector<const fonts::shaped_glyph*> glyphs;  // in reading order
};

enum class glyph_run_state : std::uint8_t { open, closed };

struct glyph_run {
  // Vertical only for a glyph set upright in vertical writing.
  css::box::writing_mode glyph_run_writing_mode = css::box::writing_mode::horizontal;
  bool glyph_run_fake_bold = false;
  bool glyph_run_fake_italic = false;
  fonts::font_id glyph_run_font_id = 0;
  bool glyph_run_small_cap = false;
  matrix::point glyph_run_pos;                     // where the first glyph is drawn
  std::vector<glyph_segment> glyph_run_segments;   // in reading order
  // The marks' own runs, absolute positions; the runs of a mark's own
  // marks follow it here, so a mark's run holds none.
  std::vector<glyph_run> glyph_run_marks;
  glyph_run_state state = glyph_run_state::open;
};

// The text matrix and line matrix in force.
struct tm_state {
  matrix::matrix tm = matrix::identity();
  matrix::matrix tlm = matrix::identity();
};

enum class fake_bold_handling : std::uint8_t { include_fake_bold = 0, exclude_fake_bold = 1, fake_bold_only = 2 };

using text_ops = gir::text_object_ops;

// The kinds of encoding a shown glyph's noted code is for (see
// gir::shown_glyph): encodings whose glyphs' codes come from their records
// alike share a kind. Never 0, which notes nothing. Every encoding type is
// named, so a new one fails to build here until it is given its kind (and
// with_codes in writegir.cpp its codes) rather than passing for identity.
inline std::uint8_t encoding_kind(const fonts::font_pdf_encoding& e) {
  return std::visit(
      []<class T>(const T&) -> std::uint8_t {
        if constexpr (std::is_same_v<T, fonts::macroman_encoding>)
          return 1;
        else if constexpr (std::is_same_v<T, fonts::identity_encoding> ||
                           std::is_same_v<T, fonts::simple_identity_encoding>)
          return 2;  // identity encodings, of one or two bytes
        else {
          static_assert(std::is_same_v<T, fonts::custom_encoding>, "an encoding type without a kind");
          return 3;
        }
      },
      e);
}
// The note (see gir::shown_glyph) of the code a glyph's record `u` gives
// in encodings of `kind`, as the writer's with_codes (writegir.cpp) reads
// a code from a record there: the code, with the kind above its 16 bits. A
// code of another kind (which the writer fails on) or one that does not
// fit 16 bits is not noted (0), and the writer finds the record again.
// Change both, or neither.
inline std::uint32_t note_of(const fonts::used_glyph& u, std::uint8_t kind) {
  long code = -1;
  if (kind == 1) {
    if (const auto* m = std::get_if<fonts::macroman_char>(&u.pdf_index)) code = m->code;
  } else if (kind == 3) {
    if (const auto* c = std::get_if<fonts::cff_custom>(&u.pdf_index)) code = c->code;
  } else if (std::holds_alternative<fonts::glyph_index_as_code>(u.pdf_index)) {
    code = u.new_index;
  } else if (const auto* c = std::get_if<fonts::cff_cid>(&u.pdf_index)) {
    code = c->cid;
  }
  if (code < 0 || code > 0xFFFF) return 0;
  return std::uint32_t{kind} << 16 | static_cast<std::uint32_t>(code);
}

// The subfont records of the glyphs a document shows, by font and glyph
// index. Its pages show the same few dozen glyphs over and over, and
// subfonts stay as they are once prepared for output, so each glyph is
// looked up once rather than once per glyph shown. One memo serves the
// pages of one document, painted and written (or one stream written), and
// must not outlive its fonts nor be kept across a `store_subfonts`: its
// records point into the fonts' subfonts. A glyph in no subfont is answered
// with nulls and not kept.
class subfont_memo {
 public:
  struct record {
    const fonts::subfont* font = nullptr;
    const fonts::used_glyph* glyph = nullptr;
    // The glyph's code as its subfont's kind of encoding writes it, worked
    // out once when the glyph is looked up, for painters to note on the
    // glyphs they show (see note_of).
    std::uint32_t note = 0;
  };
  record find(const fonts::used_font& font, std::uint32_t index) { return find(font, spread_of(font), index); }
  // The same, with the font's spread_of worked out once by a caller
  // finding many glyphs of one font.
  record find(const fonts::used_font& font, std::uint32_t spread, std::uint32_t index) {
    // A slot is filled only with a glyph found, and an empty one names no
    // font.
    const slot& s = slots_[(index ^ spread) & (slot_count - 1)];
    if (s.font == &font && s.index == index) [[likely]]
      return {s.subfont, s.glyph, s.note};
    return look_up(font, index);
  }
  // The faces of a family give their glyphs the same indexes, so the font
  // moves its glyphs' slots: a line in two faces took turns at the same
  // slots and looked each glyph up again. Slots are spread by heap address,
  // so hit counts (never the output) vary from run to run.
  static std::uint32_t spread_of(const fonts::used_font& font) {
    return (static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(&font) >> 4) * 2654435761u) >> 24;
  }

 private:
  record look_up(const fonts::used_font& font, std::uint32_t index);
  static constexpr std::size_t slot_count = 256;
  // The record's parts laid out around the key, the note in the room the
  // index leaves: 32 bytes a slot.
  struct slot {
    const fonts::used_font* font = nullptr;
    std::uint32_t index = 0;
    std::uint32_t note = 0;
    const fonts::subfont* subfont = nullptr;
    const fonts::used_glyph* glyph = nullptr;
  };
  static_assert(sizeof(slot) == 32);
  std::array<slot, slot_count> slots_{};
};

// Appends the runs' operations to `ops` and answers the state they leave.
// A font with 0 units per em raises "int.'//': division by zero".
tm_state write_glyph_runs(fake_bold_handling handling, const matrix::matrix& base, const std::vector<glyph_run>& runs,
                          tm_state state, text_ops& ops, double font_size, double letter_spacing);

// The pieces of one segment, from the PDF cursor (cx, cy): the segment's
// glyphs; each piece's start from the run's x, the TJ move before it (in
// units of the size) and where its glyphs begin among them; and the cursor
// after the segment.
struct pieces {
  std::vector<gir::shown_glyph> glyphs;
  std::vector<gir::position_then_show_string> list;
  double cx = 0, cy = 0;
};
pieces glyph_run_pieces(bool vertical, const glyph_segment& segment, double run_x, double cx, double cy, double size,
                        int units_per_em, double letter_spacing);

// The positioning operation that brings the cursor to the run (none when it
// is there already) and the state after it.
std::pair<std::optional<gir::text_object_op>, tm_state> position_glyph_run(const matrix::matrix& base,
                                                                           const glyph_run& run, double size,
                                                                           double font_size, bool bold_copy,
                                                                           const tm_state& state);

// ---- Runs from shaped text ----

// A segment of shaped text: where it starts and its graphemes.
using text_segment = std::pair<double, std::vector<fonts::grapheme>>;
// The same, looking at graphemes held elsewhere: a chars box's own text is
// painted from where layout keeps it, without a copy.
struct segment_view {
  double x = 0;
  std::span<const fonts::grapheme> graphemes;
};
std::vector<segment_view> segment_views(const std::vector<text_segment>& segments);

// The runs of shaped text from the pen, in the order they are written:
// reading order, or as stored for right-to-left text. A run ends where the
// subfont, small-capital or synthetic flags change, after a kerned or
// placed glyph, at a space when `split_at_spaces`, and, in vertical
// writing, at the end of each segment; an upright glyph in vertical writing
// and every mark get runs of their own. The runs point into `segments`.
std::vector<glyph_run> continue_glyph_run(bool right_to_left, bool vertical, bool split_at_spaces, matrix::point pen,
                                          const std::vector<text_segment>& segments, double font_size,
                                          double letter_spacing);
std::vector<glyph_run> continue_glyph_run(bool right_to_left, bool vertical, bool split_at_spaces, matrix::point pen,
                                          std::span<const segment_view> segments, double font_size,
                                          double letter_spacing);

// The runs of a base glyph's marks, placed from the base's drawing position
// (bx, by) and its end x: one flat list, each mark's run before the runs of
// the marks it carries.
std::vector<glyph_run> mark_glyph_runs(bool right_to_left, matrix::point base, double end_x, double base_size,
                                       const std::vector<std::pair<fonts::grapheme, fonts::mark_adjust>>& marks,
                                       double font_size);

struct glyph_info {
  pdf::content::text_render_mode render_mode = pdf::content::text_render_mode::fill;
  double font_size = 0;       // before the small-capital factor
  double letter_spacing = 0;  // written as character spacing, added after every glyph
};
struct normal_info {
  pdf::color::color color;
  double opacity = 1;
  std::optional<int> overprint;  // the overprint mode when overprint is on
  double y = 0;                  // the baseline
};

// The text of a chars box: its text object and, for tagged text, a second
// object with the synthetic-bold copies (empty otherwise, and when no run
// is synthetic bold). Both are empty without glyphs or at a size of 0.
// Glyphs' subfonts are found through `memo` when one is given.
std::pair<gir::graphics_object, gir::graphics_object> write_charsbox_glyphs(
    gir::conversion conv, const glyph_info& info, const normal_info& normal, bool right_to_left, bool vertical,
    bool split_at_spaces, bool tagged, const std::vector<text_segment>& segments);
// `opening`, when given, is what opening_of answers for conv, info and
// normal, worked out once by a caller painting many boxes alike (the words
// of a line).
std::pair<gir::graphics_object, gir::graphics_object> write_charsbox_glyphs(
    gir::conversion conv, const glyph_info& info, const normal_info& normal, bool right_to_left, bool vertical,
    bool split_at_spaces, bool tagged, std::span<const segment_view> segments, subfont_memo* memo = nullptr,
    const std::shared_ptr<const text_ops>* opening = nullptr);

// What write_charsbox_glyphs answers first for untagged text, not split at
// spaces, with `opening` as given: the second object is then always empty.
// Every word of untagged output is painted this way.
gir::graphics_object write_untagged_charsbox_glyphs(const glyph_info& info, double y, bool right_to_left,
                                                    bool vertical, std::span<const segment_view> segments,
                                                    subfont_memo* memo,
                                                    const std::shared_ptr<const text_ops>& opening);

// The operations a chars box's text object opens with (its colour,
// opacity, overprint, render mode and character spacing; the baseline is
// not read), shared by every object made with the same settings.
const std::shared_ptr<const text_ops>& opening_of(gir::conversion conv, const glyph_info& info,
                                                  const normal_info& normal);

}  // namespace zelvar::writepdf::text
