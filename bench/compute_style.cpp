// bench-libs: zelvar_css_style
// Computing element styles on one core: 10,000 declaration lists drawn from
// 500 generated rules, each element the child of the one before it in
// chains of up to 20 ancestors. Reports computations per second, the
// distinct styles and groups made, and the style data per element (the
// records only, not what their lists and strings hold on the heap). Aims:
// 600,000 computations a second and style data of a few hundred bytes per
// element.
#include <benchmark/benchmark.h>

#include <random>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "css/props/property.h"
#include "css/props/propnames.h"
#include "css/style/compute_style.h"
#include "css/syntax/parse_values.h"
#include "resource/locator.h"

namespace {

using namespace zelvar::css;
using namespace zelvar::css::propnames;

// What rules of ordinary documents set, a few values each.
const std::vector<std::pair<const char*, std::vector<const char*>>> pool = {
    {"display", {"block", "inline", "inline-block", "list-item", "table-cell", "none", "flex"}},
    {"color", {"black", "#333", "rgb(10, 20, 30)", "red", "currentcolor"}},
    {"background-color", {"white", "#eee", "transparent", "yellow"}},
    {"font-size", {"10pt", "1.2em", "90%", "small", "larger", "14px"}},
    {"font-weight", {"bold", "normal", "600", "bolder"}},
    {"font-style", {"italic", "normal"}},
    {"font-family", {"serif", "sans-serif", "\"Liberation Sans\", sans-serif"}},
    {"line-height", {"1.4", "normal", "18pt", "120%"}},
    {"margin-top", {"0", "1em", "6pt", "auto", "2%"}},
    {"margin-bottom", {"0", "1em", "6pt"}},
    {"margin-left", {"0", "2em", "auto"}},
    {"padding-top", {"0", "2pt", "0.5em"}},
    {"padding-left", {"0", "1em", "4px"}},
    {"text-indent", {"0", "1.5em", "-1em"}},
    {"white-space", {"normal", "pre", "nowrap"}},
    {"text-transform", {"uppercase", "none"}},
    {"border-top-style", {"solid", "none", "dotted"}},
    {"border-top-width", {"1pt", "thin", "medium"}},
    {"border-bottom-style", {"solid", "none"}},
    {"border-bottom-color", {"gray", "currentcolor"}},
    {"vertical-align", {"baseline", "super", "middle", "2pt"}},
    {"text-decoration-line", {"underline", "none"}},
    {"list-style-type", {"disc", "decimal", "none"}},
    {"page-break-before", {"always", "auto", "avoid"}},
    {"page-break-inside", {"avoid", "auto"}},
    {"overflow", {"hidden", "visible"}},
    {"float", {"left", "none"}},
    {"position", {"relative", "static", "absolute"}},
    {"orphans", {"2", "3"}},
    {"widows", {"2", "3"}},
    {"letter-spacing", {"normal", "0.1em"}},
    {"counter-increment", {"chapter", "none"}},
    {"opacity", {"0.5", "1"}},
};

value parse(const char* text) {
  static const auto base = zelvar::resource::locator::parse_absolute("about:blank");
  return *parser::parse_value_string(base, text);
}

struct workload {
  std::vector<style::property_list> lists;
  std::vector<int> depth;  // 0 for a root
};

workload make_workload() {
  std::mt19937 rng(23);
  std::vector<property::properties> rules;
  while (rules.size() < 500) {
    property::properties rule;
    int n = 1 + static_cast<int>(rng() % 4);
    for (int i = 0; i < n; ++i) {
      const auto& [name, values] = pool[rng() % pool.size()];
      auto p = lookup_prop_name(name);
      if (!p) continue;
      auto typed = property::parse_property(*p, parse(values[rng() % values.size()]));
      if (!typed) continue;
      // Shorthands come flattened, as the cascade hands them over.
      if (auto c = typed->get_if<property::compound>())
        for (const auto& l : c->list) rule.push_back(l);
      else
        rule.push_back(*typed);
    }
    if (!rule.empty()) rules.push_back(std::move(rule));
  }
  workload w;
  int depth = 0;
  for (int e = 0; e < 10000; ++e) {
    style::property_list list;
    int n = static_cast<int>(rng() % 4);
    for (int i = 0; i < n; ++i)
      for (const auto& p : rules[rng() % rules.size()]) list.push_back(p);
    w.lists.push_back(std::move(list));
    w.depth.push_back(depth);
    depth = (depth + 1 + static_cast<int>(rng() % 3)) % 20;
    if (rng() % 5 == 0) depth = depth / 2;
  }
  return w;
}

// One pass: every element styled under its chain of ancestors.
std::vector<style::style_ptr> style_all(const workload& w) {
  std::vector<style::style_ptr> chain(21);
  std::vector<style::style_ptr> out;
  out.reserve(w.lists.size());
  const style::compute_style::compute_style_context ctx;
  for (std::size_t e = 0; e < w.lists.size(); ++e) {
    int d = w.depth[e];
    style::spec_style s{d == 0 ? style::maybe_parent{style::parent_no{}} : style::maybe_parent{style::parent_yes{chain[d - 1]}},
                        w.lists[e]};
    // A chain never skips a level: a missing ancestor is the root.
    if (d > 0 && !chain[d - 1]) s.spec_style_parent = style::parent_no{};
    chain[d] = style::compute_style::compute_style(ctx, s);
    out.push_back(chain[d]);
  }
  return out;
}

void BM_compute_style(benchmark::State& state) {
  const workload w = make_workload();
  std::vector<style::style_ptr> last;
  for (auto _ : state) {
    last = style_all(w);
    benchmark::DoNotOptimize(last.data());
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * w.lists.size()));

  std::set<const void*> styles, groups;
  double bytes = 0;
  auto group = [&](const void* p, std::size_t size) {
    if (groups.insert(p).second) bytes += static_cast<double>(size);
  };
  for (const auto& s : last) {
    if (styles.insert(s.get()).second) bytes += sizeof(style::style);
    group(s->svgstyle.ptr().get(), sizeof(svgstyle::svgstyle));
    group(s->background.ptr().get(), sizeof(box::background));
    group(s->borders.ptr().get(), sizeof(box::borders));
    group(s->font_props.ptr().get(), sizeof(fonts::font_props));
    group(s->text.ptr().get(), sizeof(text::text_props));
    group(s->misc_inh_props.ptr().get(), sizeof(style::misc_inh_props));
    group(s->misc_uninh_props.ptr().get(), sizeof(style::misc_uninh_props));
    group(s->misc_uninh_props->mu_multicol_uninh_props.ptr().get(), sizeof(style::multicol_uninh_props));
    group(s->misc_uninh_props->mu_annot_uninh_props.ptr().get(), sizeof(style::annot_uninh_props));
  }
  state.counters["distinct_styles"] = static_cast<double>(styles.size());
  state.counters["distinct_groups"] = static_cast<double>(groups.size());
  state.counters["style_bytes_per_element"] = bytes / static_cast<double>(last.size());
  state.counters["record_bytes"] = sizeof(style::style);
}
BENCHMARK(BM_compute_style)->Unit(benchmark::kMillisecond);

}  // namespace
