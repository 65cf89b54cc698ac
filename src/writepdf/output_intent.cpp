/*
 * Chooses, checks and writes the ICC profile of the output intent. choose_output_intent decides
 * which file to try and load_output_intent_profile accepts or refuses it; write_output_intent
 * takes the accepted result and returns the record that the two queries at the end read. The
 * colorspace map is shared by loading and writing, and ties a profile's URL to its stream or to
 * none. A refusal is logged and gives an empty result, while a profile stream that cannot be
 * written throws.
 */
#include "writepdf/output_intent.h"

#include <cstdio>

#include "base/abort.h"
#include "image/icc_cache.h"

namespace zelvar::writepdf::output_intent {

namespace {

namespace lc = resource::locator;
using pdf::profile::output_intent_type;

constexpr const char* builtin_srgb = "icc/sRGB_IEC61966-2-1_black_scaled.icc";

// Pads to eight digits, so 0xAB gives 000000AB; with the terminator that takes 9 of the 16 bytes.
std::string hex_signature(std::uint32_t s) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%08X", s);
  return buf;
}

std::string profile_display(const pdf::profile::pdf_profile& p) {
  return pdf::profile::profile_name(pdf::profile::pdf_profile_name_alt::only_pdfa, p);
}

}  // namespace

std::optional<icc_info> load_output_intent_profile(const log::log& g, const resource::loader::loader& l,
                                                   const std::optional<pdf::profile::pdf_profile>& profile,
                                                   output_intent_type type, const lc::locator& loc,
                                                   colorspace::colorspace_map& m) {
  const log::log_context where = log::file{log::filename{lc::display_string(loc)}};
  auto loaded = icc_cache::load_icc_profile(g, l, loc);
  if (!loaded) {
    log::error(g, where, loaded.message());
    // Only a failed load is recorded this way. The refusals further down leave the map as it was.
    colorspace::set_loc_ref(m, loc.locator_url, std::nullopt);
    return std::nullopt;
  }
  auto& [bytes, prof] = *loaded;
  const std::string for_what = profile ? "for " + profile_display(*profile) + " output intent" : "for output intent";

  const auto cls = lcms::profile_device_class(prof);
  // A raw number here means the class was not recognised. It has to be dealt with before the
  // std::get below, which would throw on it; the colour space is handled the same way.
  if (const auto* raw = std::get_if<std::uint32_t>(&cls)) {
    log::error(g, where, "unknown ICC device class: 0x" + hex_signature(*raw));
    return std::nullopt;
  }
  const auto dc = std::get<lcms::device_class>(cls);
  // An output class profile passes for either type of intent, a display class profile only when
  // the intent is not a PDF/X one.
  const bool class_ok = dc == lcms::device_class::device_class_output ||
                        (type != output_intent_type::pdfx_output_intent && dc == lcms::device_class::device_class_display);
  if (!class_ok) {
    log::error(g, where, std::string("invalid ICC profile class '") + lcms::device_class_name(dc) + "' " + for_what);
    return std::nullopt;
  }

  const auto cs = lcms::profile_color_space(prof);
  if (const auto* raw = std::get_if<std::uint32_t>(&cs)) {
    log::error(g, where, "unknown ICC color space: 0x" + hex_signature(*raw));
    return std::nullopt;
  }
  std::optional<short_colorspace> shortcs;
  // Leaving shortcs empty means refusal. That covers spaces other than RGB, CMYK and gray, and
  // also RGB for a PDF/X-1a intent, which shares the same error message.
  switch (std::get<lcms::color_space>(cs)) {
    case lcms::color_space::color_space_rgb:
      if (!(type == output_intent_type::pdfx_output_intent && profile && pdf::profile::is_pdfx_1a(*profile)))
        shortcs = short_colorspace::short_colorspace_rgb;
      break;
    case lcms::color_space::color_space_cmyk: shortcs = short_colorspace::short_colorspace_cmyk; break;
    case lcms::color_space::color_space_gray: shortcs = short_colorspace::short_colorspace_gray; break;
    default: break;
  }
  if (!shortcs) {
    log::error(g, where, "invalid ICC profile color space " + for_what);
    return std::nullopt;
  }
  // Without a PDF profile there is no version limit.
  if (profile && lcms::profile_version(prof) >= 4.0f && !pdf::profile::allows_icc_v4(*profile)) {
    log::error(g, where, "ICC profile v4 not supported by " + profile_display(*profile));
    return std::nullopt;
  }
  // The text is needed later: write_output_intent uses it for both Info and
  // OutputConditionIdentifier, so an empty one is refused here.
  auto description = lcms::profile_info(prof, lcms::info_type::info_description);
  if (!description || description->empty()) {
    log::error(g, where, "could not get ICC profile description");
    return std::nullopt;
  }
  // The raw bytes travel with the parsed profile because the bytes are what gets embedded.
  return icc_info{loc, std::move(bytes), std::move(prof), *shortcs, *description};
}

