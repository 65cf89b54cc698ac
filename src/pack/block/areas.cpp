#include "pack/block/areas.h"

namespace zelvar::pack::areas {

areas from_area(const area& a) { return areas{a, {a}, 0}; }

areas add_fragmn_cost(const areas& a, double cost) {
  areas r = a;
  r.fragmn_cost += cost;
  return r;
}

area next_line_area(const areas& a) {
  if (a.available.empty()) return a.container;
  area h = a.available.front();
  h.bottom = a.container.bottom;
  return h;
}

}  // namespace zelvar::pack::areas
