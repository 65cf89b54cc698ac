// bench-libs: zelvar_prepack zelvar_css_styledom zelvar_html zelvar_fonts
// Box preparation on one core: a generated document of about 10,000
// elements (headings, paragraphs with inline markup and some right-to-left
// text, lists, tables) is styled once and walked into blocks repeatedly.
// Reports elements per second; the aim is 500,000 or more. The same
// document also goes through the whole preparation driver, as the engine
// calls it, with a bookmark per heading. The hostile
// shapes (deep nesting past the flattening bound, many counters reset on
// one element with many incrementing children, many distinct named
// strings) run beside it and must stay near-linear.
#include <benchmark/benchmark.h>

#include <stdexcept>
#include <string>

#include "css/styledom/styledom.h"
#include "fonts/font_context.h"
#include "html/libhtml.h"
#include "log/log.h"
#include "prepack/prepare.h"
#include "prepack/thing.h"

namespace {

using namespace zelvar;

// Members are initialised in the order they are declared, and several are built from earlier ones:
// the loader needs g, fonts needs g and the loader, and env needs everything above it, including
// the address of pdf. Moving one above something it depends on would use an object that is not
// constructed yet.
struct context {
  log::log g = log::new_log({}, log::verbosity{}, nullptr, log::no_stderr_log{});
  resource::loader::loader loader = make();
  fonts::fonts fonts{g, loader, nullptr, nullptr, nullptr, nullptr};
  doc_env::doc_env docs{};
  metadata::pdf_options pdf = metadata::default_pdf_options();
  prepack::thing::walk_env env{g, loader, fonts, docs, false, &pdf};

