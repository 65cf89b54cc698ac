// bench-libs: zelvar_pack_para
// bench-sources: tests/pack/para/para_fixture.h
// Line breaking through paragraph packing with a fixed-advance test font:
// justified paragraphs of 100, 1,000 and 10,000 words (time per word should
// stay flat: the 10,000-word paragraph at most twice the 100-word one per
// word), a 1,000-page book of 3,500 paragraphs and 350,000 words packed
// into page-high areas by each breaker (aim: 20,000 paragraphs a second on
// one core), and hostile paragraphs, each of which should take well under
// a second.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "para_fixture.h"

namespace {

using namespace zelvar;
using namespace zelvar::test::para;
namespace pk = zelvar::pack;

// The fixture's total fit makes every line it weighs; the product only
// measures them, and makes the chosen lines with the item layer's line
// ends. Over these items (words, spaces, forced breaks) the item layer's
// measures and lines and the fixture's made lines agree, so the walk here
// measures and makes lines as the product's does.
struct product_bench : bench {
  product_bench() {
    const auto product = pk::total_fit::item_ops_with(measurer);
    ops.measure_finished = product.measure_finished;
    ops.finish_line = product.finish_line;
  }
};

// Packs a paragraph page after page; returns the number of pages.
int pack_through_pages(product_bench& b, const css::style::style_ptr& s, prepack::para p, double width) {
  int pages = 0;
  for (;;) {
    ++pages;
    pk::para_main::packed_para r = pk::para_main::pack_para_with(
        b.sv, *s, used_style::zero_used_style(), {}, std::nullopt, p, page(width, true), area(width, 800));
    const auto* m = std::get_if<pk::block::bcontent_res_alt::packed_main>(&r.res);
    if (!m) return pages;
    const auto* rem = std::get_if<pk::block::remaining<prepack::bcontent>>(&m->rest);
    if (!rem) return pages;
    p = *std::get<prepack::bcontent_alt::para>(rem->rest).value;
  }
}

// prose's paragraphs as the product's item layer leaves them: the product
// keeps one text for each distinct word (the word table) and one shaped
// array for it (the mapping memo), which every item of that word shares,
// and its spaces share theirs. prose gives every item its own, some 700,000
// small blocks over the book, and the walk, which copies each item it
// evaluates, then met two of them cold at nearly every item. A book's
// vocabulary is large, though, so sharing one item per length would keep
// all of the bench's words in cache as no book's are: each length here has
// up to 1,600 spellings (16,000 words in all, about a novel's), drawn with
// Zipf's frequencies, the common ones first. The lengths stay prose's, and
// so do the lines: the test font gives every letter the same advance.
struct shared_items {
  static constexpr std::size_t forms_per_length = 1600;
  std::map<std::pair<std::size_t, std::size_t>, k::knuth> words;  // by length and spelling
  std::vector<double> zipf;  // cumulative frequencies of the spellings' ranks
  std::uint64_t draw = 0x2545F4914F6CDD1Dull;
  k::knuth space = test::items::space(3, 1.5, 1);
  k::knuth end = test::items::forced(css::text::zelvar_forced_breaks::short_);
  shared_items() {
    double sum = 0;
    for (std::size_t r = 1; r <= forms_per_length; ++r) zipf.push_back(sum += 1.0 / static_cast<double>(r));
  }
  // A spelling of n letters for the rank drawn, within the forms n letters have.
  std::pair<std::size_t, std::string> spelling(std::size_t n) {
    draw ^= draw << 13, draw ^= draw >> 7, draw ^= draw << 17;
    std::size_t forms = forms_per_length;
    if (n <= 2) forms = std::min<std::size_t>(forms, 26 * 26);
    const double u = static_cast<double>(draw >> 11) / 9007199254740992.0 * zipf[forms - 1];
    std::size_t rank = static_cast<std::size_t>(std::lower_bound(zipf.begin(), zipf.begin() + forms, u) - zipf.begin());
    rank = std::min(rank, forms - 1);
    std::string text(n, 'x');
    for (std::size_t i = 0, id = rank; i < n && id; ++i, id /= 26) text[i] = static_cast<char>('a' + id % 26);
    return {rank, text};
  }
};
std::vector<k::knuth> product_prose(int words, std::uint64_t seed, shared_items& shared) {
  std::vector<k::knuth> v;
  for (const std::size_t n : prose_lengths(words, seed)) {
    if (!v.empty()) v.push_back(shared.space);
    auto [rank, text] = shared.spelling(n);
    auto w = shared.words.find({n, rank});
    if (w == shared.words.end()) w = shared.words.emplace(std::pair{n, rank}, test::items::word(text, 5)).first;
    v.push_back(w->second);
  }
  v.push_back(shared.end);
  return v;
}

void justified_paragraph(benchmark::State& st) {
  const int words = static_cast<int>(st.range(0));
  product_bench b;
  auto s = para_style({.justify = true});
  shared_items shared;
  const prepack::para p = para_of(product_prose(words, 1, shared));
  for (auto _ : st) benchmark::DoNotOptimize(pack_through_pages(b, s, p, 300));
  st.SetItemsProcessed(st.iterations() * words);
  st.counters["us_per_word"] =
      benchmark::Counter(static_cast<double>(words), benchmark::Counter::kIsIterationInvariantRate |
                                                         benchmark::Counter::kInvert);
}
BENCHMARK(justified_paragraph)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

void book(benchmark::State& st, style_opts o) {
  product_bench b;
  auto s = para_style(o);
  std::vector<prepack::para> paras;
  shared_items shared;
  for (int i = 0; i < 3500; ++i) paras.push_back(para_of(product_prose(100, static_cast<std::uint64_t>(i), shared)));
  for (auto _ : st)
    for (const auto& p : paras) benchmark::DoNotOptimize(pack_through_pages(b, s, p, 300));
  st.SetItemsProcessed(st.iterations() * 3500);  // paragraphs
}
BENCHMARK_CAPTURE(book, total_fit, style_opts{.justify = true})->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(book, best_fit, style_opts{})->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(book, first_fit, style_opts{.choices = css::text::line_break_choices::fast})
    ->Unit(benchmark::kMillisecond);

// 100,000 one-letter words joined by zero-width breaks.
void zero_width_breaks(benchmark::State& st, style_opts o) {
  product_bench b;
  auto s = para_style(o);
  std::vector<k::knuth> v;
  for (int i = 0; i < 100000; ++i) {
    if (i) v.push_back(test::items::zwsp());
    v.push_back(test::items::word("x", 5));
  }
  v.push_back(test::items::forced(css::text::zelvar_forced_breaks::short_));
  const prepack::para p = para_of(v);
  for (auto _ : st) benchmark::DoNotOptimize(pack_through_pages(b, s, p, 300));
}
BENCHMARK_CAPTURE(zero_width_breaks, total_fit, style_opts{.justify = true})->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(zero_width_breaks, best_fit, style_opts{})->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(zero_width_breaks, first_fit, style_opts{.choices = css::text::line_break_choices::fast})
    ->Unit(benchmark::kMillisecond);

}  // namespace
