// Replaced content in a box's inline layer: an image becomes an image
// XObject named in the document's table, placed by object-fit and
// object-position, turned by its EXIF orientation when image-orientation
// asks, and clipped to the box's padding box when it does not fill the box
// exactly or the box has rounded corners.
#include <cmath>
#include <limits>

#include "base/abort.h"
#include "css/syntax/units.h"
#include "pack/block/object_fit.h"
#include "paint/image_options.h"
#include "paint/paint_color.h"
#include "paint/paint_parts.h"

namespace zelvar::writepdf::page_content {

namespace {

// floor(v + 0.5), held to the integers a content stream can carry.
std::int64_t snap(double v) {
  const double r = std::floor(v + 0.5);
  constexpr double lo = static_cast<double>(std::numeric_limits<std::int32_t>::min());
  constexpr double hi = static_cast<double>(std::numeric_limits<std::int32_t>::max());
  if (!(r >= lo)) return static_cast<std::int64_t>(lo);
  if (r > hi) return static_cast<std::int64_t>(hi);
  return static_cast<std::int64_t>(r);
}

bool square_corners(const css::box::borders& b) {
  return css::box::radius_is_zero(b.borders_border_top_left_radius) &&
         css::box::radius_is_zero(b.borders_border_top_right_radius) &&
         css::box::radius_is_zero(b.borders_border_bottom_left_radius) &&
         css::box::radius_is_zero(b.borders_border_bottom_right_radius);
}

}  // namespace

gir::graphics_object image_placement(const matrix::matrix& m, bool snap_to_integers) {
  if (!snap_to_integers) return gir::concat_matrix(m);
  return gir::special_graphics_state{gir::modify_transform_matrix_int{
      gir::matrix_int{snap(m.a), snap(m.b), snap(m.c), snap(m.d), snap(m.tx), snap(m.ty)}}};
}

void paint_image_box(const write_info& ctx, const pack::box& box, const pack::imagebox& image, drawings& out) {
  const css::style::style& s = *box.box_style;
  const double x = image.imagebox_pos.x, y = image.imagebox_pos.y, w = image.imagebox_size.w,
               h = image.imagebox_size.h;
  if (!(w > 0) || !(h > 0) || css::style::visibility(s) != css::box::visibility::visible ||
      !(css::style::opacity(s).value > 0))
    return;
  if (!ctx.tables) abort::abort("paint_image_box: no resource tables");
  const images::image_id& id = image.imagebox_content;
  const ::zelvar::image::image_info& info = id.image_info;
  const auto orientation = css::style::image_orientation(s);
  // The intrinsic size, turned with the image.
  double iw = info.image_width, ih = info.image_height;
  if (auto f = image_options::orientation_flags(info, orientation); f && f->transpose) std::swap(iw, ih);
  iw = css::units::px_to_pt(iw);
  ih = css::units::px_to_pt(ih);
  const double ratio = ih == 0 ? 0 : iw / ih;
  const object_fit::rect fitted =
      object_fit::fit_in_rect(css::style::object_fit(s), css::style::object_position(s), {x, y, w, h}, iw, ih, ratio);
  // The unit square onto the fitted rectangle, after the orientation.
  matrix::matrix m{fitted.width, 0, 0, fitted.height, fitted.x, fitted.y - fitted.height};
  if (auto o = image_options::orientation_matrix(info, orientation)) m = matrix::multiply(*o, m);
  const auto& u = used_of(box);
  const bool clip = !(fitted == object_fit::rect{x, y, w, h}) || !square_corners(u.used_borders);
  const gir::conversion conv = paint_color::conversion_flag(ctx.info0.color_conversion, s);
  const std::string name = image::add_image_xobject(id, std::nullopt, conv, ctx.tables->images);
  drawings d;
  if (clip) d.push_back(clip_evenodd(overflow_clip(u, box.box_x, box.box_y, box.box_w, box.box_h, ctx.clips).first));
  d.push_back(image_placement(m, css::style::zelvar_image_magic(s).snap_to_integer_coords));
  d.push_back(gir::graphics_state{gir::set_alpha_fill{1}});
  d.push_back(gir::graphics_state{gir::set_soft_mask{gir::none{}}});
  d.push_back(gir::graphics_state{gir::set_overprint_fill{false}});
  d.push_back(gir::image_xobject_do{gir::image_xobject_id{name}, gir::from_image_id{id, std::nullopt, conv}});
  out.push_back(maybe_mark_image_content_item(marks_of(ctx), image.imagebox_content_item,
                                              gir::save(gir::to_graphics_object(d))));
}

}  // namespace zelvar::writepdf::page_content
