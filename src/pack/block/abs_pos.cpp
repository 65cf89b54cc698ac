/*
 * Places absolutely positioned blocks, each laid out on its own in an area with practically no
 * lower limit, then shifted where its final position depends on its height. Vertical coordinates
 * grow upwards, so a top is larger than a bottom. The page info returned by one block is the input
 * of the next, which makes the order of the list matter.
 */
#include "pack/block/abs_pos.h"

#include "pack/block/block.h"
#include "pack/block/box_rules.h"
#include "pack/block/margin_collapsing.h"
#include "pack/block/util.h"

namespace zelvar::pack::abs_pos {
namespace {

using static_pos::static_pos_x;
using static_pos::static_pos_y;

// Deep enough that no box is ever cut or refused.
constexpr double unlimited_bottom = -1000000;

}  // namespace

placed_box place_abs_block(const page_info& pi, const areas::area& containing, css::box::direction direction,
                           const prepack::block& b, const static_pos::static_pos& pos) {
  const css::style::style& s = *b.block_style;
  // A fixed block is placed against the page's body area, whatever containing area the caller
  // passed.
  const areas::area c =
      std::holds_alternative<css::box::position_fixed>(s.position) ? pi.general->body_area : containing;
  // Offsets are distances inwards from the edge the static position refers to: with c.left at 50
  // and pos.x at 80 the offset is 30, and a right-hand position is measured back from c.right.
  const double x_offset = pos.x_kind == static_pos_x::right ? c.right - pos.x : pos.x - c.left;
  const double y_offset = pos.y_kind == static_pos_y::bottom ? pos.y - c.bottom : c.top - pos.y;
  const block_type type = block_type_alt::absolute_block{x_offset, y_offset};
  // Taken from c before the area is deepened, so the block's rules see the real containing height
  // and not the artificial one.
  const double containing_height = c.top - c.bottom;
  areas::area deep = c;
  deep.bottom = unlimited_bottom;
  const areas::areas a = areas::from_area(deep);

  const box_rules::used_block ub =
      box_rules::block_used_style(false, type, pi, containing_height, direction, b, c.right - c.left,
                                  c.top - unlimited_bottom, box_rules::abs_sides{pos.x_kind, pos.y_kind});
  const block::pack_block_args args{false, containing_height, direction, type, std::nullopt, c.right - c.left,
                                    std::nullopt};
  const block::packed<block::block_res> r = block::pack_block(args, ub.block, ub.used, ub.pi,
                                                              margin_collapsing::initial_gap,
                                                              margin_collapsing::initial_gap, a);
  const auto* m = std::get_if<block::block_res_alt::packed_main>(&r.res);
  // Even when no box results, the page info from packing is handed back so that its changes are
  // kept.
  if (m == nullptr) return {r.pi, std::nullopt};

  box out = m->box;
  const used_style::used_style& u = *ub.used;
  const std::optional<double> top = used_style::used_offset_top(u);
  const std::optional<double> bottom = used_style::used_offset_bottom(u);
  const double outer = used_style::vertical_margins(u) + out.box_h;
  if (!top && bottom) {
    // Anchored at the bottom: the bottom margin edge sits `bottom` above
    // the containing area's bottom, however tall the box came out.
    out = util::move_box(out, 0, c.top - (outer + c.bottom + *bottom));
  } else if (pos.y_kind == static_pos_y::center && top && !bottom) {
    // A centred static position marks the middle of the box, so it moves up by half its outer
    // height, but only when neither offset settles the place and top came from the static
    // position.
    out = util::move_box(out, 0, -outer * 0.5);
  }
  return {r.pi, std::move(out)};
}

placed_boxes place_abs_blocks(const page_info& pi, const areas::area& containing, css::box::direction direction,
                              const std::vector<abs_block>& list) {
  placed_boxes out{pi, {}};
  for (const abs_block& x : list) {
    placed_box p = place_abs_block(out.pi, containing, direction, *x.block, *x.pos.ptr());
    out.pi = std::move(p.pi);
    if (p.placed) out.boxes.push_back(std::move(*p.placed));
  }
  return out;
}

}  // namespace zelvar::pack::abs_pos
