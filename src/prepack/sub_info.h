#pragma once
// The rarely used part of a table cell: its column span, row span and
// background layers. Most cells span one column and one row over a plain
// background (none, or one layer without image clipped to the border box)
// and store the constant no_cell_sub_info, so cell records stay small.
// Every operation that builds the field gives that normal form: the
// constant exactly when the spans are 1 and 1 and the background is plain.
// Reading the constant gives spans of 1 and no background layers.
#include <cstdint>
#include <vector>

#include "prepack/bg.h"
#include "prepack/table.h"

namespace zelvar::prepack::sub_info {

bool is_plain_bg(const std::vector<bg>& list);
cell_sub_info make_cell_sub_info(std::int64_t colspan, std::int64_t rowspan, std::vector<bg> backgrounds);
// The same from layers already shared: the list is kept, not copied.
cell_sub_info make_cell_sub_info(std::int64_t colspan, std::int64_t rowspan, const list_of<bg>& backgrounds);

std::int64_t cell_colspan(const cell0& c);
std::int64_t cell_rowspan(const cell0& c);
std::vector<bg> cell_bg(const cell0& c);

// The cell with the one value changed and the field rebuilt.
cell0 set_cell_colspan(std::int64_t colspan, cell0 c);
cell0 set_cell_rowspan(std::int64_t rowspan, cell0 c);
cell0 set_cell_span(std::int64_t colspan, std::int64_t rowspan, cell0 c);
cell0 set_cell_bg(std::vector<bg> backgrounds, cell0 c);

}  // namespace zelvar::prepack::sub_info
