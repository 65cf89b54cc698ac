#pragma once
// The areas a block or a line is packed into: the container, the free
// rectangles left in it (the first is where the next line goes; floats make
// later ones narrower or wider) and the cost of the breaks made so far.
// Page coordinates, y up. Values are immutable.
#include <vector>

#include "pack/paginator/pack.h"

namespace zelvar::pack::areas {

struct areas {
  area container;
  std::vector<area> available;
  double fragmn_cost = 0;
  friend bool operator==(const areas&, const areas&) = default;
  friend auto operator<=>(const areas&, const areas&) = default;
};

inline const area& container(const areas& a) { return a.container; }
inline const std::vector<area>& available(const areas& a) { return a.available; }
inline double container_height(const areas& a) { return area_height(a.container); }

// The area as container and as the only available area, at cost 0.
areas from_area(const area& a);
areas add_fragmn_cost(const areas& a, double cost);
// Where the next line goes: the first available area with the container's
// bottom, or the container when nothing is available.
area next_line_area(const areas& a);

}  // namespace zelvar::pack::areas
