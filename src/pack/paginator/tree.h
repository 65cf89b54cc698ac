#pragma once
// Rewrites and queries over the layout input and the packed box tree that
// several layout stages share. All are pure: a rewrite returns new records
// and shares every part it leaves alone.
//
// A repeated table header or caption is the same block tree laid out again,
// so layout marks the copy with the fragment type it stands for before it
// packs it; painting and the structure tree tell first fragments from
// repeats by that mark alone.
#include <vector>

#include "pack/paginator/box.h"
#include "prepack/prepack.h"

namespace zelvar::pack {

// The block with `t` as its own type and that of everything inside it:
// blocks, nested spans, row groups, rows, real cells and the blocks they
// hold. Spanned-slot placeholders, images, drawings, form controls and the
// flex forms that layout has already resolved keep theirs.
prepack::block set_element_type(const prepack::element_type& t, const prepack::block& b);
prepack::row set_row_type(const prepack::element_type& t, const prepack::row& r);
prepack::rowgroup set_rowgroup_type(const prepack::element_type& t, const prepack::rowgroup& g);
prepack::table set_table_type(const prepack::element_type& t, const prepack::table& tb);
prepack::cell set_cell_type(const prepack::element_type& t, const prepack::cell& c);
prepack::span set_span_type(const prepack::element_type& t, const prepack::span& s);

// A cell of no element, as grid padding and collapsed borders need one:
// empty, the initial style with its borders, no padding.
prepack::cell0 anonymous_table_cell();

// The child boxes of a box's content, in painting order; a paragraph,
// drawing, image or form control has none.
std::vector<box> box_children(const box_content& c);

}  // namespace zelvar::pack
