/*
 * Converts PDF colours, palettes and whole drawings to a destination ICC profile. make_colorconv
 * builds the transforms the destination's colour space needs, and the conversions then pick one by
 * the type of the source colour. Drawings are walked recursively: set-colour operations marked for
 * conversion are replaced, and the nodes above them are rebuilt. A subtree without changes comes
 * back as the same node, which is how each parent learns whether it must be rebuilt.
 */
#include "image/colorconv.h"

#include <stdexcept>
#include <string>
#include <type_traits>

#include "base/stack_guard.h"
#include "gir/gir.h"

namespace zelvar::colorconv {

namespace {

using lcms::mem_order;

std::vector<float> floats(std::initializer_list<double> v) {
  std::vector<float> out;
  for (double d : v) out.push_back(static_cast<float>(d));
  return out;
}

// The number of components tells the space: 1 is gray, 4 is CMYK, and anything else is read as
// RGB, so the vector must then hold at least three values.
pdf::color::color converted(const std::vector<float>& v) {
  using namespace pdf::color;
  if (v.size() == 1) return converted_color{components_gray{v[0]}};
  if (v.size() == 4) return converted_color{components_cmyk{v[0], v[1], v[2], v[3]}};
  return converted_color{components_rgb{v[0], v[1], v[2]}};
}

}  // namespace

// The destination's black point compensation is a flag in lcms, not an intent, so each _bpc
// variant shares its intent with the plain one and differs only in the flags. The pixel cache is
// off in every case.
std::pair<lcms::rendering_intent, lcms::flags> rendering_intent_to_lcms(color_conversion::rendering_intent i) {
  using ri = color_conversion::rendering_intent;
  using li = lcms::rendering_intent;
  switch (i) {
    case ri::absolute_colorimetric: return {li::intent_absolute_colorimetric, lcms::flags_no_cache};
    case ri::relative_colorimetric: return {li::intent_relative_colorimetric, lcms::flags_no_cache};
    case ri::relative_colorimetric_bpc: return {li::intent_relative_colorimetric, lcms::flags_bpc_no_cache};
    case ri::perceptual: return {li::intent_perceptual, lcms::flags_no_cache};
    case ri::perceptual_bpc: return {li::intent_perceptual, lcms::flags_bpc_no_cache};
    case ri::saturation: return {li::intent_saturation, lcms::flags_no_cache};
    case ri::saturation_bpc: return {li::intent_saturation, lcms::flags_bpc_no_cache};
  }
  // Reached only by a value outside the enumerators; it is treated as relative colorimetric with
  // black point compensation.
  return {li::intent_relative_colorimetric, lcms::flags_bpc_no_cache};
}

result<colorconv_transforms> make_colorconv(const log::log& g, const resource::loader::loader& l,
                                            const icc_cache::icc_cache& c, const lcms::profile& dest,
                                            color_conversion::rendering_intent intent) {
  auto space = lcms::profile_color_space(dest);
  // A raw number in place of a color_space is a signature without an enumerator here, so no pixel
  // layout could be chosen for it.
  if (std::holds_alternative<uint32_t>(space)) return make_error("unknown color space");
  const auto cs = std::get<lcms::color_space>(space);
  using lcms::color_space;
  if (cs != color_space::color_space_rgb && cs != color_space::color_space_gray && cs != color_space::color_space_cmyk)
    return make_error(std::string("unsupported ") + lcms::color_space_name(cs));
  auto srgb = icc_cache::srgb_profile(c);
  if (!srgb) return srgb.err();
  // Fetched before the branch on the destination, so a failure here ends the call for a CMYK
  // destination as well.
  auto cmyk = icc_cache::cmyk_profile(g, l, c);
  if (!cmyk) return cmyk.err();
  const auto [lcms_intent, flags] = rendering_intent_to_lcms(intent);
  const auto failed = make_error("could not create color transform");
  // A CMYK destination needs no transform from CMYK, since such colours keep their components, but
  // it needs the table that gives grays as black ink alone.
  if (cs == color_space::color_space_cmyk) {
    auto from_srgb = lcms::create_transform(*srgb, mem_order::mem_order_rgb_8, dest, mem_order::mem_order_cmyk_8,
                                            lcms_intent, flags);
    auto table = gray_to_k::make_gray_to_k(*srgb, dest);
    if (!from_srgb || !table) return failed;
    return colorconv_transforms{to_cmyk{*from_srgb, *table}};
  }
  // Gray and RGB destinations differ only in the output layout, which both transforms must share
  // because converted reads the space from the component count.
  const mem_order out = cs == color_space::color_space_gray ? mem_order::mem_order_gray_8 : mem_order::mem_order_rgb_8;
  auto from_srgb = lcms::create_transform(*srgb, mem_order::mem_order_rgb_8, dest, out, lcms_intent, flags);
  auto from_cmyk = lcms::create_transform(cmyk->profile, mem_order::mem_order_cmyk_8, dest, out, lcms_intent, flags);
  if (!from_srgb || !from_cmyk) return failed;
  if (cs == color_space::color_space_gray) return colorconv_transforms{to_gray{*from_srgb, *from_cmyk}};
  return colorconv_transforms{to_rgb{*from_srgb, *from_cmyk}};
}

// The result is a converted_color for each source type handled here. Any other alternative is
// returned as it came, so a colour that is already a converted_color is not converted twice.
pdf::color::color convert_pdf_color(const colorconv& cc, const pdf::color::color& color) {
  using namespace pdf::color;
  const auto& t = cc.colorconv_transforms;
  if (const auto* c = std::get_if<rgb>(&color)) {
    const lcms::transform& from = std::visit([](const auto& x) -> const lcms::transform& { return x.from_srgb; }, t);
    return converted(lcms::transform_color(from, floats({c->r, c->g, c->b})));
  }
  if (const auto* c = std::get_if<gray>(&color)) {
    const double v = pdf::number_to_float(c->level);
    // Black ink only: sending the gray through the sRGB transform could mix in the other three
    // inks.
    if (const auto* k = std::get_if<to_cmyk>(&t))
      return converted_color{components_cmyk{0, 0, 0, gray_to_k::lookup(k->gray_to_k, static_cast<float>(v))}};
    // Without a table, a gray is sent as sRGB with three equal components, so a level of 0.5 goes
    // in as (0.5, 0.5, 0.5).
    const lcms::transform& from = std::visit([](const auto& x) -> const lcms::transform& { return x.from_srgb; }, t);
    return converted(lcms::transform_color(from, floats({v, v, v})));
  }
  if (const auto* c = std::get_if<cmyk>(&color)) {
    // The components stay as they are; only the type changes, which marks the colour as being in
    // the destination's space.
    if (std::holds_alternative<to_cmyk>(t)) return converted_color{components_cmyk{c->c, c->m, c->y, c->k}};
    // to_cmyk was handled above, so whatever is not to_rgb must be to_gray and std::get cannot
    // throw.
    const lcms::transform& from =
        std::holds_alternative<to_rgb>(t) ? std::get<to_rgb>(t).from_cmyk : std::get<to_gray>(t).from_cmyk;
    return converted(lcms::transform_color(from, floats({c->c, c->m, c->y, c->k})));
  }
  return color;
}

// Here n counts palette entries of three RGB bytes each, so 256 entries need at least 768 bytes.
// The product is taken in 64 bits to keep a large n from overflowing past the check, and bytes
// after the last entry are ignored.
bytes::bytes convert_palette(const colorconv& cc, int n, const bytes::bytes& palette) {
  if (n < 0 || int64_t{n} * 3 > palette.length()) throw std::out_of_range("palette index out of range");
  const lcms::transform& from =
      std::visit([](const auto& x) -> const lcms::transform& { return x.from_srgb; }, cc.colorconv_transforms);
  return lcms::transform_pixels(from, palette.data(), n);
}

namespace {

using gir::graphics_object;

// The colour of a fill or stroke in a drawing. A document that must meet a
// profile keeps its grays as gray even in a CMYK destination, so that the
// content stays in the device gray the profile's output intent describes;
// the level is the gray whose ink equals the table's K.
pdf::color::color convert_drawn_color(const colorconv& cc, const pdf::color::color& color) {
  const auto* g = std::get_if<pdf::color::gray>(&color);
  const auto* k = std::get_if<to_cmyk>(&cc.colorconv_transforms);
  // All three conditions must hold; with another destination or option, a gray takes the ordinary
  // route.
  if (g && k && cc.colorconv_option == colorconv_option::colorconv_opt_required_for_profile) {
    const float ink = gray_to_k::lookup(k->gray_to_k, static_cast<float>(pdf::number_to_float(g->level)));
    // Ink and gray level run in opposite directions: a table value of 0.25 gives a level of 0.75.
    return pdf::color::gray{pdf::number::of_float(1.0 - ink)};
  }
  return convert_pdf_color(cc, color);
}

// The operation converted, or nothing when it stays as it is.
std::optional<gir::graphics_state_op> convert_op(const colorconv& cc, const gir::graphics_state_op& op) {
  return std::visit(
      [&](const auto& o) -> std::optional<gir::graphics_state_op> {
        using T = std::decay_t<decltype(o)>;
        if constexpr (std::is_same_v<T, gir::set_color_fill> || std::is_same_v<T, gir::set_color_stroke>) {
          // Operations not marked for conversion keep their colour, which the caller sees as an
          // empty result and answers with the original node.
          if (o.conversion != color_conversion::color_conversion_bool::color_conversion_on) return std::nullopt;
          // The mark is carried over, so the new operation differs from the old one in its colour
          // only.
          return T{convert_drawn_color(cc, o.color), o.conversion};
        } else {
          return std::nullopt;
        }
      },
      op);
}

// Declared ahead because convert_child and convert_tree call each other.
graphics_object convert_tree(const colorconv& cc, const graphics_object& g);

// A child converted by a nested walk that runs on a fresh stack when this
// one runs low, so drawings nested without limit do not overflow it.
graphics_object convert_child(const colorconv& cc, const graphics_object& g) {
  return stack_guard::run([&] { return convert_tree(cc, g); });
}

// Once the content is in the destination's colours, a group that names an RGB blending space would
// no longer match it, so both RGB spaces become the destination's. Other values stay.
gir::transparency_group_colorspace group_space(gir::transparency_group_colorspace s) {
  using enum gir::transparency_group_colorspace;
  if (s == transparency_group_colorspace_sRGB || s == transparency_group_colorspace_linearRGB)
    return transparency_group_colorspace_match_colorconv_target;
  return s;
}

// Each branch returns g itself when nothing below it changed, and parents test this with
// same_node, which compares identity and not content. A new branch must do the same, since
// returning an equal copy would rebuild every ancestor.
graphics_object convert_tree(const colorconv& cc, const graphics_object& g) {
  return std::visit(
      [&](const auto& n) -> graphics_object {
        using T = std::decay_t<decltype(n)>;
        if constexpr (std::is_same_v<T, gir::compound>) {
          gir::compound out;
          out.children.reserve(n.children.size());
          bool changed = false;
          for (const auto& child : n.children) {
            // Every child is collected, changed or not, because a later one may still force a
            // rebuild. If one of three children changes, the new compound holds that one's
            // replacement and the two original nodes.
            out.children.push_back(convert_child(cc, child));
            changed = changed || !out.children.back().same_node(child);
          }
          return changed ? graphics_object(std::move(out)) : g;
        } else if constexpr (std::is_same_v<T, gir::annotated>) {
          graphics_object object = convert_child(cc, n.object);
          return object.same_node(n.object) ? g : graphics_object(gir::annotated{object, n.annotation});
        } else if constexpr (std::is_same_v<T, gir::graphics_state>) {
          auto op = convert_op(cc, n.op);
          return op ? graphics_object(gir::graphics_state{*op}) : g;
        } else if constexpr (std::is_same_v<T, gir::special_graphics_state>) {
          const auto* s = std::get_if<gir::save_graphics_state>(&n.op);
          // Only a saved state encloses an object to walk into; the other operations of this kind
          // are kept.
          if (!s) return g;
          graphics_object object = convert_child(cc, s->object);
          return object.same_node(s->object) ? g
                                             : graphics_object(gir::special_graphics_state{gir::save_graphics_state{object}});
        } else if constexpr (std::is_same_v<T, gir::text_object>) {
          // Works on a flat copy whose operations can be replaced in place; the copy is dropped
          // when no colour changed, so the original text object is kept.
          gir::text_object out = gir::flattened(n);
          bool changed = false;
          for (auto& op : out.ops)
            if (auto* s = std::get_if<gir::graphics_state>(&op))
              if (auto converted = convert_op(cc, s->op)) {
                s->op = *converted;
                changed = true;
              }
          return changed ? graphics_object(std::move(out)) : g;
        } else if constexpr (std::is_same_v<T, gir::transparency_group>) {
          // Starts as a full copy so that the group's other settings survive. A new colour space
          // alone is enough to replace the node, even if the body is untouched.
          gir::transparency_group out = n;
          out.group.transp_group_body = convert_child(cc, n.group.transp_group_body);
          out.group.transp_group_colorspace = group_space(n.group.transp_group_colorspace);
          const bool changed = !out.group.transp_group_body.same_node(n.group.transp_group_body) ||
                               out.group.transp_group_colorspace != n.group.transp_group_colorspace;
          return changed ? graphics_object(std::move(out)) : g;
        } else if constexpr (std::is_same_v<T, gir::filter>) {
          graphics_object content = convert_child(cc, n.content);
          if (content.same_node(n.content)) return g;
          gir::filter out = n;
          out.content = content;
          return graphics_object(std::move(out));
        } else {
          // Paths and text state carry no colour; images and form XObjects
          // are converted by their own writers.
          return g;
        }
      },
      g.get().v);
}

}  // namespace

// Enters through convert_child, so the outermost node gets the same stack check as nested ones.
graphics_object convert_graphics_object(const colorconv& cc, const graphics_object& g) {
  return convert_child(cc, g);
}

simple_colorconv_dest simple_dest(const colorconv& cc) {
  // Decided by the position of the alternative in the variant, so reordering the alternatives
  // would change the answers without a compile error.
  switch (cc.colorconv_dest_profile_ref.index()) {
    case 0: return simple_colorconv_dest::icc_ref;
    case 1: return simple_colorconv_dest::implicit_ref_to_output_intent;
    default: return simple_colorconv_dest::dest_profile_not_embedded;
  }
}

}  // namespace zelvar::colorconv
