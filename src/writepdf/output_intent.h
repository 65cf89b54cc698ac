#pragma once
// The output intent of PDF/A and PDF/X files: which ICC profile names the
// output the file is made for (the user's, or the built-in sRGB profile when
// a PDF/A profile needs one), whether that profile is acceptable for the PDF
// profile, and the profile stream with its OutputIntent dictionary.
//
// Only what the document writer needs so far: choosing, checking and
// writing. The colour policy that consults the written intent comes with
// the rest of the PDF resources.
#include <optional>
#include <string>

#include "base/bytes.h"
#include "image/lcms.h"
#include "log/log.h"
#include "pdf/profile.h"
#include "pdf/writer.h"
#include "resource/loader.h"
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

struct chosen_output_intent {
  pdf::profile::output_intent_type type = pdf::profile::output_intent_type::pdfa_output_intent;
  icc_info info;
};

// Nothing when none is asked for or the one asked for is refused; a
// profile that needs one and gets none is a profile error ("output intent
// ICC profile required for ") that turns identification off.
std::optional<chosen_output_intent> choose_output_intent(const log::log& g, const resource::loader::loader& l,
                                                         const metadata::pdf_options& options,
                                                         metadata::identify_pdf_profile& flag);

// Loads the profile and checks its class, colour space, version and
// description, in that order; each refusal is an error in the profile's file.
std::optional<icc_info> load_output_intent_profile(const log::log& g, const resource::loader::loader& l,
                                                   const std::optional<pdf::profile::pdf_profile>& profile,
                                                   pdf::profile::output_intent_type type,
                                                   const resource::locator::locator& loc);

// Writes the profile stream and the OutputIntent dictionary under `r`;
// gives the profile stream's number.
pdf::ref write_output_intent(pdf::ref r, const chosen_output_intent& intent, pdf::pdf_writer& w);

}  // namespace zelvar::writepdf::output_intent
