#pragma once
// A page state's records built where they stay. The handle's by-value
// constructor moves its argument in and then once more into the record, and
// a general record is the largest a page state holds: some 150 instructions
// to move, and a page makes one at many of its steps.
#include <memory>
#include <utility>

#include "pack/paginator/page_state.h"
#include "prepack/record_pool.h"

namespace zelvar::pack {

inline shared<general> general_record(general&& g) {
  return shared<general>::adopt(prepack::make_record<const general>(std::move(g)));
}
// A copy of a general record to change before it is shared, made in the
// record that then holds it: changed in a copy of its own, it was moved into
// the record after and the moved-from copy destroyed, some 250 instructions
// at each of the several changes a page makes.
inline std::shared_ptr<general> general_to_change(const general& g) { return prepack::make_record<general>(g); }
inline shared<general> general_record(std::shared_ptr<general>&& g) { return shared<general>::adopt(std::move(g)); }

inline shared<accum> accum_record(accum&& a) {
  return shared<accum>::adopt(prepack::make_record<const accum>(std::move(a)));
}

}  // namespace zelvar::pack
