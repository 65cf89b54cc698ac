/*
 * Builds the ToUnicode CMap of a subfont in three steps: tounicode_glyphs collects codes and text,
 * tounicode_ranges joins neighbours, and write_tounicode_cmap prints the result as bfrange and
 * bfchar sections. write_tounicode wraps these last two in a stream object. Glyph order matters
 * throughout, because only glyphs next to each other in the list can share a range.
 */
#include "writepdf/font.h"

#include <variant>

#include "base/abort.h"

namespace zelvar::writepdf::font {

std::vector<tounicode_glyph> tounicode_glyphs(const fonts::font_ref& font, fonts::font_id id) {
  for (const fonts::subfont& s : font.font->subfonts) {
    if (s.id != id) continue;
    std::vector<tounicode_glyph> out;
    out.reserve(s.glyphs.size());
    for (const fonts::used_glyph& g : s.glyphs) {
      tounicode_glyph t{g.pdf_index, g.new_index, {}};
      // The cache's record is the one shaping filled: it holds a ligature's
      // every character, where `origin` is 0 for any substituted glyph.
      // A glyph mapped from a character carries it in its record; a record
      // that came without text all the same still maps to the character
      // it was mapped from, rather than lose the letter from the text.
      const fonts::grapheme* cached = font.font->glyphs.lookup(g.index);
      // Three outcomes: the record's text, else the single character in `origin`, else no text,
      // which later leaves the glyph out of the CMap.
      if (cached && cached->base_glyph && !cached->base_glyph->unicodes.empty())
        t.unicodes = cached->base_glyph->unicodes;
      else if (g.origin != 0)
        t.unicodes = std::u32string(1, g.origin);
      out.push_back(std::move(t));
    }
    return out;
  }
  abort::abort("tounicode_glyphs: unknown font id " + std::to_string(id));
}

std::uint32_t glyph_to_bfchar(const tounicode_glyph& g) {
  struct code_of {
    const tounicode_glyph& g;
    std::uint32_t operator()(const fonts::cff_cid& c) const { return static_cast<std::uint32_t>(c.cid); }
    std::uint32_t operator()(const fonts::cff_custom& c) const { return static_cast<std::uint32_t>(c.code); }
    std::uint32_t operator()(const fonts::glyph_index_as_code&) const { return g.new_index; }
    std::uint32_t operator()(const fonts::macroman_char&) const {
      abort::abort("glyph_to_bfchar: " + fonts::pdf_index_text(g.pdf_index));
    }
  };
  return std::visit(code_of{g}, g.pdf_index);
}

// One pass that either stretches the last range by one code or starts a new one. Codes 5, 6, 7 for
// a, b, x give 5-6 from a, and 7 alone for x.
std::vector<bfrange> tounicode_ranges(const std::vector<tounicode_glyph>& glyphs) {
  std::vector<bfrange> out;
  // Whether the last range may still grow, and its last code and character.
  bool open = false;
  std::uint32_t limit = 0;
  char32_t last_cp = 0;
  for (const tounicode_glyph& g : glyphs) {
    // A skipped glyph does not close the open range; the test for consecutive codes does that if
    // its code falls in between.
    if (g.unicodes.empty()) continue;
    std::uint32_t code = glyph_to_bfchar(g);
    // `open` is set only after a push, so out.back() exists whenever it is read here.
    if (open && g.unicodes.size() == 1 && code == out.back().src_code_hi + 1 && code <= limit &&
        g.unicodes[0] == last_cp + 1) {
      out.back().src_code_hi = code;
      last_cp = g.unicodes[0];
      continue;
    }
    char32_t v = g.unicodes.back();
    // Neither the source's high bytes nor the destination's low byte may
    // change inside a range.
    limit = std::min<std::uint32_t>(code | 0xFF, code + 255 - (v % 256));
    out.push_back({code, code, g.unicodes});
    // An entry for several characters stays closed, so its neighbour cannot be taken as its
    // continuation.
    open = g.unicodes.size() == 1;
    last_cp = v;
  }
  return out;
}

namespace {

constexpr char hex_digits[] = "0123456789abcdef";

// Fills the buffer from the last digit back, padding with zeros: 0x41 with 4 digits is 0041.
// `digits` must not exceed 8, the buffer's size, and higher digits of the value are dropped, so
// callers bound the value first.
void write_hex_units(pdf::buffer_t& out, std::uint32_t value, int digits) {
  char buf[8];
  for (int i = digits - 1; i >= 0; --i) {
    buf[i] = hex_digits[value & 0xF];
    value >>= 4;
  }
  out.write_string(std::string_view(buf, static_cast<std::size_t>(digits)));
}

void write_code(pdf::buffer_t& out, tounicode_type type, std::uint32_t code) {
  std::uint32_t max = type == tounicode_type::tounicode_ucs2 ? 0xFFFF : 0xFF;
  if (code > max) abort::abort("write_tounicode_cmap: code out of range: " + std::to_string(code));
  out.write_string("<");
  write_hex_units(out, code, type == tounicode_type::tounicode_ucs2 ? 4 : 2);
  out.write_string(">");
}

void write_destination(pdf::buffer_t& out, const std::u32string& text) {
  out.write_string("<");
  for (char32_t cp : text) {
    if (cp > 0xFFFF) {
      // UTF-16 surrogates for characters above FFFF. U+1F600: 1F600 / 400 is 7D, less 40 is 3D,
      // giving D83D; the low ten bits are 200, giving DE00.
      write_hex_units(out, ((cp / 1024) - 64) | 0xD800, 4);
      write_hex_units(out, (cp & 0x3FF) | 0xDC00, 4);
    } else {
      write_hex_units(out, cp, 4);
    }
  }
  out.write_string(">");
}

// A CMap section may hold at most 100 entries, so longer lists are split: 250 entries become
// sections of 100, 100 and 50.
constexpr std::size_t block_size = 100;

// Each section opens with its own entry count, so `end` is worked out before any line is printed.
// An empty list prints no section at all.
template <class F>
void write_blocks(pdf::buffer_t& out, const std::vector<const bfrange*>& entries, std::string_view kind, F line) {
  for (std::size_t start = 0; start < entries.size(); start += block_size) {
    std::size_t end = std::min(entries.size(), start + block_size);
    out.write_string(std::to_string(end - start));
    out.write_string(" begin");
    out.write_string(kind);
    out.write_string("\n");
    for (std::size_t i = start; i < end; ++i) line(*entries[i]);
    out.write_string("end");
    out.write_string(kind);
    out.write_string("\n");
  }
}

}  // namespace

void write_tounicode_cmap(tounicode_type type, const std::vector<tounicode_glyph>& glyphs, pdf::buffer_t& out) {
  std::vector<bfrange> ranges = tounicode_ranges(glyphs);
  out.write_string(
      "/CIDInit /ProcSet findresource begin\n12 dict begin\nbegincmap\n/CIDSystemInfo\n<< /Registry (Adobe)\n"
      "/Ordering (UCS)\n/Supplement 0\n>> def\n/CMapName /Adobe-Identity-UCS def\n/CMapType 2 def\n"
      "1 begincodespacerange\n");
  out.write_string(type == tounicode_type::tounicode_ucs2 ? "<0000> <FFFF>\n" : "<00> <FF>\n");
  out.write_string("endcodespacerange\n");
  std::vector<const bfrange*> spans, singles;
  // The lists point into `ranges`, which must stay unchanged until both are written. Glyphs of
  // several characters land in `singles`, since they are not joined.
  for (const bfrange& r : ranges) (r.src_code_lo == r.src_code_hi ? singles : spans).push_back(&r);
  write_blocks(out, spans, "bfrange", [&](const bfrange& r) {
    write_code(out, type, r.src_code_lo);
    out.write_string(" ");
    write_code(out, type, r.src_code_hi);
    out.write_string(" ");
    write_destination(out, r.dst_code_lo);
    out.write_string("\n");
  });
  write_blocks(out, singles, "bfchar", [&](const bfrange& r) {
    write_code(out, type, r.src_code_lo);
    out.write_string(" ");
    write_destination(out, r.dst_code_lo);
    out.write_string("\n");
  });
  out.write_string("endcmap\nCMapName currentdict /CMap defineresource pop\nend\nend\n");
}

void write_tounicode(tounicode_type type, const std::vector<tounicode_glyph>& glyphs, pdf::ref r, bool compress,
                     pdf::pdf_writer& w) {
  pdf::stream_header header{compress ? pdf::stream_filter::deflate : pdf::stream_filter::as_is, std::nullopt, {}};
  // The CMap is printed straight into the open stream, so no other object may be written to `w`
  // before end_stream takes the stream back.
  auto s = pdf::begin_stream(w, r, header, w.keys ? &*w.keys : nullptr);
  write_tounicode_cmap(type, glyphs, s->out());
  pdf::end_stream(w, std::move(s));
}

}  // namespace zelvar::writepdf::font
