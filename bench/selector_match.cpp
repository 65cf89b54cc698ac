// bench-libs: zelvar_css_select
// bench-sources: tests/css/select/tree.cpp
// Rule lookup on a generated 100,000-element document with a 5,000-rule
// sheet shaped like a framework sheet (mostly class-led rules, some type,
// id, attribute and universal ones): lookups per second and candidate rules
// per element. Then the hostile chains (descendant mixed with child and
// sibling combinators) on a 2,000-deep tree and over 2,000 siblings.
#include <benchmark/benchmark.h>

#include <random>
#include <string>

#include "css/select/match.h"
#include "css/select/parse_selector.h"
#include "css/select/prules.h"
#include "css/syntax/parse_values.h"
#include "tree.h"

namespace {

namespace z = zelvar;
namespace pr = z::styledom::prules;

// Used for both the document and the rules, so type selectors find elements to match. The draws
// use rng() % 7, which must follow the length of this array.
const char* const types[] = {"div", "span", "p", "a", "ul", "li", "section"};

// One of 1,000 names, c0 to c999. Document and sheet draw from the same range, which is what makes
// class rules hit.
std::string cls(std::mt19937& rng) { return "c" + std::to_string(rng() % 1000); }

// The fixed seed gives the same random sequence on every run, so results can be compared between
// builds.
std::string document_markup(int elements) {
  std::mt19937 rng(1);
  std::string out = "<html><body>";
  std::vector<std::string> open;
  for (int i = 0; i < elements; ++i) {
    const std::string name = types[rng() % 7];
    out += "<" + name;
    // 0 to 3 classes, so about a quarter of the elements have no class attribute. A name may be
    // drawn twice for one element.
    const int classes = static_cast<int>(rng() % 4);
    if (classes) {
      out += " class=\"";
      for (int k = 0; k < classes; ++k) out += (k ? " " : "") + cls(rng);
      out += "\"";
    }
    // About 2,000 of 100,000 elements get an id, out of 500 values, so ids repeat across the
    // document.
    if (rng() % 50 == 0) out += " id=\"id" + std::to_string(rng() % 500) + "\"";
    if (rng() % 20 == 0) out += " data-x=\"v\"";
    out += ">";
    // After this push the loop closes one element for each draw divisible by three, and goes on
    // regardless of the draw while more than 24 are open. At most 24 therefore stay open when the
    // next element starts.
    open.push_back(name);
    // Keep the depth near 12 on average.
    while (!open.empty() && (rng() % 3 == 0 || open.size() > 24)) {
      out += "</" + open.back() + ">";
      open.pop_back();
    }
  }
  for (; !open.empty(); open.pop_back()) out += "</" + open.back() + ">";
  return out + "</body></html>";
}

// The limits are cumulative, so a form's share is the gap to the limit before it: a kind of 55
// fails 35 and 50 and gives a child rule, 10% of the sheet. Changing one limit also changes the
// share of the next form.
std::string rule_prelude(std::mt19937& rng) {
  const int kind = static_cast<int>(rng() % 100);
  if (kind < 35) return "." + cls(rng);
  if (kind < 50) return "." + cls(rng) + " ." + cls(rng);
  if (kind < 60) return "." + cls(rng) + " > " + types[rng() % 7] + "." + cls(rng);
  if (kind < 68) return "." + cls(rng) + "." + cls(rng) + ":first-child";
  if (kind < 72) return "." + cls(rng) + ":not(." + cls(rng) + ")";
  if (kind < 82) return std::string(types[rng() % 7]) + " " + types[rng() % 7];
  if (kind < 88) return "#id" + std::to_string(rng() % 500);
  if (kind < 93) return std::string(types[rng() % 7]) + "[data-x=v]";
  if (kind < 97) return "* + ." + cls(rng);
  // The remaining 3%, about 150 rules, name no type, class or id that could narrow down the
  // elements they apply to.
  return ":nth-child(2n+1)";
}

struct fixture {
  z::dom::document_ref doc;
  std::vector<z::dom::element_ref> elements;
  pr::prules index;
};

// Built once, on the first call. The library may run a benchmark function several times while it
// settles the iteration count, and the static spares it a rebuild each time.
const fixture& framework() {
  static const fixture f = [] {
    fixture out;
    out.doc = z::test::make_tree(document_markup(100000), true);
    out.elements = z::test::all_elements(out.doc);
    const auto value = z::css::parser::parse_value_string(z::resource::locator::parse_absolute("http://x.org/"), "1px");
    std::mt19937 rng(2);
    z::css::selector::rules tree;
    for (int i = 0; i < 5000; ++i) {
      const auto list = z::css::parser::parse_selector_string(rule_prelude(rng));
      const z::css::declarations decls{{z::css::propnames::prop_name{z::css::propnames::prop_margin_top}, *value, z::css::origin::author, false, i}};
      // A selector list adds one rule per selector, all with the same declarations; i tells the
      // declarations of different preludes apart.
      for (const auto& s : *list) z::css::selector::add_rule(s, decls, tree);
    }
    out.index = pr::build(tree);
    return out;
  }();
  return f;
}

void lookups(benchmark::State& state) {
  const fixture& f = framework();
  std::size_t i = 0;
  // The count of tried rules is kept outside this function, so it is cleared after the fixture is
  // built and before the first lookup.
  pr::reset_rules_tried();
  std::int64_t done = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(pr::element_rules(f.elements[i], f.index, {}));
    // Wraps round, as the library picks the number of iterations: a run may cover part of the
    // document or go over it several times.
    if (++i == f.elements.size()) i = 0;
    ++done;
  }
  state.SetItemsProcessed(done);
  state.counters["lookups/s"] = benchmark::Counter(static_cast<double>(done), benchmark::Counter::kIsRate);
  state.counters["candidates/element"] = static_cast<double>(pr::rules_tried()) / static_cast<double>(done);
  state.counters["sheet rules"] = 5000;
}
BENCHMARK(lookups);

// Deep nests 2,000 d elements with e innermost; otherwise they are empty siblings ahead of e. Both
// selectors start with x, which the markup lacks, so the match must fail, and a matcher that
// backtracks naively would try a huge number of combinations first.
void hostile(benchmark::State& state, bool deep, const char* selector_text) {
  std::string markup = "<s>";
  for (int k = 0; k < 2000; ++k) markup += deep ? "<d>" : "<d/>";
  markup += "<e/>";
  if (deep)
    for (int k = 0; k < 2000; ++k) markup += "</d>";
  markup += "</s>";
  const auto doc = z::test::make_tree(markup, false);
  // e has the last start tag in the markup, and it is the subject of both selectors.
  const auto target = z::test::all_elements(doc).back();
  const auto s = z::css::parser::parse_selector_string(selector_text)->front();
  for (auto _ : state) benchmark::DoNotOptimize(z::styledom::match::matches(s, target));
}
// Each descendant step can settle on any of up to 2,000 ancestors, and the child step after it
// forces a new try when it fails.
BENCHMARK_CAPTURE(hostile, deep_tree, true, "x d > d d > d d > d d > d d > e")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(hostile, siblings, false, "x ~ d + d ~ d + d ~ d + d ~ e")->Unit(benchmark::kMillisecond);

}  // namespace
