// bench-libs: zelvar_pack_pagination zelvar_pack_wire zelvar_prepack zelvar_css_styledom zelvar_html zelvar_fonts
// Pagination through pack_docs on one core, line breaking included: a
// generated book-like document (chapters opening on a new page, a running
// header and page numbers, headings, justified paragraphs, lists, tables and a
// footnote every few paragraphs), prepared once and paginated repeatedly,
// with the page-fill policy prefer-fill and prefer-balance; reports pages
// per second. Aim: 3,500 pages a second with prefer-fill, prefer-balance at
// most three times slower. The furnished book adds a footnote on every page,
// counter(pages) beside counter(page) in the margin boxes, a page float every
// ten pages and sidenotes; aim: at most 20% slower than the plain book.
//
// Then documents that would be quadratic if a page copied what is left of
// its document: many short sections, one long section in the progress
// log's mode (its paragraphs in the body, or inside one element), many
// footnotes on one long page and across pages, and one block a hundred
// pages tall that asks not to break. Each runs at several
// sizes; the time per item should stay flat (benchmark's complexity fit
// reports it as O(N)). Each reports packings per page and the search
// queue's peak.
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <random>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "css/styledom/styledom.h"
#include "fonts/job_fonts.h"
#include "html_document.h"
#include "log/log.h"
#include "log/server_log.h"
#include "log/stream.h"
#include "pack/block/stages.h"
#include "pack/pagination/pack_docs.h"
#include "pack/wire/wire.h"
#include "prepack/prepare.h"
#include "resource/loader.h"

