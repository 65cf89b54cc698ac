/*
 * Opens a font from its signature and picks the cmap subtable used to map text to glyphs.
 * read_font_data produces a variant of the three containers, and font_count and table_provider
 * branch on it so that callers see one table_source interface. For the cmap, choose_cmap_encoding
 * ranks the records, choose_cmap_subtable parses the winner, and code_to_character reads that
 * subtable's codes according to the encoding returned with it. The encoding and the subtable
 * therefore have to be kept together.
 */
#include "fonts/glyphery/font.h"

#include "fonts/glyphery/big5.h"
#include "fonts/glyphery/macroman.h"

namespace zelvar::glyphery::font {

using binary::read_error;
using binary::read_result;
using binary::read_scope;
using binary::read_write_error;

read_result<font_data> read_font_data(read_scope bytes) {
  // Has to come first, since the signature read below takes four bytes straight from the data.
  if (bytes.size() < 4) return read_error::bad_eof;
  uint32_t magic = binary::be32(bytes.data().data());
  // The signature was read from the scope and not through this cursor, so the container readers
  // still start at the first byte.
  binary::read_cursor c = bytes.cursor();
  if (magic == sfnt::truetype_version || magic == sfnt::cff_version || magic == sfnt::collection_tag) {
    auto f = sfnt::read_sfnt_file(c);
    if (!f) return f.error();
    return font_data(std::move(*f));
  }
  if (magic == tag::make("wOFF")) {
    auto f = woff::read_woff_font(c);
    if (!f) return f.error();
    return font_data(std::move(*f));
  }
  if (magic == tag::make("wOF2")) {
    auto f = woff2::read_woff2_font(bytes);
    if (!f) return f.error();
    return font_data(std::move(*f));
  }
  return read_error::bad_version;
}

size_t font_count(const font_data& data) {
  if (const auto* s = std::get_if<sfnt::sfnt_file>(&data)) return s->font_count();
  if (const auto* w = std::get_if<woff2::woff2_font>(&data)) return w->font_count();
  // Reached for the WOFF alternative alone. A container type added to font_data would also end up
  // here and count as one font.
  return 1;
}

binary::read_write_result<std::shared_ptr<const table_source>> table_provider(const font_data& data,
                                                                             size_t index) {
  using out = std::shared_ptr<const table_source>;
  if (const auto* s = std::get_if<sfnt::sfnt_file>(&data)) {
    auto t = s->table_source(index);
    // The sfnt error is wrapped to fit the return type, which also carries write errors; the WOFF2
    // provider's error below is passed on without wrapping.
    if (!t) return read_write_error(t.error());
    return out(std::make_shared<sfnt::sfnt_table_source>(std::move(*t)));
  }
  if (const auto* w = std::get_if<woff2::woff2_font>(&data)) {
    auto p = woff2::new_table_provider(*w, index);
    if (!p) return p.error();
    return out(std::make_shared<woff2::woff2_table_provider>(std::move(*p)));
  }
  // The provider holds its own copy of the woff_font object. std::get throws if the variant holds
  // anything else, so a new container type needs its own branch above.
  return out(std::make_shared<woff::woff_font>(std::get<woff::woff_font>(data)));
}

std::optional<chosen_encoding> choose_cmap_encoding(const cmap::cmap& table) {
  struct rule {
    int platform;
    int encoding;  // -1: any
    cmap_encoding result;
  };
  static constexpr rule rules[] = {
      {3, 10, cmap_encoding::unicode}, {3, 1, cmap_encoding::unicode}, {0, 4, cmap_encoding::unicode},
      {0, -1, cmap_encoding::unicode}, {3, 0, cmap_encoding::symbol},  {1, 0, cmap_encoding::apple_roman},
      {3, 4, cmap_encoding::big5}};
  // The rules form the outer loop, so rank beats file order: with records (1,0) and then (3,1),
  // the second is chosen. File order decides only between records that match the same rule.
  for (const rule& r : rules)
    for (cmap::encoding_record e : table.encoding_records)
      if (e.platform_id == r.platform && (r.encoding < 0 || e.encoding_id == r.encoding))
        return chosen_encoding{r.result, e};
  return std::nullopt;
}

read_result<std::optional<chosen_encoding>> read_preferred_cmap(read_scope cmap_bytes) {
  binary::read_cursor c = cmap_bytes.cursor();
  auto table = cmap::read_cmap(c);
  if (!table) return table.error();
  return choose_cmap_encoding(*table);
}

read_result<std::optional<chosen_subtable>> choose_cmap_subtable(const cmap::cmap& table) {
  auto chosen = choose_cmap_encoding(table);
  // No suitable record is an empty result and not an error, so callers have two cases to test.
  if (!chosen) return std::optional<chosen_subtable>();
  auto sub = cmap::read_record_subtable(table, chosen->record);
  // A chosen subtable that fails to parse ends the search with its error; records of lower rank
  // are not tried.
  if (!sub) return sub.error();
  return std::optional<chosen_subtable>(chosen_subtable{chosen->encoding, std::move(*sub)});
}

std::optional<character> code_to_character(uint32_t code, cmap_encoding encoding) {
  switch (encoding) {
    case cmap_encoding::unicode:
      // Surrogates and values above 0x10FFFF are not characters, so a code such as 0xD800 gives
      // nothing.
      if (code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return std::nullopt;
      return character(unicode_char{code});
    case cmap_encoding::symbol:
      return character(symbol_char{code});
    case cmap_encoding::apple_roman:
      if (auto c = macroman::macroman_to_char(static_cast<uint8_t>(code & 0xFF)))
        return character(unicode_char{*c});
      return std::nullopt;
    case cmap_encoding::big5:
      if (code > 0xFFFF) return std::nullopt;
      if (auto c = big5::big5_to_unicode(static_cast<uint16_t>(code))) return character(unicode_char{*c});
      return std::nullopt;
  }
  return std::nullopt;
}

character_plane classify_character(const character& c) {
  // Symbol codes are settled first, because std::get below would throw on them.
  if (std::holds_alternative<symbol_char>(c)) return character_plane::divine_plane;
  char32_t u = std::get<unicode_char>(c).c;
  // Tested before the range check, since Mac Roman characters also lie at or below 0xFFFF and
  // would otherwise be reported as basic_multilingual_plane.
  if (macroman::is_macroman(u)) return character_plane::mac_roman;
  return u <= 0xFFFF ? character_plane::basic_multilingual_plane : character_plane::astral_plane;
}

std::optional<std::pair<uint16_t, uint8_t>> dotted_circle_cache::get(char32_t c) const {
  if (c != 0x25CC) return std::nullopt;
  return entry_;
}

void dotted_circle_cache::put(char32_t c, uint16_t glyph, uint8_t variation) {
  if (c != 0x25CC) return;
  // A second put for U+25CC aborts, even with the same values, so callers should try get first.
  // Other characters were dropped above and can be put any number of times.
  if (entry_) abort::abort("duplicate entry");
  entry_ = std::make_pair(glyph, variation);
}

std::optional<std::string> glyph_name(const post::post_table& post, uint16_t glyph) {
  auto n = post::glyph_name(post, glyph);
  // The tests run from the outside in: a failed read, then an absent name, then the text, which
  // may be looked at only once the first two have passed.
  if (!n || !*n || **n == ".notdef") return std::nullopt;
  return std::string(**n);
}

}  // namespace zelvar::glyphery::font
