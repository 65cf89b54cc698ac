#pragma once
// Single-line flex rows. The container is resolved once, when its width
// and height are known: its items, their content sizes and their visual
// order never change afterwards. Every page or column fragment then sizes
// the items on the main axis again (percentages resolve against that
// fragment), places them left to right and packs each item's content by
// block packing into its own column. A row that does not fit breaks item
// by item: each item continues with its own rest in the same column of the
// next fragment, and items already complete keep their columns empty.
// Cross-axis alignment happens only in the fragment where the row starts.
//
// A `flex_row` is immutable; the item records are shared by every
// continuation, which holds only the items' remaining content.
#include "pack/block/records.h"  // first: see there
#include <compare>
#include <cstdint>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "pack/block/block.h"
#include "pack/flex/flex.h"
#include "prepack/prepack.h"

namespace zelvar::pack::flex::row {

struct flex_row {
  std::int64_t fr_num_items = 0;
  // Per item in document order: the content still to lay out, none once
  // the item is complete.
  std::vector<std::optional<prepack::block>> fr_row_items;
  std::shared_ptr<const item_infos> fr_item_infos;      // document order
  std::shared_ptr<const item_infos> fr_vis_item_infos;  // visual order
  std::vector<prepack::block> fr_abspos;
  friend std::weak_ordering operator<=>(const flex_row& a, const flex_row& b);
  friend bool operator==(const flex_row& a, const flex_row& b) { return (a <=> b) == 0; }
};

// The row of `children` for a container of the given (optional) sizes.
std::pair<flex_row, page_info> make_flex_row(physical_axis main, const css::style::style& container,
                                             std::optional<double> width, std::optional<double> height,
                                             std::optional<double> max_height,
                                             const std::vector<prepack::block>& children, const page_info& pi);

std::vector<frag_info> make_row_frag_info(physical_axis main, bool right_page, std::optional<double> width,
                                          std::optional<double> height, const flex_row& row);

// The row's (min-content, max-content) main sizes from the items' flex
// fractions.
std::pair<double, double> flex_row_intrinsic_sizes(physical_axis a, bool right_page, std::optional<double> cross_base,
                                                   const flex_row& row);
// The same over the items of one line.
std::pair<double, double> line_intrinsic_sizes(physical_axis a, bool right_page, std::optional<double> cross_base,
                                               const item_infos& items);

// One fragment of the container in the content areas `a`.
block::packed<block::bcontent_res> repack_flex_items(const css::style::style& container,
                                                     const used_style::used_style& container_used,
                                                     const prepack::element_type& container_type, const flex_row& row,
                                                     const areas::areas& a, const margin_collapsing::gap& bottom_gap,
                                                     const margin_collapsing::gap& gap_in, const page_info& pi);

// Whether some item still has content in flow.
bool row_has_inflow(const flex_row& row);

}  // namespace zelvar::pack::flex::row
