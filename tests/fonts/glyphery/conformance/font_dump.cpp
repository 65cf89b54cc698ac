/*
 * Turns a font file into text lines that can be compared fact by fact with another reader's
 * output. dump_font opens the file and its faces, and dump_face reads one face's tables in an
 * order that matters: head, hhea and maxp supply the loca format, metric count and glyph count
 * that later tables need. Most read errors throw failed through must and end that face, while a
 * bad cmap subtable, code or glyph gets its own error line and the dump goes on. Lines written
 * before a failure are kept.
 */
#include "font_dump.h"

#include <cstdio>
#include <map>
#include <set>
#include <sstream>

#include "fonts/glyphery/cbdt.h"
#include "fonts/glyphery/cmap.h"
#include "fonts/glyphery/font.h"
#include "fonts/glyphery/glyf.h"
#include "fonts/glyphery/post.h"
#include "fonts/glyphery/tables.h"

namespace zelvar::glyphery::conformance {

namespace {

using binary::read_scope;

// Carries a read error out of dump_face to the catch in dump_font, where it becomes the face's
// error line.
struct failed {
  std::string what;
};

// Moves the value out of the result, so pass it a temporary, as the calls here do. For an optional
// table, success may still hold an empty optional: absence is not an error, but a failed read is.
template <class R>
auto must(R&& r, const char* what) {
  if (!r) throw failed{std::string(what) + ": " + std::string(binary::display(r.error()))};
  return std::move(*r);
}

std::string hex(const std::string& s) {
  std::string out;
  char buf[4];
  // The unsigned type matters: a byte such as 0xE9 in a signed char would be widened to ffffffe9
  // instead of printing as e9. Hex also keeps spaces and line breaks in a name from upsetting the
  // line format.
  for (unsigned char c : s) {
    std::snprintf(buf, sizeof buf, "%02x", c);
    out += buf;
  }
  return out;
}

// Every code of a subtable in its natural order, as the reverse map walks them.
std::vector<uint32_t> codes_of(const cmap::cmap_subtable& s) {
  // Overlapping ranges can put the same code in the list more than once; dump_face drops the
  // repeats.
  std::vector<uint32_t> codes;
  if (std::holds_alternative<cmap::format0>(s.table)) {
    for (uint32_t c = 0; c < 256; ++c) codes.push_back(c);
  } else if (const auto* f2 = std::get_if<cmap::format2>(&s.table)) {
    for (uint32_t hi = 0; hi < 256; ++hi) {
      // The key is eight times a sub-header number, so 8 selects sub-header 1. Key 0 means the
      // byte is a complete code by itself.
      uint16_t key = f2->sub_header_keys[hi];
      if (key == 0) {
        codes.push_back(hi);
        continue;
      }
      // A key past the sub-header array has no range to walk, so its lead byte adds no codes.
      if (key / 8u >= f2->sub_headers.len()) continue;
      auto h = f2->sub_headers[key / 8u];
      // A trail byte can't exceed 255, so the range is cut at 256 however large entry_count is.
      // Lead 0x81 with trail 0x40 gives 0x8140.
      for (uint32_t lo = h.first_code; lo < std::min<uint32_t>(h.first_code + h.entry_count, 256u); ++lo)
        codes.push_back(hi << 8 | lo);
    }
  } else if (const auto* f4 = std::get_if<cmap::format4>(&s.table)) {
    // The counter is wider than the 16-bit codes because a segment may end at 0xFFFF, where a
    // 16-bit counter would wrap to 0 and never stop. A segment with start above end adds nothing.
    for (size_t i = 0; i < f4->segment_count(); ++i)
      for (uint32_t c = f4->start_codes[i]; c <= f4->end_codes[i]; ++c) codes.push_back(c);
  } else if (const auto* f6 = std::get_if<cmap::format6>(&s.table)) {
    for (size_t i = 0; i < f6->glyph_id_array.len(); ++i) codes.push_back(static_cast<uint32_t>(f6->first_code + i));
  } else if (const auto* f10 = std::get_if<cmap::format10>(&s.table)) {
    for (size_t i = 0; i < f10->glyph_id_array.len(); ++i) codes.push_back(static_cast<uint32_t>(f10->start_char_code + i));
  } else if (const auto* f12 = std::get_if<cmap::format12>(&s.table)) {
    // A 64-bit counter lets the loop finish even when a group ends at 0xFFFFFFFF.
    for (auto g : f12->groups)
      for (uint64_t c = g.start_char_code; c <= g.end_char_code; ++c) codes.push_back(static_cast<uint32_t>(c));
  }
  return codes;
}

int format_of(const cmap::cmap_subtable& s) {
  // Indexed by the variant's active alternative, so the numbers must stay in the order in which
  // the variant lists its formats.
  static constexpr int formats[] = {0, 2, 4, 6, 10, 12};
  return formats[s.table.index()];
}

void dump_face(size_t face, const table_source& src, std::vector<std::string>& out) {
  auto w = [&](const std::string& line) { out.push_back(std::to_string(face) + " " + line); };
  // For tables a face must have: absence throws here, with the tag as the label of the message.
  auto table = [&](const char* t) { return must(src.required_table_bytes(tag::from_text(t).value()), t); };
  auto head_bytes = table("head");
  binary::read_cursor hc = head_bytes.scope().cursor();
  auto head = must(tables::read_head(hc), "head");
  std::ostringstream s;
  // The cast prints the loca format as a number.
  s << "head - " << head.units_per_em << " " << head.x_min << " " << head.y_min << " " << head.x_max << " "
    << head.y_max << " " << head.mac_style << " " << static_cast<int>(head.loca_format);
  w(s.str());
  auto hhea_bytes = table("hhea");
  binary::read_cursor hh = hhea_bytes.scope().cursor();
  auto hhea = must(tables::read_hhea(hh), "hhea");
  s.str("");
  s << "hhea - " << hhea.ascender << " " << hhea.descender << " " << hhea.line_gap << " "
    << hhea.advance_width_max << " " << hhea.num_h_metrics;
  w(s.str());
  auto maxp_bytes = table("maxp");
  binary::read_cursor mc = maxp_bytes.scope().cursor();
  uint16_t num_glyphs = must(tables::read_maxp(mc), "maxp").num_glyphs;
  w("maxp - " + std::to_string(num_glyphs));
  // OS/2 may be absent, and then neither of its lines is written.
  if (auto os2_bytes = must(src.table_bytes(tag::make("OS/2")), "OS/2")) {
    auto o = must(tables::read_os2(os2_bytes->scope(), os2_bytes->bytes.size()), "OS/2");
    s.str("");
    s << "os2 - " << o.version << " " << o.us_weight_class << " " << o.us_width_class << " " << o.fs_type;
    // Dashes stand in for fields the table doesn't have, five for the tail and two for the later
    // pair, so values keep their positions when the line is split at spaces.
    if (o.tail)
      s << " " << o.tail->s_typo_ascender << " " << o.tail->s_typo_descender << " " << o.tail->s_typo_line_gap
        << " " << o.tail->us_win_ascent << " " << o.tail->us_win_descent;
    else
      s << " - - - - -";
    if (o.v2)
      s << " " << o.v2->sx_height << " " << o.v2->s_cap_height;
    else
      s << " - -";
    w(s.str());
    // The comparison uses this length to accept a missing tail in a short table; it isn't compared
    // as a fact itself.
    w("os2len - " + std::to_string(os2_bytes->bytes.size()));
  }
  auto hmtx_bytes = table("hmtx");
  for (uint32_t g = 0; g < num_glyphs; ++g) {
    // hhea's metric count is needed to read hmtx, and one unreadable width ends the face.
    auto a = must(tables::advance_width(num_glyphs, hhea.num_h_metrics, hmtx_bytes.scope(), static_cast<uint16_t>(g)), "hmtx");
    w("adv " + std::to_string(g) + " " + std::to_string(a));
  }
  if (auto name_bytes = must(src.table_bytes(tag::make("name")), "name")) {
    // These are the family, subfamily, full and PostScript names. An id without a usable record
    // gets no line.
    for (uint16_t id : {1, 2, 4, 6}) {
      auto best = must(tables::string_for_id(name_bytes->scope(), id), "name");
      if (best) w("name " + std::to_string(id) + " " + hex(*best));
    }
  }
  auto cmap_bytes = table("cmap");
  binary::read_cursor cc = cmap_bytes.scope().cursor();
  auto cmap = must(cmap::read_cmap(cc), "cmap");
  for (size_t n = 0; n < cmap.encoding_records.len(); ++n) {
    auto rec = cmap.encoding_records[n];
    // A subtable that can't be read is reported under its record number without throwing, so the
    // remaining records are still dumped.
    auto sub = cmap::read_record_subtable(cmap, rec);
    if (!sub) {
      w("cmap " + std::to_string(n) + " " + std::to_string(rec.platform_id) + " " +
        std::to_string(rec.encoding_id) + " error " + std::string(binary::display(sub.error())));
      continue;
    }
    w("cmap " + std::to_string(n) + " " + std::to_string(rec.platform_id) + " " + std::to_string(rec.encoding_id) +
      " " + std::to_string(format_of(*sub)));
    // Codes are looked up through the index and not the subtable, so the dump exercises the index
    // as well.
    cmap::cmap_index index(*sub);
    std::set<uint32_t> seen;
    for (uint32_t code : codes_of(*sub)) {
      // Keeps one line per code where segments or groups overlap.
      if (!seen.insert(code).second) continue;
      auto g = index.lookup(code);
      // Joins record number and code, for example "0:65", so that the same code in two subtables
      // stays two facts. A code without a mapping writes no line, but one mapped to glyph 0 does.
      std::string key = "map " + std::to_string(n) + ":" + std::to_string(code) + " ";
      if (!g)
        w(key + "error");
      else if (*g)
        w(key + std::to_string(**g));
    }
  }
  auto post_bytes = table("post");
  auto post = must(post::read_post(post_bytes.scope()), "post");
  char version[16];
  std::snprintf(version, sizeof version, "%08x", post.header.version);
  w(std::string("post - ") + version);
  // Glyph names are dumped for versions 1 and 2; for others the version line is all. A name that
  // is missing or fails to read is left out.
  if (post.header.version == 0x00010000 || post.header.version == 0x00020000) {
    for (uint32_t g = 0; g < num_glyphs; ++g) {
      auto name = post::glyph_name(post, static_cast<uint16_t>(g));
      if (name && *name) w("pn " + std::to_string(g) + " " + std::string(**name));
    }
  }
  // Fonts with other kinds of outlines have no glyf table. Where it exists, loca becomes required
  // too, since it locates the glyphs.
  if (src.has_table(tag::make("glyf"))) {
    auto loca_bytes = table("loca");
    auto glyf_bytes = table("glyf");
    auto loca = must(tables::read_loca(loca_bytes.scope(), num_glyphs, head.loca_format), "loca");
    auto glyf = must(tables::glyf::read_glyf_table(glyf_bytes.scope(), loca), "glyf");
    // Bounded by both counts, as the record list may be shorter than maxp says.
    for (uint32_t g = 0; g < num_glyphs && g < glyf.records.size(); ++g) {
      auto parsed = tables::glyf::get_parsed_glyph(glyf, static_cast<uint16_t>(g));
      std::string id = std::to_string(g);
      if (!parsed) {
        w("glyph " + id + " error " + std::string(binary::display(parsed.error())));
        continue;
      }
      const auto* gl = *parsed;
      // Glyphs without an outline get no line. Composites pass this test because their contour
      // count is negative.
      if (!gl || gl->number_of_contours == 0) continue;
      s.str("");
      s << "box " << id << " " << gl->box.x_min << " " << gl->box.y_min << " " << gl->box.x_max << " " << gl->box.y_max;
      w(s.str());
      if (const auto* c = std::get_if<tables::glyf::composite_data>(&gl->data)) {
        s.str("");
        s << "comp " << id;
        for (const auto& k : c->glyphs) {
          // The two arguments are either an x,y offset or a pair of point numbers; the letter p
          // marks point numbers so the two can't be confused.
          if (k.flags & tables::glyf::composite_flag::args_are_xy_values)
            s << " " << k.glyph_index << "," << k.argument1.value() << "," << k.argument2.value();
          else
            s << " " << k.glyph_index << ",p" << k.argument1.value() << ",p" << k.argument2.value();
        }
        w(s.str());
      } else {
        const auto& sg = std::get<tables::glyf::simple_glyph>(gl->data);
        s.str("");
        s << "ends " << id;
        for (uint16_t e : sg.end_pts_of_contours) s << " " << e;
        w(s.str());
        s.str("");
        s << "pts " << id;
        // Points print as x, y and the on-curve bit, so 10,20,1 is an on-curve point at (10, 20).
        for (size_t i = 0; i < sg.coordinates.size(); ++i)
          s << " " << sg.coordinates[i].x << "," << sg.coordinates[i].y << "," << (sg.flags[i] & 1);
        w(s.str());
      }
    }
  }
  // Both bitmap location tables go through the same reader, and the tag in the key keeps their
  // strikes apart.
  for (const char* t : {"EBLC", "CBLC"}) {
    auto bytes = must(src.table_bytes(tag::from_text(t).value()), t);
    if (!bytes) continue;
    auto cblc = must(bitmap::cbdt::read_cblc(bytes->scope()), t);
    for (size_t n = 0; n < cblc.strikes.size(); ++n) {
      const auto& i = cblc.strikes[n].info;
      s.str("");
      // The int casts make these print as numbers, where a byte-wide field would stream as a
      // character.
      s << "strike " << t << ":" << n << " " << int(i.ppem_x) << " " << int(i.ppem_y) << " " << int(i.depth) << " "
        << i.start_glyph_index << " " << i.end_glyph_index;
      w(s.str());
    }
  }
}

}  // namespace

std::vector<std::string> dump_font(const std::vector<uint8_t>& bytes) {
  std::vector<std::string> out;
  auto data = font::read_font_data(read_scope(bytes));
  if (!data) {
    // With no face to name, this line starts with "error" instead of a face number.
    out.push_back("error " + std::string(binary::display(data.error())));
    return out;
  }
  for (size_t face = 0; face < font::font_count(*data); ++face) {
    auto src = font::table_provider(*data, face);
    // A face that can't be opened doesn't stop the others in a collection.
    if (!src) {
      out.push_back(std::to_string(face) + " error " + src.error().display());
      continue;
    }
    try {
      dump_face(face, **src, out);
    } catch (const failed& f) {
      out.push_back(std::to_string(face) + " error " + f.what);
    }
  }
  return out;
}

}  // namespace zelvar::glyphery::conformance
