/*
 * Chooses the colour space in which a page's transparency is blended, from the page's request, the
 * PDF profile and the document's device colour policies. A request for a specific model is weighed
 * against the profile and the output intent, while an automatic one follows the output intent
 * directly. A specific model that cannot be used is logged and replaced by what the output intent
 * gives, so a refusal still yields a colour space.
 */
#include "paint/page_content_blend.h"

#include <string>

namespace zelvar::writepdf::page_content_blend {

namespace {

namespace cs = colorspace;
namespace dcl = device_colors;
using oi = output_intent::short_colorspace;
using space = pdf::color::colorspace;

const space rgb = pdf::color::device_rgb{}, cmyk = pdf::color::device_cmyk{}, gray = pdf::color::device_gray{};

// What the output intent written makes of blending, each model by its own
// policy.
cs::group_colorspace from_output_intent(const dcl::device_colors& dc, const output_intent::output_intent_in_pdf& i) {
  switch (i.oi_short_colorspace) {
    case oi::short_colorspace_rgb:
      switch (dc.use_device_rgb) {
        // The group carries the intent's own ICC reference here, whereas an explicit rgb request
        // under the same policy refers to the output intent instead.
        case dcl::device_rgb_use::device_rgb_map_to_srgb: return cs::group_icc_based{i.oi_icc_ref};
        case dcl::device_rgb_use::device_rgb_covered_by_rgb_output_intent: return cs::refers_to_output_intent{rgb};
        case dcl::device_rgb_use::device_rgb_is_device_dependent: return cs::device_dependent{rgb};
      }
      break;
    case oi::short_colorspace_gray:
      switch (dc.use_device_gray) {
        case dcl::device_gray_use::device_gray_map_to_sgray_always:
        case dcl::device_gray_use::device_gray_map_to_sgray_if_required: return cs::group_icc_based{i.oi_icc_ref};
        case dcl::device_gray_use::device_gray_covered_by_output_intent: return cs::refers_to_output_intent{gray};
        case dcl::device_gray_use::device_gray_is_device_dependent: return cs::device_dependent{gray};
      }
      break;
    case oi::short_colorspace_cmyk:
      if (dc.use_device_cmyk == dcl::device_cmyk_use::device_cmyk_is_device_dependent)
        return cs::device_dependent{cmyk};
      return cs::refers_to_output_intent{cmyk};
  }
  // Reached only when a model or policy value matches none of the cases above; the inner breaks
  // also land here.
  return cs::device_dependent{rgb};
}

// Warns, then answers as an automatic request would. For example, rgb refused under a CMYK intent
// whose policy is not device dependent gives a reference to that intent with cmyk, so the result's
// model can differ from the one asked for.
cs::group_colorspace refused(const log::log& g, const char* model, const dcl::device_colors& dc,
                             const output_intent::output_intent_in_pdf& i) {
  log::warning(g, log::internal{},
               std::string("unable to use blending color space '") + model + "' due to PDF profile");
  return from_output_intent(dc, i);
}

}  // namespace

std::optional<cs::group_colorspace> blending_colorspace(const log::log& g,
                                                        const std::optional<pdf::profile::pdf_profile>& profile,
                                                        const dcl::device_colors& dc, pack::page_colorspace request) {
  const auto& intent = dc.maybe_output_intent_in_pdf;
  // Every PDF/A and PDF/X profile; PDF/UA alone asks nothing of colour.
  const bool strict = profile && pdf::profile::restricts_blending_color_space(*profile);
  switch (request) {
    case pack::page_colorspace::page_colorspace_none: return std::nullopt;
    case pack::page_colorspace::page_colorspace_auto:
      // The profile is not consulted for automatic requests: without an intent the answer is
      // device-dependent rgb even under a strict profile.
      if (!intent) return cs::device_dependent{rgb};
      return from_output_intent(dc, *intent);
    case pack::page_colorspace::page_colorspace_rgb:
      // An explicit model is taken as asked unless a restricting profile and an output intent are
      // both present. The dereferences of the intent further down this case rely on this return.
      if (!strict || !intent) return cs::device_dependent{rgb};
      switch (dc.use_device_rgb) {
        case dcl::device_rgb_use::device_rgb_covered_by_rgb_output_intent: return cs::refers_to_output_intent{rgb};
        case dcl::device_rgb_use::device_rgb_map_to_srgb:
          // Mapped rgb can point at the intent only if the intent is itself RGB; with a gray or
          // CMYK intent the group must name the mapped colour space.
          if (intent->oi_short_colorspace == oi::short_colorspace_rgb) return cs::refers_to_output_intent{rgb};
          return cs::refers_to_mapped_colorspace{rgb};
        case dcl::device_rgb_use::device_rgb_is_device_dependent: return refused(g, "rgb", dc, *intent);
      }
      break;
    case pack::page_colorspace::page_colorspace_cmyk:
      if (!strict || !intent) return cs::device_dependent{cmyk};
      switch (dc.use_device_cmyk) {
        case dcl::device_cmyk_use::device_cmyk_covered_by_cmyk_output_intent:
          return cs::refers_to_output_intent{cmyk};
        case dcl::device_cmyk_use::device_cmyk_map_to_fallback_cmyk: return cs::refers_to_mapped_colorspace{cmyk};
        case dcl::device_cmyk_use::device_cmyk_is_device_dependent: return refused(g, "cmyk", dc, *intent);
      }
      break;
    case pack::page_colorspace::page_colorspace_gray:
      if (!strict || !intent) return cs::device_dependent{gray};
      if (dc.use_device_gray != dcl::device_gray_use::device_gray_is_device_dependent)
        return cs::refers_to_output_intent{gray};
      return refused(g, "gray", dc, *intent);
  }
  // A value that no case handles ends like an explicit none: no blending colour space.
  return std::nullopt;
}

}  // namespace zelvar::writepdf::page_content_blend
