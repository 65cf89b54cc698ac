#include "pack/paginator/advance.h"

#include <algorithm>
#include <string>

#include "log/log.h"

namespace zelvar::pack {
namespace {

// Whether the footnote is met for the first time, rather than continued.
bool unstarted(const footnote_thing& f) {
  if (const auto* b = std::get_if<footnote_thing_alt::block_footnote>(&f)) {
    const prepack::element_type& t = b->block->block_type;
    return std::holds_alternative<prepack::element_type_alt::original>(t) ||
           std::holds_alternative<prepack::element_type_alt::original_frag>(t) ||
           std::holds_alternative<prepack::element_type_alt::repeating>(t);
  }
  const auto& parts = *std::get<footnote_thing_alt::inline_footnote>(f).items;
  return !parts.empty() && std::holds_alternative<inline_footnote_alt::span>(parts.front());
}

template <class V>
std::vector<std::pair<std::string, V>> carry_newest(const std::vector<std::pair<std::string, V>>& carried,
                                                    std::vector<std::pair<std::string, V>> newest) {
  const std::size_t renewed = newest.size();
  for (const auto& entry : carried) {
    const auto end = newest.begin() + static_cast<std::ptrdiff_t>(renewed);
    if (std::find_if(newest.begin(), end, [&](const auto& n) { return n.first == entry.first; }) == end)
      newest.push_back(entry);
  }
  return newest;
}

// The newest of each name's values on the page; names without one are left
// out. The page's lists hold the most recent value first.
template <class V>
std::vector<std::pair<std::string, V>> newest_values(
    const std::vector<std::pair<std::string, std::vector<V>>>& on_page) {
  std::vector<std::pair<std::string, V>> out;
  for (const auto& [name, values] : on_page)
    if (!values.empty()) out.emplace_back(name, values.front());
  return out;
}

}  // namespace

prev_page_values next_prev_page_values(const prev_page_values& carried, const accum& page_accum,
                                       const prepack::page_cvalues& counters, const prepack::page_tvalues& strings) {
  std::vector<std::pair<std::string, static_flow_entry>> flows;
  for (const auto& flow : *page_accum.static_flows)
    if (!flow.items.is_empty()) flows.emplace_back(flow.name, rlist::to_list(flow.items).back());
  prev_page_values out;
  out.prev_flows = carry_newest(*carried.prev_flows, std::move(flows));
  out.prev_cvalues = carry_newest(*carried.prev_cvalues, newest_values(counters));
  out.prev_tvalues = carry_newest(*carried.prev_tvalues, newest_values(strings));
  out.prev_first_page = false;
  return out;
}

void warn_unplaced_footnotes(const page_info& pi) {
  std::vector<grow_list<footnote_thing>> lists{pi.accum->page_footnotes};
  for (const auto& column : *pi.accum->column_footnotes) lists.push_back(column.items);
  for (const auto& list : lists) {
    // Pending lists grow at their end: the head is the oldest footnote.
    const std::optional<footnote_thing> head = rlist::first(list);
    if (!head || !unstarted(*head)) continue;
    if (const auto& g = pi.general->log.ptr())
      log::warning(*g, log::internal{}, "cannot fit footnote(s) on page " + std::to_string(pi.general->pdf_page_num));
    return;
  }
}

}  // namespace zelvar::pack
