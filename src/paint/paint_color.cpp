/*
 * Turns computed CSS colours into PDF colours and into the graphics-state operations that paint
 * with them. css_to_pdf_color makes a paint_color, and the stroke and fill functions expand one
 * through the shared color_ops template, so both sides issue the same steps in the same order and
 * differ only in the operation types. The object and nodes forms wrap those lists as drawings.
 * stroke_color_nodes and fill_color_object each remember one result per thread, and same_drawing
 * decides whether it can be used again.
 */
#include "paint/paint_color.h"

#include <type_traits>

#include "css/style/style.h"

namespace zelvar::writepdf::paint_color {

namespace computed = css::color::computed;

namespace {
// Every part has to match, even one that would not change the value. A needless mismatch only
// costs a rebuild of a kept drawing, while a false match would reuse the drawing of another
// colour.
bool same_number_bits(const pdf::number& a, const pdf::number& b) {
  return a.k == b.k && a.i == b.i && same_bits(a.f, b.f);
}
}  // namespace

bool same_color_bits(const pdf::color::color& a, const pdf::color::color& b) {
  if (const auto* x = std::get_if<pdf::color::rgb>(&a)) {
    // An RGB colour never matches a grey, even where the two look alike: rgb 0.5, 0.5, 0.5 against
    // gray 0.5 leaves y null.
    const auto* y = std::get_if<pdf::color::rgb>(&b);
    return y && same_bits(x->r, y->r) && same_bits(x->g, y->g) && same_bits(x->b, y->b);
  }
  if (const auto* x = std::get_if<pdf::color::gray>(&a)) {
    const auto* y = std::get_if<pdf::color::gray>(&b);
    return y && same_number_bits(x->level, y->level);
  }
  // A CMYK or separation colour ends here even when compared with itself, so the kept drawings
  // below are rebuilt for it on every call.
  return false;
}

// Opacity is compared by value here, not by bits as in same_drawing: 0 equals -0, and a NaN
// opacity makes a colour unequal even to itself.
bool operator==(const paint_color& a, const paint_color& b) {
  return gir::total_order(a.color, b.color) == 0 && a.opacity == b.opacity && a.overprint == b.overprint;
}

namespace {

pdf::color::color rgb_color(metadata::color_options opts, double r, double g, double b) {
  // Under true black a neutral grey is written as DeviceGray, so black text
  // prints with black ink only.
  if (opts == metadata::color_options::use_true_black && r == g && g == b) {
    // Black is written as the integer 0; a negative zero also compares equal to 0 and ends up
    // here. Other neutral greys keep their real value: 0.5, 0.5, 0.5 becomes gray 0.5, while 0.5,
    // 0.5, 0.4 stays RGB.
    if (r == 0) return pdf::color::gray{pdf::number::of_int(0)};
    return pdf::color::gray{pdf::number::of_float(r)};
  }
  return pdf::color::rgb{r, g, b};
}

}  // namespace

std::optional<paint_color> css_to_pdf_color(metadata::color_options opts, const css::color::color& c) {
  return std::visit(
      [&](const auto& x) -> std::optional<paint_color> {
        using T = std::decay_t<decltype(x)>;
        if constexpr (std::is_same_v<T, computed::transparent>) {
          return std::nullopt;
        } else if constexpr (std::is_same_v<T, computed::rgb>) {
          return paint_color{rgb_color(opts, x.red, x.green, x.blue), 1, std::nullopt};
        } else if constexpr (std::is_same_v<T, computed::rgba>) {
          // The negated test also catches a NaN alpha, which fails every comparison; `x.alpha <=
          // 0` would let it through to be painted.
          if (!(x.alpha > 0)) return std::nullopt;
          return paint_color{rgb_color(opts, x.red, x.green, x.blue), x.alpha, std::nullopt};
        } else if constexpr (std::is_same_v<T, computed::cmyk>) {
          return paint_color{pdf::color::cmyk{x.cyan, x.magenta, x.yellow, x.black}, 1, std::nullopt};
        } else if constexpr (std::is_same_v<T, computed::cmyka>) {
          if (!(x.alpha > 0)) return std::nullopt;
          return paint_color{pdf::color::cmyk{x.cyan, x.magenta, x.yellow, x.black}, x.alpha, std::nullopt};
        } else if constexpr (std::is_same_v<T, computed::named_color>) {
          return paint_color{pdf::color::separation{x.name, x.tint}, 1, std::nullopt};
        } else {
          // An overprint colour wraps another colour, which is resolved by recursion, so the true
          // black rule reaches it too and an unpaintable inner colour makes the whole unpaintable.
          auto inner = css_to_pdf_color(opts, x.inner.get());
          if (!inner) return std::nullopt;
          // Only the colour value is taken from inside: an inner rgba with alpha 0.3 comes out at
          // opacity 1, and an overprint mode found further in gives way to this outer one.
          return paint_color{inner->color, 1, x.mode == css::color::overprint_mode::overprint_mode_zero ? 0 : 1};
        }
      },
      c.v);
}

namespace {

// The overprint operations of one side, each handed to `add`.
template <class SetOverprint, class Add>
void add_overprint_ops(std::optional<int> overprint, Add&& add) {
  // Overprint is switched off explicitly when there is no mode, so a setting left by earlier
  // drawing does not carry over. Mode 0 still means overprint is on: it gives the switch as true
  // and then mode 0, while nullopt gives the switch as false and no mode operation.
  add(gir::graphics_state_op{SetOverprint{overprint.has_value()}});
  if (overprint) add(gir::graphics_state_op{gir::set_overprint_mode{*overprint}});
}
template <class SetOverprint>
void add_overprint_ops(std::optional<int> overprint, std::vector<gir::graphics_state_op>& ops) {
  add_overprint_ops<SetOverprint>(overprint, [&](gir::graphics_state_op&& op) { ops.push_back(std::move(op)); });
}

// Colour, opacity, no soft mask and overprint of one side, each handed to
// `add`: text asks for these for every run of characters.
template <class SetColor, class SetAlpha, class SetOverprint, class Add>
void color_ops(const pdf::color::color& c, gir::conversion conv, std::optional<int> overprint, double opacity,
               Add&& add) {
  add(gir::graphics_state_op{SetColor{c, conv}});
  add(gir::graphics_state_op{SetAlpha{opacity}});
  // A caller that wants a soft mask has to set it after these operations, since they clear any
  // mask set before them.
  add(gir::graphics_state_op{gir::set_soft_mask{gir::none{}}});
  add_overprint_ops<SetOverprint>(overprint, add);
}
template <class SetColor, class SetAlpha, class SetOverprint>
std::vector<gir::graphics_state_op> color_ops(const pdf::color::color& c, gir::conversion conv,
                                              std::optional<int> overprint, double opacity) {
  std::vector<gir::graphics_state_op> ops;
  // Five is the most that can come: colour, alpha, soft mask, overprint switch and overprint mode.
  // Without a mode there are four.
  ops.reserve(5);
  color_ops<SetColor, SetAlpha, SetOverprint>(c, conv, overprint, opacity,
                                              [&](gir::graphics_state_op&& op) { ops.push_back(std::move(op)); });
  return ops;
}

}  // namespace

std::vector<gir::graphics_state_op> stroke_overprint_ops(std::optional<int> overprint) {
  std::vector<gir::graphics_state_op> ops;
  add_overprint_ops<gir::set_overprint_stroke>(overprint, ops);
  return ops;
}

std::vector<gir::graphics_state_op> fill_overprint_ops(std::optional<int> overprint) {
  std::vector<gir::graphics_state_op> ops;
  add_overprint_ops<gir::set_overprint_fill>(overprint, ops);
  return ops;
}

std::vector<gir::graphics_state_op> stroke_color_ops(const pdf::color::color& c, gir::conversion conv,
                                                     std::optional<int> overprint, double opacity) {
  return color_ops<gir::set_color_stroke, gir::set_alpha_stroke, gir::set_overprint_stroke>(c, conv, overprint,
                                                                                            opacity);
}

std::vector<gir::graphics_state_op> fill_color_ops(const pdf::color::color& c, gir::conversion conv,
                                                   std::optional<int> overprint, double opacity) {
  return color_ops<gir::set_color_fill, gir::set_alpha_fill, gir::set_overprint_fill>(c, conv, overprint, opacity);
}

void append_fill_color_ops(const pdf::color::color& c, gir::conversion conv, std::optional<int> overprint,
                           double opacity, gir::text_object_ops& ops) {
  // Each operation goes straight to the end of the caller's list, wrapped as a text operation,
  // with no vector built in between.
  color_ops<gir::set_color_fill, gir::set_alpha_fill, gir::set_overprint_fill>(
      c, conv, overprint, opacity, [&](gir::graphics_state_op&& op) { ops.emplace_back(gir::graphics_state{std::move(op)}); });
}

std::vector<gir::graphics_state_op> stroke_color_ops(const paint_color& p, gir::conversion conv) {
  return stroke_color_ops(p.color, conv, p.overprint, p.opacity);
}
std::vector<gir::graphics_state_op> fill_color_ops(const paint_color& p, gir::conversion conv) {
  return fill_color_ops(p.color, conv, p.overprint, p.opacity);
}
gir::graphics_object stroke_color_object(const paint_color& p, gir::conversion conv) {
  return gir::to_graphics_object(stroke_color_ops(p, conv));
}

namespace {
// Whether a colour kept with its conversion draws as p does under conv: the
// test of the kept last drawings below.
bool same_drawing(const paint_color& kept, gir::conversion kept_conv, const paint_color& p, gir::conversion conv) {
  return same_color_bits(kept.color, p.color) && same_bits(kept.opacity, p.opacity) &&
         kept.overprint == p.overprint && kept_conv == conv;
}
}  // namespace

// The result refers to this thread's kept list. The next call on the thread with a different
// colour or conversion refills that list, so a caller must use or copy the nodes before asking
// again.
const std::vector<gir::graphics_object>& stroke_color_nodes(const paint_color& p, gir::conversion conv) {
  struct kept {
    bool valid = false;
    paint_color colour;
    gir::conversion conv{};
    std::vector<gir::graphics_object> nodes;
  };
  thread_local kept k;
  if (k.valid && same_drawing(k.colour, k.conv, p, conv))
    return k.nodes;
  k.nodes.clear();
  for (const auto& op : stroke_color_ops(p, conv)) k.nodes.push_back(gir::to_graphics_object(op));
  k.colour = p;
  k.conv = conv;
  k.valid = true;
  return k.nodes;
}
gir::graphics_object fill_color_object(const paint_color& p, gir::conversion conv) {
  struct kept {
    bool valid = false;
    paint_color colour;
    gir::conversion conv{};
    gir::graphics_object object;
  };
  thread_local kept k;
  if (k.valid && same_drawing(k.colour, k.conv, p, conv))
    return k.object;
  // The slot is invalid until all its fields are replaced, so an exception while building cannot
  // leave a drawing paired with the wrong colour.
  k.valid = false;
  k.object = gir::to_graphics_object(fill_color_ops(p, conv));
  k.colour = p;
  k.conv = conv;
  k.valid = true;
  return k.object;
}
gir::graphics_object opaque_stroke_color_object(const pdf::color::color& c, gir::conversion conv) {
  // Passing no overprint mode and opacity 1 still issues both settings, so overprint or
  // transparency set earlier for stroking is turned off, not inherited.
  return gir::to_graphics_object(stroke_color_ops(c, conv, std::nullopt, 1));
}
gir::graphics_object opaque_fill_color_object(const pdf::color::color& c, gir::conversion conv) {
  return gir::to_graphics_object(fill_color_ops(c, conv, std::nullopt, 1));
}

// The style gives only the element's own wish: `none` becomes no_conversion and any other value
// auto_conversion. conversion_applies then weighs that wish against the document's setting and has
// the last word.
gir::conversion conversion_flag(const color_conversion::color_conversion& cc, const css::style::style& s) {
  const auto own = css::style::zelvar_pdf_color_conversion(s) == css::color_props::zelvar_pdf_color_conversion::none
                       ? color_conversion::element_conversion::no_conversion
                       : color_conversion::element_conversion::auto_conversion;
  return color_conversion::conversion_applies(cc, own) ? gir::conversion::color_conversion_on
                                                       : gir::conversion::color_conversion_off;
}

}  // namespace zelvar::writepdf::paint_color
