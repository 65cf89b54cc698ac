#include "image/colorconv.h"

#include <stdexcept>
#include <string>

namespace zelvar::colorconv {

namespace {

using lcms::mem_order;

double as_float(const pdf::number& n) { return n.is_int() ? static_cast<double>(n.i) : n.f; }

std::vector<float> floats(std::initializer_list<double> v) {
  std::vector<float> out;
  for (double d : v) out.push_back(static_cast<float>(d));
  return out;
}

pdf::color::color converted(const std::vector<float>& v) {
  using namespace pdf::color;
  if (v.size() == 1) return converted_color{components_gray{v[0]}};
  if (v.size() == 4) return converted_color{components_cmyk{v[0], v[1], v[2], v[3]}};
  return converted_color{components_rgb{v[0], v[1], v[2]}};
}

}  // namespace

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
  return {li::intent_relative_colorimetric, lcms::flags_bpc_no_cache};
}

result<colorconv_transforms> make_colorconv(const log::log& g, const resource::loader::loader& l,
                                            const icc_cache::icc_cache& c, const lcms::profile& dest,
                                            color_conversion::rendering_intent intent) {
  auto space = lcms::profile_color_space(dest);
  if (std::holds_alternative<uint32_t>(space)) return make_error("unknown color space");
  const auto cs = std::get<lcms::color_space>(space);
  using lcms::color_space;
  if (cs != color_space::color_space_rgb && cs != color_space::color_space_gray && cs != color_space::color_space_cmyk)
    return make_error(std::string("unsupported ") + lcms::color_space_name(cs));
  auto srgb = icc_cache::srgb_profile(c);
  if (!srgb) return srgb.err();
  auto cmyk = icc_cache::cmyk_profile(g, l, c);
  if (!cmyk) return cmyk.err();
  const auto [lcms_intent, flags] = rendering_intent_to_lcms(intent);
  const auto failed = make_error("could not create color transform");
  if (cs == color_space::color_space_cmyk) {
    auto from_srgb = lcms::create_transform(*srgb, mem_order::mem_order_rgb_8, dest, mem_order::mem_order_cmyk_8,
                                            lcms_intent, flags);
    auto table = gray_to_k::make_gray_to_k(*srgb, dest);
    if (!from_srgb || !table) return failed;
    return colorconv_transforms{to_cmyk{*from_srgb, *table}};
  }
  const mem_order out = cs == color_space::color_space_gray ? mem_order::mem_order_gray_8 : mem_order::mem_order_rgb_8;
  auto from_srgb = lcms::create_transform(*srgb, mem_order::mem_order_rgb_8, dest, out, lcms_intent, flags);
  auto from_cmyk = lcms::create_transform(cmyk->profile, mem_order::mem_order_cmyk_8, dest, out, lcms_intent, flags);
  if (!from_srgb || !from_cmyk) return failed;
  if (cs == color_space::color_space_gray) return colorconv_transforms{to_gray{*from_srgb, *from_cmyk}};
  return colorconv_transforms{to_rgb{*from_srgb, *from_cmyk}};
}

pdf::color::color convert_pdf_color(const colorconv& cc, const pdf::color::color& color) {
  using namespace pdf::color;
  const auto& t = cc.colorconv_transforms;
  if (const auto* c = std::get_if<rgb>(&color)) {
    const lcms::transform& from = std::visit([](const auto& x) -> const lcms::transform& { return x.from_srgb; }, t);
    return converted(lcms::transform_color(from, floats({c->r, c->g, c->b})));
  }
  if (const auto* c = std::get_if<gray>(&color)) {
    const double v = as_float(c->level);
    if (const auto* k = std::get_if<to_cmyk>(&t))
      return converted_color{components_cmyk{0, 0, 0, gray_to_k::lookup(k->gray_to_k, static_cast<float>(v))}};
    const lcms::transform& from = std::visit([](const auto& x) -> const lcms::transform& { return x.from_srgb; }, t);
    return converted(lcms::transform_color(from, floats({v, v, v})));
  }
  if (const auto* c = std::get_if<cmyk>(&color)) {
    if (std::holds_alternative<to_cmyk>(t)) return converted_color{components_cmyk{c->c, c->m, c->y, c->k}};
    const lcms::transform& from =
        std::holds_alternative<to_rgb>(t) ? std::get<to_rgb>(t).from_cmyk : std::get<to_gray>(t).from_cmyk;
    return converted(lcms::transform_color(from, floats({c->c, c->m, c->y, c->k})));
  }
  return color;
}

bytes::bytes convert_palette(const colorconv& cc, int n, const bytes::bytes& palette) {
  if (n < 0 || int64_t{n} * 3 > palette.length()) throw std::out_of_range("palette index out of range");
  const lcms::transform& from =
      std::visit([](const auto& x) -> const lcms::transform& { return x.from_srgb; }, cc.colorconv_transforms);
  return lcms::transform_pixels(from, palette.data(), n);
}

simple_colorconv_dest simple_dest(const colorconv& cc) {
  switch (cc.colorconv_dest_profile_ref.index()) {
    case 0: return simple_colorconv_dest::icc_ref;
    case 1: return simple_colorconv_dest::implicit_ref_to_output_intent;
    default: return simple_colorconv_dest::dest_profile_not_embedded;
  }
}

}  // namespace zelvar::colorconv
