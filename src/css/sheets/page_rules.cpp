#include "css/sheets/page_rules.h"

#include <algorithm>

namespace zelvar::css::page {

void add_page_rule(const page& selector, page_rules& pages, const declarations& sorted_decls,
                   const std::vector<margin_box>& sorted_boxes) {
  page_entry& e = pages.entries[selector];
  e.stamp = pages.next_stamp++;
  e.decls.add(sorted_decls);
  for (const margin_box& box : sorted_boxes) {
    auto it = std::find_if(e.regions.begin(), e.regions.end(), [&](const auto& r) { return r.first == box.region; });
    if (it == e.regions.end()) {
      e.regions.emplace_back(box.region, declaration_runs{});
      it = std::prev(e.regions.end());
    }
    it->second.add(box.decls);
  }
}

std::vector<std::pair<page, page_rule>> pages_in_order(const page_rules& pages) {
  std::vector<const std::pair<const page, page_entry>*> order;
  order.reserve(pages.entries.size());
  for (const auto& e : pages.entries) order.push_back(&e);
  std::sort(order.begin(), order.end(), [](auto a, auto b) { return a->second.stamp > b->second.stamp; });
  std::vector<std::pair<page, page_rule>> out;
  out.reserve(order.size());
  for (const auto* e : order) {
    page_rule r{e->second.decls.merged(), {}};
    for (const auto& [reg, runs] : e->second.regions) r.regions.emplace_back(reg, runs.merged());
    out.emplace_back(e->first, std::move(r));
  }
  return out;
}

}  // namespace zelvar::css::page
