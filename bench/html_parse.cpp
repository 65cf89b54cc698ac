// bench-libs: zelvar_html zelvar_docload zelvar_xml
// bench-sources: bench/book/book_gen.cpp
// HTML5 parsing speed on a large generated document, and the pathological
// shapes (deep nesting, huge attribute counts) that must stay linear and
// within the stack. Each pathological case has a time budget: an iteration
// over it is reported as an error.
#include <benchmark/benchmark.h>

#include <chrono>
#include <string>

#include "book_gen.h"
#include "docload/gimmexml.h"
#include "html/libhtml.h"
#include "html/parser.h"
#include "resource/locator.h"
#include "xml/doctype.h"
#include "xml/dom.h"

namespace {

using namespace zelvar;

// About 6 MB of article-like markup: headings, paragraphs with inline
// formatting, links, entities, lists, tables, comments and a little SVG.
const std::string& large_document() {
  static const std::string doc = [] {
    std::string d = "<!DOCTYPE html><html lang=en><head><meta charset=utf-8><title>Report</title>"
                    "<style>p { margin: 0 }</style></head><body>";
    int i = 0;
    while (d.size() < 6u * 1024 * 1024) {
      std::string n = std::to_string(i++);
      d += "<section id=s" + n + " class=\"chapter main\"><h2>Section " + n + "</h2>\n";
      d += "<p>Lorem ipsum dolor sit amet, <b>consectetur</b> adipiscing elit &amp; sed do "
           "<a href=\"https://example.org/page/" + n + "?q=1&amp;r=2\" title='Link " + n +
           "'>eiusmod tempor</a> incididunt ut labore et dolore magna aliqua.&nbsp;Ut enim ad "
           "minim veniam, <i>quis nostrud</i> exercitation ullamco laboris &#8212; nisi ut "
           "aliquip ex ea commodo consequat.</p>\n";
      d += "<ul><li>First item<li>Second <em>item</em><li>Third &lt;item&gt;</ul>\n";
      d += "<table class=data><thead><tr><th>Key<th>Value</thead><tbody>"
           "<tr><td>alpha<td>1</tr><tr><td>beta<td>2</tr></tbody></table>\n";
      d += "<!-- section " + n + " end --><div><img src=\"i" + n + ".png\" alt=\"\"><br>"
           "<svg width=10 height=10 viewBox=\"0 0 10 10\"><circle cx=5 cy=5 r=4 /></svg></div></section>\n";
    }
    return d + "</body></html>";
  }();
  return doc;
}

void parser_unit(benchmark::State& state) {
  const std::string& doc = large_document();
  for (auto _ : state) {
    auto r = html::html_parse_memory(doc.data(), doc.size(), false);
    benchmark::DoNotOptimize(r.document);
    html::free_node_tree(r.document);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(doc.size()));
}
BENCHMARK(parser_unit)->Unit(benchmark::kMillisecond);

void parse_html5(benchmark::State& state) {
  const std::string& doc = large_document();
  for (auto _ : state) {
    auto r = libhtml::parse_html5(doc, false);
    benchmark::DoNotOptimize(r);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(doc.size()));
}
BENCHMARK(parse_html5)->Unit(benchmark::kMillisecond);

// The generated book as the engine's parsing stage takes it: bytes to the
// document value, then the document tree.
void book_document(benchmark::State& state) {
  static const bytes::bytes book = bytes::from_string(bench::book::make_book(1, 1));
  const auto url = resource::locator::parse_absolute("file:///book.html");
  for (auto _ : state) {
    auto parsed = gimmexml::parse_html5_bytes(nullptr, url, book, false);
    auto doc = dom::new_document(doctype::doctype::html5, doctype::sniff_xmltype(*parsed),
                                 dom::default_doc_style_info(), nullptr, std::move(*parsed));
    benchmark::DoNotOptimize(doc);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(book.length()));
}
BENCHMARK(book_document)->Unit(benchmark::kMillisecond);

// Runs the parser unit over the input and fails the benchmark when one
// iteration takes longer than the budget.
void within_budget(benchmark::State& state, const std::string& input, double budget_seconds) {
  for (auto _ : state) {
    auto start = std::chrono::steady_clock::now();
    auto r = html::html_parse_memory(input.data(), input.size(), false);
    html::free_node_tree(r.document);
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (seconds > budget_seconds) {
      state.SkipWithError("over the time budget");
      break;
    }
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(input.size()));
}

std::string repeat(const std::string& piece, int count) {
  std::string out;
  out.reserve(piece.size() * static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i) out += piece;
  return out;
}

void deep_nesting(benchmark::State& state) {
  static const std::string input = repeat("<div>", 100000) + "x" + repeat("<span><b>", 50000) + "y";
  within_budget(state, input, 1.0);
}
BENCHMARK(deep_nesting)->Unit(benchmark::kMillisecond);

void deep_nesting_binding(benchmark::State& state) {
  static const std::string input = repeat("<div>", 100000) + "x";
  for (auto _ : state) {
    auto start = std::chrono::steady_clock::now();
    auto r = libhtml::parse_html5(input, false);
    benchmark::DoNotOptimize(r);
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (seconds > 2.0) {
      state.SkipWithError("over the time budget");
      break;
    }
  }
}
BENCHMARK(deep_nesting_binding)->Unit(benchmark::kMillisecond);

void many_formatting_elements(benchmark::State& state) {
  static const std::string input = [] {
    std::string s;
    for (int i = 0; i < 100000; ++i) s += "<b id=" + std::to_string(i) + ">";
    return s + "x" + repeat("</b>", 1000) + "<p>y" + repeat("<i><b>", 50000) + "</p>z";
  }();
  within_budget(state, input, 1.0);
}
BENCHMARK(many_formatting_elements)->Unit(benchmark::kMillisecond);

// Deep stacks that scope checks, stray end tags and the adoption agency
// must not walk again and again.
void deep_stack_walks(benchmark::State& state) {
  static const std::string input = "<p><object>" + repeat("<div>", 50000) + repeat("<x></y>", 50000) +
                                   "<svg>" + repeat("<g></x>", 50000) + "</svg><b id=1><div>" +
                                   repeat("<b id=2><div></b>", 50000) + "<h1><object>" + repeat("<div><h2>", 50000);
  within_budget(state, input, 1.0);
}
BENCHMARK(deep_stack_walks)->Unit(benchmark::kMillisecond);

void many_attributes(benchmark::State& state) {
  static const std::string input = [] {
    std::string tag = "<div";
    for (int i = 0; i < 200000; ++i) tag += " a" + std::to_string(i) + "=v";
    tag += " a1=dup>";
    // The same huge tag on html (attributes merge), on formatting elements
    // (list entries compare attribute sets) and on ordinary elements.
    return "<html" + tag.substr(4) + tag + "<b" + tag.substr(4) + "<b" + tag.substr(4) + "<p>x</p>";
  }();
  within_budget(state, input, 2.0);
}
BENCHMARK(many_attributes)->Unit(benchmark::kMillisecond);

}  // namespace
