// bench-libs: zelvar_fontsubset zelvar_cff zelvar_glyphery
// Subsetting speed and size over Debian's CJK fonts: face 0 of
// NotoSansCJK-Regular.ttc (CID-keyed CFF, 65,535 glyphs) and face 0 of
// wqy-zenhei.ttc (glyf, 44,960 glyphs), each cut to the 500 glyphs that a
// fixed run of CJK text uses (the first 500 ideographs from U+4E00 that
// both fonts map). Reports the time per subset and the output's bytes by
// table (for the CFF program: charstrings, local subroutines with their
// Private DICTs, and the rest). Aim: well under 20 ms per subset on one core.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "fonts/cff/cff.h"
#include "fonts/glyphery/font.h"
#include "fonts/subset/subset.h"

namespace {

using namespace zelvar::glyphery;

const char* const cjk_path = "/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc";
const char* const zenhei_path = "/usr/share/fonts/truetype/wqy/wqy-zenhei.ttc";

struct face {
  std::vector<uint8_t> bytes;
  std::optional<font::font_data> data;
  std::shared_ptr<const table_source> tables;
  std::optional<font::chosen_subtable> cmap;
  std::optional<binary::table_data> cmap_bytes;

  explicit face(const char* path) {
    std::ifstream in(path, std::ios::binary);
    bytes.assign(std::istreambuf_iterator<char>(in), {});
    auto d = font::read_font_data(binary::read_scope{bytes});
    if (!d) return;
    data = std::move(d).value();
    auto t = font::table_provider(*data, 0);
    if (!t) return;
    tables = *t;
    auto cb = tables->table_bytes(tag::make("cmap"));
    if (!cb || !*cb) return;
    cmap_bytes = **cb;
    auto c = cmap_bytes->scope().cursor();
    auto table = cmap::read_cmap(c);
    if (!table) return;
    auto chosen = font::choose_cmap_subtable(*table);
    if (chosen && *chosen) cmap = **chosen;
  }
  uint16_t glyph(char32_t c) const {
    auto g = cmap->subtable.lookup(c);
    return g && *g ? **g : 0;
  }
};

// The glyph lists of both fonts for the same 500 ideographs, 0 first and
// ascending, as the PDF driver asks for them.
std::pair<std::vector<uint16_t>, std::vector<uint16_t>> glyph_lists(const face& a, const face& b) {
  std::vector<uint16_t> x{0}, y{0};
  for (char32_t c = 0x4E00; c < 0x9FFF && x.size() <= 500; ++c) {
    uint16_t ga = a.glyph(c), gb = b.glyph(c);
    if (!ga || !gb) continue;
    x.push_back(ga);
    y.push_back(gb);
  }
  for (auto* v : {&x, &y}) {
    std::sort(v->begin(), v->end());
    v->erase(std::unique(v->begin(), v->end()), v->end());
  }
  return {x, y};
}

void report_truetype(benchmark::State& state, const std::vector<uint8_t>& out) {
  binary::read_cursor c(binary::read_scope{out});
  auto f = sfnt::read_sfnt_file(c);
  if (!f) return;
  for (auto rec : std::get<sfnt::offset_table>(f->font).table_records)
    state.counters["bytes " + tag::display(rec.table_tag)] = rec.length;
}

void report_cff(benchmark::State& state, const std::vector<uint8_t>& out) {
  auto t = cff::read_cff(binary::read_scope{out});
  if (!t || t->fonts.empty()) return;
  const auto& font = t->fonts[0];
  size_t charstrings = std::get<cff::cff_index>(font.char_strings.v).data.size();
  size_t subrs = 0;
  if (const auto* cid = std::get_if<cff::cid_font_data>(&font.kind))
    for (const auto& s : cid->local_subrs)
      if (s) subrs += s->data.size() + s->offsets.size() + 3;
  state.counters["bytes charstrings"] = static_cast<double>(charstrings);
  state.counters["bytes local subrs"] = static_cast<double>(subrs);
  state.counters["bytes rest"] = static_cast<double>(out.size() - charstrings - subrs);
}

void run(benchmark::State& state, bool cff) {
  if (!std::filesystem::exists(cjk_path) || !std::filesystem::exists(zenhei_path)) {
    state.SkipWithError("fonts-noto-cjk or fonts-wqy-zenhei is not installed");
    return;
  }
  static const face noto(cjk_path), zenhei(zenhei_path);
  if (!noto.cmap || !zenhei.cmap) {
    state.SkipWithError("a font did not open");
    return;
  }
  static const auto lists = glyph_lists(noto, zenhei);
  const face& f = cff ? noto : zenhei;
  const auto& ids = cff ? lists.first : lists.second;
  std::vector<uint8_t> out;
  for (auto _ : state) {
    auto r = subset::make_subset(*f.tables, ids, tables::cmap::subset::cmap_target::unrestricted, true);
    if (!r) {
      state.SkipWithError(r.error().display().c_str());
      return;
    }
    out = std::move(r).value();
    benchmark::DoNotOptimize(out.data());
  }
  state.counters["glyphs"] = static_cast<double>(ids.size());
  state.counters["bytes"] = static_cast<double>(out.size());
  if (cff)
    report_cff(state, out);
  else
    report_truetype(state, out);
}

void bm_subset_cid_cff(benchmark::State& state) { run(state, true); }
void bm_subset_glyf(benchmark::State& state) { run(state, false); }

BENCHMARK(bm_subset_cid_cff)->Unit(benchmark::kMillisecond);
BENCHMARK(bm_subset_glyf)->Unit(benchmark::kMillisecond);

}  // namespace
