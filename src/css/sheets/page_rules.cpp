/*
 * Files @page rules under their selectors and works out which of them apply to a given page.
 * Filing computes the selector's specificity, weights the declarations with it and adds them to
 * the selector's entry. Each filing takes fresh stamps from one counter, and pages_in_order sorts
 * by these to produce the merged list. Styling a page then walks that list, merges the rules whose
 * selector matches, and computes the style from the result. The list is a snapshot: rules filed
 * later need a new call to pages_in_order.
 */
#include "css/sheets/page_rules.h"

#include <algorithm>

namespace zelvar::css::page {

namespace {

// Sorts pointers, so the items are neither copied nor moved; they must outlive the result and the
// vector must not grow meanwhile. Stamps come from one running counter, so ties do not arise and
// an unstable sort is enough.
template <class T>
std::vector<const T*> newest_first(const std::vector<T>& items) {
  std::vector<const T*> order;
  order.reserve(items.size());
  for (const T& i : items) order.push_back(&i);
  std::sort(order.begin(), order.end(), [](const T* a, const T* b) { return a->stamp > b->stamp; });
  return order;
}

// Finds or creates the region's entry and stamps it either way. The reference lasts until the next
// region is added, since growing the vector may move its elements.
region_entry& region_of(page_entry& e, region r, std::int64_t stamp) {
  auto it = std::find_if(e.regions.begin(), e.regions.end(), [&](const region_entry& x) { return x.region == r; });
  if (it == e.regions.end()) {
    e.regions.push_back(region_entry{r, stamp, {}});
    return e.regions.back();
  }
  it->stamp = stamp;
  return *it;
}

// Merges the boxes of `added` into `into` region by region; a region met
// for the first time, or extended, moves to the front.
void merge_regions(pregions& into, const pregions& added) {
  for (const auto& [r, decls] : added) {
    auto it = std::find_if(into.begin(), into.end(), [&](const auto& x) { return x.first == r; });
    if (it == into.end()) {
      // Inserting at the front one by one reverses the added regions: [A, B] merged into [C] gives
      // [B, A, C].
      into.insert(into.begin(), {r, decls});
    } else {
      // The merged pair is built before the erase, which destroys the declarations that `it`
      // points to.
      auto merged = std::make_pair(r, pdecls::merge_by_weight(it->second, decls));
      into.erase(it);
      into.insert(into.begin(), std::move(merged));
    }
  }
}

}  // namespace

specific page_class_specificity(const page_class& c) {
  return std::visit(
      [](const auto& k) -> specific {
        using K = std::decay_t<decltype(k)>;
        // The final branch takes the four side classes, and would also take a new class added to
        // the variant without a case here.
        if constexpr (std::is_same_v<K, cls::blank_page>) return {0, 0, 2};
        else if constexpr (std::is_same_v<K, cls::nth_page>) return {0, 1, 0};
        else return {0, 0, 1};
      },
      c);
}

specific page_specificity(const page& selector) {
  specific s;
  for (const page_class& c : selector.classes) {
    const specific one = page_class_specificity(c);
    s.a += one.a;
    s.b += one.b;
    s.c += one.c;
  }
  // A name outranks any number of classes: `a` gives (1, 0, 0), and `a:first:left` gives (1, 1,
  // 1).
  if (std::holds_alternative<page_named>(selector.name)) s.a += 1;
  return s;
}

void add_page_rule(const page& selector, page_rules& pages, const declarations& decls,
                   const std::vector<margin_box>& boxes) {
  const specific s = page_specificity(selector);
  page_entry& e = pages.entries[selector];
  // The entry and its boxes draw from the same counter. Starting at 0, a rule with two boxes gives
  // the entry 0 and the boxes 1 and 2.
  e.stamp = pages.next_stamp++;
  e.decls.add(pdecls::select_and_sort<page_property>(parse_page_declaration, s, decls));
  for (const margin_box& box : boxes)
    region_of(e, box.region, pages.next_stamp++).decls.add(pdecls::select_and_sort(s, box.decls));
}

void add_weighted_page_declarations(const page& selector, page_rules& pages, const page_pdecls& decls) {
  page_entry& e = pages.entries[selector];
  e.stamp = pages.next_stamp++;
  e.decls.add(decls);
}

pages pages_in_order(const page_rules& rules) {
  std::vector<const std::pair<const page, page_entry>*> order;
  order.reserve(rules.entries.size());
  for (const auto& e : rules.entries) order.push_back(&e);
  std::sort(order.begin(), order.end(), [](auto a, auto b) { return a->second.stamp > b->second.stamp; });
  pages out;
  out.reserve(order.size());
  for (const auto* e : order) {
    page_rule r{e->second.decls.merged(), {}};
    for (const region_entry* reg : newest_first(e->second.regions)) r.regions.emplace_back(reg->region, reg->decls.merged());
    out.emplace_back(e->first, std::move(r));
  }
  return out;
}

// The four sides are derived from the page number and the progression flags, nth_page from the
// ordinal. A left page is never also a right one.
bool page_class_matches(const page_facts& p, const page_class& c) {
  return std::visit(
      [&](const auto& k) -> bool {
        using K = std::decay_t<decltype(k)>;
        if constexpr (std::is_same_v<K, cls::left_page>) return is_left_page(p.flags, p.number);
        else if constexpr (std::is_same_v<K, cls::right_page>) return !is_left_page(p.flags, p.number);
        else if constexpr (std::is_same_v<K, cls::recto_page>) return page_side(p.flags, p.number) == 0;
        else if constexpr (std::is_same_v<K, cls::verso_page>) return page_side(p.flags, p.number) == 1;
        else if constexpr (std::is_same_v<K, cls::blank_page>) return p.blank;
        else return p.ordinal == k.n;
      },
      c);
}

bool selector_matches(const page_facts& p, const page& selector) {
  if (const auto* named = std::get_if<page_named>(&selector.name))
    if (!p.name || *p.name != named->name) return false;
  // With no classes this is true, so a selector with neither name nor class matches every page.
  return std::all_of(selector.classes.begin(), selector.classes.end(),
                     [&](const page_class& c) { return page_class_matches(p, c); });
}

page_rule page_rule_for_page(const page_facts& p, const pages& list) {
  page_rule out;
  for (const auto& [selector, rule] : list) {
    if (!selector_matches(p, selector)) continue;
    out.decls = pdecls::merge_by_weight(out.decls, rule.decls);
    merge_regions(out.regions, rule.regions);
  }
  return out;
}

page_style page_style_for_page(const style::style_ptr& parent, const page_size_info& page, const page_facts& p,
                               const pages& list) {
  const page_rule rule = page_rule_for_page(p, list);
  return compute_page_style(parent, page, rule.decls, rule.regions);
}

}  // namespace zelvar::css::page
