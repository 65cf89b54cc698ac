// bench-libs: zelvar_fonts
// bench-sources: tests/support/pinned_fonts.cpp
// Character mapping with fallback over the default sheet and the pinned
// installed fonts: 1 MB of generated mixed-script text (Latin, Cyrillic,
// Greek, Hebrew, Arabic, Devanagari, Thai, CJK, kana and emoji) through the
// request's cached per-character path, cold (a new font context, every face
// loaded on first need) and warm, and through map_text (script runs, face
// parts, shaping, the text cache). Counters: fontconfig calls, which must
// not grow with the text, and the bytes the caches hold.
#include <benchmark/benchmark.h>

#include <random>
#include <stdexcept>

#include "base/utf8.h"
#include "css/props/fonts.h"
#include "fonts/font_context.h"
#include "fonts/glyph_mapping.h"
#include "fonts/job_fonts.h"
#include "font_bench_job.h"

namespace {

using namespace zelvar;

using job = bench::font_job;

// Words of one script each, mostly Latin, separated by spaces; about 1 MB
// of UTF-8.
const std::vector<std::u32string>& words() {
  static const std::vector<std::u32string> out = [] {
    const std::u32string alphabets[] = {
        U"abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ",
        U"абвгдежзийклмнопрстуфхцчшщыэюя",
        U"αβγδεζηθικλμνξοπρστυφχψω",
        U"אבגדהוזחטיכלמנסעפצקרשת",
        U"ابتثجحخدذرزسشصضطظعغفقكلمنهوي",
        U"कखगघचछजझटठडढणतथदधनपफबभमयरलवशषसह",
        U"กขคงจฉชซญดตถทธนบปผพฟภมยรลวศษสหอฮ",
        U"的一是不了人我在有他这中大来上国个到说们为子和你地出道也时年",
        U"あいうえおかきくけこさしすせそたちつてとなにぬねのはひふへほまみむめもやゆよらりるれろわをん",
        U"\U0001F600\U0001F601\U0001F602\U0001F60A\U0001F60D\U0001F680\U0001F3B5",
    };
    const int weights[] = {60, 8, 5, 4, 4, 4, 3, 5, 4, 3};
    std::mt19937 rng(25);
    std::discrete_distribution<int> pick(std::begin(weights), std::end(weights));
    std::vector<std::u32string> list;
    std::size_t bytes = 0;
    while (bytes < (1u << 20)) {
      const std::u32string& a = alphabets[pick(rng)];
      std::uniform_int_distribution<std::size_t> len(2, 9), letter(0, a.size() - 1);
      std::u32string w;
      for (std::size_t n = len(rng); n > 0; --n) w += a[letter(rng)];
      w += U' ';
      for (char32_t c : w) bytes += utf8::char_to_string(c).size();
      list.push_back(std::move(w));
    }
    return list;
  }();
  return out;
}

std::size_t utf8_bytes() {
  std::size_t n = 0;
  for (const auto& w : words())
    for (char32_t c : w) n += utf8::char_to_string(c).size();
  return n;
}

void map_all(job& j, const fonts::font_req& req) {
  for (const auto& w : words())
    for (char32_t c : w) benchmark::DoNotOptimize(fonts::glyph_mapping::cached_raw_glyph(log::internal{}, j.f, req, c));
}

void report(benchmark::State& state, job& j) {
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * utf8_bytes()));
  state.counters["fontconfig_calls"] = static_cast<double>(fonts::fontconfig_calls(j.f));
  state.counters["cache_bytes"] = static_cast<double>(fonts::cache_bytes(j.f));
}

void per_character_cold(benchmark::State& state) {
  words();
  std::unique_ptr<job> last;
  for (auto _ : state) {
    last = std::make_unique<job>();
    map_all(*last, *last->request());
  }
  report(state, *last);
}
BENCHMARK(per_character_cold)->Unit(benchmark::kMillisecond)->Iterations(2);

void per_character_warm(benchmark::State& state) {
  job j;
  auto req = j.request();
  map_all(j, *req);
  for (auto _ : state) map_all(j, *req);
  report(state, j);
}
BENCHMARK(per_character_warm)->Unit(benchmark::kMillisecond);

void whole_words_warm(benchmark::State& state) {
  job j;
  auto req = j.request();
  for (auto _ : state)
    for (const auto& w : words())
      benchmark::DoNotOptimize(fonts::glyph_mapping::map_text(log::internal{}, j.f, *req, false, w));
  report(state, j);
}
BENCHMARK(whole_words_warm)->Unit(benchmark::kMillisecond);

}  // namespace
