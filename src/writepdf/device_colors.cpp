/*
 * Sorts the PDF profile into one of four classes, then picks a treatment for each of the three
 * device spaces from that class, the output intent's colour space and the options. The result also
 * carries the intent itself. Nothing is written here; the answer depends on the arguments alone.
 */
#include "writepdf/device_colors.h"

namespace zelvar::writepdf::device_colors {

namespace {

using output_intent::short_colorspace;
using pdf::profile::profile_kind;

// Profiles that share a row of the policy; PDF/X-3 and PDF/X-4 are treated alike.
enum class profile_class : std::uint8_t { pdfa, pdfx_1a, pdfx_3_4, none };

profile_class class_of(const std::optional<pdf::profile::pdf_profile>& p) {
  // No profile and PDF/UA-1 end in the same class, since neither selects a colour row of its own.
  if (!p) return profile_class::none;
  switch (p->kind) {
    case profile_kind::pdfa_1a:
    case profile_kind::pdfa_1b:
    case profile_kind::pdfa_2a:
    case profile_kind::pdfa_2b:
    case profile_kind::pdfa_3a:
    case profile_kind::pdfa_3b: return profile_class::pdfa;
    case profile_kind::pdfx_1a_2001:
    case profile_kind::pdfx_1a_2003: return profile_class::pdfx_1a;
    case profile_kind::pdfx_3_2002:
    case profile_kind::pdfx_3_2003:
    case profile_kind::pdfx_4: return profile_class::pdfx_3_4;
    case profile_kind::pdfua_1: return profile_class::none;
  }
  // Reached only by a value outside the listed enumerators. The switch has no default, so a
  // compiler can warn when a new profile kind is not placed.
  return profile_class::none;
}

}  // namespace

// The whole policy in one place: a row per kind of profile and situation,
// each column one device space.
device_colors choose_device_colors(const resource::loader::loader& l, const metadata::pdf_options& options,
                                   const std::optional<pdf::profile::pdf_profile>& profile,
                                   const std::optional<output_intent::output_intent_in_pdf>& intent) {
  using R = device_rgb_use;
  using C = device_cmyk_use;
  using G = device_gray_use;
  const auto oi = output_intent::output_intent_short_colorspace(intent);
  // Narrower than oi_rgb: an RGB intent for which this is false still leaves DeviceRGB mapped to
  // sRGB under PDF/A and in the strict case without a profile.
  const bool s = output_intent::is_builtin_srgb_output_intent(l, intent);
  const bool oi_cmyk = oi == short_colorspace::short_colorspace_cmyk;
  const bool oi_rgb = oi == short_colorspace::short_colorspace_rgb;
  const bool sgray = options.embed_sgray;

  device_colors d;
  d.maybe_output_intent_in_pdf = intent;
  auto set = [&](R r, C c, G g) {
    d.use_device_rgb = r;
    d.use_device_cmyk = c;
    d.use_device_gray = g;
  };
  // Shared by the PDF/A row and the strict row without a profile. Example: PDF/A with a CMYK
  // intent and embed_sgray gives RGB mapped to sRGB, CMYK covered, and gray mapped to sGray
  // always.
  const R rgb_s_or_srgb = s ? R::device_rgb_covered_by_rgb_output_intent : R::device_rgb_map_to_srgb;
  switch (class_of(profile)) {
    case profile_class::pdfa:
      set(rgb_s_or_srgb,
          oi_cmyk ? C::device_cmyk_covered_by_cmyk_output_intent : C::device_cmyk_map_to_fallback_cmyk,
          !sgray || s ? G::device_gray_covered_by_output_intent : G::device_gray_map_to_sgray_always);
      break;
    case profile_class::pdfx_1a:
      set(R::device_rgb_is_device_dependent,
          oi_cmyk ? C::device_cmyk_covered_by_cmyk_output_intent : C::device_cmyk_is_device_dependent,
          G::device_gray_covered_by_output_intent);
      break;
    case profile_class::pdfx_3_4:
      // Here an RGB intent of either sort covers DeviceRGB, and gray maps to sGray whatever
      // embed_sgray says; the option counts only in the other branch.
      if (oi_rgb)
        set(R::device_rgb_covered_by_rgb_output_intent, C::device_cmyk_map_to_fallback_cmyk,
            G::device_gray_map_to_sgray_always);
      else
        set(R::device_rgb_map_to_srgb,
            oi_cmyk ? C::device_cmyk_covered_by_cmyk_output_intent : C::device_cmyk_map_to_fallback_cmyk,
            sgray ? G::device_gray_map_to_sgray_if_required : G::device_gray_covered_by_output_intent);
      break;
    case profile_class::none:
      // Lax colours replace mapping by device dependence: a space the intent does not cover is
      // left as it is. Without lax colours, RGB is either covered or mapped, and CMYK still stays
      // device-dependent unless a CMYK intent covers it.
      if (options.lax_colors && intent)
        set(oi_rgb ? R::device_rgb_covered_by_rgb_output_intent : R::device_rgb_is_device_dependent,
            oi_cmyk ? C::device_cmyk_covered_by_cmyk_output_intent : C::device_cmyk_is_device_dependent,
            G::device_gray_covered_by_output_intent);
      else if (options.lax_colors)
        set(R::device_rgb_is_device_dependent, C::device_cmyk_is_device_dependent, G::device_gray_is_device_dependent);
      else
        set(rgb_s_or_srgb,
            oi_cmyk ? C::device_cmyk_covered_by_cmyk_output_intent : C::device_cmyk_is_device_dependent,
            sgray ? (s ? G::device_gray_covered_by_output_intent : G::device_gray_map_to_sgray_if_required)
            : intent ? G::device_gray_covered_by_output_intent
                     : G::device_gray_is_device_dependent);
      break;
  }
  return d;
}

}  // namespace zelvar::writepdf::device_colors
