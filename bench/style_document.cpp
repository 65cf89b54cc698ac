// bench-libs: zelvar_css_styledom zelvar_html
// Styling a whole document from memory on one core: a generated document of
// 10,000 elements (sections with headings, paragraphs, lists and tables,
// classes and ids) and a sheet of 500 rules (type, class, id, descendant,
// child and attribute selectors setting margins, fonts, colours, borders and
// custom properties read through var()), plus the installation's own
// sheets. Each run gathers and parses the sheets, walks the cascade and
// stores every style, from cold canonical tables. Reports elements per
// second, the distinct styles made, and per element the style computations
// run (the rest are shared) and the rules tried. Aim: 300,000 elements a
// second.
#include <benchmark/benchmark.h>

#include <optional>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "base/canon.h"
#include "css/select/prules.h"
#include "css/styledom/attr_hints.h"
#include "css/styledom/gather.h"
#include "css/styledom/styledom.h"
#include "html_document.h"
#include "log/log.h"
#include "resource/loader.h"

namespace {

using namespace zelvar;

const char* const classes[] = {"note", "warn", "intro", "lead", "small", "wide", "alt", "key", "muted", "first",
                               "last", "odd", "even", "code", "quote", "ref", "fig", "aside", "box", "tight"};
const char* const types[] = {"p", "li", "td", "th", "h2", "section", "ul", "ol", "table", "tr", "span", "em"};
const char* const declarations[] = {
    "margin-top: 6pt", "margin-bottom: 0.5em", "margin-left: 2em", "padding: 2pt 4pt", "font-size: 11pt",
    "font-size: 1.2em", "font-weight: bold", "font-style: italic", "font-family: serif", "color: #333",
    "color: var(--accent, navy)", "--accent: #a00", "--gap: 3pt", "margin-right: var(--gap, 1pt)",
    "background-color: #eee", "border-bottom: 1pt solid gray", "border-top-width: thin", "line-height: 1.4",
    "text-indent: 1em", "text-align: justify", "letter-spacing: 0.02em", "page-break-inside: avoid"};

std::string selector(std::mt19937& rng, int ids) {
  const auto cls = [&] { return std::string(".") + classes[rng() % std::size(classes)]; };
  const auto type = [&] { return std::string(types[rng() % std::size(types)]); };
  switch (rng() % 7) {
    case 0: return type();
    case 1: return cls();
    case 2: return "#e" + std::to_string(rng() % ids);
    case 3: return type() + " " + type() + cls();
    case 4: return type() + " > " + type();
    case 5: return type() + "[title]" + (rng() % 2 ? cls() : "");
    default: return "section " + cls() + " " + type();
  }
}

std::string make_sheet(std::mt19937& rng, int ids) {
  std::string sheet;
  for (int r = 0; r < 500; ++r) {
    sheet += selector(rng, ids) + " {";
    const int n = 1 + static_cast<int>(rng() % 3);
    for (int i = 0; i < n; ++i) sheet += std::string(" ") + declarations[rng() % std::size(declarations)] + ";";
    sheet += " }\n";
  }
  return sheet;
}

struct generated {
  std::string html;
  int elements = 0;
};

generated make_document(std::mt19937& rng, const std::string& sheet) {
  generated g;
  const auto attrs = [&] {
    std::string a;
    if (rng() % 3 == 0) a += std::string(" class='") + classes[rng() % std::size(classes)] + "'";
    if (rng() % 10 == 0) a += " id=e" + std::to_string(g.elements);
    if (rng() % 8 == 0) a += " title=t";
    ++g.elements;
    return a;
  };
  g.html = "<!DOCTYPE html><html" + attrs() + "><head" + attrs() + "><style" + attrs() + ">" + sheet +
           "</style></head><body" + attrs() + ">";
  while (g.elements < 10000) {
    g.html += "<section" + attrs() + "><h2" + attrs() + ">Heading</h2>";
    for (int p = static_cast<int>(rng() % 6); p >= 0; --p)
      g.html += "<p" + attrs() + ">Some text <em" + attrs() + ">stressed</em> and <span" + attrs() + ">more</span>.</p>";
    g.html += "<ul" + attrs() + ">";
    for (int i = static_cast<int>(rng() % 5); i >= 0; --i) g.html += "<li" + attrs() + ">item</li>";
    g.html += "</ul><table" + attrs() + "><tbody" + attrs() + ">";
    for (int r = static_cast<int>(rng() % 4); r >= 0; --r) {
      g.html += "<tr" + attrs() + ">";
      for (int c = 0; c < 3; ++c) g.html += "<td" + attrs() + ">cell</td>";
      g.html += "</tr>";
    }
    g.html += "</tbody></table></section>";
  }
  g.html += "</body></html>";
  return g;
}

struct setup {
  log::log g = log::new_log({}, log::verbosity{log::verbosity_base::normal, {}}, nullptr, log::no_stderr_log{});
  std::optional<resource::loader::loader> loader;
  dom::document_ref doc;
  setup() {
    auto options = resource::loader::default_loader_options("bench", resource::loader::use_network::dont_use_network,
                                                            resource::loader::local_files::use_local_files{});
    auto made = resource::loader::new_loader(g, options, {ZELVAR_BUILD_PREFIX}, {ZELVAR_BUILD_PREFIX}, {});
    if (made) loader = *made;
    std::mt19937 rng(24);
    const std::string sheet = make_sheet(rng, 1000);
    doc = bench::parse_html_document(make_document(rng, sheet).html);
  }
  ~setup() {
    if (loader) resource::loader::free(*loader);
  }
};

// The share of the gathering: the installation's sheets and the document's
// 500 rules parsed, nothing styled.
void BM_gather_sheets(benchmark::State& state) {
  setup s;
  for (auto _ : state) {
    auto env = styledom::gather_style_sheets(s.g, *s.loader, s.doc);
    benchmark::DoNotOptimize(env);
  }
}
BENCHMARK(BM_gather_sheets)->Unit(benchmark::kMillisecond);

void BM_style_document(benchmark::State& state) {
  setup s;
  if (!s.loader) {
    state.SkipWithError("no loader");
    return;
  }
  const log::log& g = s.g;
  const auto& loader = s.loader;
  const dom::document_ref& doc = s.doc;
  int elements = 0;
  styledom::prules::reset_rules_tried();
  const std::uint64_t computed_before = styledom::attr_hints::styles_computed();
  for (auto _ : state) {
    state.PauseTiming();
    canon::reset();
    state.ResumeTiming();
    auto styled = styledom::style_document(g, *loader, metadata::empty_metadata(), {}, {},
                                           metadata::default_pdf_options(), doc);
    benchmark::DoNotOptimize(styled.doc_doc.get());
  }
  // Every element of the tree, and the distinct styles stored on them.
  std::set<const void*> styles;
  std::vector<dom::element_ref> todo{dom::document_element(doc)};
  while (!todo.empty()) {
    const dom::element_ref e = todo.back();
    todo.pop_back();
    ++elements;
    styles.insert(dom::element_style(e).get());
    for (auto c = dom::first_element_child(e); c; c = dom::next_element_sibling(c)) todo.push_back(c);
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * elements);
  state.counters["elements"] = elements;
  state.counters["distinct_styles"] = static_cast<double>(styles.size());
  // What the sharing and the rule index spare, per element styled.
  const double styled = static_cast<double>(state.iterations()) * elements;
  state.counters["computed/element"] =
      static_cast<double>(styledom::attr_hints::styles_computed() - computed_before) / styled;
  state.counters["rules_tried/element"] = static_cast<double>(styledom::prules::rules_tried()) / styled;
}
BENCHMARK(BM_style_document)->Unit(benchmark::kMillisecond);

}  // namespace
