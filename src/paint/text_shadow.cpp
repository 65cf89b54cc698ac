/*
 * Makes the shadows of a piece of text out of the text's own drawing. shadow_source strips that
 * drawing down to what a shadow may repeat; text_shadows then reverses the CSS list and passes it
 * to draw_text_shadows, which draws each shadow with draw_one_shadow and groups neighbouring
 * blurred ones. The drawing functions strip nothing themselves, so the source they get must
 * already have been through shadow_source: a colour left in it would replace the shadow's.
 */
#include "paint/text_shadow.h"

#include <algorithm>

#include "base/stack_guard.h"
#include "css/syntax/units.h"
#include "paint/filter_add.h"
#include "paint/paint_color.h"

namespace zelvar::writepdf::text_shadow {

namespace {

namespace fp = css::filter_props;

// Colour, alpha, blend mode and soft mask belong to the text, not to its
// shadow.
bool shadow_drops(const gir::graphics_state_op& op) {
  // An operator not listed here stays in the shadow. A new one that sets colour or transparency
  // has to be added, or it would override what draw_one_shadow sets ahead of the source.
  return std::holds_alternative<gir::set_blend_mode>(op) || std::holds_alternative<gir::set_alpha_stroke>(op) ||
         std::holds_alternative<gir::set_alpha_fill>(op) || std::holds_alternative<gir::set_soft_mask>(op) ||
         std::holds_alternative<gir::set_color_stroke>(op) || std::holds_alternative<gir::set_color_fill>(op);
}

// A radius of 0 counts as sharp: such a shadow gets no blur and ends a run of blurred ones.
bool blurred(const css::box::text_shadow0& s) { return s.text_shadow_blur_radius.value > 0; }

}  // namespace

gir::graphics_object shadow_source(const gir::graphics_object& g) {
  return stack_guard::run([&]() -> gir::graphics_object {
    const auto& v = g.get().v;
    if (const auto* c = std::get_if<gir::compound>(&v)) {
      gir::compound out;
      out.children.reserve(c->children.size());
      for (const auto& child : c->children) out.children.push_back(shadow_source(child));
      return out;
    }
    if (const auto* a = std::get_if<gir::annotated>(&v)) {
      // Drops the whole subtree, so nothing nested under this annotation can cast a shadow either.
      if (std::holds_alternative<gir::do_not_apply_text_shadow>(a->annotation)) return gir::empty();
      // The one annotation put back around its stripped content; any other kind is peeled off
      // below and only its content is kept.
      if (std::holds_alternative<gir::truncated_clippath>(a->annotation))
        return gir::annotated{shadow_source(a->object), a->annotation};
      return shadow_source(a->object);
    }
    if (const auto* s = std::get_if<gir::graphics_state>(&v)) return shadow_drops(s->op) ? gir::empty() : g;
    if (const auto* s = std::get_if<gir::special_graphics_state>(&v)) {
      // The saved drawing is walked as well, since colours set inside it would otherwise reach the
      // shadow.
      if (const auto* saved = std::get_if<gir::save_graphics_state>(&s->op)) return gir::save(shadow_source(saved->object));
      return g;
    }
    // Only graphics-state operators are tested here; the other text operators are copied in their
    // order, so the glyphs land where the text has them.
    if (const auto* t = std::get_if<gir::text_object>(&v)) {
      gir::text_object out;
      for (const auto& op : t->all()) {
        const auto* gs = std::get_if<gir::graphics_state>(&op);
        if (!gs || !shadow_drops(gs->op)) out.ops.push_back(op);
      }
      return out;
    }
    // These are dropped whole, along with any text inside them, because the walk does not look
    // into them.
    if (std::holds_alternative<gir::image_xobject_do>(v) || std::holds_alternative<gir::form_xobject_do>(v) ||
        std::holds_alternative<gir::transparency_group>(v) || std::holds_alternative<gir::filter>(v))
      return gir::empty();
    return g;
  });
}

gir::graphics_object draw_one_shadow(metadata::color_options opts, const zelvar_filter_resolution& resolution,
                                     gir::conversion conv, const gir::graphics_object& source,
                                     const css::box::text_shadow0& shadow) {
  const auto pc = paint_color::css_to_pdf_color(opts, shadow.text_shadow_color);
  if (!pc) return gir::empty();
  // The blur radius is twice the Gaussian's standard deviation, which
  // filters take in CSS pixels.
  filter::filter_kind kind = filter::simple{};
  // A radius of 6 points gives a deviation of 3 points, which is 4 CSS pixels. A sharp shadow
  // keeps the empty filter list.
  if (blurred(shadow))
    kind = filter::simple{
        {fp::filter0{fp::filter_func{fp::blur{css::units::pt_to_px(shadow.text_shadow_blur_radius.value * 0.5)}}}}};
  const double x = shadow.text_shadow_horiz_offset.value, y = shadow.text_shadow_vert_offset.value;
  // The order counts: the offset and both colours must be in force before the source is drawn. CSS
  // offsets grow downwards and PDF's y axis upwards, hence -y. The save around the body keeps the
  // offset and colours from reaching the next shadow or the text.
  std::vector<gir::graphics_object> body{gir::concat_matrix(matrix::translate(x, -y)),
                                         gir::to_graphics_object(paint_color::fill_color_ops(*pc, conv)),
                                         gir::to_graphics_object(paint_color::stroke_color_ops(*pc, conv)),
                                         filter_add::maybe_wrap_in_filters(
                                             kind, filter::not_svg{}, resolution, conv,
                                             gir::maybe_add_invisible_text::do_not_add_invisible_text, source)};
  return gir::save(gir::to_graphics_object(std::move(body)));
}

std::vector<gir::graphics_object> draw_text_shadows(metadata::color_options opts,
                                                    const zelvar_filter_resolution& resolution, gir::conversion conv,
                                                    const gir::graphics_object& source,
                                                    const std::vector<css::box::text_shadow0>& shadows) {
  std::vector<gir::graphics_object> out;
  for (std::size_t i = 0; i < shadows.size();) {
    // Looks one ahead, so a run has at least two shadows and a lone blurred one is drawn by the
    // else branch. Sharp, blurred, blurred, sharp, blurred gives four drawings, the second holding
    // two shadows.
    if (blurred(shadows[i]) && i + 1 < shadows.size() && blurred(shadows[i + 1])) {
      std::vector<gir::graphics_object> run;
      for (; i < shadows.size() && blurred(shadows[i]); ++i)
        run.push_back(draw_one_shadow(opts, resolution, conv, source, shadows[i]));
      // A filter that changes no pixel makes the run one rasterised image.
      const filter::filter_kind together = filter::simple{{fp::filter0{fp::filter_func{fp::brightness{1.0}}}}};
      out.push_back(filter_add::maybe_wrap_in_filters(together, filter::not_svg{}, resolution, conv,
                                                      gir::maybe_add_invisible_text::do_not_add_invisible_text,
                                                      gir::to_graphics_object(std::move(run))));
    } else {
      out.push_back(draw_one_shadow(opts, resolution, conv, source, shadows[i]));
      ++i;
    }
  }
  return out;
}

gir::graphics_object text_shadows(metadata::color_options opts, const zelvar_filter_resolution& resolution,
                                  gir::conversion conv, const gir::graphics_object& source,
                                  const std::vector<css::box::text_shadow0>& shadows) {
  // Later drawing covers earlier, so the list A, B, C is painted C, B, A to leave A on top.
  std::vector<css::box::text_shadow0> painting_order(shadows.rbegin(), shadows.rend());
  return gir::to_graphics_object(draw_text_shadows(opts, resolution, conv, source, painting_order));
}

}  // namespace zelvar::writepdf::text_shadow
