// bench-libs: zelvar_shaping
// Shaping speed on Latin text in DejaVu Serif and Noto Sans: the engine
// alone (substitution and positioning of mapped glyphs) and the whole road
// of one run (mark reordering, cmap mapping, shaping, graphemes) with a cold
// glyph cache; and a long run of combining marks after one letter, which
// must take time linear in its length. Aims on one core: 2 million glyphs/s
// for the engine and for the whole road.
#include <benchmark/benchmark.h>

#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "fonts/shaping/shape_run.h"
#include "fonts/shaping/shaping.h"

namespace {

using namespace zelvar;
using glyphery::tag::make;

const char* const fonts_to_bench[] = {"/usr/share/fonts/truetype/dejavu/DejaVuSerif.ttf",
                                      "/usr/share/fonts/truetype/noto/NotoSans-Regular.ttf"};

std::shared_ptr<glyphery::shaping_font::font> open_font(const char* path) {
  std::ifstream in(path, std::ios::binary);
  auto bytes = std::make_shared<std::vector<uint8_t>>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  auto f = glyphery::shaping_font::font::open(bytes);
  return f ? *f : nullptr;
}

std::u32string latin_text() {
  const std::u32string words =
      U"The office staff affirmed a fine, efficient workflow; AVATAR Wave To fly, first find the "
      U"difficult shuffle of 1/2 and 3/4 in the official file. ";
  std::u32string t;
  while (t.size() < 4000) t += words;
  return t;
}

std::vector<glyphery::gsub::raw_glyph> map(const glyphery::shaping_font::font& f, const std::u32string& text) {
  std::vector<glyphery::gsub::raw_glyph> v;
  v.reserve(text.size());
  for (char32_t c : text) {
    glyphery::gsub::raw_glyph g;
    g.unicodes = std::u32string(1, c);
    g.glyph_index = f.glyph_for(c).value_or(0);
    g.origin = glyphery::gsub::glyph_origin::from_char(c);
    v.push_back(std::move(g));
  }
  return v;
}

void engine(benchmark::State& state) {
  auto f = open_font(fonts_to_bench[state.range(0)]);
  if (!f) return state.SkipWithError("font not installed");
  auto text = latin_text();
  auto glyphs = map(*f, text);
  for (auto _ : state) {
    auto r = f->shape(make("latn"), std::nullopt, true, glyphery::gsub::feature_mask::default_mask(), glyphs);
    benchmark::DoNotOptimize(r.infos.data());
  }
  state.counters["glyphs/s"] = benchmark::Counter(static_cast<double>(state.iterations() * glyphs.size()),
                                                  benchmark::Counter::kIsRate);
}

void whole_road(benchmark::State& state) {
  auto f = open_font(fonts_to_bench[state.range(0)]);
  if (!f) return state.SkipWithError("font not installed");
  auto text = latin_text();
  const log::log quiet = log::new_log({}, {}, nullptr, log::no_stderr_log{});
  for (auto _ : state) {
    shaping::font_graphemes cold(f, "bench");
    auto prepared = shaping::preprocess_text(make("latn"), text);
    auto out = shaping::shape_run(quiet, cold, false, make("latn"), std::nullopt, {}, {}, true, map(*f, prepared));
    benchmark::DoNotOptimize(out.data());
  }
  state.counters["glyphs/s"] = benchmark::Counter(static_cast<double>(state.iterations() * text.size()),
                                                  benchmark::Counter::kIsRate);
}

void marks_after_one_letter(benchmark::State& state) {
  auto f = open_font(fonts_to_bench[1]);
  if (!f) return state.SkipWithError("font not installed");
  std::u32string text = U"a" + std::u32string(static_cast<size_t>(state.range(0)), U'\u0301');
  auto glyphs = map(*f, text);
  for (auto _ : state) {
    auto r = f->shape(make("latn"), std::nullopt, true, glyphery::gsub::feature_mask::default_mask(), glyphs);
    benchmark::DoNotOptimize(r.infos.data());
  }
  state.SetComplexityN(state.range(0));
}

BENCHMARK(engine)->Arg(0)->Arg(1);
BENCHMARK(whole_road)->Arg(0)->Arg(1);
BENCHMARK(marks_after_one_letter)->RangeMultiplier(10)->Range(1000, 100000)->Complexity(benchmark::oN);

}  // namespace

BENCHMARK_MAIN();
