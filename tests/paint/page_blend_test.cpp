// The blending colour space of a page group, from the page's request, the
// PDF profile and the output intent actually written.
#include "paint/page_content_blend.h"

#include <gtest/gtest.h>

#include "support/kept_log.h"

namespace zelvar::writepdf::page_content_blend {
namespace {

namespace cs = colorspace;
namespace dcl = device_colors;
using pack::page_colorspace;
using pdf::profile::profile_kind;

// One case of the table: the first four inputs go to blending_colorspace, the last two say what
// must come back. An empty profile means none was asked for, an empty intent that none was
// written.
struct row {
  const char* what;
  std::optional<profile_kind> profile;
  std::optional<output_intent::short_colorspace> intent;
  dcl::device_colors policy;
  page_colorspace request;
  // Empty when the page group gets no blending colour space at all, as for a request of none.
  std::optional<cs::group_colorspace> expected;
  // The exact number of refusals logged, so 0 also demands silence.
  int warnings;
};

// Sets only the three device colour uses; the output intent is left for the loop to add, so that
// one policy can serve rows with different intents.
dcl::device_colors policy(dcl::device_rgb_use rgb, dcl::device_cmyk_use cmyk, dcl::device_gray_use gray) {
  dcl::device_colors d;
  d.use_device_rgb = rgb;
  d.use_device_cmyk = cmyk;
  d.use_device_gray = gray;
  return d;
}

TEST(PageBlend, RequestProfileAndOutputIntent) {
  using rgb_use = dcl::device_rgb_use;
  using cmyk_use = dcl::device_cmyk_use;
  using gray_use = dcl::device_gray_use;
  using oi = output_intent::short_colorspace;
  // The number is arbitrary: it is planted as the intent's ICC reference, and the gray intent row
  // expects the same one back.
  const pdf::ref intent_ref{42};
  const auto dependent = policy(rgb_use::device_rgb_is_device_dependent, cmyk_use::device_cmyk_is_device_dependent,
                                gray_use::device_gray_is_device_dependent);
  const auto pdfx1a = policy(rgb_use::device_rgb_is_device_dependent,
                             cmyk_use::device_cmyk_covered_by_cmyk_output_intent,
                             gray_use::device_gray_covered_by_output_intent);
  const auto srgb = policy(rgb_use::device_rgb_map_to_srgb, cmyk_use::device_cmyk_map_to_fallback_cmyk,
                           gray_use::device_gray_map_to_sgray_if_required);
  const pdf::color::colorspace rgb = pdf::color::device_rgb{}, cmyk = pdf::color::device_cmyk{},
                               gray = pdf::color::device_gray{};
  // Some rows differ mainly in the profile. With the pdfx1a policy and a CMYK intent, an rgb
  // request is kept without a profile, but under PDF/X-1a it falls back to the intent's cmyk with
  // one warning. In the last row the fallback is likewise the intent's rgb, not the gray
  // requested.
  const row rows[] = {
      {"none", std::nullopt, oi::short_colorspace_rgb, dependent, page_colorspace::page_colorspace_none, std::nullopt,
       0},
      {"auto without intent", std::nullopt, std::nullopt, dependent, page_colorspace::page_colorspace_auto,
       cs::device_dependent{rgb}, 0},
      {"no profile, rgb, with an intent", std::nullopt, oi::short_colorspace_cmyk, pdfx1a,
       page_colorspace::page_colorspace_rgb, cs::device_dependent{rgb}, 0},
      {"PDF/UA alone is no profile: cmyk", profile_kind::pdfua_1, oi::short_colorspace_rgb, pdfx1a,
       page_colorspace::page_colorspace_cmyk, cs::device_dependent{cmyk}, 0},
      {"PDF/UA alone is no profile: gray", profile_kind::pdfua_1, oi::short_colorspace_rgb, dependent,
       page_colorspace::page_colorspace_gray, cs::device_dependent{gray}, 0},
      {"PDF/X-1a refuses rgb", profile_kind::pdfx_1a_2001, oi::short_colorspace_cmyk, pdfx1a,
       page_colorspace::page_colorspace_rgb, cs::refers_to_output_intent{cmyk}, 1},
      {"auto, gray intent mapped to sGray", std::nullopt, oi::short_colorspace_gray, srgb,
       page_colorspace::page_colorspace_auto, cs::group_icc_based{intent_ref}, 0},
      {"rgb mapped to sRGB under a CMYK intent", profile_kind::pdfa_2b, oi::short_colorspace_cmyk, srgb,
       page_colorspace::page_colorspace_rgb, cs::refers_to_mapped_colorspace{rgb}, 0},
      {"gray device-dependent under PDF/A", profile_kind::pdfa_1b, oi::short_colorspace_rgb, dependent,
       page_colorspace::page_colorspace_gray, cs::device_dependent{rgb}, 1},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.what);
    // A new log for each row, or warnings would add up across rows.
    test::kept_log log;
    // A copy, since the row is const and the intent is added to it below.
    dcl::device_colors dc = r.policy;
    if (r.intent) {
      dc.maybe_output_intent_in_pdf.emplace();
      dc.maybe_output_intent_in_pdf->oi_short_colorspace = *r.intent;
      dc.maybe_output_intent_in_pdf->oi_icc_ref = intent_ref;
    }
    std::optional<pdf::profile::pdf_profile> profile;
    if (r.profile) profile = pdf::profile::make(*r.profile);
    const auto got = blending_colorspace(log.handle, profile, dc, r.request);
    // Must stop the test on a mismatch: the comparison below dereferences expected after checking
    // only got.
    ASSERT_EQ(got.has_value(), r.expected.has_value());
    if (got) {
      // Compares the PDF objects the two values produce, not which alternative each holds.
      EXPECT_EQ(cs::group_colorspace_object(*got), cs::group_colorspace_object(*r.expected));
    }
    EXPECT_EQ(log.count("unable to use blending color space '"), r.warnings);
  }
}

}  // namespace
}  // namespace zelvar::writepdf::page_content_blend
