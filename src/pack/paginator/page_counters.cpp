/*
 * Works out the counter values a page starts with and the scopes its margin boxes count in, from
 * style settings and the lists kept in the page's general record. The functions that update a page
 * change a copy of that record and wrap it in a new page_info, so the state passed in stays usable
 * for another try. The margin-box and page-number functions only read the counters and hand back
 * lists of their own.
 */
#include "pack/paginator/page_counters.h"

#include <algorithm>

#include "base/abort.h"
#include "css/style/style.h"
#include "pack/paginator/state_records.h"

namespace zelvar::pack {
namespace {

using plain_counters = prepack::counters::counter_list;

// Points into the list at the first entry of that name, so the result is good only while the list
// is unchanged; null when the name is absent.
const std::int64_t* find(const plain_counters& list, const std::string& name) {
  auto it = std::find_if(list.begin(), list.end(), [&](const auto& c) { return c.first == name; });
  return it == list.end() ? nullptr : &it->second;
}

std::int64_t saturating_add(std::int64_t a, std::int64_t b) {
  std::int64_t sum = 0;
  // Overflow needs two operands of the same sign, so the sign of b alone picks the limit:
  // INT64_MAX plus 1 stays INT64_MAX.
  if (__builtin_add_overflow(a, b, &sum)) return b > 0 ? INT64_MAX : INT64_MIN;
  return sum;
}

page_info with_general(const page_info& pi, std::shared_ptr<pack::general>&& g) {
  page_info out = pi;
  out.general = general_record(std::move(g));
  return out;
}

}  // namespace

page_info page_style_counters(const css::style::style& style, const page_info& pi) {
  // Each step makes its list from the last one: the page's own list is read
  // in place, not copied first (a page mostly only adds 1 to its page).
  plain_counters counters;
  const plain_counters* last = &*pi.general->page_context_counters;
  // The argument is a finished list before counters is overwritten, so a step may read *last even
  // when last already points at counters.
  const auto step = [&](plain_counters next) {
    counters = std::move(next);
    last = &counters;
  };
  for (const auto& reset : css::style::counter_reset(style)) step(prepack::counters::set_counter(reset, *last));
  const auto& increments = css::style::counter_increment(style);
  const bool own_page = std::any_of(increments.begin(), increments.end(), [](const auto& c) { return c.first == "page"; });
  // A page at 4 goes to 5 here; with its own increment of 2 this step is skipped and the loop
  // below gives 6.
  if (!own_page) step(prepack::counters::add_counter({"page", 1}, *last));
  // One step at least: the page counter goes up by 1 or by the page's own.
  for (const auto& inc : increments) step(prepack::counters::add_counter(inc, *last));
  std::shared_ptr<pack::general> g = general_to_change(*pi.general);
  g->page_context_counters = std::move(counters);
  return with_general(pi, std::move(g));
}

plain_counters section_page_counter(const prepack::counter_reset_and_increment& settings, const plain_counters& counters) {
  const std::int64_t* page = find(counters, "page");
  if (!page) abort::abort("no page counter");
  // With page at 5, no reset and an increment of 2 the result is 7; a reset to 1 with the same
  // increment gives 3.
  std::int64_t value = settings.counter_reset.value_or(*page);
  if (settings.counter_increment) value = saturating_add(value, *settings.counter_increment);
  return prepack::counters::set_counter({"page", value}, counters);
}

page_info section_counters(const std::optional<prepack::counter_reset_and_increment>& page_counter,
                           const std::optional<prepack::counter_reset_and_increment>& pages_counter,
                           const page_info& pi) {
  if (!page_counter && !pages_counter) return pi;
  std::shared_ptr<pack::general> rec = general_to_change(*pi.general);
  pack::general& g = *rec;
  if (page_counter) g.page_context_counters = section_page_counter(*page_counter, *g.page_context_counters);
  if (pages_counter) {
    std::optional<std::int64_t> count =
        pages_counter->counter_reset ? pages_counter->counter_reset : g.user_pages_counter;
    if (pages_counter->counter_increment) count = saturating_add(*pages_counter->counter_increment, count.value_or(1));
    // A running count of 8 closes a group of 7 pages: 7 goes in front of the new totals, and the
    // first entry of user_pages_totals is dropped if there is one. Without a running count neither
    // list changes.
    if (g.user_pages_counter) {
      // The group that ends here has counted the pages before this one.
      std::vector<std::int64_t> totals{*g.user_pages_counter - 1};
      totals.insert(totals.end(), g.new_user_pages_totals->begin(), g.new_user_pages_totals->end());
      g.new_user_pages_totals = totals;
      if (!g.user_pages_totals->empty())
        g.user_pages_totals = std::vector<std::int64_t>(g.user_pages_totals->begin() + 1, g.user_pages_totals->end());
    }
    g.user_pages_counter = count;
  }
  return with_general(pi, std::move(rec));
}

counter_scopes margin_box_counters(const css::style::style& style, const plain_counters& page_counters) {
  const auto& resets = css::style::counter_reset(style);
  const auto& increments = css::style::counter_increment(style);
  if (resets.empty() && increments.empty()) return {page_counters};
  plain_counters scope;
  for (const auto& reset : resets) scope = prepack::counters::set_counter(reset, scope);
  // Increments alone also open a scope for the box, an empty one, in front of a copy of the page's
  // counters; the page's own list keeps its values.
  counter_scopes stack{scope, page_counters};
  for (const auto& inc : increments) stack = prepack::counters::add_scoped_counter(inc, std::move(stack));
  return stack;
}

prepack::targets::page_num page_num_of(const general& g) {
  return {g.pdf_page_num, g.document_page_num,
          std::vector<std::pair<std::string, std::int64_t>>(g.page_context_counters->begin(),
                                                            g.page_context_counters->end())};
}

}  // namespace zelvar::pack