std::optional<chosen_output_intent> choose_output_intent(const log::log& g, const resource::loader::loader& l,
                                                         const metadata::pdf_options& options,
                                                         metadata::identify_pdf_profile& flag,
                                                         colorspace::colorspace_map& m) {
  const auto& profile = options.pdf_profile;
  const std::optional<output_intent_type> required = profile ? pdf::profile::output_intent(*profile) : std::nullopt;
  std::optional<chosen_output_intent> chosen;
  if (options.pdf_output_intent) {
    // With no PDF profile, or one that asks for no intent, the user's file is still checked and
    // later written as a PDF/A intent, so a display class profile is accepted.
    const auto type = required.value_or(output_intent_type::pdfa_output_intent);
    if (auto info = load_output_intent_profile(g, l, profile, type, *options.pdf_output_intent, m))
      chosen = chosen_output_intent{type, std::move(*info)};
  } else if (required == output_intent_type::pdfa_output_intent) {
    // Reached only when the user named no file: a named file that is refused does not fall back to
    // the built-in one. A PDF/X profile has no fallback either and ends in the error below.
    if (auto info = load_output_intent_profile(g, l, profile, *required, resource::loader::prefix_locator(l, builtin_srgb), m))
      chosen = chosen_output_intent{*required, std::move(*info)};
  }
  // required is set only from a profile, so *profile can be read here. When no intent is required,
  // a refused file costs just the error already logged, and the flag stays as it was.
  if (!chosen && required) {
    log::error(g, log::internal{}, "output intent ICC profile required for " + profile_display(*profile));
    log::note_failure(g, log::fail_type::pdf_profile_error_fail);
    flag = metadata::identify_pdf_profile::no_identify_pdf_profile;
  }
  return chosen;
}

output_intent_in_pdf write_output_intent(pdf::ref r, const chosen_output_intent& intent, colorspace::colorspace_map& m,
                                         pdf::pdf_writer& w) {
  const short_colorspace cs = intent.info.colorspace;
  // Number of colour components. Gray is the last arm, which holds as long as the enum has just
  // these three values.
  const int n = cs == short_colorspace::short_colorspace_rgb ? 3 : cs == short_colorspace::short_colorspace_cmyk ? 4 : 1;
  const auto stream = colorspace::write_icc_profile(m, w, n, intent.info.bytes);
  if (!stream) throw abort::program_error("write_output_intent: write error");
  // From here on the map gives this URL a stream, where a failed load gives it none.
  colorspace::set_loc_ref(m, intent.info.icc_locator.locator_url, *stream);
  // An RGB or gray intent leaves this setting of the map untouched, under PDF/X-4 too.
  if (w.profile && pdf::profile::is_pdfx_4(*w.profile) && cs == short_colorspace::short_colorspace_cmyk)
    colorspace::set_unique_output_intent_cmyk(m, *stream);
  const pdf::object description = pdf::text_string(intent.info.description);
  pdf::write_object(
      w, r,
      pdf::dict{{pdf::name{"Type"}, pdf::name_obj("OutputIntent")},
                {pdf::name{"S"}, pdf::name_obj(intent.type == pdf::profile::output_intent_type::pdfx_output_intent
                                                   ? "GTS_PDFX"
                                                   : "GTS_PDFA1")},
                {pdf::name{"Info"}, description},
                {pdf::name{"OutputConditionIdentifier"}, description},
                {pdf::name{"DestOutputProfile"}, *stream}});
  return output_intent_in_pdf{intent.info.icc_locator, intent.info.bytes, intent.info.profile, cs, *stream};
}

// Compares URLs, not contents: a user's intent that names the same URL counts as built in, while a
// copy of the file elsewhere does not.
bool is_builtin_srgb_output_intent(const resource::loader::loader& l, const std::optional<output_intent_in_pdf>& oi) {
  return oi && oi->oi_locator.locator_url == resource::loader::prefix_locator(l, builtin_srgb).locator_url;
}

std::optional<short_colorspace> output_intent_short_colorspace(const std::optional<output_intent_in_pdf>& oi) {
  if (!oi) return std::nullopt;
  return oi->oi_short_colorspace;
}

}  // namespace zelvar::writepdf::output_intent
