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
// keeps one text for each distinct word (the paragraph's word table) and
// one shaped array for it (the mapping memo), which every item of that
// word shares, and its spaces share theirs. prose gives every item its
// own, some 700,000 small blocks over the book, and the walk, which copies
// each item it evaluates, then met two of them cold at nearly every item.
struct shared_items {
  std::map<std::size_t, k::knuth> words;  // by length
  k::knuth space = test::items::space(3, 1.5, 1);
  k::knuth end = test::items::forced(css::text::zelvar_forced_breaks::short_);
};
std::vector<k::knuth> product_prose(int words, std::uint64_t seed, shared_items& shared) {
  std::vector<k::knuth> v;
  for (const std::size_t n : prose_lengths(words, seed)) {
    if (!v.empty()) v.push_back(shared.space);
    auto w = shared.words.find(n);
    if (w == shared.words.end()) w = shared.words.emplace(n, test::items::word(std::string(n, 'x'), 5)).first;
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
