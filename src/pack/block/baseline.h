#pragma once
// Baselines of packed boxes. The first baseline aligns list markers, table
// cells, flex items and static content; the last one (searched from the
// other end, and deeper) aligns inline blocks in their line. A box out of
// the normal flow (floated, absolutely positioned, moved to another flow)
// has none. A baseline is a page y, y growing upwards.
#include "pack/block/records.h"  // first: see there
#include <optional>

#include "css/style/style.h"
#include "pack/paginator/box.h"

namespace zelvar::pack::baseline {

// The first baseline of a box in flow.
std::optional<double> box_baseline(const box& b);
// The first baseline of the first box in flow that has one.
std::optional<double> first_baseline_in(const boxes& list);
// The baseline a line aligns an inline-level box on: `para_style` is the
// style of the paragraph the line belongs to.
std::optional<double> inline_box_baseline(const css::style::style& para_style, const box& b);

}  // namespace zelvar::pack::baseline
