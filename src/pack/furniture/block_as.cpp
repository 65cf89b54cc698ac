/*
 * Works out the block's used style against the areas widened for its type, packs it there, then
 * gives the areas it leaves their original sides back.
 */
#include "pack/furniture/block_as.h"

#include "pack/block/box_rules.h"
#include "pack/furniture/packed_stuff.h"

namespace zelvar::pack::block {

packed<block_res> pack_block_as(const used_style::used_style_ptr& container_used, css::box::direction direction,
                                const block_type& type, const prepack::block& b, const page_info& pi,
                                const margin_collapsing::gap& bottom_gap, const margin_collapsing::gap& gap,
                                const areas::areas& a) {
  const areas::areas wide = packed_stuff::widen_for_wide_float(type, pi, *b.block_style, a);
  const double w = areas::container_width(wide);
  // Measured with both gaps applied, while the packing below is handed `wide` and the gaps
  // separately, with neither applied yet.
  const double h =
      areas::container_height(margin_collapsing::apply_gap_to_bottom(bottom_gap, margin_collapsing::apply_gap(gap, wide)));
  // Positioned and margin-box content resolve heights against their own
  // area; footnotes and page floats against the page body.
  std::optional<double> ch = container_used->used_height;
  // Any other type keeps the container's used height, which may be none.
  if (std::holds_alternative<block_type_alt::absolute_block>(type) ||
      std::holds_alternative<block_type_alt::static_block>(type))
    ch = h;
  else if (std::holds_alternative<block_type_alt::footnote_block>(type) ||
           std::holds_alternative<block_type_alt::page_float_block>(type))
    ch = areas::area_height(pi.general->body_area);
  const box_rules::used_block ub = box_rules::block_used_style(false, type, pi, ch, direction, b, w, h);
  const pack_block_args args{false, ch, direction, type, std::nullopt, w, std::nullopt};
  packed<block_res> r = pack_block(args, ub.block, ub.used, ub.pi, bottom_gap, gap, wide);
  // Both returns hand back `r` itself, built in the caller's storage.
  if (std::holds_alternative<block_res_alt::none>(r.res)) {
    // The try ran on `ub.pi` and `wide`, so the caller's own state, gap and areas replace whatever
    // it left.
    r = packed<block_res>{block_res_alt::none{}, pi, gap, a};
    return r;
  }
  // Without this, whatever is packed next would inherit the widened sides of a wide float.
  r.areas = packed_stuff::restore_width(a, r.areas);
  return r;
}

}  // namespace zelvar::pack::block
