#include "pack/paginator/advance.h"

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

}  // namespace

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
