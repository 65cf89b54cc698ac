/*
 * Builds a font object from a source and answers questions about its metrics, tables and glyph
 * mapping. font_new reads what every font must have (cmap, maxp, hmtx, hhea) and notes which
 * outline tables exist; vertical metrics, images and the symbol offset wait until first asked for
 * and are then kept in the object. That is why lookup_glyph and glyph_vert_advance take a
 * non-const object. lookup_glyph turns a code point into the code of the encoding chosen in
 * font_new, then goes through map_code to the index built there.
 */
#include "fonts/fontcode/font_object.h"

#include "fonts/fontcode/bitmap.h"
#include "fonts/fontcode/bridge.h"
#include "fonts/glyphery/big5.h"
#include "fonts/glyphery/macroman.h"
#include "fonts/glyphery/post.h"
#include "fonts/glyphery/unicode.h"

namespace zelvar::fontcode {

namespace b = glyphery::binary;
using b::read_error;
using glyphery::font::cmap_encoding;
namespace tag = glyphery::tag;

font_object::~font_object() = default;

namespace {

result<b::table_data> required_table(const font_source& s, const char (&t)[5]) {
  auto r = s.required_table_bytes(tag::make(t));
  if (!r) return make_error(std::string(read_error_text(r.error())));
  return std::move(r).value();
}

// The table is read from its start with a fresh cursor, and the reader's error kind is replaced by
// its text.
template <class T>
result<T> parse(const b::table_data& bytes, b::read_result<T> (*reader)(b::read_cursor&)) {
  b::read_cursor c = bytes.scope().cursor();
  auto r = reader(c);
  if (!r) return make_error(std::string(read_error_text(r.error())));
  return std::move(r).value();
}

}  // namespace

result<std::unique_ptr<font_object>> font_new(std::unique_ptr<font_source> source) {
  // No source is what font_tables_new gives for unreadable bytes.
  if (!source) return make_error("could not load font");
  // The object owns the source from here on; on failure it goes with it.
  std::unique_ptr<font_object> f(new font_object());
  // The source is shared from here on because the layout tables made at the end are given the same
  // pointer.
  f->source_ = std::shared_ptr<font_source>(std::move(source));
  const font_source& s = *f->source_;

  auto cmap_bytes = required_table(s, "cmap");
  if (!cmap_bytes) return cmap_bytes.err();
  f->cmap_bytes_ = *cmap_bytes;
  auto cmap = parse(f->cmap_bytes_, &glyphery::cmap::read_cmap);
  if (!cmap) return cmap.err();
  auto chosen = glyphery::font::choose_cmap_encoding(*cmap);
  if (!chosen) return make_error("no suitable cmap subtable");
  // The encoding is kept because lookup_glyph has to know which kind of code this subtable
  // expects.
  f->encoding_ = chosen->encoding;
  f->cmap_subtable_offset_ = chosen->record.offset;
  // The subtable is read now for fast look-ups; one that cannot be read maps nothing.
  if (auto sub = glyphery::cmap::read_record_subtable(*cmap, chosen->record)) {
    f->subtable_ = std::move(*sub);
    f->index_ = std::make_unique<glyphery::cmap::cmap_index>(*f->subtable_);
  } else {
    f->subtable_error_ = sub.error();
  }

  auto maxp_bytes = required_table(s, "maxp");
  if (!maxp_bytes) return maxp_bytes.err();
  auto maxp = parse(*maxp_bytes, &glyphery::tables::read_maxp);
  if (!maxp) return maxp.err();
  // Both advance functions pass this count to advance_width, as does the bitmap record;
  // glyph_index_valid takes it as the upper limit.
  f->num_glyphs_ = maxp->num_glyphs;
  auto hmtx = required_table(s, "hmtx");
  if (!hmtx) return hmtx.err();
  f->hmtx_ = *hmtx;
  auto hhea_bytes = required_table(s, "hhea");
  if (!hhea_bytes) return hhea_bytes.err();
  auto hhea = parse(*hhea_bytes, &glyphery::tables::read_hhea);
  if (!hhea) return hhea.err();
  f->hhea_ = *hhea;

  const std::pair<tag::tag, uint8_t> flags[] = {
      {tag::make("glyf"), outline_flag::glyf}, {tag::make("CFF "), outline_flag::cff},
      {tag::make("SVG "), outline_flag::svg},  {tag::make("sbix"), outline_flag::sbix},
      {tag::make("CBDT"), outline_flag::cbdt}, {tag::make("EBDT"), outline_flag::ebdt}};
  // Only presence is tested: a table that later fails to parse still has its bit set.
  for (const auto& [t, bit] : flags)
    if (s.has_table(t)) f->outline_flags_ |= bit;
  f->layout_ = std::make_unique<glyphery::shaping_font::layout_tables>(f->source_);
  return f;
}

glyphery::shaping_font::layout_tables& font_object::layout() { return *layout_; }

const std::optional<std::pair<glyphery::tables::hhea_table, b::table_data>>& font_object::vertical() {
  if (!vertical_tried_) {
    // The flag is set before the attempt, so a font without usable vertical tables is searched
    // once and not again at each call.
    vertical_tried_ = true;
    auto vhea = source_->table_bytes(tag::make("vhea"));
    auto vmtx = source_->table_bytes(tag::make("vmtx"));
    // Both tables are needed, since the advances lie in vmtx and their count in vhea. vhea has the
    // layout of hhea, so the same reader serves.
    if (vhea && *vhea && vmtx && *vmtx) {
      b::read_cursor c = (*vhea)->scope().cursor();
      if (auto v = glyphery::tables::read_hhea(c)) vertical_ = std::make_pair(*v, **vmtx);
    }
  }
  return vertical_;
}

const image_set* font_object::images() {
  if (!images_tried_) {
    // As in vertical(), a failed load is remembered: null stays the answer for the object's
    // lifetime.
    images_tried_ = true;
    images_ = load_image_set(*source_, num_glyphs_);
  }
  return images_.get();
}

b::read_result<std::optional<uint16_t>> font_object::map_code(uint32_t code) const {
  // There is no index when the subtable could not be read in font_new. That counts as unmapped,
  // not as an error.
  if (!index_) return std::optional<uint16_t>();
  return index_->lookup(code);
}

int table_bytes(const font_object& f, uint32_t tag, uint8_t* dest, size_t& length) {
  return f.source().query(tag, dest, length);
}

int font_file_bytes(const font_object& f, bytes::bytes& out) { return f.source().whole_file(out); }

// The order of the tests is the precedence when a font has several tables: glyf with sbix gives
// bitmap, but glyf with CBDT gives ttf. EBDT is not tested, so a font with that table alone gives
// none.
outline_kind get_outline_kind(const font_object& f) {
  uint8_t o = f.outline_flags();
  if (o & outline_flag::svg) return outline_kind::svg;
  if (o & outline_flag::sbix) return outline_kind::bitmap;
  if (o & outline_flag::glyf) return outline_kind::ttf;
  if (o & outline_flag::cff) return outline_kind::cff;
  if (o & outline_flag::cbdt) return outline_kind::bitmap;
  return outline_kind::none;
}

bool tables_have_glyf(const font_object& f) { return f.outline_flags() & outline_flag::glyf; }
bool tables_have_cff(const font_object& f) { return f.outline_flags() & outline_flag::cff; }
bool tables_have_svg(const font_object& f) { return f.outline_flags() & outline_flag::svg; }

void hhea_metrics(const font_object& f, int16_t& ascender, int16_t& descender, int16_t& line_gap) {
  ascender = f.hhea().ascender;
  descender = f.hhea().descender;
  line_gap = f.hhea().line_gap;
}

result<head_values_record> head_values(const font_object& f) {
  auto bytes = f.source().table_bytes(tag::make("head"));
  if (!bytes) return make_error(std::string(read_error_text(bytes.error())));
  // Absence is not a read error, so it needs a text of its own.
  if (!*bytes) return make_error("font has no 'head' table");
  auto h = parse(**bytes, &glyphery::tables::read_head);
  if (!h) return h.err();
  return head_values_record{h->x_min, h->x_max, h->y_min, h->y_max, h->units_per_em,
                            static_cast<uint8_t>(h->is_bold()), static_cast<uint8_t>(h->is_italic())};
}

// Returns 0 when out was filled, 1 when the font has no such table and 2 when it cannot be read.
// out is written only for 0 and error only for 2, so the caller must check the code before using
// either.
int os2_values(const font_object& f, os2_record& out, std::string_view& error) {
  auto bytes = f.source().table_bytes(tag::make("OS/2"));
  if (!bytes) {
    error = read_error_text(bytes.error());
    return 2;
  }
  if (!*bytes) return 1;
  auto t = glyphery::tables::read_os2((*bytes)->scope(), (*bytes)->bytes.size());
  if (!t) {
    error = read_error_text(t.error());
    return 2;
  }
  out = os2_record{};
  out.version = t->version;
  out.us_weight_class = t->us_weight_class;
  out.us_width_class = t->us_width_class;
  out.fs_type = t->fs_type;
  out.panose0 = t->panose[0];
  out.panose3 = t->panose[3];
  out.ul_unicode_range1 = t->ul_unicode_range1;
  out.ul_unicode_range2 = t->ul_unicode_range2;
  out.ul_unicode_range3 = t->ul_unicode_range3;
  out.ul_unicode_range4 = t->ul_unicode_range4;
  out.fs_selection = t->fs_selection;
  out.us_first_char_index = t->us_first_char_index;
  // Older or shorter tables lack these fields. The present marks let the caller tell a missing
  // value from a real 0, here and for the cap height.
  if (t->tail) {
    out.typo_present = 1;
    out.s_typo_ascender = t->tail->s_typo_ascender;
    out.s_typo_descender = t->tail->s_typo_descender;
    out.s_typo_line_gap = t->tail->s_typo_line_gap;
  }
  if (t->v2) {
    out.cap_present = 1;
    out.s_cap_height = t->v2->s_cap_height;
  }
  return 0;
}

post_values_record post_values(std::span<const uint8_t> post) {
  auto h = glyphery::post::read_header(b::read_scope(post));
  // An unreadable header gives a default record, with no sign to the caller that the read failed.
  if (!h) return {};
  return {h->italic_angle, h->underline_position, h->underline_thickness, h->is_fixed_pitch};
}

uint16_t glyph_hori_advance(const font_object& f, uint16_t glyph) {
  // A table too short for its counts answers 0: the caller has no error channel.
  auto r = glyphery::tables::advance_width(f.num_glyphs(), f.hhea().num_h_metrics, f.hmtx().scope(), glyph);
  return r ? *r : 0;
}

int32_t glyph_vert_advance(font_object& f, uint16_t glyph) {
  const auto& v = f.vertical();
  // -1 stands both for a font without vertical metrics and for an advance that cannot be read,
  // which keeps it apart from a true advance of 0.
  if (!v) return -1;
  auto r = glyphery::tables::advance_width(f.num_glyphs(), v->first.num_h_metrics, v->second.scope(), glyph);
  return r ? *r : -1;
}

bool glyph_index_valid(const font_object& f, uint16_t glyph) { return glyph < f.num_glyphs(); }

std::optional<std::string> get_name(std::span<const uint8_t> name_table, uint16_t name_id) {
  auto r = glyphery::tables::string_for_id(b::read_scope(name_table), name_id);
  // The reason for a failed read is dropped; the caller sees only that there is no name.
  if (!r) return std::nullopt;
  return std::move(r).value();
}

namespace {

// 0 is not in the list because lookup_glyph takes it to mean that no selector was given.
bool is_selector_kind(int selector) {
  return selector == 1 || selector == 2 || selector == 3 || selector == 15 || selector == 16;
}

// The code a symbol cmap is asked for: U+F0xx loses 0xF000, then the
// font's first character index moves it, once the OS/2 table was read.
uint32_t symbol_code(font_object& f, uint32_t code) {
  if (code >= 0xF000 && code <= 0xF0FF) code -= 0xF000;
  // The outer optional says whether the question is settled, the inner one whether there is an
  // index. A font without an OS/2 table is settled with an empty inner value, so it is not
  // searched again.
  auto& first = f.symbol_first_char();
  if (!first) {
    auto bytes = f.source().table_bytes(tag::make("OS/2"));
    if (bytes && !*bytes) {
      first = std::optional<uint16_t>();
    } else if (bytes) {
      auto t = glyphery::tables::read_os2((*bytes)->scope(), (*bytes)->bytes.size());
      // Unreadable: no adjustment this time, and the next look-up tries again.
      if (t) first = std::optional<uint16_t>(t->us_first_char_index);
    }
  }
  // A first index of 32 changes nothing. With 0xF020, U+F041 is first cut to 0x41 and then becomes
  // 0x41 + 0xF020 - 32 = 0xF041.
  if (first && *first) code = code + **first - 32;
  return code;
}

}  // namespace

uint16_t lookup_glyph(font_object& f, uint32_t code_point, int selector, bool presentation, int& selector_used) {
  // Contract checks come before everything else, so a bad code point or selector throws without
  // touching the object's kept values.
  require_scalar_value(code_point);
  if (selector != 0 && !is_selector_kind(selector))
    contract_failure("Invalid variation selector " + std::to_string(selector));
  if (auto kept = f.dotted_circle().get(code_point)) {
    selector_used = kept->second;
    return kept->first;
  }
  // With no selector given, the character's default decides: 16 for emoji presentation, else 15.
  // From here on the selector is never 0, and this resolved value is what the caller gets back.
  if (selector == 0) selector = glyphery::unicode::emoji_presentation(code_point) ? 16 : 15;

  std::optional<uint32_t> code;
  switch (f.encoding()) {
    case cmap_encoding::unicode:
      code = code_point;
      break;
    case cmap_encoding::apple_roman:
      // Characters outside Mac Roman are tried as symbol codes, so a U+F0xx character can still
      // find a glyph.
      if (auto m = glyphery::macroman::char_to_macroman(code_point)) code = *m;
      else code = symbol_code(f, code_point);
      break;
    case cmap_encoding::big5:
      // A character with no Big5 code leaves code empty, and the result is glyph 0.
      if (auto c = glyphery::big5::unicode_to_big5(code_point)) code = *c;
      break;
    case cmap_encoding::symbol:
      code = symbol_code(f, code_point);
      break;
  }

  uint16_t glyph = 0;
  bool satisfiable = true;
  // When presentation matters, the font must have the right kind of glyphs: outlines for 15, a
  // usable image set for 16. Selectors 1 to 3 cannot be met and give glyph 0. The test for 16 may
  // load the image tables on first use.
  if (presentation) {
    if (selector == 15) satisfiable = f.outline_flags() & (outline_flag::glyf | outline_flag::cff);
    else if (selector == 16) satisfiable = f.images() != nullptr;
    else satisfiable = false;
  }
  if (code && satisfiable) {
    auto r = f.map_code(*code);
    // A failed look-up and an unmapped code both leave glyph 0.
    if (r && *r) glyph = **r;
  }
  // This is the only code point stored here, with the selector that was resolved for it, so the
  // look-up at the top can return both.
  if (code_point == 0x25CC) f.dotted_circle().put(code_point, glyph, static_cast<uint8_t>(selector));
  selector_used = selector;
  return glyph;
}

}  // namespace zelvar::fontcode
