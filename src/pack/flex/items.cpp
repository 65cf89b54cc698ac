/*
 * Resolves how much each item of a flex line grows or shrinks to fill the main size of its
 * container. The main overload freezes items that cannot flex, then shares the free space among
 * the rest in rounds, freezing those that hit their limits until none is left. The overload over
 * item infos gathers its inputs by index, calls the main one in item order and writes the results
 * back by index.
 */
#include "pack/flex/items.h"

#include <cmath>

namespace zelvar::pack::flex::items {

resolved_lengths resolve_flexible_lengths(const std::vector<flexing_item>& items, double m_main,
                                          std::vector<double> targets) {
  resolved_lengths out;
  const std::size_t n = items.size();
  if (n == 0) {
    // Same test as below with a hypothetical sum of 0: only a negative main size overflows.
    out.shrink = m_main < 0;
    out.targets = std::move(targets);
    return out;
  }
  targets.resize(n, 0);
  auto clamp = [&](std::size_t i, double x) { return clamp_main_size(items[i].frag, x); };
  auto edges = [&](std::size_t i) { return items[i].frag.fi_main_edges.edges_mbp; };

  double hypothetical = 0;
  for (std::size_t i = 0; i < n; ++i) hypothetical += clamp(i, items[i].base) + edges(i);
  const bool growing = m_main > hypothetical;
  // An exact fit is neither growing nor shrinking: the shrink factors are used, but out.shrink
  // stays false.
  out.shrink = !growing && hypothetical > m_main;
  auto factor = [&](std::size_t i) { return growing ? items[i].grow : items[i].shrink; };

  std::vector<std::size_t> unfrozen;
  double free = m_main;
  for (std::size_t i = 0; i < n; ++i) {
    const double b = items[i].base, cb = clamp(i, b);
    // Items with no factor, or whose clamp already pulls against the direction of flexing, keep
    // their clamped base and leave the loop.
    if (factor(i) == 0 || (growing && b > cb) || (!growing && cb > b)) {
      targets[i] = cb;
      free -= cb + edges(i);
    } else {
      unfrozen.push_back(i);
      free -= b + edges(i);
    }
  }
  const double initial_free = free;
  double remaining = free;

  // Every round freezes at least one item, so the loop runs at most n
  // times. A violation that is not a number (sizes beyond the range of
  // floats) freezes everything at its clamp rather than spinning.
  while (!unfrozen.empty()) {
    double g = 0, t = 0;
    for (std::size_t i : unfrozen) g += factor(i), t += items[i].shrink * items[i].base;
    // Items left with zero bases give t = 0; leaving here avoids dividing by it.
    if ((growing && g == 0) || (!growing && t == 0)) break;
    double d = remaining;
    // Factors summing to less than 1 take only that part of the initial space: a lone grow of 0.5
    // with 100 free gets 50.
    if (g < 1 && std::abs(initial_free * g) < std::abs(remaining)) d = initial_free * g;
    double violation = 0;
    for (std::size_t i : unfrozen) {
      const double b = items[i].base;
      // Shrinking is weighted by base size: with 60 too much, bases 100 and 200 and factors 1, t
      // is 300 and the targets are 80 and 160.
      targets[i] = growing ? b + items[i].grow * d / g : (1 - items[i].shrink * std::abs(d) / t) * b;
      violation += clamp(i, targets[i]) - targets[i];
    }
    std::vector<std::size_t> still;
    for (std::size_t i : unfrozen) {
      const double c = clamp(i, targets[i]);
      const bool freeze = violation < 0 ? targets[i] > c : violation > 0 ? targets[i] < c : true;
      if (freeze) {
        // The base was already taken off the free space, so only the difference is charged.
        remaining -= c - items[i].base;
        targets[i] = c;
      } else {
        still.push_back(i);
      }
    }
    unfrozen = std::move(still);
  }
  out.targets = std::move(targets);
  return out;
}

resolved_lengths resolve_flexible_lengths(const item_infos& infos, const std::vector<frag_info>& frags,
                                          const std::vector<double>& bases, double container_main,
                                          std::vector<double> targets) {
  std::vector<flexing_item> items;
  items.reserve(infos.size());
  for (const auto& i : infos) {
    const auto k = std::size_t(i.ii_index);
    items.push_back({grow_factor(i), shrink_factor(i), bases.at(k), frags.at(k)});
  }
  // The loop works in the items' order; results go back by index.
  std::vector<double> start(infos.size(), 0);
  for (std::size_t j = 0; j < infos.size(); ++j) {
    const auto k = std::size_t(infos[j].ii_index);
    if (k < targets.size()) start[j] = targets[k];
  }
  auto r = resolve_flexible_lengths(items, container_main, std::move(start));
  if (infos.empty()) {
    r.targets = std::move(targets);
    return r;
  }
  std::size_t size = targets.size();
  // Slots that no item refers to keep their incoming value, or 0 where the vector had to grow.
  for (const auto& i : infos) size = std::max(size, std::size_t(i.ii_index) + 1);
  targets.resize(size, 0);
  for (std::size_t j = 0; j < infos.size(); ++j) targets[std::size_t(infos[j].ii_index)] = r.targets[j];
  r.targets = std::move(targets);
  return r;
}

double sum_hypothetical_outer_sizes(const item_infos& items, const std::vector<frag_info>& frags,
                                    const std::vector<double>& bases, double start) {
  for (const auto& i : items) {
    const auto k = std::size_t(i.ii_index);
    start += clamp_main_size(frags.at(k), bases.at(k)) + frags.at(k).fi_main_edges.edges_mbp;
  }
  return start;
}

}  // namespace zelvar::pack::flex::items
