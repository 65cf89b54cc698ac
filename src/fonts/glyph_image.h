#pragma once
// The colour or bitmap image of one glyph, decoded: a bitmap image ready for
// the PDF writer, or an SVG glyph document parsed as XML (the SVG layer turns
// it into a drawing when the glyph is painted). Metrics are in font units;
// an advance the font does not give is absent rather than guessed. Values
// are immutable and share their pixel buffers and documents.
#include <memory>
#include <optional>
#include <variant>

#include "image/image.h"
#include "xml/xml.h"

namespace zelvar::fonts {

// The drawing the SVG layer makes of an SVG glyph; defined there.
struct svg_block;

struct bitmap_image {
  ::zelvar::image::image image;
  friend bool operator==(const bitmap_image&, const bitmap_image&) = default;
};
struct unparsed_svg {
  std::shared_ptr<const xml::document> document;
  friend bool operator==(const unparsed_svg&, const unparsed_svg&) = default;
};
struct parsed_svg {
  std::shared_ptr<const svg_block> block;
  friend bool operator==(const parsed_svg&, const parsed_svg&) = default;
};
using glyph_image_data = std::variant<bitmap_image, unparsed_svg, parsed_svg>;

struct glyph_image {
  int ppem_x = 0, ppem_y = 0;  // 0 without a strike (SVG)
  std::optional<int> image_hori_advance, image_vert_advance;
  int hori_ascender = 0, vert_ascender = 0, hori_descender = 0, vert_descender = 0;
  int hori_offset_x = 0, hori_offset_y = 0, vert_offset_x = 0, vert_offset_y = 0;
  glyph_image_data data;
  friend bool operator==(const glyph_image&, const glyph_image&) = default;
};

inline bool is_svg_image(const glyph_image& g) { return !std::holds_alternative<bitmap_image>(g.data); }

}  // namespace zelvar::fonts
