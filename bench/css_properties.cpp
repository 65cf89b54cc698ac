// bench-libs: zelvar_css_props
// The property table on one core: name lookups and typed declarations, over
// the declarations of a generated sheet and of the style sheets Debian
// installs under /usr/share. Aims: 20 million lookups and 2 million typed
// declarations a second.
//
// No sheet reader is involved: declarations are cut out of the sheets
// crudely (inside braces, at ";" and the first ":"), which is all a
// measure of the table needs.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "css/props/custom_props.h"
#include "css/props/property.h"
#include "css/props/propnames.h"
#include "css/syntax/parse_values.h"
#include "resource/locator.h"

namespace {

using namespace zelvar::css;

struct raw_declaration {
  std::string name;
  std::string value;
};

// Text that is all blanks gives an empty string. Past that test a last non-blank character must
// exist, so the second search needs no check.
std::string trim(std::string_view s) {
  const auto first = s.find_first_not_of(" \t\r\n");
  if (first == std::string_view::npos) return {};
  const auto last = s.find_last_not_of(" \t\r\n");
  return std::string(s.substr(first, last - first + 1));
}

// Appends to the list and leaves earlier entries alone. Each opening brace discards the text
// gathered so far, so in "@media print { p { margin: 0 } }" the inner selector is dropped and only
// margin with the value 0 is kept.
void cut_declarations(std::string_view sheet, std::vector<raw_declaration>& out) {
  int depth = 0;
  std::string block;
  for (char c : sheet) {
    if (c == '{') {
      ++depth;
      block.clear();
    } else if (c == '}' || (c == ';' && depth > 0)) {
      // Only the first colon splits, so later ones, as in a URL, stay in the value. A closing
      // brace comes here too, which keeps a last declaration that has no semicolon.
      const auto colon = block.find(':');
      if (colon != std::string::npos) {
        auto name = trim(std::string_view(block).substr(0, colon));
        auto value = trim(std::string_view(block).substr(colon + 1));
        if (!name.empty() && !value.empty() && name.find_first_of("{}@") == std::string::npos)
          out.push_back({std::move(name), std::move(value)});
      }
      block.clear();
      // The depth stops at 0. If a stray closing brace took it to -1, the next block would open at
      // depth 0 and its declarations would be lost.
      if (c == '}' && depth > 0) --depth;
    } else if (depth > 0) {
      block += c;
    }
  }
}

// Every wired property, custom properties and var() in several spellings.
std::string generated_sheet() {
  const char* rows[] = {
      "margin: 1px 2px 3px 4px",
      "MARGIN-TOP: 2em",
      "padding: 1pt",
      "padding-left: 3%",
      "border-radius: 1pt / 2pt",
      "border-top-left-radius: 4px 5px",
      "zelvar-margin-alt: 1pt 2pt",
      "margin-alt: 3pt 4pt",
      "-zelvar-margin-inside: 1pt",
      "text-align-last: justify",
      "--accent: 10, 20, 30",
      "--Gap: 4px",
      "margin-left: var(--Gap)",
      "margin: var(--Gap) 1px",
      "word-wrap: break-word",
      "color: red",
      "display: block",
      "font: 12pt serif",
  };
  std::ostringstream out;
  // 200 rules of 18 rows give 3,600 declarations, so the name list is never empty, even where no
  // sheets are installed.
  for (int i = 0; i < 200; ++i) {
    out << "p.c" << i << " {";
    for (const char* r : rows) out << r << "; ";
    out << "}\n";
  }
  return out.str();
}

// The names include unknown and repeated ones, as the sheets have them. The typed inputs are only
// those whose name was recognised and whose value could be parsed.
struct corpus {
  std::vector<std::string> names;
  std::vector<std::pair<propnames::prop_name, value>> typed_inputs;
};

const corpus& the_corpus() {
  // Built once, on the first call, and shared by both benchmarks, which ask for it before their
  // timed loops.
  static const corpus c = [] {
    std::vector<raw_declaration> raw;
    cut_declarations(generated_sheet(), raw);
    std::error_code ec;
    for (const char* root : {"/usr/share/doc", "/usr/share/javascript", "/usr/share/gitweb"}) {
      // A root that is missing sets the error code and its loop never starts. The next root sets
      // the code afresh, so one failure does not end the search.
      for (auto it = std::filesystem::recursive_directory_iterator(root, ec);
           !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
        if (it->path().extension() != ".css" || !it->is_regular_file(ec)) continue;
        std::ifstream in(it->path());
        std::stringstream text;
        text << in.rdbuf();
        cut_declarations(text.str(), raw);
      }
    }
    corpus out;
    const auto base = zelvar::resource::locator::parse_absolute("about:blank");
    for (const auto& d : raw) {
      // The name is stored before the lookup below can reject it, so failed lookups are part of
      // the measured mix.
      out.names.push_back(d.name);
      auto name = propnames::string_to_prop_name(d.name);
      if (!name) continue;
      auto v = parser::parse_value_string(base, d.value);
      // Whether the property accepts the value is not tested here, so the timed loop may also meet
      // declarations that are refused.
      if (v) out.typed_inputs.emplace_back(std::move(*name), std::move(*v));
    }
    return out;
  }();
  return c;
}

void BM_NameLookup(benchmark::State& state) {
  const auto& names = the_corpus().names;
  std::size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(propnames::string_to_prop_name(names[i]));
    // One iteration is one lookup, and the index wraps by comparison, which keeps a division out
    // of the timed loop.
    if (++i == names.size()) i = 0;
  }
  state.SetItemsProcessed(state.iterations());
  // The corpus depends on the sheets installed, so rates from two machines compare well only where
  // this number is alike.
  state.counters["names"] = static_cast<double>(names.size());
}
BENCHMARK(BM_NameLookup);

void BM_TypedDeclarations(benchmark::State& state) {
  const auto& inputs = the_corpus().typed_inputs;
  std::size_t i = 0;
  for (auto _ : state) {
    // Name and value are ready parsed, so the time is that of the typed parser alone.
    benchmark::DoNotOptimize(property::parse_property(inputs[i].first, inputs[i].second));
    if (++i == inputs.size()) i = 0;
  }
  state.SetItemsProcessed(state.iterations());
  state.counters["declarations"] = static_cast<double>(inputs.size());
}
BENCHMARK(BM_TypedDeclarations);

}  // namespace
