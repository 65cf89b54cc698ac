/*
 * Writes the patterns, form XObjects and gradient soft masks that a document's drawings named.
 * write_patterns first follows the dependencies between patterns and forms, building the drawing
 * of each tile cell on the way, then writes both kinds in the order the dependency graph gives,
 * and last writes the soft masks that something refers to. The steps share pattern_tables:
 * building a cell adds images and measured extents that later steps read, so their order matters,
 * and the image table has to be written after all of them.
 */
#include "paint/pattern_write.h"

#include <algorithm>

#include "base/abort.h"
#include "gir/gir_clip.h"
#include "paint/paint_color.h"
#include "pdf/common.h"
#include "pdf/pattern.h"
#include "writepdf/gradient_opacity.h"
#include "writepdf/image_options.h"

namespace zelvar::writepdf::pattern {

namespace {

// Measuring a cell never meets text: the cells drawn here hold images and
// filled rectangles only.
class no_text_fonts final : public gir_text_bbox::font_provider {
 public:
  fonts::font_id get_glyph_font_id(const fonts::font_ref&, std::uint32_t) const override {
    abort::abort("tiling_content_gir: text in a tile cell");
  }
  gir_text_bbox::font_box glyph_font_box(const fonts::font_ref&) const override {
    abort::abort("tiling_content_gir: text in a tile cell");
  }
};

// The gradient extents a cell paints, inside the cell's step, kept in the map.
void measure_cell(const gir::graphics_object& drawing, const pdf_tiling& tiling, pattern_map& m) {
  // The cell runs from the origin to the step size, so anything painted beyond it does not widen
  // an extent. A step of 20 by 10 gives the area 10, 0, 0, 20.
  const gir_clip::clip_area cell{tiling.space_size.h, 0, 0, tiling.space_size.w};
  merge_extents(gir_clip::clip_extents(patterns_requiring_extents(m), cell, drawing, no_text_fonts{}).extents, m);
}

pdf::pattern::pattern_matrix pdf_matrix(const matrix::matrix& m) { return {m.a, m.b, m.c, m.d, m.tx, m.ty}; }

// Gives a conversion only when the pattern asks for one and the document has one; otherwise null.
// The pointer leads into `c`, so it is good only as long as `c` lives.
const colorconv::colorconv* conversion_if(conversion flag, const std::optional<colorconv::colorconv>& c) {
  return flag == conversion::color_conversion_on && c ? &*c : nullptr;
}

// A name reaching this point must already be in the map. An unknown one means the tables disagree
// with each other, so writing stops.
const pattern_with_transforms& value_of(const std::string& name, const pattern_map& m) {
  const pattern_with_transforms* v = lookup_pattern(name, m);
  if (!v) abort::abort("write_pdf_pattern: unknown pattern " + name);
  return *v;
}

void write_tiling(const write_patterns_info& s, pdf::ref r, const tiling_pattern& p, const tiling_pattern_object& cell,
                  pattern_tables t, pdf::pdf_writer& w) {
  // A cell that asks for the rasteriser is written as vectors until raster
  // output exists: what it loses (filters) is named in the log.
  if (cell.do_raster)
    log::error(s.wpat_log, log::internal{}, "error during rasterisation: raster output is not built yet");
  // The step size, not the content size, sets the cell's box and both steps, so gaps between tiles
  // are part of the cell. Content of 8 by 8 in a space of 10 by 12 repeats every 10 across and 12
  // up, leaving 2 and 4 units empty.
  const size& space = p.tiling.space_size;
  // The dictionary is built through a callback because it has to name the resources object, whose
  // reference is supplied by the stream writer.
  auto params = [&](pdf::ref resources) {
    return pdf::pattern::pattern_dict(
        pdf::pattern::tiling{pdf::common::make_rect(0, 0, space.w, space.h), pdf::common::number_from_float(space.w),
                             pdf::common::number_from_float(space.h), resources, pdf_matrix(tiling_pattern_matrix(p))});
  };
  form_xobject::write_self_contained_stream(form_settings(s), r, params, cell.drawing,
                                            conversion_if(p.tiling_color_conversion, s.wpat_colorconv),
                                            {{0, 0}, {space.w, space.h}}, t.colorspaces, w);
}

void write_gradient(const write_patterns_info& s, const std::string& name, pdf::ref r, const gradient_pattern& g,
                    pattern_tables t, pdf::pdf_writer& w) {
  static const std::optional<colorconv::colorconv> no_conversion;
  // The shading context takes the whole optional, so conversion_if serves only as the test here.
  // The empty one is static because `conversion` is a reference that must stay valid while the
  // context is used.
  const std::optional<colorconv::colorconv>& conversion =
      conversion_if(g.grad_color_conversion, s.wpat_colorconv) ? s.wpat_colorconv : no_conversion;
  const gradient::shading_context c{s.wpat_log,           s.wpat_loader,    s.wpat_compress, s.wpat_colors,
                                    s.wpat_device_colors, s.wpat_icc_cache, conversion};
  // The extent stays empty when no painted area was measured for this name; the shading function
  // is then made without one.
  std::optional<std::pair<matrix::point, matrix::point>> extent;
  if (auto e = t.patterns.pattern_extents.find(name); e != t.patterns.pattern_extents.end()) extent = e->second;
  const gradient::gradient_description& d = g.grad_gradient;
  const gradient::gradient_shading shading =
      gradient::write_gradient_shading_function(c, d, g.grad_color_interpolation, extent, t.colorspaces, w);

  // The shading that was actually produced is looked at first: if it came out function-based, its
  // own domain and matrix are used whatever the gradient's type. Only otherwise does the
  // description choose between axial and radial, with the coordinates taken from it unchanged.
  pdf::pattern::shading dict;
  if (const auto* f = std::get_if<gradient::function_based_shading>(&shading.shading_type)) {
    dict = pdf::pattern::function_based_shading{f->domain, f->matrix, shading.colorspace, shading.function};
  } else if (const auto* l = std::get_if<gradient::linear>(&d.type)) {
    dict = pdf::pattern::axial{
        {l->vector_start_x, l->vector_start_y, l->vector_end_x, l->vector_end_y}, shading.colorspace, shading.function};
  } else {
    const auto& q = std::get<gradient::radial>(d.type);
    dict = pdf::pattern::radial{q.radial_x0, q.radial_y0, q.radial_r0,        q.radial_x1,
                                q.radial_y1, q.radial_r1, shading.colorspace, shading.function};
  }
  // The product runs from the gradient's own transform, through the pattern matrix and the CSS
  // transform, to the page transform. Matrix products depend on order, so a new step has to go in
  // at its proper place.
  const matrix::matrix m =
      matrix::multiply_list({d.transform, g.grad_matrix, g.grad_css_transform.m, g.grad_page_transform});
  pdf::write_object(w, r, pdf::pattern::pattern_dict(pdf::pattern::shading_pattern{dict, pdf_matrix(m)}));
}

}  // namespace

// The values are matched to the fields by position, so a reordered field in the target struct has
// to be followed here. The colour rules are not passed on; write_gradient takes them straight from
// the pattern settings.
form_xobject::write_form_xobjects_info form_settings(const write_patterns_info& s) {
  return {s.wpat_log,           s.wpat_loader,    s.wpat_strip_transparency, s.wpat_mark_artifacts, s.wpat_compress,
          s.wpat_device_colors, s.wpat_icc_cache, s.wpat_colorconv,          s.wpat_filter_dpi};
}

tiling_pattern_object tiling_content_gir(const write_patterns_info& s, const tiling_pattern& p, pattern_tables t) {
  // The settings serve the SVG cells, which wait for SVG.
  (void)s;
  const conversion f = p.tiling_color_conversion;
  const size& content = p.tiling.content_size;
  return std::visit(
      [&](const auto& c) -> tiling_pattern_object {
        using T = std::decay_t<decltype(c)>;
        if constexpr (std::is_same_v<T, tiling_bg_image>) {
          // Adding the image here, while dependencies are still being discovered, puts it in the
          // image table before that table is written.
          const std::string name = image::add_image_xobject(c.image, std::nullopt, f, t.images);
          const matrix::matrix turn =
              image_options::orientation_matrix(c.image.image_info, c.orientation).value_or(matrix::identity());
          // A PDF image fills the unit square, so this matrix gives it its size: content of 40 by
          // 30 stretches the square to 40 wide and 30 high, after any turn the orientation calls
          // for.
          const matrix::matrix place = matrix::multiply(turn, matrix::scale(content.w, content.h));
          // Alpha, soft mask and overprint are set outright, so the image does not depend on the
          // graphics state it happens to be drawn in.
          std::vector<gir::graphics_object> body{
              gir::graphics_state{gir::set_alpha_fill{1.0}}, gir::graphics_state{gir::set_soft_mask{gir::none{}}},
              gir::graphics_state{gir::set_overprint_fill{false}},
              gir::image_xobject_do{{name}, gir::from_image_id{c.image, std::nullopt, f}}};
          return {gir::with_transform(place, gir::compound{std::move(body)}), false};
        } else if constexpr (std::is_same_v<T, tiling_gradient>) {
          // The mask has to be set after the fill colour, because fill_color_object clears the
          // soft mask. In the other order the rectangle would be painted as a plain, unmasked
          // colour.
          const gir::graphics_object drawing =
              gir::append(paint_color::fill_color_object(paint_color::paint_color{c.color, c.alpha, std::nullopt}, f),
                          gir::append(gir::graphics_state{gir::set_soft_mask{c.mask}},
                                      gir::fill_evenodd_subpath(gir::rect{{0, 0}, content.w, content.h})));
          // The gradient enters this cell only through its soft mask. Measuring it now lets the
          // mask's extent be found when write_soft_mask_if_referenced looks for it.
          measure_cell(drawing, p.tiling, t.patterns);
          return {drawing, false};
        } else {
          // Both SVG cells are drawn by SVG painting.
          abort::abort("SVG tiles: SVG is not built yet");
        }
      },
      p.tiling.content);
}

matrix::matrix tiling_pattern_matrix(const tiling_pattern& p) {
  return matrix::multiply_list({p.tiling_matrix, p.tiling_css_transform.m, p.tiling_page_transform});
}

// Takes the larger of the two axis scales, so the more enlarged direction decides, and multiplies
// it by the scale kept for the name, or by 1 if none is. Scales of 2 and 3 with a kept 1.5 give
// 4.5.
double tiling_raster_scale(const std::string& name, const tiling_pattern& p, const pattern_map& m) {
  const auto [sx, sy] = matrix::scale_factors(tiling_pattern_matrix(p));
  const auto kept = m.userspace_to_points_scales.find(name);
  return std::max(sx, sy) * (kept == m.userspace_to_points_scales.end() ? 1.0 : kept->second);
}

void write_pdf_pattern(const write_patterns_info& s, const std::string& name, pdf::ref r,
                       const pattern_objects& objects, pattern_tables t, pdf::pdf_writer& w) {
  const pattern_with_transforms& value = value_of(name, t.patterns);
  const auto object = objects.find(name);
  if (const auto* p = std::get_if<tiling_pattern>(&value)) {
    const tiling_pattern_object* cell =
        object == objects.end() ? nullptr : std::get_if<tiling_pattern_object>(&object->second);
    if (!cell) abort::abort("write_pdf_pattern: expected tiling pattern");
    write_tiling(s, r, *p, *cell, t, w);
    return;
  }
  // Nothing is read from the gradient's object; the check only makes sure that discovery and the
  // pattern map agree on the kind before std::get relies on it.
  if (object == objects.end() || !std::holds_alternative<gradient_pattern_object>(object->second))
    abort::abort("write_pdf_pattern: expected gradient pattern");
  write_gradient(s, name, r, std::get<gradient_pattern>(value), t, w);
}

void write_soft_mask_if_referenced(const write_patterns_info& s, const std::string& name, const pattern_map& m,
                                   pdf::pdf_writer& w) {
  // A mask is looked up under "SM" and the pattern's name, so pattern "P3" is sought as "SMP3".
  // Without a reference nothing uses the mask and nothing is written.
  const auto r = pdf::search_named_ref(w, "SM" + name);
  if (!r) return;
  const pattern_with_transforms& value = value_of(name, m);
  const auto* g = std::get_if<gradient_pattern>(&value);
  if (!g) abort::abort("write_soft_mask_if_referenced: tiling_pattern");
  const auto extent = m.soft_mask_extents.find(pdf::content::soft_mask_for_gradient_pattern{name});
  // Nothing painted through the mask was measured: the mask is never seen.
  if (extent == m.soft_mask_extents.end()) {
    // The reference has already been given out, so an object is still written for it; the name
    // None stands for no soft mask.
    pdf::write_object(w, *r, pdf::name_obj("None"));
    return;
  }
  gradient_opacity::stop_opacity_function(s.wpat_compress, *r, extent->second, g->grad_gradient, w);
}

void write_patterns(const write_patterns_info& s, pattern_tables t, pdf::pdf_writer& w) {
  std::vector<gir::form_xobject_id> forms;
  // Every form in the table joins the starting queue, whether or not a pattern leads to it.
  for (const auto& [id, info] : t.forms.map_by_id) forms.push_back(id);
  // Cell drawings made during discovery are kept in found.objects and reused when the patterns are
  // written, so each is not built a second time.
  const discovered found = discover_dependencies(
      first_queue(t.patterns, forms, w), t.patterns,
      [&](const std::string&, const tiling_pattern& p) { return tiling_content_gir(s, p, t); },
      [&](const gir::form_xobject_id& id) { return form_xobject::lookup_form_xobject(t.forms, id).form.form_body; });
  const form_xobject::write_form_xobjects_info form_info = form_settings(s);
  write_in_order(dep_graph::write_order(found.graph), w, [&](const queue_element& x, pdf::ref r) {
    if (const auto* p = std::get_if<dep_graph::pattern>(&x))
      write_pdf_pattern(s, p->name, r, found.objects, t, w);
    else
      form_xobject::write_form_xobject(form_info, std::get<dep_graph::form_xobject>(x).id, r, t.forms, t.colorspaces,
                                       w);
  });
  // The masks come last because the streams written above may refer to masks too, and a mask is
  // written only if its reference exists by now.
  for (const auto& [name, mask] : t.patterns.soft_masks) write_soft_mask_if_referenced(s, name, t.patterns, w);
}

}  // namespace zelvar::writepdf::pattern
