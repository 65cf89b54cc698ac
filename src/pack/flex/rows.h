#pragma once
// Wrapping flex rows: a stack of flex lines. The container is made once,
// when its width and height are known (its items and their content sizes
// never change afterwards). Every page or column fragment then lays out,
// in this order, the lines whose items overflowed a fixed height in an
// earlier fragment (they take no height), the line that the end of the
// previous fragment cut through, and new lines broken from the items not
// yet placed. Each new line is packed twice: once to learn its cross size
// and baseline, once at its final place with `align-content` and cross
// alignment. Lines that cannot be packed at their final place are given
// back, whole, to the items of the next fragment: nothing is lost.
//
// A `flex_rows` is immutable. The items not yet placed are a shared list
// with a start index (plus the few items of lines given back), so a long
// container is not copied page after page.
#include "pack/block/records.h"  // first: see there
#include <compare>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "pack/block/block.h"
#include "pack/flex/flex.h"
#include "prepack/prepack.h"

namespace zelvar::pack::flex::rows {

// The items of a line that continues, each with its remaining portion
// (none once the item is complete).
using flex_line_rem = std::vector<std::pair<item_info, std::optional<prepack::block>>>;

// Items not yet placed in any line, in line order: first `front` (lines
// given back), then the shared list from `next` on.
struct pending_items {
  item_infos front;
  std::shared_ptr<const item_infos> all;
  std::size_t next = 0;

  std::size_t size() const { return front.size() + (all ? all->size() - next : 0); }
  bool empty() const { return size() == 0; }
  const item_info& operator[](std::size_t k) const {
    return k < front.size() ? front[k] : (*all)[next + k - front.size()];
  }
  // Without the first `n` items.
  pending_items drop(std::size_t n) const;
  // With `items` in front.
  pending_items with_front(const item_infos& items) const;
};

struct flex_rows {
  std::vector<flex_line_rem> frs_overflowing;
  std::optional<flex_line_rem> frs_remaining;
  pending_items frs_items;
  std::vector<prepack::block> frs_abspos;
  friend std::weak_ordering operator<=>(const flex_rows& a, const flex_rows& b);
  friend bool operator==(const flex_rows& a, const flex_rows& b) { return (a <=> b) == 0; }
};

// The container of `children` for its (optional) width, height and
// maximum height; the items sorted by `order`.
std::pair<flex_rows, page_info> make_flex_rows(std::optional<double> width, std::optional<double> height,
                                               std::optional<double> max_height,
                                               const std::vector<prepack::block>& children, const page_info& pi);

// One fragment of the container in the content areas `a`.
block::packed<block::bcontent_res> pack_flex_rows(const prepack::element_type& container_type, bool in_columns,
                                                  const css::style::style& container,
                                                  const used_style::used_style& container_used,
                                                  const margin_collapsing::gap& bottom_gap,
                                                  const margin_collapsing::gap& gap_in, const flex_rows& rows,
                                                  const areas::areas& a, const page_info& pi);

// The container's (min-content, max-content) widths: the largest of its
// lines', lines ending only at forced breaks.
std::pair<double, double> flex_rows_intrinsic_sizes(bool right_page, bool in_columns, const css::style::style& container,
                                                    std::optional<double> cross_base, const flex_rows& rows);

// Whether a line cut by a break or an item not yet placed is left
// (overflowing lines do not count).
bool flex_rows_has_inflow_content(const flex_rows& rows);

}  // namespace zelvar::pack::flex::rows
