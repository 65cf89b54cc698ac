#include "prepack/table.h"

#include "base/abort.h"
#include "prepack/prepack.h"  // rows compare through their cells' blocks

namespace zelvar::prepack {

row_seq row_seq::after(std::size_t i, std::vector<row> before) const {
  if (i > size()) abort::abort("row_seq::after: position past the end");
  return drop(i).with_front(std::move(before));
}

}  // namespace zelvar::prepack
