#pragma once
// Recognising a font file by its signature, a table source for one of its
// fonts, and the choice of the cmap subtable that maps characters to glyphs,
// with the reading of that subtable's codes as characters.
#include <cstdint>
#include <memory>
#include <optional>
#include <variant>

#include "fonts/glyphery/cmap.h"
#include "fonts/glyphery/glyph_names.h"
#include "fonts/glyphery/post.h"
#include "fonts/glyphery/sfnt.h"
#include "fonts/glyphery/woff.h"
#include "fonts/glyphery/woff2.h"

namespace zelvar::glyphery::font {

using font_data = std::variant<sfnt::sfnt_file, woff::woff_font, woff2::woff2_font>;
using glyph_names::cmap_encoding;

// 00 01 00 00, "OTTO" and "ttcf": sfnt; "wOFF": WOFF; "wOF2": WOFF2; anything
// else (the old "true" included) bad_version; fewer than 4 bytes bad_eof.
binary::read_result<font_data> read_font_data(binary::read_scope bytes);
size_t font_count(const font_data& data);
// The tables of font `index` (a WOFF file's one font whatever the index).
binary::read_write_result<std::shared_ptr<const table_source>> table_provider(const font_data& data,
                                                                             size_t index);

struct chosen_encoding {
  cmap_encoding encoding;
  cmap::encoding_record record;
};
// Rules in order, each over every record in file order: (3,10), (3,1), (0,4),
// any platform 0 (Unicode); (3,0) Symbol; (1,0) AppleRoman; (3,4) Big5.
std::optional<chosen_encoding> choose_cmap_encoding(const cmap::cmap& table);

// The cmap table read and its preferred record chosen; none when no record suits.
binary::read_result<std::optional<chosen_encoding>> read_preferred_cmap(binary::read_scope cmap_bytes);

struct chosen_subtable {
  cmap_encoding encoding;
  cmap::cmap_subtable subtable;
};
binary::read_result<std::optional<chosen_subtable>> choose_cmap_subtable(const cmap::cmap& table);

struct unicode_char {
  char32_t c;
  auto operator<=>(const unicode_char&) const = default;
};
struct symbol_char {
  uint32_t code;
  auto operator<=>(const symbol_char&) const = default;
};
// Every Unicode character orders before every symbol code.
using character = std::variant<unicode_char, symbol_char>;

enum class character_plane : uint8_t {
  mac_roman = 1,
  basic_multilingual_plane = 2,
  astral_plane = 3,
  divine_plane = 4,
};

std::optional<character> code_to_character(uint32_t code, cmap_encoding encoding);
character_plane classify_character(const character& c);

// The glyph found for U+25CC, remembered with the variation it was looked up with.
class dotted_circle_cache {
 public:
  // The stored (glyph, variation) for U+25CC; nothing for other code points.
  std::optional<std::pair<uint16_t, uint8_t>> get(char32_t c) const;
  void put(char32_t c, uint16_t glyph, uint8_t variation);

 private:
  std::optional<std::pair<uint16_t, uint8_t>> entry_;
};

// The post name of the glyph; none when there is none, when it fails to
// read, or when it is ".notdef".
std::optional<std::string> glyph_name(const post::post_table& post, uint16_t glyph);

}  // namespace zelvar::glyphery::font
