/*
 * Turns a trim box, an offset for each side, a mark length and a line width into one drawing. The
 * entry point chooses the geometry; each geometry function works out its end points and passes
 * them as a list of subpaths to a shared stroking helper. No state is kept between calls.
 */
#include "paint/marks.h"

#include <vector>

#include "paint/draw.h"
#include "paint/paint_color.h"

namespace zelvar::writepdf::marks {

namespace {

using matrix::point;

gir::subpath line(point a, point b) { return gir::moveto{a, gir::segments{{gir::lineto{b}}, false}}; }

// Colour and width come before the path because a stroke uses the graphics state in force when it
// is painted. Nothing here saves or restores that state.
gir::graphics_object stroked(gir::conversion conv, double width, std::vector<gir::subpath> paths) {
  return gir::append(gir::append(paint_color::opaque_stroke_color_object(pdf::color::gray{pdf::number::of_int(0)}, conv),
                                 gir::graphics_state{gir::set_line_width{width}}),
                     gir::stroke_path(paths));
}

}  // namespace

// y grows upwards, so marks above the box add the offset and those below subtract it. With top
// 800, offset 10 and len 20, the upper vertical marks run from 830 down to 810.
gir::graphics_object crop_marks(const offsets& o, const trim_box& t, gir::conversion conv, double len, double width) {
  const double T = t.top, B = t.bottom, L = t.left, R = t.right;
  return stroked(conv, width,
                 {line({L, T + o.top + len}, {L, T + o.top}), line({L - o.left - len, T}, {L - o.left, T}),
                  line({R, T + o.top + len}, {R, T + o.top}), line({R + o.right + len, T}, {R + o.right, T}),
                  line({L, B - o.bottom}, {L, B - o.bottom - len}), line({L - o.left - len, B}, {L - o.left, B}),
                  line({R, B - o.bottom}, {R, B - o.bottom - len}), line({R + o.right + len, B}, {R + o.right, B})});
}

gir::graphics_object cross_marks(const offsets& o, const trim_box& t, gir::conversion conv, double len,
                                 double width) {
  const double T = t.top, B = t.bottom, L = t.left, R = t.right;
  const double cx = L + (R - L) / 2, cy = T - (T - B) / 2, h = len / 2;
  // Fixed sizes, independent of len: below a len of 12 the circle reaches past both ends of the
  // line it is centred on.
  constexpr double bar = 30, radius = 6;
  // The inner ends of the marks; bar and circle sit h further out.
  const double top = T + o.top, bottom = B - o.bottom, left = L - o.left, right = R + o.right;
  return stroked(conv, width,
                 {line({cx - bar, top + h}, {cx + bar, top + h}), line({cx, top + len}, {cx, top}),
                  draw::make_circle_subpath({cx, top + h}, radius),
                  line({cx - bar, bottom - h}, {cx + bar, bottom - h}), line({cx, bottom}, {cx, bottom - len}),
                  draw::make_circle_subpath({cx, bottom - h}, radius),
                  line({left - h, cy + bar}, {left - h, cy - bar}), line({left - len, cy}, {left, cy}),
                  draw::make_circle_subpath({left - h, cy}, radius),
                  line({right + h, cy + bar}, {right + h, cy - bar}), line({right, cy}, {right + len, cy}),
                  draw::make_circle_subpath({right + h, cy}, radius)});
}

gir::graphics_object page_marks(css::page::marks kind, const offsets& o, const trim_box& t, gir::conversion conv,
                                double length, double width) {
  switch (kind) {
    case css::page::marks::crop: return crop_marks(o, t, conv, length, width);
    case css::page::marks::cross: return cross_marks(o, t, conv, length, width);
    case css::page::marks::both:
      return gir::append(crop_marks(o, t, conv, length, width), cross_marks(o, t, conv, length, width));
    case css::page::marks::none: break;
  }
  // An empty object lets paint_page skip the artifact marking.
  return gir::graphics_object{};
}

}  // namespace zelvar::writepdf::marks