namespace {

using namespace zelvar;

const char* const words[] = {"page", "column", "margin", "line",  "word",   "book",    "paper",  "letter",
                             "ink",  "press",  "type",   "sheet", "folio", "chapter", "section", "index"};

std::string sentence(std::mt19937& rng, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += std::string(i ? " " : "") + words[rng() % 16];
  return out + ".";
}

// About `pages` A5 pages (a book's page: some 270 words each) of chapters
// of ten pages each, a running header and the page number in margin boxes.
// A furnished book also has "of" the page total there, a footnote on every
// page, a page float every ten pages and sidenotes.
std::string make_book(int pages, const std::string& fill, bool furnished = false) {
  std::mt19937 rng(7);
  std::string out =
      "<!DOCTYPE html><html><head><style>"
      "@page { size: A5; margin: 1.8cm 1.5cm; zelvar-page-fill: " + fill + ";"
      " @top-center { content: string(chapter) }" +
      std::string(furnished ? " @bottom-center { content: counter(page) \" of \" counter(pages) }"
                              " @leftnotes { width: 1.5cm }"
                            : " @bottom-center { content: counter(page) }") +
      " }"
      "body { font-family: serif; font-size: 11pt; line-height: 1.35 }"
      "p { text-align: justify; margin: 0 0 0.5em }"
      "h1 { string-set: chapter content(); break-before: page; font-size: 20pt }"
      "h2 { font-size: 14pt; break-after: avoid }"
      "td { border: 0.5pt solid black; padding: 2pt }"
      ".fn { float: footnote }"
      ".fig { float: top; height: 120pt; border: 1pt solid black }"
      ".side { float: leftnote; font-size: 8pt }"
      "</style></head><body>";
  // A page holds about three and a half of these paragraphs.
  const int paragraphs = pages * 7 / 2;
  for (int p = 0; p < paragraphs; ++p) {
    if (p % 35 == 0) out += "<h1>Chapter " + std::to_string(p / 35 + 1) + "</h1>";
    if (p % 7 == 3) out += "<h2>" + sentence(rng, 3) + "</h2>";
    if (furnished && p % 35 == 17) out += "<div class=fig>" + sentence(rng, 4) + "</div>";
    out += "<p>" + sentence(rng, 40);
    if (p % (furnished ? 3 : 5) == 0) out += "<span class=fn>" + sentence(rng, 8) + "</span>";
    if (furnished && p % 7 == 5) out += "<span class=side>" + sentence(rng, 3) + "</span>";
    out += " " + sentence(rng, 30) + "</p>";
    if (p % 20 == 10) out += "<ul><li>" + sentence(rng, 6) + "</li><li>" + sentence(rng, 6) + "</li></ul>";
    if (p % 40 == 25) {
      out += "<table>";
      for (int r = 0; r < 4; ++r) out += "<tr><td>" + sentence(rng, 2) + "</td><td>" + sentence(rng, 3) + "</td></tr>";
      out += "</table>";
    }
  }
  return out + "</body></html>";
}

// `n` sections of one short paragraph each, every one on a page of its own.
std::string many_sections(int n) {
  std::string out = "<!DOCTYPE html><html><head><style>section { break-before: page }</style></head><body>";
  for (int i = 0; i < n; ++i) out += "<section><p>Section " + std::to_string(i) + "</p></section>";
  return out + "</body></html>";
}

// `n` one-line paragraphs in one section.
std::string one_long_section(int n) {
  std::string out = "<!DOCTYPE html><html><head></head><body>";
  for (int i = 0; i < n; ++i) out += "<p>Paragraph " + std::to_string(i) + "</p>";
  return out + "</body></html>";
}

// The same paragraphs inside one section element: each page hands on the
// rest of that element, whose remaining content the progress count must
// not walk again page after page.
std::string one_long_nested_section(int n) {
  std::string out = "<!DOCTYPE html><html><head></head><body><section>";
  for (int i = 0; i < n; ++i) out += "<p>Paragraph " + std::to_string(i) + "</p>";
  return out + "</section></body></html>";
}

// `n` paragraphs, each calling a one-line footnote, on one page tall
// enough for all of them.
std::string footnotes_on_one_page(int n) {
  std::string out = "<!DOCTYPE html><html><head><style>@page { size: 600pt " + std::to_string(40 * n + 200) +
                    "pt } .fn { float: footnote }</style></head><body>";
  for (int i = 0; i < n; ++i) out += "<p>Call " + std::to_string(i) + "<span class=fn>Note</span></p>";
  return out + "</body></html>";
}

// `n` paragraphs each calling a one-line footnote, on pages of the usual
// size.
std::string footnotes_across_pages(int n) {
  std::string out = "<!DOCTYPE html><html><head><style>.fn { float: footnote }</style></head><body>";
  for (int i = 0; i < n; ++i) out += "<p>Call " + std::to_string(i) + "<span class=fn>Note</span></p>";
  return out + "</body></html>";
}

// One block of `pages` pages of lines that asks not to break.
std::string unbreakable_block(int pages) {
  std::string out = "<!DOCTYPE html><html><head><style>div { break-inside: avoid; white-space: pre-line;"
                    " line-height: 20pt }</style></head><body><div>";
  for (int i = 0; i < pages * 40; ++i) out += "line " + std::to_string(i) + "\n";
  return out + "</div><p>after</p></body></html>";
}

// The progress lines go nowhere: the bench times making them, not a terminal.
struct discard : log::out_stream {
  void write(std::string_view) override {}
  void flush() override {}
};

// Time spent packing paragraphs, line breaking included: the outermost call
// only, as a paragraph's inline blocks pack their own paragraphs inside it.
double para_seconds = 0;
long para_calls = 0;
int para_depth = 0;

void time_paragraphs() {
  namespace st = pack::stages;
  st::registry r = st::stages();
  r.pack_para = [inner = r.pack_para](const auto&... args) {
    if (para_depth++ > 0) {
      auto out = inner(args...);
      --para_depth;
      return out;
    }
    ++para_calls;
    const auto t0 = std::chrono::steady_clock::now();
    auto out = inner(args...);
    para_seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    --para_depth;
    return out;
  };
  st::set_stages(std::move(r));
}

struct job {
  log::log g;
  resource::loader::loader loader;
  fonts::fonts fonts;
};

job& the_job(bool progress = false) {
  static auto make = [](bool with_progress) {
    using log::server_log::server_log_type;
    auto server = log::server_log::new_server_log(
        with_progress ? server_log_type::server_log_progress : server_log_type::server_log_buffered,
        log::lock::new_lock(), std::make_shared<discard>());
    const log::log g = log::new_log({}, log::verbosity{log::verbosity_base::normal, {}}, nullptr, server);
    auto options = resource::loader::default_loader_options("bench", resource::loader::use_network::dont_use_network,
                                                            resource::loader::local_files::use_local_files{});
    auto loader = resource::loader::new_loader(g, options, {ZELVAR_BUILD_PREFIX}, {ZELVAR_BUILD_PREFIX}, {});
    if (!loader) throw std::runtime_error(loader.message());
    auto fonts = fonts::setup_job_fonts(g, *loader, true);
    if (!fonts) throw std::runtime_error(fonts.message());
    return std::make_unique<job>(job{g, *loader, *fonts});
  };
  static const bool wired = (pack::wire::install_stages(), time_paragraphs(), true);
  static std::unique_ptr<job> plain = make(false);
  static std::unique_ptr<job> logged = make(true);
  (void)wired;
  return progress ? *logged : *plain;
}

// Prepares `html` once and paginates it every iteration; returns the page
// count of the last and notes its packings per page, queue peak and the
// pages per second of the time outside paragraph packing.
std::size_t paginate(benchmark::State& state, const std::string& html, bool progress = false) {
  job& j = the_job(progress);
  const auto tree = bench::parse_html_document(html);
  const auto styled = styledom::style_document(j.g, j.loader, metadata::empty_metadata(), {}, {},
                                               metadata::default_pdf_options(), tree);
  const prepack::prepare_env env{j.g, j.loader, j.fonts};
  auto prepared = prepack::prepare_documents(env, {styled}, images::init_images({}));
  const pack::pack_docs_env penv{j.g, j.loader, j.fonts, hostjs::host_js_disabled{}, std::nullopt, std::nullopt,
                                 prepared.docs};
  std::size_t pages = 0;
  double total = 0;
  para_seconds = 0;
  para_calls = 0;
  for (auto _ : state) {
    const auto t0 = std::chrono::steady_clock::now();
    auto r = pack::pack_docs(penv, prepack::targets::empty_target_page_nums(), {1}, prepared.documents,
                             images::init_images({}));
    total += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    pages = r.pages.size();
    state.counters["packings_per_page"] = pages ? static_cast<double>(r.packings) / static_cast<double>(pages) : 0.0;
    state.counters["queue_peak"] = static_cast<double>(r.queue_peak);
    benchmark::DoNotOptimize(r.pages.data());
  }
  if (pages > 0 && state.iterations() > 0)
    state.counters["paragraph_packings_per_page"] =
        static_cast<double>(para_calls) / static_cast<double>(state.iterations()) / static_cast<double>(pages);
  if (total > para_seconds && state.iterations() > 0)
    state.counters["pages_per_second_outside_pack_para"] =
        static_cast<double>(pages) * static_cast<double>(state.iterations()) / (total - para_seconds);
  return pages;
}

void BM_paginate_book(benchmark::State& state, const char* fill, bool furnished) {
  const std::size_t pages = paginate(state, make_book(static_cast<int>(state.range(0)), fill, furnished));
  state.counters["pages"] = static_cast<double>(pages);
  state.counters["pages_per_second"] =
      benchmark::Counter(static_cast<double>(pages), benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK_CAPTURE(BM_paginate_book, prefer_fill, "prefer-fill", false)->Arg(1000)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_paginate_book, prefer_balance, "prefer-balance", false)
    ->Arg(1000)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_paginate_book, furnished_prefer_fill, "prefer-fill", true)
    ->Arg(1000)
    ->Unit(benchmark::kMillisecond);

void BM_many_sections(benchmark::State& state) {
  paginate(state, many_sections(static_cast<int>(state.range(0))));
  state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_many_sections)->RangeMultiplier(2)->Range(625, 5000)->Complexity()->Unit(benchmark::kMillisecond);

void BM_one_long_section_with_progress(benchmark::State& state) {
  paginate(state, one_long_section(static_cast<int>(state.range(0))), true);
  state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_one_long_section_with_progress)
    ->RangeMultiplier(2)
    ->Range(12500, 100000)
    ->Complexity()
    ->Unit(benchmark::kMillisecond);

void BM_one_long_nested_section_with_progress(benchmark::State& state) {
  paginate(state, one_long_nested_section(static_cast<int>(state.range(0))), true);
  state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_one_long_nested_section_with_progress)
    ->RangeMultiplier(2)
    ->Range(12500, 100000)
    ->Complexity()
    ->Unit(benchmark::kMillisecond);

void BM_footnotes_on_one_page(benchmark::State& state) {
  paginate(state, footnotes_on_one_page(static_cast<int>(state.range(0))));
  state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_footnotes_on_one_page)->RangeMultiplier(2)->Range(250, 2000)->Complexity()->Unit(benchmark::kMillisecond);

void BM_footnotes_across_pages(benchmark::State& state) {
  paginate(state, footnotes_across_pages(static_cast<int>(state.range(0))));
  state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_footnotes_across_pages)->RangeMultiplier(2)->Range(1250, 10000)->Complexity()->Unit(benchmark::kMillisecond);

void BM_unbreakable_block(benchmark::State& state) {
  paginate(state, unbreakable_block(static_cast<int>(state.range(0))));
  state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_unbreakable_block)->RangeMultiplier(2)->Range(25, 100)->Complexity()->Unit(benchmark::kMillisecond);

}  // namespace
