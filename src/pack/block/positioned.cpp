/*
 * Lays out the blocks collected for the page's regions once the page box and page area are known.
 * The collected entries are taken out of the page info, and each region's blocks are wrapped in
 * one holder block with the region's style, which is placed as an absolutely positioned block in
 * the region's rectangle. The page info passes from one region to the next, and the caller must go
 * on with the returned one.
 */
#include "pack/block/positioned.h"

#include <memory>

#include "base/abort.h"
#include "css/style/derived.h"
#include "css/style/style.h"
#include "pack/block/abs_pos.h"
#include "pack/block/static_pos.h"
#include "pack/paginator/state_records.h"

namespace zelvar::pack::positioned {
namespace {

using css::box::direction;
using css::page::region;

// Returns a reference into the page style that `pi` holds, so it is good only while that style
// lives. A region without a style aborts.
const css::style::style_ptr& region_style(const page_info& pi, region r) {
  const css::page::page_style* ps = pi.general->page_style.ptr().get();
  if (ps == nullptr || !ps->region_style(r)) abort::abort("place_region_blocks: page without region styles");
  return ps->region_style(r);
}

// Out of its region's float: the block is laid out in the region itself.
prepack::block unfloated(const prepack::block& b) {
  if (std::holds_alternative<css::box::float_placement_none>(b.block_style->float_placement)) return b;
  // Other blocks may share the style, so the float is cleared on a copy.
  auto s = std::make_shared<css::style::style>(*b.block_style);
  s->float_placement = css::box::float_placement_none{};
  prepack::block out = b;
  out.block_style = css::style::compute_vals::canonical_style(std::move(s));
  return out;
}

}  // namespace

// The direction used for the holder's static position. Side, corner and outer top and bottom
// regions have a fixed one whatever their style says; only the two centre regions follow their own
// style.
direction region_direction(const page_info& pi, region r, const css::style::style& s) {
  switch (r) {
    case region::left_top:
    case region::left_middle:
    case region::left_bottom:
    case region::top_left_corner:
    case region::top_right:
    case region::bottom_left_corner:
    case region::bottom_right: return direction::rtl;
    case region::right_top:
    case region::right_middle:
    case region::right_bottom:
    case region::top_left:
    case region::top_right_corner:
    case region::bottom_left:
    case region::bottom_right_corner: return direction::ltr;
    case region::top_center:
    case region::bottom_center: return css::style::direction(s);
    default: return pi.general->frainer_direction;
  }
}

// `a` is the outer page box and `b` the page area inside it; regions are cut from the strips
// between them. With a.left at 0 and b.left at 72, the left regions run from 0 to 72. The three
// regions along one side get the same full strip, not a third each, and a region not named here
// gets the page area itself.
areas::area region_area(region r, const areas::area& a, const areas::area& b) {
  switch (r) {
    case region::left_top:
    case region::left_middle:
    case region::left_bottom: return {b.top, b.bottom, a.left, b.left};
    case region::right_top:
    case region::right_middle:
    case region::right_bottom: return {b.top, b.bottom, b.right, a.right};
    case region::top_left_corner: return {a.top, b.top, a.left, b.left};
    case region::top_left:
    case region::top_center:
    case region::top_right: return {a.top, b.top, b.left, b.right};
    case region::top_right_corner: return {a.top, b.top, b.right, a.right};
    case region::bottom_left_corner: return {b.bottom, a.bottom, a.left, b.left};
    case region::bottom_left:
    case region::bottom_center:
    case region::bottom_right: return {b.bottom, a.bottom, b.left, b.right};
    case region::bottom_right_corner: return {b.bottom, a.bottom, b.right, a.right};
    default: return b;
  }
}

std::pair<page_info, std::vector<box>> place_region_blocks(const page_info& pi0, const areas::area& page_box,
                                                           const areas::area& page_area) {
  // Taken before the reset below, so the loop still has the blocks while the page info given to
  // layout no longer lists them.
  const auto entries = pi0.accum->regions;
  page_info pi = pi0;
  {
    // The record is copied and replaced, leaving the regions in the caller's `pi0` as they were.
    accum acc = *pi.accum;
    acc.regions = {};
    pi.accum = accum_record(std::move(acc));
  }
  std::vector<box> out;
  for (const auto& [r, collected] : *entries) {
    std::vector<prepack::block> list;
    for (const shared<prepack::block>& b : rlist::to_list(collected)) list.push_back(unfloated(*b));
    const css::style::style_ptr& s = region_style(pi, r);
    // One holder for the whole list, so a region's blocks are laid out together rather than each
    // being positioned over the others.
    const prepack::block holder{prepack::bcontent_alt::blocks{prepack::blocks(std::move(list)), std::nullopt}, s,
                                prepack::element_origin_alt::page_margin_box{}, prepack::element_type_alt::original{},
                                {}, {}};
    const areas::area area = region_area(r, page_box, page_area);
    const static_pos::static_pos pos =
        static_pos::block_static_pos(region_direction(pi, r, *s), area.left, area.right, area.top);
    // Two directions are in play: the static position was found with the region's own, while the
    // placement itself is given the page's general one.
    abs_pos::placed_box p = abs_pos::place_abs_block(pi, area, pi.general->frainer_direction, holder, pos);
    // The new state is kept even when the region yields no box, so later regions see what this
    // layout changed.
    pi = std::move(p.pi);
    if (p.placed) out.push_back(std::move(*p.placed));
  }
  return {std::move(pi), std::move(out)};
}

}  // namespace zelvar::pack::positioned
