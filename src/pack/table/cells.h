#pragma once
// Small operations on table grid slots shared by the table stages: the
// spans of a real cell, the width in columns of any slot, the borders and
// style of any slot, and the one anonymous cell that fills holes in a grid.
//
// A cell's spans live in its sub information, which is absent when both
// spans are 1 and the cell has no background layers of its own; the
// setters keep that normal form, so equal cells compare equal.
#include <cstdint>

#include "css/props/box_borders.h"
#include "prepack/table.h"

namespace zelvar::pack::cells {

std::int64_t cell_colspan(const prepack::cell0& c);
std::int64_t cell_rowspan(const prepack::cell0& c);
const std::vector<prepack::bg>& cell_sub_bg(const prepack::cell0& c);
prepack::cell0 set_cell_spans(std::int64_t colspan, std::int64_t rowspan, prepack::cell0 c);

// Columns a slot covers from where it stands: a real cell its colspan, a
// row-span placeholder its `colspan2`, a column-span placeholder 0 (its
// columns are counted by the slot it continues).
std::int64_t slot_width(const prepack::cell& c);

const css::style::style_ptr& entry_style(const prepack::cell& c);
const css::box::borders& entry_borders(const prepack::cell& c);
// A slot of the same kind with only its borders replaced.
prepack::cell set_entry_borders(const prepack::cell& c, prepack::shared<css::box::borders> b);

// The empty cell of a hole in the grid: no content, the initial style and
// its borders, no paddings, a transparent background, anonymous origin, no
// spans. One record serves every hole, so padding a grid allocates nothing.
const prepack::cell& anonymous_table_cell();

}  // namespace zelvar::pack::cells
