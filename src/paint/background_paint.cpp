/*
 * Turns a box's background into graphics objects, appended to the caller's list in painting order:
 * outer shadows, colour, image layers, inset shadows. For a layer with an image,
 * draw_box_background finds the painting area with its rounded corners, geometry_of gathers the
 * sizes, layout_layer decides between one image, a tiling and nothing, and draw_untiled or
 * draw_tiled builds the drawing. Both of these get gradients from gradient_shading and may add to
 * the document's resource tables, reached through layer_context. Rectangles are held by their
 * top-left corner with y upwards, so a bottom edge is y minus height.
 */
#include "paint/background.h"

#include <algorithm>

#include "paint/draw.h"
#include "paint/paint_color.h"
#include "writepdf/image_options.h"

// Block layout's turn of a box's borders and paddings (a quarter,
// clockwise). Its header cannot be read beside the colour-conversion one.
namespace zelvar::pack::block {
// Nothing here checks this declaration against the definition, so the two signatures must be
// changed together.
used_style::used_style_ptr turn_used_style(const used_style::used_style_ptr& u);
}

namespace zelvar::writepdf::background {

namespace {

namespace bx = css::box;
using rect = used_style::box_rect;

// Page painting clips with the even-odd rule throughout.
gir::graphics_object clip_evenodd(const std::vector<gir::subpath>& s) {
  // The path paints nothing and only narrows the clip. A clip lasts until the graphics state is
  // restored, so users of this wrap it and what it clips in gir::save.
  return gir::path_object{s, gir::clip_path_op::modify_clip_path_evenodd, gir::path_paint_op::nop};
}
// The path wants the bottom-left corner: a box with its top at 100 and a height of 30 starts at
// 70.
gir::subpath rect_path(const rect& r) { return gir::rect{{r.x, r.y - r.height}, r.width, r.height}; }

// Clockwise from the top left; the arcs and the rounded path are both built from this order.
draw::corners corners_of(const rect& r) {
  return {{r.x, r.y}, {r.x + r.width, r.y}, {r.x + r.width, r.y - r.height}, {r.x, r.y - r.height}};
}

rect box_by_sizing(const used_style::used_style& u, const rect& border_box, bx::box_sizing s) {
  switch (s) {
    case bx::box_sizing::content_box: return used_style::border_box_to_content_box(u, border_box);
    case bx::box_sizing::padding_box: return used_style::border_box_to_padding_box(u, border_box);
    case bx::box_sizing::border_box: break;
  }
  return border_box;
}

// The area with the box's border radii at its own corners.
struct rounded_area {
  // The path is valid whether or not a corner is round. The flag tells the drawing functions when
  // the plain rectangle will do as a clip.
  rect area;
  gir::subpath path;
  bool rounded = false;
};
// The radii are worked out with the size of box, the border box, but are placed at the corners of
// area, which may be the smaller padding or content box. Passing area's size instead could change
// radii that depend on the box's size.
rounded_area round_area(const used_style::used_style& u, const rect& box, const rect& area) {
  const auto c = corners_of(area);
  const auto arcs = draw::corner_arcs(u.used_borders, c, box.width, box.height, 0, c);
  return {area, draw::rounded_rect(u.used_borders, c, box.width, box.height, 0, c),
          std::any_of(arcs.begin(), arcs.end(), [](const auto& a) { return a.has_value(); })};
}

// The colour has no clip setting of its own: it follows the last layer in the list, which is the
// bottom one, even if that layer has no image. With no layers it fills the border box, and a
// colour that does not convert draws nothing.
void draw_color(const write_info0& info, gir::conversion conv, const used_style::used_style& u, const rect& box,
                const std::vector<prepack::bg>& layers, std::vector<gir::graphics_object>& out) {
  bx::box_sizing clip = bx::box_sizing::border_box;
  if (!layers.empty()) {
    const auto* none = std::get_if<prepack::bg_alt::no_bg_image>(&layers.back());
    clip = none ? none->clip : std::get<prepack::bg_alt::bg_image>(layers.back()).bg_clip;
  }
  auto pc = paint_color::css_to_pdf_color(info.color_opts, u.used_background_color);
  if (!pc) return;
  const auto area = round_area(u, box, box_by_sizing(u, box, clip));
  out.push_back(gir::append(paint_color::fill_color_object(*pc, conv), gir::fill_evenodd_subpath(area.path)));
}

// Holds references to the caller's info and tables, so it must not outlive the call that built it.
// The transform already includes the quarter turn of a turned box.
struct layer_context {
  const write_info0& info;
  gir::conversion conv;
  matrix::matrix transform;
  const tables& t;
};

// Makes a pattern of one cell and fills the painting area with it, cut down by clips to the part
// that layout_layer chose.
gir::graphics_object draw_tiled(const layer_context& c, const prepack::bg_alt::bg_image& layer,
                                const rounded_area& paint, const draw_tiled_bg& d) {
  std::optional<pattern::tiling_content> content;
  if (const auto* i = std::get_if<prepack::bg_image_alt::image_bg>(&layer.image)) {
    content = pattern::tiling_bg_image{i->image, i->orientation};
  } else if (const auto* g = std::get_if<prepack::bg_image_alt::gradient>(&layer.image)) {
    // The gradient is drawn inside the cell, whose origin is the tile's bottom-left corner, so its
    // matrices are identities. The real placement and transforms go to the tiling pattern below;
    // giving them here as well would apply them twice.
    const gradient_fill f = gradient_shading(c.info.color_opts, c.conv, g->value.type, g->value.stops,
                                             g->value.repeating, matrix::identity(), d.tile.width, d.tile.height,
                                             matrix::identity(), matrix::identity(), c.t.patterns);
    content = pattern::tiling_gradient{f.color, f.alpha, f.mask};
  }
  // SVG images have no parsed drawing yet: like any SVG whose drawing is
  // missing, the layer paints nothing.
  if (!content) return gir::empty();
  // A step larger than the tile leaves a gap between images: three 30 wide tiles spaced over 100
  // have a step of 35 and gaps of 5.
  const pattern::pdf_tiling tiling{{d.step.width, d.step.height}, {d.tile.width, d.tile.height}, *content};
  // A PDF pattern is not moved by the current matrix at the time of the fill, so the grid origin
  // and the transforms have to be given to the pattern itself.
  const std::string name = pattern::get_pattern_id(tiling, c.conv, matrix::translate(d.origin.x, d.origin.y),
                                                   {c.transform}, c.info.page_transform, c.t.patterns);
  std::vector<gir::graphics_object> body;
  if (paint.rounded) body.push_back(clip_evenodd({paint.path}));
  // Clips add up, so the rounded shape and this area both apply to the fill. On an axis without
  // repetition the area is one tile long, which hides the pattern's other cells.
  body.push_back(clip_evenodd({gir::rect_from_corners({d.area.left, d.area.bottom}, {d.area.right, d.area.top})}));
  // The fill itself is opaque, as a gradient's opacity and mask already went into the cell's
  // content.
  body.push_back(paint_color::opaque_fill_color_object(pdf::color::pattern{name}, c.conv));
  body.push_back(gir::fill_evenodd_subpath(rect_path(paint.area)));
  return gir::save(gir::to_graphics_object(std::move(body)));
}

// Draws a single gradient or bitmap at its place, clipped to the painting area. Unlike in a
// tiling, the gradient's pattern is made for the page directly and so receives the real placement
// and transforms.
gir::graphics_object draw_untiled(const layer_context& c, const prepack::bg_alt::bg_image& layer,
                                  const rounded_area& paint, const draw_untiled_bg& d) {
  const double ix = d.position.x, itop = d.position.y, iw = d.size.width, ih = d.size.height;
  gir::graphics_object content;
  if (const auto* g = std::get_if<prepack::bg_image_alt::gradient>(&layer.image)) {
    const matrix::matrix placement = matrix::translate(ix, itop - ih);
    const gradient_fill f = gradient_shading(c.info.color_opts, c.conv, g->value.type, g->value.stops,
                                             g->value.repeating, placement, iw, ih, c.transform,
                                             c.info.page_transform, c.t.patterns);
    auto colour = paint_color::fill_color_object({f.color, f.alpha, std::nullopt}, c.conv);
    // Without a mask the rectangle is filled where it lies. A soft mask is positioned by the
    // matrix in force when it is set, so the translation has to come before it, and the rectangle
    // is then filled from the origin. The pattern colour is unaffected by that translation, having
    // its own matrix.
    if (std::holds_alternative<gir::none>(f.mask))
      content = gir::append(colour, gir::fill_evenodd_subpath(gir::rect{{ix, itop - ih}, iw, ih}));
    else
      content = gir::append(colour, gir::save(gir::to_graphics_object(std::vector<gir::graphics_object>{
                                        gir::concat_matrix(placement), gir::to_graphics_object(gir::set_soft_mask{f.mask}),
                                        gir::fill_evenodd_subpath(gir::rect{{0, 0}, iw, ih})})));
  } else {
    const rect& a = paint.area;
    // True when the area and the image do not meet: an area from 0 to 100 and an image starting at
    // 120 are apart. Touching edges do not count. The test comes before the image is added, so an
    // invisible bitmap does not enter the table.
    const bool apart = a.y - a.height > itop || a.x + a.width < ix || a.x > ix + iw || a.y < itop - ih;
    if (apart || !(iw > 0) || !(ih > 0)) return gir::empty();
    const auto* i = std::get_if<prepack::bg_image_alt::image_bg>(&layer.image);
    // SVG images have no parsed drawing yet: nothing to draw.
    if (!i) return gir::empty();
    const std::string name = image::add_image_xobject(i->image, std::nullopt, c.conv, c.t.images);
    // A PDF image fills the unit square, which this matrix stretches to iw by ih with its lower
    // left at (ix, itop - ih). The orientation works within that square and therefore has to be
    // applied first.
    matrix::matrix m{iw, 0, 0, ih, ix, itop - ih};
    if (auto o = image_options::orientation_matrix(i->image.image_info, i->orientation)) m = matrix::multiply(*o, m);
    // Alpha, mask and overprint are reset so that settings left by earlier drawing do not affect
    // the image; the save confines the resets to it.
    content = gir::save(gir::to_graphics_object(std::vector<gir::graphics_object>{
        gir::concat_matrix(m), gir::to_graphics_object(gir::set_alpha_fill{1.0}),
        gir::to_graphics_object(gir::set_soft_mask{gir::none{}}),
        gir::to_graphics_object(gir::set_overprint_fill{false}),
        gir::image_xobject_do{{name}, gir::from_image_id{i->image, std::nullopt, c.conv}}}));
  }
  const gir::subpath clip = paint.rounded ? paint.path : rect_path(paint.area);
  return gir::save(gir::append(clip_evenodd({clip}), content));
}

// The positioning area follows the layer's origin and attachment, while the painting area is the
// clip box already computed by the caller. u and box must belong to the same frame, both turned or
// both not.
layer_geometry geometry_of(const pack::background::bg_areas& areas, const css::style::style& s,
                           const used_style::used_style& u, const rect& box, const prepack::bg_alt::bg_image& layer,
                           const rect& paint) {
  const auto intrinsic = pack::background::image_intrinsics(s, layer.image);
  const auto p = pack::background::positioning_area(areas, u, {box.x, box.y}, {box.width, box.height},
                                                    layer.bg_attachment, layer.bg_origin);
  layer_geometry g;
  g.positioning = {p.x, p.y, p.width, p.height};
  g.painting = {paint.x, paint.y, paint.width, paint.height};
  const auto size = pack::background::image_size(layer.bg_size, intrinsic, p.width, p.height);
  g.image = {size.w, size.h};
  g.ratio = intrinsic.ratio;
  // An empty side means auto, which layout_layer needs to keep proportions when one axis is
  // rounded: a 30 by 20 image with automatic height, rounded to three across a width of 100,
  // becomes about 33.3 by 22.2. Other kinds of size leave explicit_size false and are not rescaled
  // that way.
  if (const auto* pair = std::get_if<bx::background_size_pair<bx::bg_length>>(&layer.bg_size)) {
    g.explicit_size = true;
    g.width_auto = !pair->width;
    g.height_auto = !pair->height;
  }
  g.position_x = layer.bg_position.horizontal;
  g.position_y = layer.bg_position.vertical;
  g.repeat = layer.bg_repeat;
  return g;
}

}  // namespace

void draw_box_background(const write_info0& info, const pack::background::bg_areas& areas,
                         const matrix::matrix& transform, const css::style::style& s, const used_style::used_style& u,
                         bool rotate_content, const std::vector<prepack::bg>& layers, const zelvar::util::pos& pos,
                         const zelvar::util::size& size, std::vector<gir::graphics_object>& out, const tables& t) {
  const gir::conversion conv = paint_color::conversion_flag(info.color_conversion, s);
  const rect box{pos.x, pos.y, size.w, size.h};
  const bool any_image = std::any_of(layers.begin(), layers.end(), [](const prepack::bg& l) {
    return std::holds_alternative<prepack::bg_alt::bg_image>(l);
  });
  const auto& shadows = css::style::box_shadow(s);
  // Nearly every box casts no shadow and has no image: its colour, if any,
  // is all there is to draw, and it is drawn without setting up the rest.
  if (shadows.empty() && !any_image) {
    draw_color(info, conv, u, box, layers, out);
    return;
  }
  const auto& resolution = css::style::zelvar_filter_resolution(s);
  std::vector<bx::box_shadow0> outer, inset;
  for (const auto& shadow : shadows) (shadow.box_shadow_inset ? inset : outer).push_back(shadow);
  // Shadows are painted from the last listed to the first, so the first ends up on top.
  std::reverse(outer.begin(), outer.end());
  std::reverse(inset.begin(), inset.end());

  draw_box_shadows(info.color_opts, conv, resolution, u, pos, size, outer, out);
  draw_color(info, conv, u, box, layers, out);

  // A box whose content is turned against its writing mode lays its images
  // out in the turned frame and turns them back.
  const bool vertical = css::style::writing_mode(s) == bx::writing_mode::vertical;
  // Shadows and colour were left in the box's own frame, so a box without images never needs the
  // turn.
  const bool turned = any_image && vertical != rotate_content;
  rect frame = box;
  std::shared_ptr<const used_style::used_style> turned_style;
  std::optional<matrix::matrix> turn;
  if (turned) {
    // The turned frame swaps the sides and hangs from the box's bottom-left corner. The matrix
    // maps (x, y) to (-y, x) about that corner: for a 200 by 100 box with its bottom left at (0,
    // 0), the frame spans 0..100 by -200..0, and its corner (100, -200) lands on (200, 100), the
    // box's top right.
    frame = {pos.x, pos.y - size.h, size.h, size.w};
    turned_style = pack::block::turn_used_style(std::make_shared<const used_style::used_style>(u));
    const double ox = pos.x, oy = pos.y - size.h;
    turn = matrix::multiply_list({matrix::translate(-ox, -oy), matrix::matrix{0, 1, -1, 0, 0, 0},
                                  matrix::translate(ox, oy)});
  }
  // This may refer into turned_style, which has to stay alive until the loop is done.
  const used_style::used_style& fu = turned ? *turned_style : u;
  // Patterns ignore the matrix that with_transform puts around the drawing, so they need the turn
  // here too, applied before the CSS transform. The two must agree, or tiles and gradients would
  // lie differently from their clips.
  const layer_context c{info, conv, turn ? matrix::multiply(*turn, transform) : transform, t};

  std::vector<gir::graphics_object> drawn;
  // The list has the top layer first, so it is walked backwards to paint the bottom one first.
  for (auto l = layers.rbegin(); l != layers.rend(); ++l) {
    const auto* layer = std::get_if<prepack::bg_alt::bg_image>(&*l);
    if (!layer) continue;
    const rounded_area paint = round_area(fu, frame, box_by_sizing(fu, frame, layer->bg_clip));
    const draw_bg d = layout_layer(geometry_of(areas, s, fu, frame, *layer, paint.area));
    gir::graphics_object g;
    // draw_nothing takes neither branch and leaves g as constructed; empty drawings are dropped
    // below.
    if (const auto* tiled = std::get_if<draw_tiled_bg>(&d))
      g = draw_tiled(c, *layer, paint, *tiled);
    else if (const auto* once = std::get_if<draw_untiled_bg>(&d))
      g = draw_untiled(c, *layer, paint, *once);
    if (!gir::is_empty(g)) drawn.push_back(g);
  }
  if (!drawn.empty()) {
    gir::graphics_object all = gir::to_graphics_object(std::move(drawn));
    // Only the image layers are wrapped in the turn, since they alone were laid out in the turned
    // frame.
    out.push_back(turn ? gir::with_transform(*turn, all) : all);
  }
  // Inset shadows come last so that they fall over the colour and the images, and they use the box
  // as it stands on the page.
  draw_box_shadows(info.color_opts, conv, resolution, u, pos, size, inset, out);
}

}  // namespace zelvar::writepdf::background
