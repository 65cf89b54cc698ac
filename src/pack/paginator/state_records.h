#pragma once
// A page state's records built where they stay. The handle's by-value
// constructor moves its argument in and then once more into the record, and
// a general record is the largest a page state holds: some 150 instructions
// to move, and a page makes one at many of its steps.
#include <utility>

#include "pack/paginator/page_state.h"
#include "prepack/record_pool.h"

namespace zelvar::pack {

inline shared<general> general_record(general&& g) {
  return shared<general>::adopt(prepack::make_record<const general>(std::move(g)));
}
inline shared<accum> accum_record(accum&& a) {
  return shared<accum>::adopt(prepack::make_record<const accum>(std::move(a)));
}

}  // namespace zelvar::pack