  // Runs from the initialiser of loader, when fonts, docs, pdf and env do not exist yet, so g is
  // the one member it may use. A loader that cannot be made throws, which abandons the whole
  // context.
  resource::loader::loader make() {
    namespace ld = resource::loader;
    auto made = ld::new_loader(g, ld::default_loader_options("zelvar-bench", ld::use_network::dont_use_network,
                                                             ld::local_files::use_local_files{}),
                               {ZELVAR_BUILD_PREFIX}, {ZELVAR_BUILD_PREFIX}, {});
    if (!made) throw std::runtime_error(made.message());
    return *made;
  }
};

// Built on the first call and then shared by all the benchmarks here. That first call comes from
// style_html, before a timing loop starts, so the set-up is not measured.
context& ctx() {
  static context c;
  return c;
}

struct styled_result {
  dom::document_ref doc;
  styledom::styled_doc styled;
};

// Parses and styles one page; the benchmarks call it before their loops, so neither step is timed.
// Both strings are pasted in unescaped and must already be valid CSS and markup.
styled_result style_html(const std::string& css, const std::string& body) {
  auto nodes = libhtml::parse_html5("<!DOCTYPE html><html><head><style>" + css + "</style></head><body>" + body +
                                        "</body></html>",
                                    false);
  if (!nodes) throw std::runtime_error("bench document does not parse");
  const xml::element* root = nullptr;
  // The parser returns a list of top-level nodes that need not all be elements; the last element
  // among them becomes the root.
  for (const auto& n : *nodes)
    if (n.as_element()) root = n.as_element();
  auto loc = std::make_shared<const resource::locator::locator>(resource::locator::parse_absolute("file:///b.html"));
  xml::document src{loc, std::nullopt, std::nullopt, {}, {}, *root};
  auto doc = dom::new_document(doctype::doctype::html5, doctype::xmltype::xhtml, dom::default_doc_style_info(),
                               nullptr, src);
  auto result = styledom::style_document(ctx().g, ctx().loader, metadata::empty_metadata(), {}, {}, ctx().pdf, doc);
  return {doc, std::move(result)};
}

// prepare() walks from the document, so the styled result can be dropped here. The whole-driver
// benchmark needs that result and calls style_html itself.
dom::document_ref styled(const std::string& css, const std::string& body) { return style_html(css, body).doc; }

// Each pass repeats the walk from elements to things and the grouping of things into blocks, on
// the same styled document. The element count is taken on trust from the caller, so a change to a
// generated body needs the matching change to its count.
void prepare(benchmark::State& state, const dom::document_ref& doc, std::int64_t elements) {
  for (auto _ : state) {
    auto v = prepack::thing::children_to_things(ctx().env, false, dom::first_child_of_parent(doc), {});
    auto blocks = prepack::thing::things_to_blocks(ctx().g, ctx().loader, true, css::style::initial_style(),
                                                   v.things);
    benchmark::DoNotOptimize(blocks);
  }
  // The total over all passes, which kIsRate divides by the measured time: 7,250 elements over 100
  // passes in 2 s would show as 362,500.
  state.counters["elements/s"] =
      benchmark::Counter(static_cast<double>(elements) * static_cast<double>(state.iterations()),
                         benchmark::Counter::kIsRate);
}

// About 10,000 elements; `elements` receives their number.
std::string ordinary_body(std::int64_t& elements) {
  std::string body;
  elements = 0;
  for (int section = 0; section < 250; ++section) {
    body += "<h2>Section " + std::to_string(section) + "</h2>";
    for (int p = 0; p < 4; ++p)
      body += "<p>Some <em>emphasised</em> text, <a href='#x'>a link</a> and <span dir='rtl'>שלום עולם</span>.</p>";
    body += "<ul><li>one</li><li>two <b>bold</b></li></ul>";
    body += "<table><tr><th>a</th><th>b</th></tr><tr><td>1</td><td>2</td></tr></table>";
    // Comes to 29 a section: 1 heading, 4 paragraphs of 4 (p, em, a, span), 4 for the list (ul,
    // two li, b) and 8 for the table. The table's last 1 is the tbody, which is not in the markup
    // but is inserted by HTML parsing. 250 sections give 7,250; html, head, style and body are not
    // counted.
    elements += 1 + 4 * 4 + 1 + 2 + 1 + 1 + 2 * (1 + 2) + 1;  // h2, p's, ul, table
  }
  return body;
}

void ordinary(benchmark::State& state) {
  std::int64_t elements = 0;
  const std::string body = ordinary_body(elements);
  const auto doc = styled("h2 { counter-increment: h; string-set: title content() }", body);
  prepare(state, doc, elements);
}
BENCHMARK(ordinary)->Unit(benchmark::kMillisecond);

void ordinary_whole_driver(benchmark::State& state) {
  std::int64_t elements = 0;
  const std::string body = ordinary_body(elements);
  const styled_result doc =
      style_html("h2 { counter-increment: h; string-set: title content(); bookmark-level: 1 }", body);
  const prepack::prepare_env env{ctx().g, ctx().loader, ctx().fonts, {}, &ctx().pdf};
  for (auto _ : state) {
    // Starts from a new image table each time, so no pass finds images left by the one before.
    auto prepared = prepack::prepare_documents(env, {doc.styled}, images::init_images({}));
    benchmark::DoNotOptimize(prepared.documents.data());
  }
  state.counters["elements/s"] =
      benchmark::Counter(static_cast<double>(elements) * static_cast<double>(state.iterations()),
                         benchmark::Counter::kIsRate);
}
BENCHMARK(ordinary_whole_driver)->Unit(benchmark::kMillisecond);

void deep_nesting(benchmark::State& state) {
  std::string body;
  // The spans are left unclosed on purpose: each one opens inside the previous, giving 5,000
  // levels with one letter at each.
  for (int i = 0; i < 5000; ++i) body += "<span>x";
  prepare(state, styled("", body), 5000);
}
BENCHMARK(deep_nesting)->Unit(benchmark::kMillisecond);

void many_counters(benchmark::State& state) {
  std::string body = "<div style='counter-reset:";
  // Resets c0 to c9999 on the one div, so all of them are in scope for every paragraph inside it.
  for (int i = 0; i < 10000; ++i) body += " c" + std::to_string(i);
  body += "'>";
  for (int i = 0; i < 100000; ++i) body += "<p></p>";
  body += "</div>";
  // The increment is the largest signed 32-bit value, so the running total passes that range at
  // the second paragraph (4,294,967,294). The count is the 100,000 paragraphs plus the div.
  prepare(state, styled("p { counter-increment: c5000 2147483647 }", body), 100001);
}
BENCHMARK(many_counters)->Unit(benchmark::kMillisecond);

void many_named_strings(benchmark::State& state) {
  std::string body;
  // Every element sets a name of its own, s0 to s99999, so no assignment replaces an earlier one
  // and the set of names keeps growing.
  for (int i = 0; i < 100000; ++i) body += "<i style='string-set: s" + std::to_string(i) + " \"v\"'></i>";
  prepare(state, styled("", body), 100000);
}
BENCHMARK(many_named_strings)->Unit(benchmark::kMillisecond);

}  // namespace
