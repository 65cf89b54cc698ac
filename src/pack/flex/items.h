#pragma once
// The flexible-length loop shared by single-line rows and columns: from the
// items' flex base sizes, limits and factors to their target main sizes in
// a container of inner main size M. The order of the items does not change
// the result.
#include <cstdint>
#include <vector>

#include "pack/flex/flex.h"

namespace zelvar::pack::flex::items {

// One item as the loop sees it.
struct flexing_item {
  double grow = 0, shrink = 0;
  double base = 0;  // the flex base size
  frag_info frag;   // the clamp and the main edges
};

struct resolved_lengths {
  std::vector<double> targets;  // inner main sizes, in the items' order
  bool shrink = false;          // shrink factors were used and the items overflow
};

// `targets` is what the result starts from (kept as is without items).
resolved_lengths resolve_flexible_lengths(const std::vector<flexing_item>& items, double container_main,
                                          std::vector<double> targets);

// The same over item infos, with per-item arrays indexed by `ii_index`.
resolved_lengths resolve_flexible_lengths(const item_infos& items, const std::vector<frag_info>& frags,
                                          const std::vector<double>& bases, double container_main,
                                          std::vector<double> targets);

// Start plus every item's clamped base size and main edges.
double sum_hypothetical_outer_sizes(const item_infos& items, const std::vector<frag_info>& frags,
                                    const std::vector<double>& bases, double start);

}  // namespace zelvar::pack::flex::items
