// The colour set-up of a document: ICC profile streams written once, the
// device-colour policy, output intents, conversion destinations and the
// Separation spaces of named colours.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "base/json.h"
#include "fixture.h"
#include "image/icc_files.h"
#include "image/icc_profiles.h"
#include "support/scratch.h"
#include "support/tools.h"
#include "writepdf/color_separations.h"
#include "writepdf/colorspace.h"
#include "writepdf/device_colors.h"
#include "writepdf/output_intent.h"
#include "writepdf/profile_colors.h"

namespace zelvar::test {
namespace {

namespace cs = writepdf::colorspace;
namespace dc = writepdf::device_colors;
namespace oi = writepdf::output_intent;
using pdf::profile::profile_kind;

// An empty kind stays empty, so a table row can stand for a document without a profile. Otherwise
// make gets the kind alone; the one combined PDF/A and PDF/UA case calls make itself.
std::optional<pdf::profile::pdf_profile> profile_of(std::optional<profile_kind> k) {
  if (!k) return std::nullopt;
  return pdf::profile::make(*k);
}

// Builds a locator below the loader's icc/ folder without opening anything here. The name need not
// exist: tests pass no-such.icc to provoke a load failure and other.icc where a differing name is
// enough.
resource::locator::locator installed(const resource::loader::loader& l, const char* name) {
  return resource::loader::prefix_locator(l, std::string("icc/") + name);
}

// One document's colour set-up over a memory writer.
struct colour_setup {
  // The cache cannot be set in the initialiser list as simply as the rest, because the fallback
  // file's locator needs the finished loader. At this stage it knows the fallback CMYK file but no
  // output intent; intent() replaces it when a test has one.
  explicit colour_setup(std::optional<profile_kind> kind = std::nullopt)
      : loader(make_loader(log.handle)), pdf(profile_of(kind)) {
    cache = icc_cache::init_icc_cache(std::nullopt, std::nullopt, icc_files::fallback_cmyk_profile_file(loader));
  }
  // Writes the profile at `loc` as the output intent of the given type.
  std::optional<oi::output_intent_in_pdf> intent(const resource::locator::locator& loc,
                                                 pdf::profile::output_intent_type type =
                                                     pdf::profile::output_intent_type::pdfa_output_intent) {
    // Loading and writing are separate steps. When the profile is refused here the function
    // returns empty, nothing is written as an intent, and the cache stays as the constructor left
    // it.
    auto info = oi::load_output_intent_profile(log.handle, loader, pdf.w().profile, type, loc, map);
    if (!info) return std::nullopt;
    // The cache is rebuilt with the bytes and profile just loaded, keyed by the intent's locator,
    // and keeps the same fallback file. A test that passes the cache on must therefore call
    // intent() first, or the callee sees a cache without an intent.
    cache = icc_cache::init_icc_cache(loc, icc_cache::loaded_icc_profile{loc, info->bytes, info->profile},
                                      icc_files::fallback_cmyk_profile_file(loader));
    // The intent dictionary gets a fresh object number. The same map goes to loading, writing and
    // the later colour calls, which is how a space recorded for the intent is found again, as
    // unique_output_intent_cmyk_colorspace is below.
    return oi::write_output_intent(pdf::new_ref(pdf.w()), {type, *info}, map, pdf.w());
  }
  // Members are constructed in declaration order, and the loader is initialised from log.handle,
  // so the log has to stay declared above the loader.
  kept_log log;
  resource::loader::loader loader;
  memory_pdf pdf;
  // Remembers which colour spaces this document has, by content and by name. Tests pass it to one
  // call after another; a new setup starts with an empty map and so forgets what an earlier one
  // wrote.
  cs::colorspace_map map;
  icc_cache::icc_cache cache;
};

TEST(ColourSpaces, EachProfileIsOneCompressedStream) {
  colour_setup s;
  auto& w = s.pdf.w();
  const auto srgb = cs::srgb_colorspace_ref(s.map, w);
  ASSERT_TRUE(srgb);
  // Asking again with the same map must return the object already written. The assertion before it
  // matters: without it, two empty results would also compare equal.
  EXPECT_EQ(cs::srgb_colorspace_ref(s.map, w), srgb);
  // An image embedding the built-in bytes, or saying sRGB, shares the stream.
  const image::icc_profile_data same{icc_profiles::srgb_black_scaled(), 2.1f};
  EXPECT_EQ(cs::image_icc_colorspace_ref(s.log.handle, 3, same, s.map, w), srgb);
  EXPECT_EQ(cs::image_icc_colorspace_ref(s.log.handle, 3, image::icc_profile_srgb{}, s.map, w), srgb);
  std::string changed(icc_profiles::srgb_black_scaled().view());
  // Flipping the lowest bit of the last byte keeps the length and all earlier bytes the same.
  // Sharing therefore has to depend on the full content; a comparison by size or by the leading
  // bytes would wrongly return the sRGB stream.
  changed.back() ^= 1;
  const auto other = cs::image_icc_colorspace_ref(s.log.handle, 3, image::icc_profile_data{bytes::from_string(changed), 2.1f},
                                                  s.map, w);
  ASSERT_TRUE(other);
  EXPECT_NE(other, srgb);
  const auto gray = cs::sgray_colorspace_ref(s.map, w);
  const auto linear = cs::linear_srgb_colorspace_ref(s.map, w);
  EXPECT_NE(gray, linear);
  // Streams are compressed whatever the document says.
  EXPECT_NE(s.pdf.object(srgb->index).find("/Filter /FlateDecode\n/N 3>>"), std::string::npos);
  // N is the number of components, 3 for sRGB and 1 for gray. The searched text runs up to the
  // closing brackets, so it also fixes the order of the keys: Filter directly before N, and N
  // last.
  EXPECT_NE(s.pdf.object(gray->index).find("/Filter /FlateDecode\n/N 1>>"), std::string::npos);
  // Two PNG chromaticity records that agree build one profile.
  const image::png_chrm chrm{0.3127f, 0.329f, 0.64f, 0.33f, 0.3f, 0.6f, 0.15f, 0.06f, 2.2f};
  const auto built = cs::image_icc_colorspace_ref(s.log.handle, 3, chrm, s.map, w);
  ASSERT_TRUE(built);
  // Since built is known to hold a value, equality here means one shared stream and not two
  // refusals.
  EXPECT_EQ(cs::image_icc_colorspace_ref(s.log.handle, 3, chrm, s.map, w), built);
}

TEST(ColourSpaces, VersionFourProfilesOnlyWhereTheProfileAllowsThem) {
  // The refusal text serves twice: as the result of the version check and as the line the log must
  // hold when an image brings such a profile.
  struct row {
    std::optional<profile_kind> profile;
    const char* refusal;  // empty: accepted
  };
  const std::vector<row> rows = {
      {std::nullopt, ""},
      {profile_kind::pdfa_1b, "ICC profile v4 not supported by PDF/A-1b"},
      {profile_kind::pdfa_2b, ""},
      {profile_kind::pdfa_3a, ""},
      {profile_kind::pdfua_1, ""},
      {profile_kind::pdfx_1a_2003, "ICC profile v4 not supported by PDF/X-1a:2003"},
      {profile_kind::pdfx_3_2002, "ICC profile v4 not supported by PDF/X-3:2002"},
      {profile_kind::pdfx_4, ""},
  };
  for (const auto& r : rows) {
    // An accepted version gives an empty optional, which value_or turns into the empty text of the
    // accepting rows, so one comparison covers both outcomes.
    EXPECT_EQ(cs::check_icc_version(profile_of(r.profile), 4.2f).value_or(""), r.refusal);
    // Version 2.1 has to pass under each of the listed profiles, including those that refuse 4.2.
    EXPECT_FALSE(cs::check_icc_version(profile_of(r.profile), 2.1f));
    // An image's own version 4 profile falls back to the device space.
    colour_setup s(r.profile);
    // The bytes are the ones the stream-sharing test passes as version 2.1. Here just the number
    // beside them says 4.0, so the refusing rows expect that number to decide.
    const auto ref = cs::image_icc_colorspace_ref(s.log.handle, 3,
                                                  image::icc_profile_data{icc_profiles::srgb_black_scaled(), 4.0f},
                                                  s.map, s.pdf.w());
    // An empty refusal means an ICC reference is expected; a refusal means an empty result, with
    // which the image keeps its device space.
    EXPECT_EQ(ref.has_value(), *r.refusal == '\0');
    if (*r.refusal) {
      // The setup is made anew for each row, so the count covers this row alone. The direct checks
      // above take no log handle and add nothing to it.
      EXPECT_EQ(s.log.count(r.refusal), 1);
    }
  }
  // A combined PDF/A and PDF/UA profile is named by its PDF/A part.
  EXPECT_EQ(cs::check_icc_version(pdf::profile::make(profile_kind::pdfa_1a, pdf::profile::maybe_pdfua::yes_pdfua_1), 4),
            "ICC profile v4 not supported by PDF/A-1a");
}

TEST(ColourSpaces, FallbackCmykIsAskedForOnce) {
  colour_setup s;
  // The cache names no output intent here, so the fallback file is the source of the space. Its
  // stream must report four components, and a second request must return the same reference.
  const auto cmyk = cs::fallback_cmyk_colorspace_ref(s.log.handle, s.loader, s.cache, s.map, s.pdf.w());
  ASSERT_TRUE(cmyk);
  EXPECT_NE(s.pdf.object(cmyk->index).find("/N 4>>"), std::string::npos);
  EXPECT_EQ(cs::fallback_cmyk_colorspace_ref(s.log.handle, s.loader, s.cache, s.map, s.pdf.w()), cmyk);

  colour_setup broken;
  // Replaces the cache by one whose fallback file does not exist. Nothing fails yet; the error
  // appears when the space is first asked for.
  broken.cache = icc_cache::init_icc_cache(std::nullopt, std::nullopt, installed(broken.loader, "no-such.icc"));
  for (int i = 0; i < 2; ++i)
    EXPECT_FALSE(cs::fallback_cmyk_colorspace_ref(broken.log.handle, broken.loader, broken.cache, broken.map,
                                                  broken.pdf.w()));
  // Two requests, one error line: the first failure has to be remembered in the state both calls
  // share. Otherwise a document with many CMYK objects would repeat the message for each of them.
  EXPECT_EQ(broken.log.count("|err|"), 1) << testing::PrintToString(broken.log.lines);
}

TEST(ColourSpaces, PdfX4CmykIntentIsTheOnlyCmykSpace) {
  colour_setup s(profile_kind::pdfx_4);
  const auto intent = s.intent(icc_files::fallback_cmyk_profile_file(s.loader),
                               pdf::profile::output_intent_type::pdfx_output_intent);
  ASSERT_TRUE(intent) << testing::PrintToString(s.log.lines);
  // Writing a CMYK intent for PDF/X-4 records its profile reference in the map. The calls that
  // follow get the same map, and an empty result from them means that no ICC space is to be used.
  EXPECT_EQ(s.map.unique_output_intent_cmyk_colorspace, intent->oi_icc_ref);
  // An image embedding the intent's own profile, and the fallback CMYK space
  // from the same file, both stay DeviceCMYK.
  EXPECT_FALSE(cs::image_icc_colorspace_ref(s.log.handle, 4, image::icc_profile_data{intent->oi_bytes, 2.0f}, s.map,
                                            s.pdf.w()));
  EXPECT_FALSE(cs::fallback_cmyk_colorspace_ref(s.log.handle, s.loader, s.cache, s.map, s.pdf.w()));
  // A transparency group blending in the intent's profile is DeviceCMYK.
  const auto policy = dc::choose_device_colors(s.loader, metadata::default_pdf_options(), s.pdf.w().profile, intent);
  // The policy has to see the intent as covering DeviceCMYK, since the lookup of the group's space
  // below takes this policy along with the reference.
  EXPECT_EQ(policy.use_device_cmyk, dc::device_cmyk_use::device_cmyk_covered_by_cmyk_output_intent);
  const auto group = cs::device_colorspace_for_output_intent_ref(policy, intent->oi_icc_ref);
  ASSERT_TRUE(group);
  EXPECT_TRUE(std::holds_alternative<pdf::color::device_cmyk>(*group));
  // Adding 100 merely makes a reference unequal to the intent's. A profile that is not the
  // intent's own must not be replaced by a device space.
  EXPECT_FALSE(cs::device_colorspace_for_output_intent_ref(policy, pdf::ref{intent->oi_icc_ref.index + 100}));
}

// The choice, one row per profile class and situation of the policy.
TEST(DeviceColors, ChoiceTable) {
  using R = dc::device_rgb_use;
  using C = dc::device_cmyk_use;
  using G = dc::device_gray_use;
  // The order matters for failure messages, which print the value as a number: none is 0,
  // builtin_srgb 1, other_rgb 2, cmyk 3 and gray 4.
  enum class intent_kind { none, builtin_srgb, other_rgb, cmyk, gray };
  // The first four columns are the input and the last three the expected policy. lax and sgray are
  // copied to the options lax_colors and embed_sgray.
  struct row {
    std::optional<profile_kind> profile;
    intent_kind intent;
    bool lax, sgray;
    R rgb;
    C cmyk;
    G gray;
  };
  // An intent covers its own kind of colour: under PDF/A-2b with a CMYK intent, CMYK is covered
  // while RGB is mapped to sRGB. With neither profile nor intent, setting sgray moves gray from
  // device dependent to map_to_sgray_if_required. The PDF/UA row is lax, and there all three stay
  // device dependent although sgray is set.
  const std::vector<row> rows = {
      {profile_kind::pdfa_1b, intent_kind::builtin_srgb, false, false, R::device_rgb_covered_by_rgb_output_intent,
       C::device_cmyk_map_to_fallback_cmyk, G::device_gray_covered_by_output_intent},
      {profile_kind::pdfa_1b, intent_kind::builtin_srgb, false, true, R::device_rgb_covered_by_rgb_output_intent,
       C::device_cmyk_map_to_fallback_cmyk, G::device_gray_covered_by_output_intent},
      {profile_kind::pdfa_2b, intent_kind::cmyk, false, true, R::device_rgb_map_to_srgb,
       C::device_cmyk_covered_by_cmyk_output_intent, G::device_gray_map_to_sgray_always},
      {profile_kind::pdfx_1a_2001, intent_kind::cmyk, false, false, R::device_rgb_is_device_dependent,
       C::device_cmyk_covered_by_cmyk_output_intent, G::device_gray_covered_by_output_intent},
      {profile_kind::pdfx_1a_2003, intent_kind::none, false, false, R::device_rgb_is_device_dependent,
       C::device_cmyk_is_device_dependent, G::device_gray_covered_by_output_intent},
      {profile_kind::pdfx_4, intent_kind::other_rgb, false, false, R::device_rgb_covered_by_rgb_output_intent,
       C::device_cmyk_map_to_fallback_cmyk, G::device_gray_map_to_sgray_always},
      {profile_kind::pdfx_3_2003, intent_kind::cmyk, false, true, R::device_rgb_map_to_srgb,
       C::device_cmyk_covered_by_cmyk_output_intent, G::device_gray_map_to_sgray_if_required},
      {profile_kind::pdfx_4, intent_kind::none, false, false, R::device_rgb_map_to_srgb,
       C::device_cmyk_map_to_fallback_cmyk, G::device_gray_covered_by_output_intent},
      {std::nullopt, intent_kind::other_rgb, true, false, R::device_rgb_covered_by_rgb_output_intent,
       C::device_cmyk_is_device_dependent, G::device_gray_covered_by_output_intent},
      {profile_kind::pdfua_1, intent_kind::none, true, true, R::device_rgb_is_device_dependent,
       C::device_cmyk_is_device_dependent, G::device_gray_is_device_dependent},
      {std::nullopt, intent_kind::none, false, false, R::device_rgb_map_to_srgb, C::device_cmyk_is_device_dependent,
       G::device_gray_is_device_dependent},
      {std::nullopt, intent_kind::none, false, true, R::device_rgb_map_to_srgb, C::device_cmyk_is_device_dependent,
       G::device_gray_map_to_sgray_if_required},
      {std::nullopt, intent_kind::gray, false, false, R::device_rgb_map_to_srgb, C::device_cmyk_is_device_dependent,
       G::device_gray_covered_by_output_intent},
      {std::nullopt, intent_kind::builtin_srgb, false, true, R::device_rgb_covered_by_rgb_output_intent,
       C::device_cmyk_is_device_dependent, G::device_gray_covered_by_output_intent},
  };
  // One setup can serve the whole table, because the choice is given just the loader, options,
  // profile and intent, and neither the map nor the writer.
  colour_setup s;
  for (const auto& r : rows) {
    std::optional<oi::output_intent_in_pdf> intent;
    // The intent is filled in by hand and no profile is loaded. Only the locator and the short
    // colour space are set, so a policy that came to read other fields would need them set here
    // too.
    if (r.intent != intent_kind::none) {
      intent.emplace();
      intent->oi_locator = installed(s.loader, r.intent == intent_kind::builtin_srgb
                                                   ? "sRGB_IEC61966-2-1_black_scaled.icc"
                                                   : "other.icc");
      // Both RGB kinds end in the last branch and get the same short colour space; they differ by
      // file name alone.
      intent->oi_short_colorspace = r.intent == intent_kind::cmyk   ? oi::short_colorspace::short_colorspace_cmyk
                                    : r.intent == intent_kind::gray ? oi::short_colorspace::short_colorspace_gray
                                                                    : oi::short_colorspace::short_colorspace_rgb;
    }
    auto options = metadata::default_pdf_options();
    options.lax_colors = r.lax;
    options.embed_sgray = r.sgray;
    const auto d = dc::choose_device_colors(s.loader, options, profile_of(r.profile), intent);
    // Labels a failing row by its input, for instance a profile name followed by \"intent 3
    // sgray\" for a CMYK intent with embed_sgray set.
    const std::string what = (r.profile ? pdf::profile::profile_name(pdf::profile::pdf_profile_name_alt::full,
                                                                     *profile_of(r.profile))
                                        : "none") +
                             " intent " + std::to_string(int(r.intent)) + (r.lax ? " lax" : "") +
                             (r.sgray ? " sgray" : "");
    EXPECT_EQ(d.use_device_rgb, r.rgb) << what;
    EXPECT_EQ(d.use_device_cmyk, r.cmyk) << what;
    EXPECT_EQ(d.use_device_gray, r.gray) << what;
  }
}

TEST(DeviceColors, DefaultSpacesFollowWhatAStreamUsed) {
  colour_setup s;
  using R = dc::device_rgb_use;
  using C = dc::device_cmyk_use;
  using G = dc::device_gray_use;
  // A row joins the policy, what a content stream used and the blending space of its group, then
  // states which default spaces must come out.
  struct row {
    R rgb;
    C cmyk;
    G gray;
    bool uses_rgb, uses_cmyk, uses_gray;
    std::optional<pdf::color::colorspace> group;
    bool want_rgb, want_cmyk, want_gray;
  };
  // A default space needs a mapping policy and a reason. In the fourth row the stream uses CMYK
  // and the group blends in RGB, so both are wanted, and gray is added because its policy says
  // always. The second row maps all three but uses none, so nothing is written; the last uses all
  // three but maps none.
  const std::vector<row> rows = {
      {R::device_rgb_map_to_srgb, C::device_cmyk_is_device_dependent, G::device_gray_is_device_dependent, true, true,
       true, std::nullopt, true, false, false},
      {R::device_rgb_map_to_srgb, C::device_cmyk_map_to_fallback_cmyk, G::device_gray_map_to_sgray_if_required, false,
       false, false, std::nullopt, false, false, false},
      {R::device_rgb_map_to_srgb, C::device_cmyk_map_to_fallback_cmyk, G::device_gray_map_to_sgray_if_required, false,
       false, false, pdf::color::device_gray{}, false, false, true},
      {R::device_rgb_map_to_srgb, C::device_cmyk_map_to_fallback_cmyk, G::device_gray_map_to_sgray_always, false,
       true, false, pdf::color::device_rgb{}, true, true, true},
      {R::device_rgb_is_device_dependent, C::device_cmyk_is_device_dependent, G::device_gray_is_device_dependent, true,
       true, true, std::nullopt, false, false, false},
  };
  // The rows share one map and cache, so a space written for one row may be met again by a later
  // one. That does not disturb the checks, which ask whether a space is present and not which
  // object it is.
  for (const auto& r : rows) {
    dc::device_colors d;
    d.use_device_rgb = r.rgb;
    d.use_device_cmyk = r.cmyk;
    d.use_device_gray = r.gray;
    pdf::content::used_resources used;
    used.has_device_rgb = r.uses_rgb;
    used.has_device_cmyk = r.uses_cmyk;
    used.has_device_gray_not_bw = r.uses_gray;
    const auto got = cs::default_colorspaces(s.log.handle, s.loader, d, s.cache, used, r.group, s.map, s.pdf.w());
    EXPECT_EQ(got.rgb.has_value(), r.want_rgb);
    EXPECT_EQ(got.cmyk.has_value(), r.want_cmyk);
    EXPECT_EQ(got.gray.has_value(), r.want_gray);
    // Images never turn DeviceGray into sGray; Separation alternates may.
    EXPECT_FALSE(cs::map_device_colorspace(s.log.handle, s.loader, d, s.cache, pdf::color::device_gray{}, false,
                                           s.map, s.pdf.w()));
    // With the flag set to true, what the stream used plays no part. The second row used no gray
    // and gets no default gray space, yet the mapping must return one here, since its policy is
    // not device dependent.
    EXPECT_EQ(cs::map_device_colorspace(s.log.handle, s.loader, d, s.cache, pdf::color::device_gray{}, true, s.map,
                                        s.pdf.w())
                  .has_value(),
              r.gray != G::device_gray_is_device_dependent);
  }
}

TEST(Separations, AlternateSpaceAndTintFunction) {
  // Makes a rule set with a single rule. The key is a list of colorant names, so the same list
  // {\"Spot\"} is needed to look the written space up.
  const auto spot = [](css::color::color c) {
    css::color::colors rules;
    rules[{"Spot"}] = {{"Spot"}, c};
    return rules;
  };
  const css::color::color cmyk{css::color::computed::cmyk{0, 0.5, 1, 0}};
  const css::color::color rgb{css::color::computed::rgb{1, 0, 0}};
  const color_conversion::color_conversion none = color_conversion::color_conversion_none{};
  const std::optional<colorconv::colorconv> no_conversion;
  struct row {
    css::color::color alternate;
    dc::device_cmyk_use cmyk_use;
    dc::device_rgb_use rgb_use;
    std::string expect;  // with N standing for the profile's number
  };
  // C0 is the colour at tint 0, no ink: all zeros in CMYK but all ones in RGB. C1 is the alternate
  // colour at tint 1. With exponent 1 the function is linear, so tint 0.5 gives 0 0.25 0.5 0 in
  // the CMYK rows and 1 0.5 0.5 in the RGB rows. Range has one pair for each component.
  const std::vector<row> rows = {
      {cmyk, dc::device_cmyk_use::device_cmyk_is_device_dependent, dc::device_rgb_use::device_rgb_map_to_srgb,
       "[/Separation /Spot /DeviceCMYK <</FunctionType 2\n/Domain [0 1]\n/Range [0 1 0 1 0 1 0 1]\n/C0 [0 0 0 0]\n"
       "/C1 [0 0.5000 1 0]\n/N 1>>]"},
      {cmyk, dc::device_cmyk_use::device_cmyk_map_to_fallback_cmyk, dc::device_rgb_use::device_rgb_map_to_srgb,
       "[/Separation /Spot [/ICCBased N 0 R] <</FunctionType 2\n/Domain [0 1]\n/Range [0 1 0 1 0 1 0 1]\n"
       "/C0 [0 0 0 0]\n/C1 [0 0.5000 1 0]\n/N 1>>]"},
      {rgb, dc::device_cmyk_use::device_cmyk_is_device_dependent, dc::device_rgb_use::device_rgb_map_to_srgb,
       "[/Separation /Spot [/ICCBased N 0 R] <</FunctionType 2\n/Domain [0 1]\n/Range [0 1 0 1 0 1]\n/C0 [1 1 1]\n"
       "/C1 [1 0 0]\n/N 1>>]"},
      {rgb, dc::device_cmyk_use::device_cmyk_is_device_dependent,
       dc::device_rgb_use::device_rgb_covered_by_rgb_output_intent,
       "[/Separation /Spot /DeviceRGB <</FunctionType 2\n/Domain [0 1]\n/Range [0 1 0 1 0 1]\n/C0 [1 1 1]\n"
       "/C1 [1 0 0]\n/N 1>>]"},
  };
  for (const auto& r : rows) {
    // A new setup for each row keeps the map to what this row wrote, which the replacement of N
    // below depends on.
    colour_setup s;
    dc::device_colors d;
    d.use_device_cmyk = r.cmyk_use;
    d.use_device_rgb = r.rgb_use;
    writepdf::color_separations::write_separation_colorspaces({s.log.handle, s.loader, d, s.cache, no_conversion, none},
                                                              spot(r.alternate), s.map, s.pdf.w());
    const auto ref = cs::lookup_sep_devn_ref(s.map, {{"Spot"}});
    ASSERT_TRUE(ref);
    std::string expect = r.expect;
    // Puts the real object number in place of the letter N: if the profile is object 7, the text
    // becomes [/ICCBased 7 0 R]. The first entry of by_content is the right one because this row
    // needs a single profile. Rows with a device space contain no \"N 0 R\" and leave the map
    // alone; \"/N 1\" does not match.
    if (auto at = expect.find("N 0 R"); at != std::string::npos)
      expect.replace(at, 1, std::to_string(s.map.by_content.begin()->second.index));
    EXPECT_EQ(s.pdf.object(ref->index), expect);
  }

  // Converted to a gray destination, the tint runs from white to one gray.
  colour_setup s;
  const auto gray = lcms::open_profile_from_memory(icc_profiles::gray());
  ASSERT_TRUE(gray);
  const color_conversion::color_conversion full = color_conversion::color_conversion_full{};
  // The gray profile is handed over both as bytes and as an opened profile. The same map and
  // writer then go to the separation code, so that the alternate space can refer to the
  // destination profile.
  const auto conversion = writepdf::profile_colors::make_profile_colorconv(
      s.log.handle, s.loader, s.cache, full, std::nullopt, true, icc_profiles::gray(), *gray,
      color_conversion::rendering_intent::relative_colorimetric_bpc, false, s.map, s.pdf.w());
  ASSERT_TRUE(conversion);
  writepdf::color_separations::write_separation_colorspaces({s.log.handle, s.loader, {}, s.cache, conversion, full},
                                                            spot(rgb), s.map, s.pdf.w());
  const std::string written = s.pdf.object(cs::lookup_sep_devn_ref(s.map, {{"Spot"}})->index);
  // One Range pair and a C0 of 1, white in gray, show that the red alternate became a single
  // component. The search stops at the opening of C1, because the exact gray depends on the
  // conversion's arithmetic.
  EXPECT_NE(written.find("/Range [0 1]\n/C0 [1]\n/C1 ["), std::string::npos) << written;
  EXPECT_TRUE(written.starts_with("[/Separation /Spot [/ICCBased ")) << written;

  // Two rules: two spaces, in name order.
  colour_setup two;
  // Spot is put in first and Another second, so the order of insertion is the opposite of the
  // order expected. The lower object number shows which space was written first.
  auto rules = spot(cmyk);
  rules[{"Another"}] = {{"Another"}, rgb};
  writepdf::color_separations::write_separation_colorspaces({two.log.handle, two.loader, {}, two.cache, no_conversion,
                                                             none},
                                                            rules, two.map, two.pdf.w());
  EXPECT_LT(cs::lookup_sep_devn_ref(two.map, {{"Another"}})->index, cs::lookup_sep_devn_ref(two.map, {{"Spot"}})->index);
}

TEST(ConversionTarget, DestinationByProfileAndIntent) {
  namespace cc = color_conversion;
  using pdf::profile::output_intent_type;
  // The outcomes a row can expect: no conversion, a reference to the intent's profile, the
  // intent's DeviceCMYK without a reference, a gray profile left out of the file, or a target
  // profile that is embedded.
  enum class dest { none, icc_cs1, implicit_cmyk, not_embedded_gray, embedded_rgb };
  struct row {
    std::string what;
    std::optional<profile_kind> profile;
    const char* intent_file;  // under icc/, or none
    output_intent_type type;
    cc::color_conversion option;
    dest want;
    colorconv::colorconv_option want_option;
    const char* message;
  };
  const auto target = [](const resource::loader::loader& l, const char* name, cc::maybe_embed_icc_profile embed) {
    return cc::color_conversion_target{installed(l, name), cc::rendering_intent::perceptual, embed};
  };
  // The target locators in the table need a loader before any row has its own setup, so this one
  // supplies it. It must outlive the building of the table, and no conversion is run on it.
  colour_setup probe;
  const auto& l = probe.loader;
  using cc::maybe_embed_icc_profile;
  // An intent with no conversion asked for still yields a destination, marked as required for the
  // profile. Asking for full conversion without an intent yields none and a message, while asking
  // for none is silent. A target file that cannot be loaded ends with the same message as the
  // missing intent.
  const std::vector<row> rows = {
      {"intent without profile, no conversion asked", std::nullopt, "sRGB_IEC61966-2-1_black_scaled.icc",
       output_intent_type::pdfa_output_intent, cc::color_conversion_none{}, dest::icc_cs1,
       colorconv::colorconv_option::colorconv_opt_required_for_profile, nullptr},
      {"PDF/X-1a full", profile_kind::pdfx_1a_2001, "ISOcoated_v2_300_bas.icc", output_intent_type::pdfx_output_intent,
       cc::color_conversion_full{}, dest::implicit_cmyk, colorconv::colorconv_option::colorconv_opt_normal, nullptr},
      {"PDF/X-4 intent's own profile", profile_kind::pdfx_4, "ISOcoated_v2_300_bas.icc",
       output_intent_type::pdfx_output_intent, cc::color_conversion_output_intent{}, dest::implicit_cmyk,
       colorconv::colorconv_option::colorconv_opt_normal, nullptr},
      {"gray target kept out", profile_kind::pdfa_2b, "ISOcoated_v2_300_bas.icc",
       output_intent_type::pdfa_output_intent, target(l, "gray.icc", maybe_embed_icc_profile::no_embed_icc_profile),
       dest::not_embedded_gray, colorconv::colorconv_option::colorconv_opt_normal, nullptr},
      {"RGB target must be embedded", profile_kind::pdfa_2b, "ISOcoated_v2_300_bas.icc",
       output_intent_type::pdfa_output_intent,
       target(l, "linear_rgb.icc", maybe_embed_icc_profile::no_embed_icc_profile), dest::embedded_rgb,
       colorconv::colorconv_option::colorconv_opt_normal,
       "will embed color conversion target ICC profile for PDF profile PDF/A-2b"},
      {"full without an intent", std::nullopt, nullptr, output_intent_type::pdfa_output_intent,
       cc::color_conversion_full{}, dest::none, colorconv::colorconv_option::colorconv_opt_normal,
       "color conversion requires destination color profile"},
      {"none without an intent", std::nullopt, nullptr, output_intent_type::pdfa_output_intent,
       cc::color_conversion_none{}, dest::none, colorconv::colorconv_option::colorconv_opt_normal, nullptr},
      {"missing target", std::nullopt, nullptr, output_intent_type::pdfa_output_intent,
       target(l, "no-such.icc", maybe_embed_icc_profile::auto_embed_icc_profile), dest::none,
       colorconv::colorconv_option::colorconv_opt_normal, "color conversion requires destination color profile"},
  };
  for (const auto& r : rows) {
    // The log counts and the CS1 lookup below are meaningful because each row starts with its own
    // log and map.
    colour_setup s(r.profile);
    std::optional<oi::output_intent_in_pdf> intent;
    if (r.intent_file) {
      // Has to come before the choice: it also rebuilds s.cache, which the choice reads.
      intent = s.intent(installed(s.loader, r.intent_file), r.type);
      ASSERT_TRUE(intent) << r.what << testing::PrintToString(s.log.lines);
    }
    const auto got = writepdf::profile_colors::choose_conversion_target(s.log.handle, s.loader, s.cache, r.option,
                                                                        intent, s.map, s.pdf.w());
    if (r.message) {
      // A row with a null message makes no claim about the log, so an unexpected message there
      // goes unnoticed by this check.
      EXPECT_EQ(s.log.count(r.message), 1) << r.what << testing::PrintToString(s.log.lines);
    }
    // Read after the choice, which may add the name CS1 to the map. It is expected for a
    // destination referred to as an ICC space and must be absent when the intent's DeviceCMYK is
    // implied.
    const bool cs1 = s.map.named_colorspace_refs.contains("CS1");
    switch (r.want) {
      // continue goes on with the next row, not just out of the switch. It has to, because the
      // comparison after the switch dereferences got, which is empty here. The other cases use
      // break and do reach it.
      case dest::none: EXPECT_FALSE(got) << r.what; continue;
      case dest::icc_cs1: {
        ASSERT_TRUE(got) << r.what;
        const auto* ref = std::get_if<colorconv::icc_ref>(&got->colorconv_dest_profile_ref);
        ASSERT_TRUE(ref) << r.what;
        // The destination must be the very object the output intent points to, so the profile is
        // not written a second time.
        EXPECT_EQ(ref->ref, intent->oi_icc_ref) << r.what;
        EXPECT_TRUE(cs1) << r.what;
        break;
      }
      case dest::implicit_cmyk: {
        ASSERT_TRUE(got) << r.what;
        const auto* d = std::get_if<colorconv::implicit_ref_to_output_intent>(&got->colorconv_dest_profile_ref);
        ASSERT_TRUE(d) << r.what;
        EXPECT_TRUE(std::holds_alternative<pdf::color::device_cmyk>(d->space)) << r.what;
        EXPECT_FALSE(cs1) << r.what;
        break;
      }
      case dest::not_embedded_gray: {
        ASSERT_TRUE(got) << r.what;
        const auto* d = std::get_if<colorconv::dest_profile_not_embedded>(&got->colorconv_dest_profile_ref);
        ASSERT_TRUE(d) << r.what;
        EXPECT_TRUE(std::holds_alternative<pdf::color::device_gray>(d->space)) << r.what;
        // The row asks for the gray profile not to be embedded, and that wish is kept: the message
        // that overrules it in the RGB row must not appear.
        EXPECT_EQ(s.log.count("will embed"), 0) << r.what;
        break;
      }
      // Here the request not to embed is overruled, which the row's message announces. The result
      // has to be a real ICC reference and the space has to be named.
      case dest::embedded_rgb:
        ASSERT_TRUE(got) << r.what;
        EXPECT_TRUE(std::holds_alternative<colorconv::icc_ref>(got->colorconv_dest_profile_ref)) << r.what;
        EXPECT_TRUE(cs1) << r.what;
        break;
    }
    EXPECT_EQ(got->colorconv_option, r.want_option) << r.what;
  }

  // The intent's own file as target takes the default intent whatever the
  // option says.
  colour_setup s;
  const auto loc = installed(s.loader, "sRGB_IEC61966-2-1_black_scaled.icc");
  const auto intent = s.intent(loc);
  const auto got = writepdf::profile_colors::choose_conversion_target(
      s.log.handle, s.loader, s.cache,
      cc::color_conversion_target{loc, cc::rendering_intent::saturation, maybe_embed_icc_profile::auto_embed_icc_profile},
      intent, s.map, s.pdf.w());
  ASSERT_TRUE(got);
  // The target asked for saturation, but its locator equals the intent's, so the requested value
  // gives way to relative colorimetric with black point compensation.
  EXPECT_EQ(got->colorconv_rendering_intent, cc::rendering_intent::relative_colorimetric_bpc);
}

// The profiles Debian ships, as output intents of whole documents, read back
// by qpdf: what the Catalog's OutputIntents and the profile stream say.
TEST(OutputIntentProfiles, SystemProfilesThroughQpdf) {
  if (!have("qpdf")) GTEST_SKIP() << "qpdf is not installed";
  struct row {
    const char* file;
    std::optional<profile_kind> profile;
    const char* refusal;  // empty: written
    const char* s;        // the S entry
    // Expected component count of the embedded profile. Refusing rows put 0 here, which is not
    // read, since the loop leaves them before the file is examined.
    int n;
  };
  const std::string system = "/usr/share/color/icc/";
  // The same colord file appears twice: PDF/A-1b refuses it for its version and PDF/A-2b takes it.
  // An empty file name stands for our own fallback CMYK profile, hence the four components of the
  // PDF/X rows.
  const std::vector<row> rows = {
      {"sRGB.icc", profile_kind::pdfa_1b, "", "/GTS_PDFA1", 3},
      {"Gray.icc", profile_kind::pdfa_2b, "", "/GTS_PDFA1", 1},
      {"ITULab.icc", profile_kind::pdfa_1b, "invalid ICC profile class 'ColorSpace' for PDF/A-1b output intent", "", 0},
      {"colord/sRGB.icc", profile_kind::pdfa_1b, "ICC profile v4 not supported by PDF/A-1b", "", 0},
      {"colord/sRGB.icc", profile_kind::pdfa_2b, "", "/GTS_PDFA1", 3},
      {"", profile_kind::pdfx_4, "", "/GTS_PDFX", 4},
      {"", profile_kind::pdfx_1a_2003, "", "/GTS_PDFX", 4},
  };
  scratch_dir dir;
  for (const auto& r : rows) {
    test_writer t;
    const std::string path = *r.file ? system + r.file : "";
    // A missing profile counts as a failure, whereas a missing qpdf skips the test. The loop goes
    // on, so the remaining rows are still tried.
    if (*r.file && !std::filesystem::exists(path)) {
      ADD_FAILURE() << path << " is missing: install icc-profiles-free and colord-data";
      continue;
    }
    auto doc = simple_document(1);
    doc.pdf_options.pdf_profile = pdf::profile::make(*r.profile);
    doc.pdf_options.pdf_output_intent = *r.file ? resource::locator::parse_command_line(path)
                                                : icc_files::fallback_cmyk_profile_file(t.loader);
    doc.metadata.title = "Colour";
    const auto written = t.write(doc);
    const std::string what = std::string(r.file) + " " + std::to_string(int(*r.profile));
    // A refusal concerns the intent and must be logged once. The writer may return a document or
    // nothing; if there is one, it must not mention OutputIntents.
    if (*r.refusal) {
      EXPECT_EQ(t.log.count(r.refusal), 1) << what << testing::PrintToString(t.log.lines);
      if (written) {
        EXPECT_EQ(written->find("/OutputIntents"), std::string::npos) << what;
      }
      continue;
    }
    ASSERT_TRUE(written) << what << testing::PrintToString(t.log.lines);
    const std::string file = (dir.path / "intent.pdf").string();
    {
      // The unnamed stream is destroyed at the end of the statement, which flushes and closes the
      // file before qpdf opens it. Each row overwrites the same intent.pdf.
      std::ofstream(file, std::ios::binary) << *written;
    }
    EXPECT_EQ(run({"qpdf", "--check", file}, file).status, 0) << what;
    const auto shown = run({"qpdf", "--json=2", "--json-key=qpdf", file}, file);
    ASSERT_EQ(shown.status, 0) << what << shown.err;
    auto parsed = json::parse_string(shown.out);
    ASSERT_TRUE(parsed) << what;
    // In version 2 of qpdf's JSON the \"qpdf\" value is an array of two: a header, then the map of
    // objects, hence the index 1.
    const auto& objects = *(*parsed->get_map()->at("qpdf").get_list())[1].get_map();
    // Turns a reference such as \"1 0 R\" into the key \"obj:1 0 R\". Plain objects keep their
    // dictionary under value, streams under stream and dict. The returned reference points into
    // parsed and is valid for this row only; an absent key throws and fails the test.
    auto value_of = [&](const std::string& ref) -> const json::map& {
      const auto& entry = *objects.at("obj:" + ref).get_map();
      if (auto it = entry.find("value"); it != entry.end()) return *it->second.get_map();
      return *entry.at("stream").get_map()->at("dict").get_map();
    };
    auto text = [](const json::json& j) { return json::unescape_string(*j.get_string()); };
    // Relies on the writer giving the Catalog object number 1. If the numbering changes, this
    // lookup has to change with it.
    const auto& catalog = value_of("1 0 R");
    const auto& intents = *catalog.at("/OutputIntents").get_list();
    // Asserted and not just expected, because the next step takes the first element.
    ASSERT_EQ(intents.size(), 1u) << what;
    const auto& intent = value_of(text(intents[0]));
    EXPECT_EQ(text(intent.at("/S")), r.s) << what;
    EXPECT_EQ(text(intent.at("/Type")), "/OutputIntent") << what;
    // Follows the intent's reference to the profile stream, so value_of takes its stream branch
    // here and returns the stream's dictionary.
    const auto& profile = value_of(text(intent.at("/DestOutputProfile")));
    EXPECT_EQ(*profile.at("/N").get_int(), r.n) << what;
    EXPECT_EQ(text(profile.at("/Filter")), "/FlateDecode") << what;
  }
}

}  // namespace
}  // namespace zelvar::test
