// fuzz-libs: zelvar_fontsubset zelvar_cff zelvar_glyphery
// Subsetting fonts from arbitrary bytes: a glyph list taken from the input,
// the font's first face subset with it, and our output read back as an sfnt
// font (TrueType) or a CFF table. Every step must end in a value or an
// error; output we wrote that we cannot read is a fault.
#include <cstdint>
#include <vector>

#include "fonts/cff/cff.h"
#include "fonts/glyphery/font.h"
#include "fonts/glyphery/glyf.h"
#include "fonts/subset/subset.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace zelvar::glyphery;
  if (size < 2) return 0;
  // First byte: how many glyph ids follow (two bytes each); bit 7 chooses
  // the Mac Roman cmap target, bit 6 the CID conversion.
  auto target = data[0] & 0x80 ? tables::cmap::subset::cmap_target::mac_roman
                               : tables::cmap::subset::cmap_target::unrestricted;
  bool convert = data[0] & 0x40;
  size_t count = data[0] & 0x3F;
  if (size < 1 + 2 * count) return 0;
  std::vector<uint16_t> ids;
  for (size_t i = 0; i < count; ++i) ids.push_back(static_cast<uint16_t>(data[1 + 2 * i] << 8 | data[2 + 2 * i]));
  binary::read_scope font(std::span<const uint8_t>(data + 1 + 2 * count, size - 1 - 2 * count));
  auto fd = font::read_font_data(font);
  if (!fd) return 0;
  auto source = font::table_provider(*fd, 0);
  if (!source) return 0;
  auto out = subset::make_subset(**source, ids, target, convert);
  if (!out) return 0;
  binary::read_scope result(*out);
  if ((*source)->has_table(tag::make("CFF "))) {
    if (!cff::read_cff(result)) __builtin_trap();
    return 0;
  }
  binary::read_cursor c = result.cursor();
  auto sfnt = sfnt::read_sfnt_file(c);
  if (!sfnt) __builtin_trap();
  auto ts = sfnt->table_source(0);
  if (!ts) __builtin_trap();
  auto table = [&](uint32_t t) -> std::optional<binary::table_data> {
    auto b = ts->table_bytes(t);
    if (!b || !*b) __builtin_trap();  // every table a subset has must be there
    return **b;
  };
  auto hc = table(tag::make("head"))->scope().cursor();
  auto head = tables::read_head(hc);
  auto mc = table(tag::make("maxp"))->scope().cursor();
  auto maxp = tables::read_maxp(mc);
  if (!head || !maxp || maxp->num_glyphs < ids.size()) __builtin_trap();
  auto loca = tables::read_loca(table(tag::make("loca"))->scope(), maxp->num_glyphs, head->loca_format);
  if (!loca) __builtin_trap();
  auto glyf_bytes = table(tag::make("glyf"));
  auto glyf = tables::glyf::read_glyf_table(glyf_bytes->scope(), *loca);
  if (!glyf) __builtin_trap();
  auto cc = table(tag::make("cmap"))->scope().cursor();
  if (!cmap::read_cmap(cc)) __builtin_trap();
  return 0;
}
