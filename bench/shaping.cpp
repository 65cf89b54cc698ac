// bench-libs: zelvar_shaping
// Shaping speed on Latin text in DejaVu Serif and Noto Sans: the engine
// alone (substitution and positioning of mapped glyphs) and the whole road
// of one run (mark reordering, cmap mapping, shaping, graphemes) with a cold
// glyph cache; and a long run of combining marks after one letter, which
// must take time linear in its length. Aims on one core: 2 million glyphs/s
// for the engine and for the whole road.
//
// The complex scripts: Devanagari in Noto Sans Devanagari and Arabic in
// Noto Naskh Arabic through the engine with their shapers (aim: 500,000
// glyphs/s), and two pathological texts whose time must grow linearly:
// lone Devanagari matras (each a broken syllable with a dotted circle) and
// Thai SARA AM (each split in two before mapping).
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

// Measures font shaping on fixed texts, with each benchmark reading its font from a system path
// and skipping itself with an error when the font does not open. engine, marks_after_one_letter
// and complex_engine map their text to glyphs before the timed loop, so the loop holds only the
// shape call. whole_road and pathological preprocess and map inside the loop, so those steps count
// towards their times. Preprocessing has to come before map, because map makes one glyph per
// character of the text it is given.
const char* const fonts_to_bench[] = {"/usr/share/fonts/truetype/dejavu/DejaVuSerif.ttf",
                                      "/usr/share/fonts/truetype/noto/NotoSans-Regular.ttf"};

// The stream is not checked: a missing file yields an empty byte vector, and the result of
// font::open alone decides between a font and null. Callers must test for null before the loop.
std::shared_ptr<glyphery::shaping_font::font> open_font(const char* path) {
  std::ifstream in(path, std::ios::binary);
  auto bytes = std::make_shared<std::vector<uint8_t>>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  auto f = glyphery::shaping_font::font::open(bytes);
  return f ? *f : nullptr;
}

std::u32string latin_text() {
  // Rich in ff, fi, fl and ffi sequences, kerning pairs such as AV and To, and fractions, which
  // give substitution and positioning something to do where the font supports them.
  const std::u32string words =
      U"The office staff affirmed a fine, efficient workflow; AVATAR Wave To fly, first find the "
      U"difficult shuffle of 1/2 and 3/4 in the official file. ";
  // Whole copies only, so the text runs slightly past 4,000: the sentence has 144 characters, 27
  // copies make 3,888 and the 28th brings it to 4,032.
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
    // A character the font lacks becomes glyph 0, the missing-glyph shape, instead of being
    // dropped, so the glyph count equals the text length.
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
  // Counts glyphs going in, not those left after ligatures. With 4,032 glyphs, 500 iterations in
  // one second give about 2 million glyphs/s.
  state.counters["glyphs/s"] = benchmark::Counter(static_cast<double>(state.iterations() * glyphs.size()),
                                                  benchmark::Counter::kIsRate);
}

void whole_road(benchmark::State& state) {
  auto f = open_font(fonts_to_bench[state.range(0)]);
  if (!f) return state.SkipWithError("font not installed");
  auto text = latin_text();
  const log::log quiet = log::new_log({}, {}, nullptr, log::no_stderr_log{});
  for (auto _ : state) {
    // Built anew in each iteration; moved out of the loop, it could serve later iterations from
    // glyphs cached by earlier ones.
    shaping::font_graphemes cold(f, "bench");
    auto prepared = shaping::preprocess_text(make("latn"), text);
    auto out = shaping::shape_run(quiet, cold, false, make("latn"), std::nullopt, {}, {}, true, map(*f, prepared));
    benchmark::DoNotOptimize(out.data());
  }
  // The rate is per character of the original text, before preprocessing, unlike complex_engine,
  // which counts the glyphs after it.
  state.counters["glyphs/s"] = benchmark::Counter(static_cast<double>(state.iterations() * text.size()),
                                                  benchmark::Counter::kIsRate);
}

void marks_after_one_letter(benchmark::State& state) {
  auto f = open_font(fonts_to_bench[1]);
  if (!f) return state.SkipWithError("font not installed");
  // The letter a followed by N combining acute accents, so N + 1 glyphs are shaped.
  std::u32string text = U"a" + std::u32string(static_cast<size_t>(state.range(0)), U'\u0301');
  auto glyphs = map(*f, text);
  for (auto _ : state) {
    auto r = f->shape(make("latn"), std::nullopt, true, glyphery::gsub::feature_mask::default_mask(), glyphs);
    benchmark::DoNotOptimize(r.infos.data());
  }
  // Gives the benchmark library the N for its fit of time against size; the one letter is left
  // out.
  state.SetComplexityN(state.range(0));
}

