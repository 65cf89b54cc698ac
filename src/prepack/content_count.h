#pragma once
// How much content a tree of blocks holds, the measure of the paginator's
// progress reports: 1 per block, row group, row and cell, 2 per paragraph
// (its spans are not counted), captions and grid placeholders left out.
// Layout's opaque flex records count as one block each.
#include <cstdint>

namespace zelvar::prepack {
struct block;
struct row;
}

namespace zelvar::prepack::content_count {

std::int64_t block_count(const block& b);
// One table row: the row, its cells and what they hold.
std::int64_t row_count(const row& r);

}  // namespace zelvar::prepack::content_count
