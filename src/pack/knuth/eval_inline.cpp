#include "pack/block/records.h"  // first: see there
#include "pack/knuth/eval_inline.h"

#include <utility>

#include "base/abort.h"
#include "base/rlist.h"
#include "pack/block/areas.h"
#include "pack/block/block.h"
#include "pack/block/box_rules.h"
#include "pack/block/margin_collapsing.h"
#include "pack/block/util.h"

namespace zelvar::pack::knuth {

namespace {

// A block in another writing mode whose width is left to its content takes
// the width it packed to; replaced content keeps the width its used style
// gave it.
bool width_from_box(const page_info& pi, const prepack::block& b) {
  const css::style::style& s = *b.block_style;
  if (css::style::writing_mode(s) == pi.general->writing_mode) return false;
  if (std::holds_alternative<prepack::bcontent_alt::svg>(b.block_content) ||
      std::holds_alternative<prepack::bcontent_alt::image>(b.block_content))
    return false;
  return std::holds_alternative<css::box::width_auto>(s.width);
}

}  // namespace

eval_out eval_inline_block(const eval_in& in, const page_info& pi, const box_alt::inline_block& ib,
                           const items& after) {
  if (!ib.block->block_style) abort::abort("eval_knuth: inline block without a style");
  const prepack::block& b = *ib.block;
  const areas::area& body = pi.general->body_area;
  const double h = body.top - body.bottom;
  const block_type kind = block_type_alt::inline_block{};
  const box_rules::used_block ub =
      box_rules::block_used_style(false, kind, pi, in.used_height, in.direction, b, in.container_width, h);
  const double w = used_style::margin_box_width(*ub.used);
  // From the top of a page-high area down as far as it goes: an inline
  // block is never broken, and the line it sits in decides where it goes.
  const areas::areas room = areas::from_area(areas::area{h, -1000000.0, 0, w});
  const block::pack_block_args args{false, in.used_height, in.direction, kind, std::nullopt, in.container_width, {}};
  const block::packed<block::block_res> r =
      block::pack_block(args, ub.block, ub.used, util::with_abs_blocks(ub.pi, {}), margin_collapsing::initial_gap,
                        margin_collapsing::initial_gap, room);
  const auto* m = std::get_if<block::block_res_alt::packed_main>(&r.res);
  if (!m) abort::abort("eval_knuth: pack inline_block failed.");
  box_alt::inline_block out = ib;
  out.width = width_from_box(pi, b) ? m->box.box_w + used_style::horizontal_margins(*ub.used) : w;
  out.packed = packed_inline{m->box, abs_blocks(rlist::to_list(r.pi.accum->abs_blocks))};
  return eval_out{make_box(std::move(out)), util::with_abs_blocks(r.pi, pi.accum->abs_blocks), after, false};
}

}  // namespace zelvar::pack::knuth
