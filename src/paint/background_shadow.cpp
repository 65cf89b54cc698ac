/*
 * Turns CSS box shadows into drawing objects, with y upwards and boxes given by their top left
 * corner. The list painter walks the shadows by index and hands each one to the single painter,
 * and two or more blurred neighbours come out together under one filter. The single painter
 * resolves the colour, moves and resizes the box by offset and spread, and then clips before it
 * fills, so that an outer shadow stays outside the border box and an inset one inside the padding
 * box. A positive blur radius puts the fill, but not that clip, through a Gaussian filter.
 */
#include <algorithm>

#include "css/syntax/units.h"
#include "paint/background.h"
#include "paint/border.h"
#include "paint/draw.h"
#include "paint/filter_add.h"
#include "paint/paint_color.h"

namespace zelvar::writepdf::background {

namespace {

namespace fp = css::filter_props;

// Sets a clip and paints nothing, so it has to come before the content it limits. With two nested
// outlines, even-odd keeps the ring between them.
gir::graphics_object clip_evenodd(const std::vector<gir::subpath>& s) {
  return gir::path_object{s, gir::clip_path_op::modify_clip_path_evenodd, gir::path_paint_op::nop};
}
draw::corners corners_lrtb(double l, double r, double t, double b) { return {{l, t}, {r, t}, {r, b}, {l, b}}; }

// A filter that changes no pixel: it only makes a run of blurred shadows
// one rasterised image.
gir::graphics_object rasterise_together(gir::conversion conv, const fp::zelvar_filter_resolution& resolution,
                                        const gir::graphics_object& content) {
  return filter_add::wrap_in_filters({filter::filter_funcs{{fp::brightness{1.0}}}}, filter::not_svg{}, resolution,
                                     conv, gir::maybe_add_invisible_text::do_not_add_invisible_text, content);
}

}  // namespace

// List order is paint order: later shadows land on top of earlier ones, and nothing is reversed
// here. Results are appended to what out already holds.
void draw_box_shadows(metadata::color_options opts, gir::conversion conv,
                      const fp::zelvar_filter_resolution& resolution, const used_style::used_style& u,
                      const zelvar::util::pos& pos, const zelvar::util::size& size,
                      const std::vector<css::box::box_shadow0>& shadows, std::vector<gir::graphics_object>& out) {
  // The bounds check lets the loop ask about i + 1 at the last shadow, and it also ends a run at
  // the end of the list.
  auto blurred = [&](std::size_t i) { return i < shadows.size() && shadows[i].box_shadow_blur_radius.value > 0; };
  auto push = [&](const gir::graphics_object& g) {
    if (!gir::is_empty(g)) out.push_back(g);
  };
  // The header has no increment because both branches advance i. Blurred, blurred, sharp, blurred
  // gives one group of the first two, then two single drawings.
  for (std::size_t i = 0; i < shadows.size();) {
    if (blurred(i) && blurred(i + 1)) {
      std::vector<gir::graphics_object> run;
      for (; blurred(i); ++i) run.push_back(draw_box_shadow(opts, conv, resolution, u, pos, size, shadows[i]));
      const gir::graphics_object all = gir::to_graphics_object(std::move(run));
      // Tested before wrapping, so that a run that drew nothing does not become a filter around
      // nothing.
      if (!gir::is_empty(all)) push(rasterise_together(conv, resolution, all));
    } else {
      push(draw_box_shadow(opts, conv, resolution, u, pos, size, shadows[i]));
      ++i;
    }
  }
}

gir::graphics_object draw_box_shadow(metadata::color_options opts, gir::conversion conv,
                                     const fp::zelvar_filter_resolution& resolution, const used_style::used_style& u,
                                     const zelvar::util::pos& pos, const zelvar::util::size& size,
                                     const css::box::box_shadow0& shadow) {
  const auto pc = paint_color::css_to_pdf_color(opts, shadow.box_shadow_color);
  if (!pc) return gir::empty();
  const double x = pos.x, y = pos.y, w = size.w, h = size.h, r = x + w, b = y - h;
  const double ox = shadow.box_shadow_horiz_offset.value, oy = shadow.box_shadow_vert_offset.value;
  const double blur = std::max(0.0, static_cast<double>(shadow.box_shadow_blur_radius.value));
  const double s = shadow.box_shadow_spread_dist.value;
  const bool inset = shadow.box_shadow_inset;
  const auto& borders = u.used_borders;
  const auto widths = border::visible_widths(borders);

  const auto outer = corners_lrtb(x, r, y, b);
  const double pl = x + widths.left, pr = r - widths.right, pt = y - widths.top, pb = b + widths.bottom;
  const gir::subpath border_path = draw::rounded_rect(borders, outer, w, h, 0, outer);
  const gir::subpath padding_path = draw::rounded_rect(borders, outer, w, h, 0, corners_lrtb(pl, pr, pt, pb));
  // Spread grows an outer shadow but shrinks an inset one. With x = 100, r = 200, ox = 10 and s =
  // 5, an outer shadow spans 105 to 215 and an inset one 115 to 205. A positive vertical offset
  // lowers both edges, hence the minus before oy.
  const double e = inset ? -s : s;
  const double sl = x + ox - e, sr = r + ox + e, st = y - oy + e, sb = b - oy - e;
  const auto shadow_box = corners_lrtb(sl, sr, st, sb);

  // Blur is a Gaussian of half the radius as its standard deviation.
  filter::filter_kind kind = filter::simple{};
  if (blur > 0) kind = filter::simple{{fp::filter0{fp::filter_func{fp::blur{css::units::pt_to_px(blur * 0.5)}}}}};
  auto filtered = [&](const gir::graphics_object& content) {
    return filter_add::maybe_wrap_in_filters(kind, filter::not_svg{}, resolution, conv,
                                             gir::maybe_add_invisible_text::do_not_add_invisible_text, content);
  };

  gir::graphics_object node;
  if (!inset) {
    // A negative spread can use up the box: w = 10 with s = -5 leaves no width, so nothing is
    // drawn. The negated comparisons also catch NaN.
    if (!(st > sb) || !(sr > sl)) return gir::empty();
    // Reach must enclose the border box as well as the blurred shadow: any part of the border box
    // outside it would count once under even-odd and let the shadow show there.
    const gir::subpath reach = gir::rect_from_corners({std::min(x, sl - blur), std::min(b, sb - blur)},
                                                      {std::max(r, sr + blur), std::max(y, st + blur)});
    const gir::subpath shadow_path = draw::rounded_rect(borders, shadow_box, w, h, e, shadow_box);
    node = gir::save(gir::append(clip_evenodd({reach, border_path}),
                                 filtered(gir::fill_evenodd_subpath(shadow_path))));
  } else {
    // The hole starts from the padding box, not the border box. With pl = 2, pr = 98, ox = 4 and s
    // = 3 it spans 9 to 99, leaving a band 7 wide on the left and none on the right.
    const double hl = pl + ox + s, hr = pr + ox - s, ht = pt - oy - s, hb = pb - oy + s;
    // No hole is left, so the shadow covers the whole padding box and needs neither clip nor blur.
    if (!(hr > hl) || !(ht > hb)) {
      node = gir::fill_evenodd_subpath(padding_path);
    } else {
      const gir::subpath hole = draw::rounded_rect(borders, shadow_box, w, h, e, corners_lrtb(hl, hr, ht, hb));
      if (blur > 0) {
        // The filled frame reaches one blur radius past the padding box, so its outer edge fades
        // beyond the clip; filled only to the padding edge, the shadow would turn paler there.
        const gir::subpath grown = gir::rect_from_corners({pl - blur, pb - blur}, {pr + blur, pt + blur});
        // The padding clip stays outside the filter and keeps a sharp edge, while the hole is cut
        // inside it and is blurred.
        node = gir::save(gir::append(
            clip_evenodd({padding_path}),
            filtered(gir::append(clip_evenodd({grown, hole}), gir::fill_evenodd_subpath(grown)))));
      } else {
        // An offset can push the hole past the padding box, and even-odd then opens the clip there
        // too. Filling just the padding outline leaves that part unpainted.
        node = gir::save(gir::append(clip_evenodd({padding_path, hole}), gir::fill_evenodd_subpath(padding_path)));
      }
    }
  }
  // The fills in the node carry no colour of their own, so the colour has to be set ahead of them.
  return gir::append(paint_color::fill_color_object(*pc, conv), node);
}

}  // namespace zelvar::writepdf::background
