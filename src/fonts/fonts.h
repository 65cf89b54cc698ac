#pragma once
// The font values a drawing carries: the PDF number of a used font, shaped
// glyphs with the cell of their used font, and how a subfont's glyphs become
// string bytes. The used font itself belongs to font loading; a glyph refers
// to it by identity.
#include <compare>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "geom/real.h"

namespace zelvar::fonts {

// The number of a used font or subfont in the PDF ("F" and the number).
using font_id = std::int64_t;

// A font in use in the document; defined by font loading.
struct used_font;

// The cell holding a glyph's used font; compared by identity.
struct font_ref {
  std::shared_ptr<const used_font> font;
  friend bool operator==(const font_ref& a, const font_ref& b) { return a.font == b.font; }
  friend std::strong_ordering operator<=>(const font_ref& a, const font_ref& b) {
    return std::compare_three_way{}(a.font.get(), b.font.get());
  }
};

struct glyph {
  ::zelvar::fonts::font_ref font_ref;
  std::uint32_t index = 0;
  // Per unit of font size.
  geom::real hori_advance, vert_advance;
  friend bool operator==(const glyph&, const glyph&) = default;
  friend auto operator<=>(const glyph&, const glyph&) = default;
};

enum class original_encoding : std::uint8_t { unspecified_original_encoding, macroman_original_encoding };

struct macroman_encoding {
  friend bool operator==(const macroman_encoding&, const macroman_encoding&) = default;
  friend auto operator<=>(const macroman_encoding&, const macroman_encoding&) = default;
};
struct identity_encoding {
  friend bool operator==(const identity_encoding&, const identity_encoding&) = default;
  friend auto operator<=>(const identity_encoding&, const identity_encoding&) = default;
};
struct simple_identity_encoding {
  friend bool operator==(const simple_identity_encoding&, const simple_identity_encoding&) = default;
  friend auto operator<=>(const simple_identity_encoding&, const simple_identity_encoding&) = default;
  // The most glyphs, .notdef included, that a one-byte identity subset may
  // hold. The writer's embedded CMap ends at the glyph count itself, one past
  // the highest code, so the count must fit in a byte too: 256 glyphs would
  // have codes 0 to 255 but no CMap that one byte can close.
  static constexpr std::size_t max_glyphs = 255;
};
struct custom_encoding {
  ::zelvar::fonts::original_encoding original;
  std::vector<std::pair<int, std::string>> codes;  // (code, glyph name)
  friend bool operator==(const custom_encoding&, const custom_encoding&) = default;
  friend auto operator<=>(const custom_encoding&, const custom_encoding&) = default;
};
using font_pdf_encoding = std::variant<macroman_encoding, identity_encoding, simple_identity_encoding, custom_encoding>;

}  // namespace zelvar::fonts
