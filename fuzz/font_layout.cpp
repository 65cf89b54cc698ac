// fuzz-libs: zelvar_shaping
// A font's layout tables from arbitrary bytes: GDEF, GSUB and GPOS are read,
// every lookup is fetched, and fixed glyph sequences are shaped with the
// default mask and with a custom feature list. Every path must end in a
// result or an error, inside the data and in time linear in the run.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "fonts/shaping/shaping_font.h"

namespace {

using namespace zelvar::glyphery;

// The first character of the script's block, 0 for the simple scripts.
char32_t block_of(tag::tag script) {
  if (script == tag::make("deva")) return 0x0900;
  if (script == tag::make("mlym")) return 0x0D00;
  if (script == tag::make("telu")) return 0x0C00;
  if (script == tag::make("sinh")) return 0x0D80;
  if (script == tag::make("khmr")) return 0x1780;
  if (script == tag::make("arab")) return 0x0600;
  if (script == tag::make("syrc")) return 0x0700;
  if (script == tag::make("thai")) return 0x0E00;
  return 0;
}

std::vector<gsub::raw_glyph> sequence(size_t n, uint16_t seed, uint16_t glyphs, char32_t block = 0) {
  std::vector<gsub::raw_glyph> v;
  for (size_t i = 0; i < n; ++i) {
    gsub::raw_glyph g;
    char32_t c = i % 5 == 2 ? U'/' : U'0' + static_cast<char32_t>((i * 7 + seed) % 10);
    if (block) c = i % 7 == 3 ? U'\u200D' : block + static_cast<char32_t>((i * 37 + seed) % 0x80);
    g.unicodes = std::u32string(1, c);
    g.origin = gsub::glyph_origin::from_char(c);
    g.glyph_index = static_cast<uint16_t>((i * 31 + seed) % (glyphs ? glyphs + 2u : 4u));
    v.push_back(std::move(g));
  }
  return v;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  auto bytes = std::make_shared<std::vector<uint8_t>>(data, data + size);
  auto opened = shaping_font::font::open(bytes);
  if (!opened) return 0;
  auto& font = **opened;
  for (auto* cache : {font.gsub_cache(), font.gpos_cache()}) {
    if (!cache || !cache->layout_table.lookups) continue;
    size_t n = cache->layout_table.lookups->lookup_offsets.size();
    for (size_t i = 0; i < n; ++i) {
      (void)layout::fetch_subst_lookup(*cache->layout_table.lookups, *cache, i);
      (void)layout::fetch_pos_lookup(*cache->layout_table.lookups, *cache, i);
    }
  }
  // The complex scripts take their shapers, which read the same tables:
  // the runs are mapped from characters of each script's block.
  const tag::tag scripts[] = {tag::make("latn"), tag::make("DFLT"), tag::make("cyrl"), tag::make("deva"),
                              tag::make("mlym"), tag::make("telu"), tag::make("sinh"), tag::make("khmr"),
                              tag::make("arab"), tag::make("syrc"), tag::make("thai")};
  std::vector<gsub::feature_info> custom = {
      {tag::make("liga"), std::nullopt}, {tag::make("salt"), 1}, {tag::make("fina"), std::nullopt},
      {tag::make("kern"), std::nullopt}, {tag::make("mark"), std::nullopt}, {tag::make("vert"), std::nullopt}};
  for (tag::tag script : scripts) {
    for (size_t len : {0, 1, 7, 64}) {
      auto mask = gsub::feature_mask::default_mask() | gsub::bit(gsub::frac) | gsub::bit(gsub::vrt2_or_vert);
      (void)font.shape(script, std::nullopt, true, mask,
                       sequence(len, static_cast<uint16_t>(len), font.num_glyphs(), block_of(script)));
      (void)font.shape(script, tag::make("ENG "), false, custom, sequence(len, 3, font.num_glyphs()));
    }
  }
  return 0;
}
