/*
 * Turns a box's background settings into plain geometry in points. The three public functions
 * share no state and can be called on their own. The sizing step takes an image's intrinsics and
 * the extents of an area, such as the rectangle computed here. It resolves percentages one axis at
 * a time before object sizing settles whatever was left open.
 */
#include "pack/block/background.h"

#include <algorithm>

#include "pack/block/object_sizing.h"
#include "pack/block/util.h"

namespace zelvar::pack::background {
namespace {

namespace bx = css::box;

double resolve(const bx::bg_length& l, double extent) {
  if (const auto* a = std::get_if<bx::bg_length_length>(&l)) return a->value;
  if (const auto* p = std::get_if<bx::bg_length_percent>(&l)) return p->value * extent / 100;
  // `std::get` throws on any other alternative, so a new kind of length needs its own branch
  // above.
  const auto& pl = std::get<bx::bg_length_percent_plus_length>(l);
  return pl.percent * extent / 100 + pl.length;
}

// An absent length stays absent, for the sizing to settle. A mixed length can go negative: 10%
// less 30 points of an extent of 200 is -10, which becomes 0.
std::optional<double> component(const std::optional<bx::bg_length>& l, double extent) {
  if (!l) return std::nullopt;
  return std::max(0.0, resolve(*l, extent));
}

}  // namespace

intrinsics image_intrinsics(const css::style::style& s, const prepack::bg_image& image) {
  if (const auto* b = std::get_if<prepack::bg_image_alt::image_bg>(&image)) {
    const zelvar::util::size sz =
        util::calc_image_size_in_points(css::style::background_image_resolution(s), b->orientation, b->image);
    return {sz.w, sz.h, sz.h == 0 ? 0 : sz.w / sz.h};
  }
  return {};
}

rect positioning_area(const bg_areas& page, const used_style::used_style& u, const zelvar::util::pos& p,
                      const zelvar::util::size& s, bx::background_attachment0 attachment, bx::box_sizing origin) {
  // Any attachment but `scroll` ignores the box's position, size and `origin`.
  if (attachment != bx::background_attachment0::scroll) {
    const areas::area& a = attachment == bx::background_attachment0::fixed_bleed && page.fixed_bleed_area
                               ? *page.fixed_bleed_area
                               : page.fixed_area;
    return {a.left, a.top, a.right - a.left, a.top - a.bottom};
  }
  const double bl = used_style::border_left_width(u), bt = used_style::border_top_width(u);
  const double br = used_style::border_right_width(u), bb = used_style::border_bottom_width(u);
  switch (origin) {
    case bx::box_sizing::border_box: return {p.x, p.y, s.w, s.h};
    case bx::box_sizing::padding_box: return {p.x + bl, p.y - bt, s.w - bl - br, s.h - bt - bb};
    default: break;
  }
  // y points up, so moving in from the top subtracts. With a border box at (10, 200) of 100 by 50,
  // borders of 2 and paddings of 3, the padding box is (12, 198, 96, 46) and this one (15, 195,
  // 90, 40).
  const double pl = u.used_padding_left, pt = u.used_padding_top, pr = u.used_padding_right,
               pb = u.used_padding_bottom;
  return {p.x + bl + pl, p.y - bt - pt, s.w - bl - br - pl - pr, s.h - bt - bb - pt - pb};
}

zelvar::util::size image_size(const bx::background_size0& size, const intrinsics& i, double w, double h) {
  using object_sizing::contain_or_cover;
  object_sizing::concrete_object_size c;
  if (const auto* pair = std::get_if<bx::background_size_pair<bx::bg_length>>(&size)) {
    c = object_sizing::default_sizing({component(pair->width, w), component(pair->height, h)},
                                      {i.width, i.height}, i.ratio, {w, h});
  } else {
    const contain_or_cover fit = std::holds_alternative<bx::background_size_cover>(size) ? contain_or_cover::cover
                                                                                         : contain_or_cover::contain;
    // Only the ratio counts here; the image's own width and height are not passed on.
    c = object_sizing::contain_or_cover_size(fit, {w, h}, i.ratio);
  }
  return {c.concrete_width, c.concrete_height};
}

}  // namespace zelvar::pack::background
