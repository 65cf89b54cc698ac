/*
 * Chooses the ICC profile that colours are converted to and describes the conversion for the
 * writer. choose_conversion_target takes the output intent's profile or loads a separate target,
 * and make_profile_colorconv builds the transforms and settles how the file refers to the
 * destination: as a device space that is not embedded, as an ICC object, or through the output
 * intent. An empty result means that no conversion was set up.
 */
#include "writepdf/profile_colors.h"

namespace zelvar::writepdf::profile_colors {

namespace {

namespace cc = color_conversion;
using output_intent::short_colorspace;

cc::rendering_intent intent_of(const cc::maybe_rendering_intent& m) {
  if (const auto* i = std::get_if<cc::rendering_intent>(&m)) return *i;
  return cc::rendering_intent::relative_colorimetric_bpc;
}

bool is_none(const cc::color_conversion& o) {
  return std::holds_alternative<cc::color_conversion_none>(o) ||
         std::holds_alternative<cc::color_conversion_none_but_required_for_profile>(o);
}

// Whether the written output intent already stands for a destination of
// that model, so that a target kept out of the file is still described.
bool intent_covers(const std::optional<output_intent::output_intent_in_pdf>& intent,
                   const colorconv::colorconv_transforms& t) {
  const auto oi = output_intent::output_intent_short_colorspace(intent);
  if (!oi) return false;
  // Gray is covered by an output intent of any known colour space, while RGB and CMYK need their
  // own model. With a CMYK intent, a gray target is covered and an RGB target is not.
  if (std::holds_alternative<colorconv::to_gray>(t)) return true;
  if (std::holds_alternative<colorconv::to_rgb>(t)) return oi == short_colorspace::short_colorspace_rgb;
  return oi == short_colorspace::short_colorspace_cmyk;
}

}  // namespace

std::optional<colorconv::colorconv> make_profile_colorconv(
    const log::log& g, const resource::loader::loader& l, const icc_cache::icc_cache& cache,
    const cc::color_conversion& option, const std::optional<output_intent::output_intent_in_pdf>& intent,
    bool separate_target, const bytes::bytes& dest_bytes, const lcms::profile& dest, cc::rendering_intent rendering,
    bool no_embed, colorspace::colorspace_map& m, pdf::pdf_writer& w) {
  // Comes before any writing, so a failure here leaves the writer and the colour space map as they
  // were.
  auto transforms = colorconv::make_colorconv(g, l, cache, dest, rendering);
  if (!transforms) {
    log::error(g, log::internal{}, "unable to convert colors: " + transforms.message());
    return std::nullopt;
  }
  // Starts from RGB. The device space and n, the component count passed on with the ICC profile,
  // have to change together.
  pdf::color::colorspace device = pdf::color::device_rgb{};
  int n = 3;
  if (std::holds_alternative<colorconv::to_gray>(*transforms)) {
    device = pdf::color::device_gray{};
    n = 1;
  } else if (std::holds_alternative<colorconv::to_cmyk>(*transforms)) {
    device = pdf::color::device_cmyk{};
    n = 4;
  }
  const auto& profile = w.profile;
  const bool pdfx_1a = profile && pdf::profile::is_pdfx_1a(*profile);

  colorconv::colorconv out;
  out.colorconv_dest_profile = dest;
  out.colorconv_rendering_intent = rendering;
  out.colorconv_transforms = *transforms;
  // The none options also get here through from_intent. Their converter is built the same way but
  // marked as needed only for the profile.
  out.colorconv_option = is_none(option) ? colorconv::colorconv_option::colorconv_opt_required_for_profile
                                         : colorconv::colorconv_option::colorconv_opt_normal;

  bool embed = true;
  // A request not to embed is honoured without a PDF profile, for PDF/UA-1 and PDF/X-1a, or when
  // the intent covers the target. Under another profile, a CMYK target beside an RGB intent is
  // embedded after all, with a warning.
  if (separate_target && no_embed) {
    if (!profile || profile->kind == pdf::profile::profile_kind::pdfua_1 || pdfx_1a ||
        intent_covers(intent, *transforms))
      embed = false;
    else
      log::warning(g, log::internal{},
                   "will embed color conversion target ICC profile for PDF profile " +
                       pdf::profile::profile_name(pdf::profile::pdf_profile_name_alt::only_pdfa, *profile));
  }
  if (!embed) {
    out.colorconv_dest_profile_ref = colorconv::dest_profile_not_embedded{device};
    return out;
  }
  const auto r = colorspace::write_icc_profile(m, w, n, dest_bytes);
  if (r && !pdfx_1a) {
    out.colorconv_dest_profile_ref = colorconv::icc_ref{*r};
    // Only this outcome ties the converted colour space name to a profile object; the others carry
    // a device space.
    colorspace::set_named_colorspace_ref(m, pdf::color::converted_colorspace_name, *r);
  } else {
    // PDF/X-1a names no ICC space at all, and the PDF/X-4 CMYK intent's own
    // profile is the one CMYK space the file may have: both leave the
    // destination to the output intent.
    out.colorconv_dest_profile_ref = colorconv::implicit_ref_to_output_intent{device};
  }
  return out;
}

std::optional<colorconv::colorconv> choose_conversion_target(
    const log::log& g, const resource::loader::loader& l, const icc_cache::icc_cache& cache,
    const cc::color_conversion& option, const std::optional<output_intent::output_intent_in_pdf>& intent,
    colorspace::colorspace_map& m, pdf::pdf_writer& w) {
  // Passes false for both the separate target and the no-embed flag, as the profile is the output
  // intent's own. Without such a profile it returns empty and logs nothing itself.
  auto from_intent = [&](cc::rendering_intent rendering) -> std::optional<colorconv::colorconv> {
    auto oi = icc_cache::output_intent_profile(g, l, cache);
    if (!oi) return std::nullopt;
    return make_profile_colorconv(g, l, cache, option, intent, false, oi->bytes, oi->profile, rendering, false, m, w);
  };
  auto required = [&] {
    log::error(g, log::internal{}, "color conversion requires destination color profile");
    return std::nullopt;
  };
  if (is_none(option)) return from_intent(cc::rendering_intent::relative_colorimetric_bpc);
  if (const auto* o = std::get_if<cc::color_conversion_output_intent>(&option)) {
    // Tested ahead of from_intent so that a missing profile is reported, since this option asks
    // for conversion.
    if (!icc_cache::output_intent_profile(g, l, cache)) return required();
    return from_intent(intent_of(o->intent));
  }
  if (const auto* o = std::get_if<cc::color_conversion_full>(&option)) {
    if (!icc_cache::output_intent_profile(g, l, cache)) return required();
    return from_intent(intent_of(o->intent));
  }
  const auto& target = std::get<cc::color_conversion_target>(option);
  if (intent) {
    // The locator URL alone decides. On a match the intent's profile is reused, and the target's
    // own rendering intent and embed setting are not consulted.
    if (target.profile.locator_url == intent->oi_locator.locator_url)
      return from_intent(cc::rendering_intent::relative_colorimetric_bpc);
    // With an intent present, PDF/X-1a replaces a differing target by the intent's profile.
    // Without an intent this check is skipped and the target is loaded.
    if (w.profile && pdf::profile::is_pdfx_1a(*w.profile)) {
      log::warning(g, log::internal{}, "using output intent ICC profile for color conversion target");
      return from_intent(cc::rendering_intent::relative_colorimetric_bpc);
    }
  }
  auto loaded = icc_cache::load_icc_profile(g, l, target.profile);
  if (!loaded) {
    // Logs the cause under the profile's own name; required() then adds the general error and
    // gives the empty result.
    log::error(g, log::file{log::filename{resource::locator::display_string(target.profile)}}, loaded.message());
    return required();
  }
  return make_profile_colorconv(g, l, cache, option, intent, true, loaded->first, loaded->second,
                                intent_of(target.intent), target.embed == cc::maybe_embed_icc_profile::no_embed_icc_profile,
                                m, w);
}

}  // namespace zelvar::writepdf::profile_colors
