// fuzz-libs: zelvar_pack_flex
// Random bases, factors and limits through the flexible-length loop: it
// must end, give no NaN, and every target must lie within its item's
// limits whenever some factor let the items flex.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "pack/flex/items.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace zelvar::pack::flex;
  std::size_t at = 0;
  auto byte = [&]() -> double { return at < size ? data[at++] : 0; };
  const double main = byte() * 4 - 200;
  std::vector<items::flexing_item> list;
  while (at < size && list.size() < 200) {
    items::flexing_item i;
    i.grow = byte() / 16;
    i.shrink = byte() / 16;
    i.base = byte() * 2;
    i.frag.fi_min_main_size = byte();
    if (const double m = byte(); m > 0) i.frag.fi_max_main_size = m * 2;
    i.frag.fi_main_edges.edges_mbp = byte() / 8;
    list.push_back(i);
  }
  const auto r = items::resolve_flexible_lengths(list, main, {});
  if (r.targets.size() != list.size()) std::abort();
  for (std::size_t k = 0; k < list.size(); ++k) {
    const double t = r.targets[k];
    if (std::isnan(t)) std::abort();
    const double c = clamp_main_size(list[k].frag, t);
    if (std::abs(c - t) > 1e-6 * (1 + std::abs(t))) std::abort();
  }
  return 0;
}
