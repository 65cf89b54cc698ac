// bench-libs: zelvar_prepack zelvar_css_styledom zelvar_html zelvar_fonts
// The preparation driver over a whole document on one core: a generated
// document of 10,000 elements (sections with headings, paragraphs with
// inline markup and some right-to-left text, multi-column boxes with a
// spanning heading, a forced page break every tenth section), styled once,
// then prepared repeatedly: canvas style, the element walk, grouping,
// column spanners and page sections. Lists and tables are left out while
// their conversion is not built. Reports elements per second. Aim: 500,000
// elements a second.
#include <benchmark/benchmark.h>

#include <optional>
#include <string>

#include "css/styledom/styledom.h"
#include "fonts/font_context.h"
#include "html_document.h"
#include "log/log.h"
#include "prepack/prepare.h"
#include "resource/loader.h"

namespace {

using namespace zelvar;

struct generated {
  std::string html;
  int elements = 0;
};

generated make_document() {
  generated g;
  g.html = "<!DOCTYPE html><html><head><style>.cols { column-count: 2 } .span { column-span: all }"
           ".brk { page-break-before: always } h2 { bookmark-level: 2 }</style></head><body>";
  g.elements = 5;
  for (int s = 0; g.elements < 10000; ++s) {
    g.html += s % 10 == 9 ? "<section class=brk>" : "<section>";
    g.html += "<h2>Heading " + std::to_string(s) + "</h2>";
    g.elements += 2;
    for (int p = 0; p < 4; ++p) {
      g.html += "<p>Some text <em>stressed</em> and <span>more</span>";
      g.html += p == 2 ? " with \u05e9\u05dc\u05d5\u05dd <b>inside</b>.</p>" : " words.</p>";
      g.elements += p == 2 ? 4 : 3;
    }
    g.html += "<div class=cols><p>one</p><h3 class=span>across</h3><p>two</p></div></section>";
    g.elements += 4;
  }
  g.html += "</body></html>";
  return g;
}

void BM_prepare_documents(benchmark::State& state) {
  log::log g = log::new_log({}, log::verbosity{log::verbosity_base::normal, {}}, nullptr, log::no_stderr_log{});
  auto options = resource::loader::default_loader_options("bench", resource::loader::use_network::dont_use_network,
                                                          resource::loader::local_files::use_local_files{});
  auto loader = resource::loader::new_loader(g, options, {ZELVAR_BUILD_PREFIX}, {ZELVAR_BUILD_PREFIX}, {});
  if (!loader) {
    state.SkipWithError("no loader");
    return;
  }
  const generated doc = make_document();
  const auto tree = bench::parse_html_document(doc.html);
  const auto styled = styledom::style_document(g, *loader, metadata::empty_metadata(), {}, {},
                                               metadata::default_pdf_options(), tree);
  fonts::fonts fonts{g, *loader, nullptr, nullptr, nullptr, nullptr};
  const prepack::prepare_env env{g, *loader, fonts};
  std::size_t sections = 0;
  for (auto _ : state) {
    auto prepared = prepack::prepare_documents(env, {styled}, images::init_images({}));
    sections = prepared.documents.front().pack_doc_content.size();
    benchmark::DoNotOptimize(prepared.documents.data());
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * doc.elements);
  state.counters["elements"] = doc.elements;
  state.counters["sections"] = static_cast<double>(sections);
  resource::loader::free(*loader);
}
BENCHMARK(BM_prepare_documents)->Unit(benchmark::kMillisecond);

}  // namespace
