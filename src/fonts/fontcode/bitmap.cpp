/*
 * Turns one glyph of a colour or bitmap font into a glyph_image_record. load_image_set picks a
 * single table family for the font, and the font object keeps that choice behind images().
 * make_record visits the kept family, gets a lookup from the matching find function, copies or
 * expands its pixels, and adds advances and offsets. Up to that point an error and a glyph without
 * an image stay apart, as a read_result around an optional; get_bitmap_glyph folds both into null.
 */
#include "fonts/fontcode/bitmap.h"

#include <limits>
#include <variant>

#include "fonts/glyphery/cbdt.h"
#include "fonts/glyphery/sbix.h"

namespace zelvar::fontcode {

namespace b = glyphery::binary;
namespace bm = glyphery::bitmap;
using b::read_error;
namespace tag = glyphery::tag;

namespace {

struct svg_images {
  b::table_data bytes;
  glyphery::svg::svg_table table;
};
struct cbdt_images {
  b::table_data cblc_bytes, cbdt_bytes;
  bm::cbdt::cblc_table cblc;
  bm::cbdt::cbdt_table cbdt;
};
struct sbix_images {
  b::table_data bytes;
  std::vector<bm::sbix::strike> strikes;
};

constexpr uint8_t target_ppem = 64;
constexpr uint8_t max_bit_depth = 32;

}  // namespace

// Holds one family at a time, with the table data kept beside what was parsed from it; the
// variant's type decides which find function make_record calls.
struct image_set {
  std::variant<svg_images, cbdt_images, sbix_images> images;
};

namespace {

// An absent table and one that fails to load both give none, so load_image_set moves on to the
// next family.
std::optional<b::table_data> table(const font_source& s, const char (&t)[5]) {
  auto r = s.table_bytes(tag::make(t));
  if (!r || !*r) return std::nullopt;
  return **r;
}

}  // namespace

std::shared_ptr<const image_set> load_image_set(const font_source& source, uint16_t num_glyphs) {
  if (image_formats & outline_flag::svg) {
    if (auto svg = table(source, "SVG ")) {
      auto t = glyphery::svg::read_svg(svg->scope());
      // A table that is there but does not parse ends the search with null: no later family is
      // tried.
      if (!t) return nullptr;
      return std::make_shared<image_set>(image_set{svg_images{*svg, *t}});
    }
  }
  if (image_formats & outline_flag::cbdt) {
    auto cblc = table(source, "CBLC"), cbdt = table(source, "CBDT");
    // The two tables are useful only as a pair; with one missing, the search goes on to sbix.
    if (cblc && cbdt) {
      auto l = bm::cbdt::read_cblc(cblc->scope());
      auto d = bm::cbdt::read_cbdt(cbdt->scope());
      if (!l || !d) return nullptr;
      return std::make_shared<image_set>(image_set{cbdt_images{*cblc, *cbdt, *l, *d}});
    }
  }
  if (image_formats & outline_flag::sbix) {
    if (auto sbix = table(source, "sbix")) {
      auto strikes = bm::sbix::read_sbix(sbix->scope(), num_glyphs);
      if (!strikes) return nullptr;
      return std::make_shared<image_set>(image_set{sbix_images{*sbix, std::move(*strikes)}});
    }
  }
  return nullptr;
}

std::vector<uint8_t> expand_grey(const std::vector<uint8_t>& packed, unsigned depth) {
  // The scale stretches the largest pixel value to 255: it is 85 for 2 bits and 17 for 4. At depth
  // 2 the byte 0x1B holds 0, 1, 2, 3 and becomes 0, 85, 170, 255.
  unsigned per_byte = 8 / depth, mask = (1u << depth) - 1, scale = 255 / mask;
  std::vector<uint8_t> out;
  out.reserve(packed.size() * per_byte);
  for (uint8_t byte : packed)
    for (unsigned i = 0; i < per_byte; ++i)
      out.push_back(static_cast<uint8_t>(((byte >> (8 - depth * (i + 1))) & mask) * scale));
  return out;
}

namespace {

struct lookup {
  bm::bitmap_glyph glyph;
  std::optional<uint16_t> ppem_x, ppem_y;
};

b::read_result<std::optional<lookup>> find_svg(const svg_images& s, uint16_t glyph) {
  auto doc = glyphery::svg::find_document(s.table, glyph);
  if (!doc) return doc.error();
  if (!*doc) return std::optional<lookup>();
  auto bytes = glyphery::svg::document_bytes(**doc);
  if (!bytes) return bytes.error();
  // The lowercase tag is what make_record later checks to label the data as SVG. The zero origin
  // and the two empty ppem values leave offsets and ppem at 0 in the record.
  bm::bitmap_glyph g{bm::encoded_image{bm::image_kind::unknown, tag::make("svg "), std::move(*bytes)},
                     bm::origin_offset{0, 0}};
  return std::optional<lookup>(lookup{std::move(g), std::nullopt, std::nullopt});
}

b::read_result<std::optional<lookup>> find_cbdt(const cbdt_images& c, uint16_t glyph) {
  // The choice names a strike and a subtable within it by index. No choice means no image, not an
  // error.
  auto choice = bm::cbdt::find_strike(c.cblc, glyph, target_ppem, max_bit_depth);
  if (!choice) return std::optional<lookup>();
  const auto& strike = c.cblc.strikes[choice->strike];
  auto data = bm::cbdt::lookup_glyph(strike.subtables[choice->subtable], glyph, c.cbdt);
  if (!data) return data.error();
  if (!*data) return std::optional<lookup>();
  auto g = bm::cbdt::to_bitmap_glyph(**data, strike.info);
  if (!g) return g.error();
  return std::optional<lookup>(lookup{std::move(*g), strike.info.ppem_x, strike.info.ppem_y});
}

b::read_result<std::optional<lookup>> find_sbix(const sbix_images& s, uint16_t glyph) {
  // A 'dupe' record names the glyph whose image it shares; one step only.
  for (int step = 0; step < 2; ++step) {
    // The strike is chosen again for the named glyph, which need not be in the same one. If glyph
    // 7 names 9, the second step returns 9's image; if 9 is a dupe as well, the loop ends and the
    // result is none.
    const bm::sbix::strike* strike = bm::sbix::find_strike(s.strikes, glyph, target_ppem);
    if (!strike) return std::optional<lookup>();
    auto g = bm::sbix::glyph(*strike, glyph);
    if (!g) return g.error();
    if (!*g) return std::optional<lookup>();
    if ((*g)->graphic_type == tag::make("dupe")) {
      // The glyph id takes two bytes, so shorter data has to be refused before be16 reads it.
      if ((*g)->data.size() < 2) return read_error::bad_eof;
      glyph = b::be16((*g)->data.data());
      continue;
    }
    return std::optional<lookup>(lookup{bm::sbix::to_bitmap_glyph(**g, *strike), strike->ppem, strike->ppem});
  }
  return std::optional<lookup>();
}

// Pixels of a strike to font units, truncated; outside 16 bits is bad_value.
b::read_result<int16_t> to_font_units(int32_t pixels, uint16_t units_per_em, uint8_t ppem) {
  // A strike of 0 pixels per em gives no scale: refused like an overflow.
  if (ppem == 0) return read_error::bad_value;
  // Multiplying first keeps the precision: 5 pixels at 1000 units per em and 64 ppem give 5000 /
  // 64 = 78, and -5 gives -78, while 5 / 64 on its own would already be 0.
  int32_t v = pixels * static_cast<int32_t>(units_per_em) / ppem;
  if (v < std::numeric_limits<int16_t>::min() || v > std::numeric_limits<int16_t>::max())
    return read_error::bad_value;
  return static_cast<int16_t>(v);
}

// The image is settled before the metrics, so a format that cannot be handed out ends the work
// early.
b::read_result<std::optional<glyph_image_record>> make_record(font_object& f, uint16_t glyph) {
  const image_set* set = f.images();
  if (!set) return std::optional<glyph_image_record>();
  auto found = std::visit(
      [&](const auto& images) -> b::read_result<std::optional<lookup>> {
        using T = std::decay_t<decltype(images)>;
        if constexpr (std::is_same_v<T, svg_images>) return find_svg(images, glyph);
        else if constexpr (std::is_same_v<T, cbdt_images>) return find_cbdt(images, glyph);
        else return find_sbix(images, glyph);
      },
      set->images);
  if (!found) return found.error();
  if (!*found) return std::optional<glyph_image_record>();
  const lookup& l = **found;

  glyph_image_record r;
  if (const auto* raw = std::get_if<bm::raw_bitmap>(&l.glyph.image)) {
    r.width = raw->width;
    r.height = raw->height;
    switch (raw->depth) {
      case bm::bit_depth::one: r.data_format = glyph_data_format::one_bit_grey; r.data = raw->rows; break;
      case bm::bit_depth::eight: r.data_format = glyph_data_format::eight_bit_grey; r.data = raw->rows; break;
      case bm::bit_depth::thirty_two: r.data_format = glyph_data_format::rgba; r.data = raw->rows; break;
      case bm::bit_depth::two:
      case bm::bit_depth::four:
        r.data_format = glyph_data_format::eight_bit_grey;
        r.data = expand_grey(raw->rows, static_cast<unsigned>(raw->depth));
        break;
    }
  } else {
    // Encoded images leave width and height at 0. The svg tag counts only when the set itself came
    // from the SVG table; the same tag in an sbix strike is refused.
    const auto& e = std::get<bm::encoded_image>(l.glyph.image);
    if (e.kind == bm::image_kind::png) r.data_format = glyph_data_format::png;
    else if (e.graphic_type == tag::make("svg ") && std::holds_alternative<svg_images>(set->images))
      r.data_format = glyph_data_format::svg;
    else return read_error::not_implemented;  // JPEG, TIFF and other graphic types
    r.data = e.data;
  }
  r.ppem_x = l.ppem_x.value_or(0);
  r.ppem_y = l.ppem_y.value_or(0);

  auto advance = glyphery::tables::advance_width(f.num_glyphs(), f.hhea().num_h_metrics, f.hmtx().scope(), glyph);
  // An advance that cannot be read does not cost the glyph its image; it is recorded as -1.
  r.hori_advance = advance ? *advance : -1;
  r.hori_ascender = f.hhea().ascender;
  r.hori_descender = f.hhea().descender;
  r.vert_advance = glyph_vert_advance(f, glyph);
  if (const auto& v = f.vertical()) {
    r.vert_ascender = v->first.ascender;
    r.vert_descender = v->first.descender;
  }

  // An origin offset is taken over unscaled for both directions and completes the record, so the
  // head table is needed only for embedded metrics, whose offsets are in pixels.
  if (const auto* o = std::get_if<bm::origin_offset>(&l.glyph.metrics)) {
    r.hori_offset_x = r.vert_offset_x = o->x;
    r.hori_offset_y = r.vert_offset_y = o->y;
    return std::optional<glyph_image_record>(std::move(r));
  }
  const auto& m = std::get<bm::embedded_metrics>(l.glyph.metrics);
  // The horizontal offsets are required; without them the image has no place.
  if (!m.hori) return read_error::missing_value;
  auto head = f.source().table_bytes(tag::make("head"));
  if (!head) return head.error();
  if (!*head) return read_error::missing_value;
  b::read_cursor hc = (*head)->scope().cursor();
  auto h = glyphery::tables::read_head(hc);
  if (!h) return h.error();
  uint16_t upem = h->units_per_em;
  // Each axis is scaled with its own ppem, and x and y are written only after both conversions
  // have passed.
  auto convert = [&](const bm::bitmap_metrics& bmx, int16_t& x, int16_t& y) -> b::read_result<void> {
    auto cx = to_font_units(bmx.origin_offset_x, upem, m.ppem_x);
    if (!cx) return cx.error();
    auto cy = to_font_units(bmx.origin_offset_y, upem, m.ppem_y);
    if (!cy) return cy.error();
    x = *cx;
    y = *cy;
    return {};
  };
  if (auto e = convert(*m.hori, r.hori_offset_x, r.hori_offset_y); !e) return e.error();
  // Vertical metrics are optional: without them the vertical offsets stay 0, but present ones that
  // do not convert fail the whole record.
  if (m.vert)
    if (auto e = convert(*m.vert, r.vert_offset_x, r.vert_offset_y); !e) return e.error();
  return std::optional<glyph_image_record>(std::move(r));
}

}  // namespace

std::unique_ptr<glyph_image_record> get_bitmap_glyph(font_object& f, uint16_t glyph) {
  auto r = make_record(f, glyph);
  if (!r || !*r) return nullptr;
  return std::make_unique<glyph_image_record>(std::move(**r));
}

}  // namespace zelvar::fontcode
