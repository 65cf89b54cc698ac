// bench-libs: zelvar_unicode_uax14 zelvar_unicode
// Line-break opportunities and bidi resolution over 1-10 MB of mixed text
// (Latin, Hebrew, Arabic, digits, CJK, Thai), with a span every 100
// characters for the resolver. Throughput in MB/s and a fit of time to
// size, which must come out linear. Both build lists of tens of megabytes
// at the larger sizes; the C library maps blocks that large afresh on every
// call, so where first touches of pages are costly (some virtual machines)
// page faults can outweigh the work at those sizes.
#include <benchmark/benchmark.h>

#include <map>
#include <string>
#include <vector>

#include "unicode/bidi_rules.h"
#include "unicode/uax14/uax14.h"

namespace {

using namespace zelvar;

const char* const pieces[] = {
    "The quick brown fox jumps over the lazy dog. ",
    "\xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D \xD7\xA2\xD7\x95\xD7\x9C\xD7\x9D ",                  // Hebrew
    "\xD9\x85\xD8\xB1\xD8\xAD\xD8\xA8\xD8\xA7 \xD8\xA8\xD8\xA7\xD9\x84\xD8\xB9\xD8\xA7\xD9\x84\xD9\x85 ",  // Arabic
    "12,345.67 (2024) ",
    "\xE4\xBD\xA0\xE5\xA5\xBD\xE4\xB8\x96\xE7\x95\x8C\xE3\x80\x82\xE3\x81\x93\xE3\x82\x93\xE3\x81\xAB\xE3\x81\xA1\xE3\x81\xAF ",
    "\xE0\xB8\xAA\xE0\xB8\xA7\xE0\xB8\xB1\xE0\xB8\xAA\xE0\xB8\x94\xE0\xB8\xB5\xE0\xB8\x84\xE0\xB8\xA3\xE0\xB8\xB1\xE0\xB8\x9A ",
};

const std::string& mixed_text(size_t bytes) {
  static std::map<size_t, std::string> made;
  std::string& t = made[bytes];
  for (size_t i = 0; t.size() < bytes; ++i) t += pieces[i % 6];
  return t;
}

void linebreaks(benchmark::State& state) {
  const std::string& text = mixed_text(static_cast<size_t>(state.range(0)) << 20);
  for (auto _ : state) benchmark::DoNotOptimize(uax14::linebreaks(text));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
  state.SetComplexityN(static_cast<int64_t>(text.size()));
}

struct ops {
  unicode::bidi::bidi_class bidi_unicode_class(char32_t c) const { return unicode::bidi::char_bidi_class(c); }
  char32_t bidi_unicode_maybe_mirror(char32_t c) const { return unicode::bidi::mirror_or_self(c); }
  unicode::bidi::unicode_bidi bidi_style_unicode_bidi(int s) const {
    return s % 3 == 0 ? unicode::bidi::unicode_bidi::embed : unicode::bidi::unicode_bidi::normal;
  }
  unicode::bidi::direction bidi_style_direction(int s) const {
    return s % 2 ? unicode::bidi::direction::rtl : unicode::bidi::direction::ltr;
  }
  int bidi_style_for_split_run(int s) const { return s; }
};

using span = bidi_rules::bidi_span<int, char32_t>;

const bidi_rules::bidi_spans<int, char32_t>& mixed_content(size_t bytes) {
  static std::map<size_t, bidi_rules::bidi_spans<int, char32_t>> made;
  auto& content = made[bytes];
  if (!content.empty()) return content;
  const std::string& text = mixed_text(bytes);
  std::vector<span> run;
  int style = 0;
  for (size_t i = 0; i < text.size();) {
    auto b = static_cast<unsigned char>(text[i]);
    size_t n = b < 0x80 ? 1 : b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4;
    char32_t c = n == 1 ? b : b & (0xFF >> (n + 1));
    for (size_t k = 1; k < n; ++k) c = c << 6 | (static_cast<unsigned char>(text[i + k]) & 0x3F);
    run.push_back(span::leaf(c));
    i += n;
    if (run.size() == 100) {
      content.push_back(span::span(style++, std::nullopt, std::move(run)));
      run.clear();
    }
  }
  for (auto& s : run) content.push_back(std::move(s));
  return content;
}

void resolve_bidi(benchmark::State& state) {
  size_t bytes = static_cast<size_t>(state.range(0)) << 20;
  const auto& content = mixed_content(bytes);
  for (auto _ : state) benchmark::DoNotOptimize(bidi_rules::resolve_bidi(ops{}, 0, content));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(mixed_text(bytes).size()));
  state.SetComplexityN(static_cast<int64_t>(mixed_text(bytes).size()));
}

}  // namespace

BENCHMARK(linebreaks)->DenseRange(1, 10, 3)->MinWarmUpTime(0.5)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);
BENCHMARK(resolve_bidi)->DenseRange(1, 10, 3)->MinWarmUpTime(0.5)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);
