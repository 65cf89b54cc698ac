#pragma once
// What embedding a font in a PDF asks of the bridge: the facts of a CFF font
// program (CID-keyed or not, registry, ordering and supplement, charset and
// encoding), unique PostScript names of glyphs, and a subset font program
// holding only the given glyphs (a bare CFF table for CFF outlines, else a
// TrueType file whose cmap maps the kept characters to the new glyph ids).
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "base/bytes.h"
#include "base/result.h"
#include "fonts/fontcode/font_object.h"

namespace zelvar::fontcode {

enum class cff_charset_kind : uint8_t { iso_adobe = 0, expert = 1, expert_subset = 2, custom = 3 };
enum class cff_encoding_kind : uint8_t { standard = 0, expert = 1, custom = 2 };

struct cff_cid_facts {
  std::string registry;
  std::string ordering;
  int32_t supplement = 0;
};

struct cff_facts {
  std::optional<cff_cid_facts> cid;  // present for a CID-keyed font
  cff_charset_kind charset = cff_charset_kind::iso_adobe;
  // A custom charset, one entry per glyph from glyph 0: CIDs of a
  // CID-keyed font, else glyph names.
  std::vector<uint16_t> cids;
  std::vector<std::string> names;
  cff_encoding_kind encoding = cff_encoding_kind::standard;  // standard for CID-keyed fonts
};

// The facts of the first font of a "CFF " table; none when the table does
// not read, a CID-keyed font lacks a ROS of three integers, or a string it
// names cannot be read or holds NUL.
std::optional<cff_facts> cff_new(std::span<const uint8_t> table);

// One name per id, in order: ".notdef" for glyph 0, the post name, a name
// from the character the cmap maps to the glyph, else "g" and the id. The
// n-th repetition of a name gets ".alt" and n in at least two digits.
std::vector<std::string> glyph_names(const glyphery::table_source& font, std::span<const uint16_t> ids);
std::vector<std::string> glyph_names(const font_object& font, std::span<const uint16_t> ids);

// The subset program of the glyph ids, in their order. The cmap is read
// again from the source and must be usable even for CFF outlines. With
// `cid` a non-CID CFF font of more than 255 glyphs becomes CID-keyed; with
// `mac_roman` the TrueType cmap keeps Mac Roman characters only. Errors
// carry the read or write kind's text.
result<bytes::bytes> subset(const font_object& font, bool cid, bool mac_roman, std::span<const uint16_t> ids);
result<bytes::bytes> subset(const glyphery::table_source& font, bool cid, bool mac_roman, std::span<const uint16_t> ids);

}  // namespace zelvar::fontcode
