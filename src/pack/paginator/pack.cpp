#include "pack/paginator/pack.h"

namespace zelvar::pack {

packed_page plain_page(double width, double height) {
  const areas::area box{height, 0, 0, width};
  packed_page p;
  p.paper_areas = {box, box, box};
  return p;
}

}  // namespace zelvar::pack
