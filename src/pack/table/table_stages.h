#pragma once
// The table stages' entry points for block layout's stage table: a
// computed table, and a table wrapper with its captions.
#include "pack/block/stages.h"

namespace zelvar::pack::table_stages {

// A table wrapper prepared for one width: the table is computed against
// the width base (its available width is that base less the wrapper's
// margins), and the wrapper holds the computed table as its only table
// block, its captions and the table's border-box width.
stages::prepared_block prepare_table_wrapper(const page_info& pi, std::optional<double> height_base,
                                             const prepack::block& wrapper, double width_base, double margin_base);

// A continued table wrapper whose table is wider than `room`, its border-box
// width on this page: the table's columns shrink to fit it, none below its
// minimum width, unless the table's width is a length. The wrapper comes
// back with the narrowed table and its new width.
prepack::block fit_table_wrapper(const prepack::block& wrapper, double room);

// A table wrapper's min/max widths: the grid's column widths and spacing
// within the table's own limits.
stages::table_widths table_wrapper_min_max(const page_info& pi, bool ignore_width, const prepack::block& wrapper,
                                           double x, double k);

// Fills the table slots of `r`, leaving the others as they are.
void add_table_stages(stages::registry& r);

}  // namespace zelvar::pack::table_stages