std::shared_ptr<glyphery::shaping_font::font> open_noto(const char* name) {
  // The temporary string lives until the full expression ends, so the pointer stays valid
  // throughout open_font.
  return open_font((std::string("/usr/share/fonts/truetype/noto/") + name).c_str());
}

// The words must not be empty when length is above zero, or the loop would never end.
std::u32string repeated(const std::u32string& words, size_t length) {
  std::u32string t;
  while (t.size() < length) t += words;
  return t;
}

void complex_engine(benchmark::State& state, const char* font, const char* script, const std::u32string& words) {
  auto f = open_noto(font);
  if (!f) return state.SkipWithError("font not installed");
  auto text = shaping::preprocess_text(glyphery::tag::from_text(script).value(), repeated(words, 4000));
  auto glyphs = map(*f, text);
  for (auto _ : state) {
    auto r = f->shape(glyphery::tag::from_text(script).value(), std::nullopt, true,
                      glyphery::gsub::feature_mask::default_mask(), glyphs);
    benchmark::DoNotOptimize(r.infos.data());
  }
  state.counters["glyphs/s"] = benchmark::Counter(static_cast<double>(state.iterations() * glyphs.size()),
                                                  benchmark::Counter::kIsRate);
}

void devanagari(benchmark::State& state) {
  // The words contain conjuncts joined by the virama U+094D and the vowel sign U+093F, which is
  // displayed before its consonant though stored after it.
  complex_engine(state, "NotoSansDevanagari-Regular.ttf", "deva",
                 U"\u0928\u092E\u0938\u094D\u0924\u0947 \u0915\u093F\u0924\u093E\u092C "
                 U"\u0927\u0930\u094D\u092E \u0915\u094D\u0937\u0924\u094D\u0930\u093F\u092F "
                 U"\u0939\u093F\u0928\u094D\u0926\u0940 \u092A\u094D\u0930\u0947\u092E\u0964 ");
}

void arabic(benchmark::State& state) {
  // Mixes words carrying vowel marks with bare ones, and includes lam followed by alef.
  complex_engine(state, "NotoNaskhArabic-Regular.ttf", "arab",
                 U"\u0628\u0650\u0633\u0652\u0645\u0650 \u0627\u0644\u0644\u0651\u064E\u0647\u0650 "
                 U"\u0627\u0644\u0633\u0644\u0627\u0645 \u0639\u0644\u064A\u0643\u0645 "
                 U"\u0643\u062A\u0627\u0628 \u0645\u062F\u0631\u0633\u0629. ");
}

void pathological(benchmark::State& state, const char* font, const char* script, char32_t c) {
  auto f = open_noto(font);
  if (!f) return state.SkipWithError("font not installed");
  std::u32string text(static_cast<size_t>(state.range(0)), c);
  for (auto _ : state) {
    // Mapped afresh in each iteration because the glyphs are moved into shape below.
    auto glyphs = map(*f, shaping::preprocess_text(glyphery::tag::from_text(script).value(), text));
    auto r = f->shape(glyphery::tag::from_text(script).value(), std::nullopt, true,
                      glyphery::gsub::feature_mask::default_mask(), std::move(glyphs));
    benchmark::DoNotOptimize(r.infos.data());
  }
  state.SetComplexityN(state.range(0));
}

void lone_matras(benchmark::State& state) {
  pathological(state, "NotoSansDevanagari-Regular.ttf", "deva", U'\u093F');
}
void sara_am(benchmark::State& state) { pathological(state, "NotoSansThai-Regular.ttf", "thai", U'\u0E33'); }

// The argument is an index into fonts_to_bench: 0 for DejaVu Serif, 1 for Noto Sans.
BENCHMARK(engine)->Arg(0)->Arg(1);
BENCHMARK(devanagari);
BENCHMARK(arabic);
// Runs at 1,000, 10,000 and 100,000 characters, and the fit is made across these sizes.
BENCHMARK(lone_matras)->RangeMultiplier(10)->Range(1000, 100000)->Complexity(benchmark::oN);
BENCHMARK(sara_am)->RangeMultiplier(10)->Range(1000, 1000000)->Complexity(benchmark::oN);
BENCHMARK(whole_road)->Arg(0)->Arg(1);
BENCHMARK(marks_after_one_letter)->RangeMultiplier(10)->Range(1000, 100000)->Complexity(benchmark::oN);

}  // namespace

// Defines main, so it has to stand outside the unnamed namespace.
BENCHMARK_MAIN();
