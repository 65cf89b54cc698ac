/*
 * Wraps an area's children in one box and derives the used styles and background layers for such
 * areas. The style variants go through one helper that edits a copy, so the caller's style keeps
 * its colours.
 */
#include "pack/furniture/furniture_boxes.h"

#include <memory>

namespace zelvar::pack::furniture {
namespace {

const css::color::color clear{css::color::computed::transparent{}};

// The flags name the borders to hide, not those to keep. Only colours change, so border widths
// stay as they were; `u` is dereferenced and must not be null.
used_style::used_style_ptr with_borders(const used_style::used_style_ptr& u, bool sides, bool top_bottom) {
  auto out = std::make_shared<used_style::used_style>(*u);
  if (sides) out->used_borders.borders_border_left_color = out->used_borders.borders_border_right_color = clear;
  if (top_bottom) out->used_borders.borders_border_top_color = out->used_borders.borders_border_bottom_color = clear;
  return used_style::canonical_used_style(out);
}

}  // namespace

pack::box area_box(double x, double y, double w, double h, std::vector<pack::box> children, style_ref style,
                   used_style::used_style_ptr used, prepack::element_origin origin) {
  pack::box b;
  b.box_x = x, b.box_y = y, b.box_w = w, b.box_h = h;
  b.box_content = box_content_alt::boxes{boxes(std::move(children))};
  b.box_style = std::move(style);
  b.box_used_style = held<used_style::used_style>(std::move(used));
  b.box_element_origin = std::move(origin);
  b.box_type = prepack::element_type_alt::original{};
  return b;
}

used_style::used_style_ptr without_side_borders(const used_style::used_style_ptr& u) { return with_borders(u, true, false); }
used_style::used_style_ptr without_top_bottom_borders(const used_style::used_style_ptr& u) {
  return with_borders(u, false, true);
}

used_style::used_style_ptr edge_only(const used_style::used_style_ptr& u, edges keep) {
  // The comparisons are crossed because the helper takes what to hide: keeping `edges::sides`
  // passes false, true, which clears top and bottom.
  const auto b = with_borders(u, keep == edges::top_bottom, keep == edges::sides);
  return used_style::set_background_image(used_style::set_used_background_color(b, clear), {});
}

prepack::list_of<prepack::bg> region_layers(const page_info& pi, const css::style::style& s, images::images& cache) {
  const general& g = *pi.general;
  // Any one of these being null yields an empty list, since all four are dereferenced below;
  // `pi.general` itself must already be set.
  if (!g.log.ptr() || !g.loader.ptr() || !g.fonts.ptr() || !g.doc_env.ptr()) return {};
  return prepack::make_shared_bg_layers(*g.log.ptr(), *g.loader.ptr(), *g.fonts.ptr(), *g.doc_env.ptr(), s, cache);
}

}  // namespace zelvar::pack::furniture
