/*
 * Opens a font buffer and calls one reader after another on it, keeping a result only where a
 * later reader needs it. walk_font picks the faces and hands each to walk_face, which fetches
 * tables by tag. Order matters there: the counts from maxp and hhea go to hmtx, the loca format
 * from head goes to glyf, and the chosen cmap subtable goes to post. A table that is absent or
 * refused is skipped, and the walk goes on with the next one.
 */
#pragma once
// Everything the font library reads, driven over one font file: every face up
// to a cap, every table reader, a full cmap walk, every glyph, bitmap strike,
// sbix image and SVG document. Shared by the font fuzz targets.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "fonts/glyphery/cbdt.h"
#include "fonts/glyphery/font.h"
#include "fonts/glyphery/glyf.h"
#include "fonts/glyphery/glyph_names.h"
#include "fonts/glyphery/sbix.h"
#include "fonts/glyphery/tables.h"

namespace zelvar::fuzz {

namespace g = zelvar::glyphery;

inline void walk_face(const g::table_source& src) {
  using g::binary::read_cursor;
  // Inflated tables are owned by their table_data: keep each for the whole walk.
  std::vector<g::binary::table_data> keep;
  // An absent table and a failed read both come back as nullopt, so callers need one test. The
  // parameter takes a literal of exactly four characters plus its terminator, so a short tag must
  // be padded, as "SVG " is.
  auto get = [&](const char (&t)[5]) -> std::optional<g::binary::table_data> {
    auto r = src.table_bytes(g::tag::make(t));
    if (!r || !*r) return std::nullopt;
    keep.push_back(**r);
    return **r;
  };
  // Both stay 0 when maxp or hhea is absent or unreadable. With num_glyphs at 0 the glyph loops
  // for hmtx, post and sbix make no turn, though the readers of those tables are still called.
  uint16_t num_glyphs = 0, long_metrics = 0;
  std::optional<g::tables::head_table> head;
  if (auto b = get("head")) {
    read_cursor c = b->scope().cursor();
    if (auto h = g::tables::read_head(c)) head = *h;
  }
  if (auto b = get("maxp")) {
    read_cursor c = b->scope().cursor();
    if (auto m = g::tables::read_maxp(c)) num_glyphs = m->num_glyphs;
  }
  if (auto b = get("hhea")) {
    read_cursor c = b->scope().cursor();
    if (auto h = g::tables::read_hhea(c)) long_metrics = h->num_h_metrics;
  }
  if (auto b = get("hmtx")) {
    read_cursor c = b->scope().cursor();
    // A refused table does not end the loop: advance_width works from the raw scope and runs for
    // each glyph id whether or not h holds a value.
    auto h = g::tables::read_hmtx(c, num_glyphs, long_metrics);
    for (uint32_t gid = 0; gid < num_glyphs; ++gid) {
      if (h) (void)h->horizontal_advance(static_cast<uint16_t>(gid), long_metrics);
      (void)g::tables::advance_width(num_glyphs, long_metrics, b->scope(), static_cast<uint16_t>(gid));
    }
  }
  if (auto b = get("OS/2")) (void)g::tables::read_os2(b->scope(), b->bytes.size());
  if (auto b = get("name"))
    for (uint16_t id = 0; id < 8; ++id) (void)g::tables::string_for_id(b->scope(), id);
  // Declared outside the cmap block because the post names below need it; keep holds the cmap data
  // for that long.
  std::optional<g::font::chosen_subtable> chosen;
  if (auto b = get("cmap")) {
    read_cursor c = b->scope().cursor();
    if (auto cmap = g::cmap::read_cmap(c)) {
      for (auto rec : cmap->encoding_records) {
        auto sub = g::cmap::read_record_subtable(*cmap, rec);
        if (!sub) continue;
        (void)sub->glyph_to_code_map();
        g::cmap::cmap_index index(*sub);
        // Steps of 7 from 0 to 69629 give 9948 codes, which span the Basic Multilingual Plane and
        // the first 4096 codes above it.
        for (uint32_t code = 0; code < 0x11000; code += 7) {
          (void)index.lookup(code);
          (void)sub->lookup(code);
        }
      }
      if (auto ch = g::font::choose_cmap_subtable(*cmap); ch && *ch) chosen = **ch;
    }
  }
  if (auto b = get("post")) {
    auto names = g::glyph_names::new_glyph_names(b->scope(), chosen ? &chosen->subtable : nullptr,
                                                 chosen ? std::optional(chosen->encoding) : std::nullopt);
    for (uint32_t gid = 0; gid < num_glyphs; ++gid) (void)g::glyph_names::glyph_name(names, static_cast<uint16_t>(gid));
  }
  if (head) {
    auto loca_b = get("loca");
    auto glyf_b = get("glyf");
    if (loca_b && glyf_b) {
      if (auto loca = g::tables::read_loca(loca_b->scope(), num_glyphs, head->loca_format)) {
        if (auto glyf = g::tables::glyf::read_glyf_table(glyf_b->scope(), *loca)) {
          for (size_t gid = 0; gid < glyf->records.size(); ++gid) {
            auto p = g::tables::glyf::get_parsed_glyph(*glyf, static_cast<uint16_t>(gid));
            if (p && *p)
              if (const auto* s = std::get_if<g::tables::glyf::simple_glyph>(&(*p)->data))
                (void)g::tables::glyf::bounding_box_from_points(s->coordinates);
          }
        }
      }
    }
  }
  // The pairs hold plain pointers, which get cannot take, so the tables are fetched directly. l
  // and d last until the end of the turn, past the last use of cblc and cbdt.
  for (auto [loc, dat] : {std::pair{"EBLC", "EBDT"}, std::pair{"CBLC", "CBDT"}}) {
    auto l = src.table_bytes(g::tag::from_text(loc).value());
    auto d = src.table_bytes(g::tag::from_text(dat).value());
    if (!l || !*l || !d || !*d) continue;
    auto cblc = g::bitmap::cbdt::read_cblc((*l)->scope());
    auto cbdt = g::bitmap::cbdt::read_cbdt((*d)->scope());
    if (!cblc || !cbdt) continue;
    // Glyph ids come from each subtable's own range, not from num_glyphs. The counter is 32 bits
    // wide so that a range ending at 0xFFFF stops instead of wrapping to 0; a range whose first id
    // is above its last makes no turn.
    for (const auto& strike : cblc->strikes)
      for (const auto& sub : strike.subtables)
        for (uint32_t gid = sub.first_glyph; gid <= sub.last_glyph && gid < 0x10000; ++gid) {
          auto data = g::bitmap::cbdt::lookup_glyph(sub, static_cast<uint16_t>(gid), *cbdt);
          if (data && *data) (void)g::bitmap::cbdt::to_bitmap_glyph(**data, strike.info);
        }
    // Samples every 97th glyph id: with 1000 glyphs, ids 0 to 970, eleven searches.
    for (uint32_t gid = 0; gid < num_glyphs; gid += 97) (void)g::bitmap::cbdt::find_strike(*cblc, static_cast<uint16_t>(gid), 20, 32);
  }
  if (auto b = get("sbix")) {
    if (auto strikes = g::bitmap::sbix::read_sbix(b->scope(), num_glyphs)) {
      for (const auto& s : *strikes)
        for (uint32_t gid = 0; gid < num_glyphs; ++gid) {
          auto gd = g::bitmap::sbix::glyph(s, static_cast<uint16_t>(gid));
          if (gd && *gd) (void)g::bitmap::sbix::to_bitmap_glyph(**gd, s);
        }
    }
  }
  if (auto b = get("SVG ")) {
    if (auto svg = g::svg::read_svg(b->scope())) {
      for (auto rec : svg->records) {
        auto doc = g::svg::find_document(*svg, rec.start_glyph_id);
        if (doc && *doc) (void)g::svg::document_bytes(**doc);
      }
    }
  }
}

inline void walk_font(const uint8_t* data, size_t size) {
  auto font = g::font::read_font_data(g::binary::read_scope(std::span<const uint8_t>(data, size)));
  if (!font) return;
  if (const auto* w = std::get_if<g::woff::woff_font>(&*font)) (void)w->extended_metadata();
  if (const auto* w = std::get_if<g::woff2::woff2_font>(&*font)) (void)g::woff2::extended_metadata(*w);
  // A collection of ten faces has faces 0 to 3 walked. A face that cannot be opened is skipped and
  // the next is still tried.
  size_t faces = std::min<size_t>(g::font::font_count(*font), 4);
  for (size_t i = 0; i < faces; ++i) {
    auto src = g::font::table_provider(*font, i);
    if (src) walk_face(**src);
  }
}

}  // namespace zelvar::fuzz
