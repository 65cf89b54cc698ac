#pragma once
// Packing a multi-column block: its child blocks flow through equal columns
// one after the other, each column placing its own floats and footnotes,
// then the page's pending footnotes and floats go below the columns. A
// first pass fills the columns as far as they go; retries then shorten
// them, to balance them or to leave room for page material that did not
// fit, and keep the best attempt.
//
// Every attempt starts from the same page state and nothing is changed in
// place, so a discarded attempt costs nothing but its time. The one thing
// that outlives an attempt is the job's column-id counter, read when a
// multi-column block starts on its first page: its content keeps that id
// on later pages, so that floats and footnotes deferred in its columns
// follow it.
//
// Retries are bounded: each shortens the columns by at least half a point
// and a fragment makes at most max_balance_retries of them, a tenth of that
// inside another multi-column block's attempts and a hundredth two levels
// in, so neither a tiny line height nor nesting multiplies the work past a
// fixed bound.
#include "pack/block/records.h"  // first: see there
#include <cstdint>
#include <optional>
#include <vector>

#include "pack/block/blocks.h"
#include "pack/block/stages.h"
#include "pack/paginator/columns.h"

namespace zelvar::pack::columns {

// What one pass over the columns starts from.
struct pack_columns2_info {
  bool pc2_max_page_area = false;  // the page state's flag on entry
  double pc2_container_top = 0;
  double pc2_container_bottom = 0;
};

// One packed column.
struct column_res {
  std::vector<pack::box> packed_column;
  double column_content_left = 0, column_content_right = 0;
  double column_content_top = 0, column_content_bottom = 0;
  double bottom_diff = 0;  // the column area's bottom less the container's
  page_info page_info_after_pack_column;  // with the column's own packed stuff
  double column_fragmn_cost = 0;
  blocks::remain_list remain_blocks;
  page_info out_page_info;  // folded back into the page's packed stuff
};

// One pass over all columns.
struct columns_res {
  std::vector<columnbox> packed_columns;
  double max_column_height = 0;
  double page_stuff_height = 0;  // taken below the columns by page material
  double cost = 0;               // the columns' fragmentation costs, summed
  blocks::remain_list s_remain_blocks;
  page_info s_out_page_info;
};

enum class retry_goal : std::uint8_t { to_pack_more_page_stuff, to_balance_column };

// The column packer: `id` is the content's column id when it continues
// from an earlier page. Returns `none` with the page state, gap and areas
// as given when not even the first column takes anything; otherwise the
// columns box, the continuation (the blocks left, under the column id) and
// the area left below the columns as the only area.
block::packed<block::bcontent_res> pack_columns(std::optional<std::int64_t> id, const style_ref& style,
                                                const used_style::used_style_ptr& used, std::int64_t column_count,
                                                const page_info& pi, const areas::areas& a,
                                                const prepack::block_list& children, const margin_collapsing::gap& gap);

// One pass over the column areas.
std::vector<column_res> pack_column_list(std::int64_t id, const style_ref& style,
                                         const used_style::used_style_ptr& used, const columns_info& info,
                                         const page_info& pi, const pack_columns2_info& p2,
                                         std::vector<areas::area> column_areas, const blocks::remain_list& list);

// The columns of one pass made to reach down to the lowest one.
columns_res gather_columns(double container_top, const page_info& pi, const blocks::remain_list& list,
                           const std::vector<column_res>& results);

// Puts pack_columns into the stage table's multi-column slot.
void add_column_stage(stages::registry& r);

}  // namespace zelvar::pack::columns
