#pragma once
// What the flex row models share when they make and pack their items: the
// opening that turns a container's children into item records, and the
// packing of one item's block into its own column of a fragment.
#include "pack/block/records.h"  // first: see there
#include <functional>
#include <optional>
#include <utility>
#include <vector>

#include "pack/block/block.h"
#include "pack/flex/flex.h"
#include "prepack/prepack.h"

namespace zelvar::pack::flex {

// The items of `children` with their records, indexed 0, 1, 2 ... in
// document order (the page info threads through the measures), and the
// absolutely positioned children set aside.
struct container_items {
  item_infos infos;
  std::vector<prepack::block> abspos;
  page_info pi;
};
container_items make_item_infos(physical_axis main, std::optional<double> width, std::optional<double> height,
                                std::optional<double> max_height, const std::vector<prepack::block>& children,
                                const page_info& pi);

// While one is alive on the thread, packing an item again with the very
// same inputs (block, used style, areas, gaps, page state) reuses the
// first result; the last one to end forgets them. A line is packed once to
// learn its height and once more at its place, so without this every level
// of nested flex containers would double the work of the levels inside.
// A remembered packing keeps its block and used style alive, so no address
// in a key can stand for another value while the scope lasts.
class packing_scope {
 public:
  packing_scope();
  ~packing_scope();
  packing_scope(const packing_scope&) = delete;
  packing_scope& operator=(const packing_scope&) = delete;
};

// One item's block packed as `kind` into the column `area`, with the used
// style flex layout made for it. A table wrapper takes the item's width as
// its table's; block layout's rules prepare content that needs its width.
struct packed_item {
  double bottom = 0;  // the margin-box bottom, the pending gap applied
  block::block_res res;
  page_info pi;
  areas::areas areas;
};
packed_item pack_item_block(prepack::block b, const used_style::used_style_ptr& used, const block_type& kind,
                            css::box::direction dir, double container_width, std::optional<double> container_height,
                            const areas::areas& area, const margin_collapsing::gap& bottom_gap,
                            const margin_collapsing::gap& gap_in, const page_info& pi);

// A single-line column's item packed by `pack`, through the memo of the open
// packing scope: the inputs are the item (its block and sizes), the
// column's width, direction, auto margin and block type, the areas and the
// page state. Measuring a column packs its items and every nested column
// measures and packs the columns inside it, so without this a column nested
// d deep was packed again for every column above it.
struct col_item_inputs {
  double width = 0;
  css::box::direction dir = css::box::direction::ltr;
  double auto_margin = 0;
  block_type kind;
};
packed_item memo_col_item(const col_item_inputs& container, const prepack::flex_col_item& item,
                          const areas::areas& area, const page_info& pi, const std::function<packed_item()>& pack);

// The used style of an item on a row's line before its heights: paddings
// and margins against the container width `w`, an auto left or right
// margin taking `auto_margin` (top and bottom auto as 0), the given
// background layers, and `main` as its used width.
std::shared_ptr<used_style::used_style> row_item_used_style(const css::style::style& s, bool right_page, double w,
                                                            double auto_margin, const std::vector<prepack::bg>& layers,
                                                            double main);

const pack::box* box_of(const block::block_res& r);
// The rest of an item that continues, or null.
const prepack::block* rest_of(const block::block_res& r);

double margin_box_bottom(const pack::box& b);
// The first baseline of a packed item, else the bottom of its border box.
double baseline_or_bottom(const pack::box& b);
bool slices(const css::style::style& s);

// The empty box a stretched item shows in a fragment after its content
// ended: its border box at (x + left margin, top - top margin), no height.
pack::box empty_item_box(const item_info& i, used_style::used_style_ptr u, double x, double top, bool slice);

}  // namespace zelvar::pack::flex
