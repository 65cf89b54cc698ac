/*
 * Makes, reprices, moves and prints lists of break places, each a byte offset with a cost. The
 * list-changing functions take their list by value, edit it in place and return it, so a caller
 * can move a list through several of them without a copy. Order is kept, not made: nothing here
 * sorts.
 */
#include "hyph/hyphen_opportunity.h"

#include <algorithm>

#include "base/require_sorted.h"
#include "hyph/hyphen_costs.h"
#include "hyph/hyphsearch_encode.h"

namespace zelvar::hyphen_opportunity {

hyphen_opportunity make(int64_t location, double cost) { return {location, cost}; }

int64_t location(const hyphen_opportunity& o) { return o.location_ix; }

std::vector<int64_t> locations(const hyphen_opportunities& list) {
  std::vector<int64_t> out;
  out.reserve(list.size());
  for (const auto& o : list) out.push_back(o.location_ix);
  return out;
}

hyphen_opportunities from_locations(std::span<const int64_t> locations, double cost) {
  hyphen_opportunities out;
  out.reserve(locations.size());
  for (int64_t l : locations) out.push_back({l, cost});
  return out;
}

hyphen_opportunity add_cost(const hyphen_opportunity& o, double x) { return {o.location_ix, o.cost + x}; }

hyphen_opportunities add_cost_to_all(hyphen_opportunities list, double x) {
  for (auto& o : list) o.cost += x;
  return list;
}

hyphen_opportunity shift_location(int64_t n, const hyphen_opportunity& o) { return {o.location_ix + n, o.cost}; }

hyphen_opportunities shift_all(int64_t n, hyphen_opportunities list) {
  for (auto& o : list) o.location_ix += n;
  return list;
}

hyphen_opportunities map_locations(std::span<const uint8_t> map, std::string_view word,
                                   hyphen_opportunities list) {
  for (auto& o : list) {
    // Checked before the cast, which would turn -1 into a huge unsigned position.
    if (o.location_ix < 0) require_sorted::fail("map_locations: negative position");
    o.location_ix = static_cast<int64_t>(
        hyphsearch_encode::source_start(map, word, static_cast<size_t>(o.location_ix)));
  }
  return list;
}

marked marked_word(std::string_view word, const hyphen_opportunities& list, int64_t byte_length) {
  marked m;
  // No breaks gives first_break 0 and no pieces; front() below needs an entry.
  if (list.empty()) return m;
  auto clamp = [&](int64_t x) {
    return static_cast<size_t>(std::clamp<int64_t>(x, 0, std::min<int64_t>(byte_length, word.size())));
  };
  m.first_break = list.front().location_ix;
  for (size_t k = 0; k < list.size(); ++k) {
    double cost = list[k].cost;
    // A cost equal to the cheap limit still gets "=", one equal to the dear limit already gets
    // ".".
    const char* mark = cost <= hyphen_costs::cheap_limit() ? "=" : cost < hyphen_costs::dear_limit() ? "-" : ".";
    size_t from = clamp(list[k].location_ix);
    // For "abcdef" with breaks at 2 and 4 and length 6, the pieces hold "cd" and "ef"; "ab" shows
    // only as first_break 2.
    size_t to = clamp(k + 1 < list.size() ? list[k + 1].location_ix : byte_length);
    std::string piece = mark;
    // Equal or descending offsets leave the mark alone; to - from would wrap if negative.
    if (to > from) piece.append(word.substr(from, to - from));
    m.pieces.push_back(std::move(piece));
  }
  return m;
}

}  // namespace zelvar::hyphen_opportunity
