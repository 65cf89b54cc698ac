#pragma once
// The output intent of PDF/A and PDF/X files: which ICC profile names the
// output the file is made for (the user's, or the built-in sRGB profile when
// a PDF/A profile needs one), whether that profile is acceptable for the PDF
// profile, and the profile stream with its OutputIntent dictionary.
//
// What is written is kept as `output_intent_in_pdf`, which the device
// colour policy and colour conversion consult.
#include <optional>
#include <string>

#include "base/bytes.h"
#include "image/lcms.h"
#include "log/log.h"
#include "pdf/profile.h"
#include "pdf/writer.h"
#include "resource/loader.h"
#include "writepdf/colorspace.h"
#include "writepdf/metadata.h"

namespace zelvar::writepdf::output_intent {

enum class short_colorspace : std::uint8_t { short_colorspace_rgb, short_colorspace_cmyk, short_colorspace_gray };

struct icc_info {
  resource::locator::locator icc_locator;
  bytes::bytes bytes;
  lcms::profile profile;
  short_colorspace colorspace = short_colorspace::short_colorspace_rgb;
  std::string description;
};

// The profile as written: the stream that DestOutputProfile names.
struct output_intent_in_pdf {
  resource::locator::locator oi_locator;
  bytes::bytes oi_bytes;
  lcms::profile oi_lcms_profile;
  short_colorspace oi_short_colorspace = short_colorspace::short_colorspace_rgb;
  pdf::ref oi_icc_ref;
};

struct chosen_output_intent {
  pdf::profile::output_intent_type type = pdf::profile::output_intent_type::pdfa_output_intent;
  icc_info info;
};

// Nothing when none is asked for or the one asked for is refused; a
// profile that needs one and gets none is a profile error ("output intent
// ICC profile required for ") that turns identification off.
std::optional<chosen_output_intent> choose_output_intent(const log::log& g, const resource::loader::loader& l,
                                                         const metadata::pdf_options& options,
                                                         metadata::identify_pdf_profile& flag,
                                                         colorspace::colorspace_map& m);

// Loads the profile and checks its class, colour space, version and
// description, in that order; each refusal is an error in the profile's file.
// A file that cannot be loaded is remembered in the map as having no stream.
std::optional<icc_info> load_output_intent_profile(const log::log& g, const resource::loader::loader& l,
                                                   const std::optional<pdf::profile::pdf_profile>& profile,
                                                   pdf::profile::output_intent_type type,
                                                   const resource::locator::locator& loc,
                                                   colorspace::colorspace_map& m);

// Writes the profile stream (once per document, shared with any other use
// of the same bytes) and the OutputIntent dictionary under `r`. Under
// PDF/X-4 a CMYK intent's profile becomes the document's only CMYK ICC
// space.
output_intent_in_pdf write_output_intent(pdf::ref r, const chosen_output_intent& intent, colorspace::colorspace_map& m,
                                         pdf::pdf_writer& w);

// Whether the intent written is the installation's sRGB profile file.
bool is_builtin_srgb_output_intent(const resource::loader::loader& l, const std::optional<output_intent_in_pdf>& oi);
std::optional<short_colorspace> output_intent_short_colorspace(const std::optional<output_intent_in_pdf>& oi);

}  // namespace zelvar::writepdf::output_intent
