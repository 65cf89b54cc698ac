#pragma once
// Packing a list of sibling blocks top to bottom, and choosing where the
// list breaks when it does not fit. A forward phase packs the blocks one by
// one, making one trial entry per block and sending page material (page
// and column floats, region and static-flow blocks, absolutely positioned
// blocks) to the page state; it stops at the first block that does not fit
// or at a forced break. A choice phase then walks the entries back from
// the newest and breaks after the last entry that does not ask to stay
// with what follows, shortening a block with its own cookie where it must.
//
// Entries share the list they came from: what remains after an entry is
// the remainders met so far and a position in the original list, never a
// copy of the siblings, so long flows pack in linear time.
#include "pack/block/records.h"  // first: see there
#include <cstddef>
#include <cstdint>
#include <optional>
#include <utility>
#include <variant>
#include <vector>

#include "css/props/box.h"
#include "pack/block/block.h"

namespace zelvar::pack::blocks {

// The blocks still to pack if the list breaks after an entry: the
// remainders of broken blocks, then the original list from a place on.
using remain_list = prepack::block_list;

namespace temp_content_alt {
struct packed_main {
  // `list` is the list from the packed block on: a handle on the block
  // where it stands, which costs less than a copy of the block.
  packed_main(remain_list list, pack::box box, block::less_cookie k, block::top_bottom e)
      : packed_box(std::move(box)), cookie(std::move(k)), edges(e), from_(std::move(list)), block_(&from_.front()) {}
  const prepack::block& original_block() const { return *block_; }

  pack::box packed_box;
  block::less_cookie cookie;
  block::top_bottom edges;

 private:
  // The front is kept as a pointer: reaching it through the handle on
  // every look costs measurably more on long flows. It lies in the storage
  // the handle shares, so it stays good in every copy of the entry; only
  // the constructor pairs the two.
  remain_list from_;
  const prepack::block* block_;
};
struct packed_page_stuff {};
struct collected_stuff {};
}  // namespace temp_content_alt
using temp_content =
    std::variant<temp_content_alt::packed_main, temp_content_alt::packed_page_stuff, temp_content_alt::collected_stuff>;

struct temp_blocks_res {
  temp_content content;
  css::box::page_break break_after = css::box::page_break::auto_;
  margin_collapsing::gap gap_out;
  page_info page_info_out;
  areas::areas areas_out;
  remain_list remain_blocks;
};

namespace blocks_res_alt {
struct packed_main {
  std::vector<pack::box> boxes;
  remain_list remain;
  block::less_cookie cookie;
  block::top_bottom edges;
};
struct packed_page_stuff {
  remain_list remain;
};
struct none {};
}  // namespace blocks_res_alt
using blocks_res = std::variant<blocks_res_alt::packed_main, blocks_res_alt::packed_page_stuff, blocks_res_alt::none>;

// The list `list` under a parent with used style `parent_used`. The page
// and column packers pass no cookie and `margin_eater` as `bottom_gap`; a
// cookie must be one this function returned for the same list.
// What remained of a list on an earlier page or column is such a list too:
// the siblings stay shared with the list they came from.
// A caller that never hands the result's cookie back (`may_retry` false:
// a table cell, a page's flow) gets `no_break_avail` instead,
// and the entries the cookie would keep are given up as the result is
// made: its boxes and state move out of them rather than being copied.
// On the largest area a list that nothing of fits loses blocks from its
// front; a caller that has a better place for the list (`drop_unfit`
// false, or `refuse_unfit` in the page info's flags, set below a column flex
// item whose margins may still be cut) gets `none` instead, as on a smaller area.
block::packed<blocks_res> pack_blocks(const used_style::used_style_ptr& parent_used, css::box::direction direction,
                                      bool in_columns, std::optional<double> top_limit, const block::pack_less& cookie,
                                      const remain_list& list, const page_info& pi,
                                      const margin_collapsing::gap& bottom_gap, const margin_collapsing::gap& gap,
                                      const areas::areas& a, bool may_retry = true, bool drop_unfit = true);

// While one lives on the thread, the break after a deeply nested block is
// found once for each block of the nest rather than by a walk to its bottom
// at every level; what was kept is let go with the last one. A walk keeps
// what it finds only below `walked` levels (the least of the live scopes'):
// a few levels cost less to walk again than to keep.
struct deep_break_scope {
  explicit deep_break_scope(int walked = 1);
  ~deep_break_scope();
  deep_break_scope(const deep_break_scope&) = delete;
  deep_break_scope& operator=(const deep_break_scope&) = delete;

 private:
  int outer_;
};

// The levels below a block's last child that the walks for the break after
// it have stepped through on this thread so far: the work a deep nest costs.
std::int64_t deep_break_steps();

// The break at the junction after `b` and before the blocks of `rest`.
css::box::page_break effective_break(bool in_columns, const prepack::block& b, const remain_list& rest);

}  // namespace zelvar::pack::blocks
