#include "fonts/shaping/thai_lao.h"

#include "fonts/shaping/char_class.h"

namespace zelvar::glyphery::thai_lao {

namespace {

bool above_base(char32_t c) {
  return c == 0x0E31 || (c >= 0x0E34 && c <= 0x0E37) || (c >= 0x0E47 && c <= 0x0E4E) || c == 0x0EB1 ||
         (c >= 0x0EB4 && c <= 0x0EB7) || c == 0x0EBB || (c >= 0x0EC8 && c <= 0x0ECD);
}

}  // namespace

void preprocess_thai_lao(std::u32string& cps) {
  std::u32string out;
  out.reserve(cps.size() + cps.size() / 4);
  for (char32_t c : cps) {
    if (c != 0x0E33 && c != 0x0EB3) {
      out.push_back(c);
      continue;
    }
    bool thai = c == 0x0E33;
    // The nikhahit goes before the above-base marks that end the output so
    // far; the aa that follows it ends every such stretch, so each mark is
    // stepped over at most once.
    size_t k = out.size();
    while (k > 0 && above_base(out[k - 1])) --k;
    out.insert(out.begin() + static_cast<ptrdiff_t>(k), thai ? char32_t{0x0E4D} : char32_t{0x0ECD});
    out.push_back(thai ? 0x0E32 : 0x0EB2);
  }
  char_class::sort_mark_runs(out);
  cps = std::move(out);
}

std::optional<gsub::shape_error> gsub_apply_thai_lao(layout::table_cache& cache,
                                                     const layout::glyph_definitions* gdef, tag::tag script,
                                                     std::optional<tag::tag> lang,
                                                     std::vector<gsub::raw_glyph>& glyphs) {
  gsub::gsub_table t{cache, gdef};
  for (auto f : {gsub::locl, gsub::ccmp}) {
    auto r = gsub::apply_shaper_lookups(t, script, lang, gsub::bit(f), glyphs,
                                        [](tag::tag) { return gsub::glyph_predicate{}; });
    if (!r) return gsub::shape_error{r.error()};
  }
  return std::nullopt;
}

}  // namespace zelvar::glyphery::thai_lao
