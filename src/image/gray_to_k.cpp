/*
 * Measures the lightness of each K level through the CMYK profile, inverts that curve, and wraps
 * the inverse in a temporary in-memory profile. Running the sRGB grays through a transform into
 * that profile then gives the K amounts, with Little CMS handling the gray-to-lightness step and
 * black-point compensation. Any failed step gives no table.
 */
#include "image/gray_to_k.h"

#include <lcms2.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace zelvar::gray_to_k {

namespace {

// Every Little CMS object of one computation, freed together on every way
// out. The objects live in a private context so the work touches no
// process-wide state.
struct work {
  cmsContext context = nullptr;
  cmsHPROFILE lab = nullptr;
  cmsHPROFILE placeholder = nullptr;
  cmsHTRANSFORM to_lab = nullptr;
  cmsHTRANSFORM to_k = nullptr;
  cmsToneCurve* ramp = nullptr;
  cmsToneCurve* reversed = nullptr;
  cmsToneCurve* flat = nullptr;
  cmsPipeline* pipeline = nullptr;
  // Transforms go first and the context last, since everything else was allocated in it. Null
  // checks let this run after a failure at any step.
  ~work() {
    if (to_k) cmsDeleteTransform(to_k);
    if (to_lab) cmsDeleteTransform(to_lab);
    if (pipeline) cmsPipelineFree(pipeline);
    if (flat) cmsFreeToneCurve(flat);
    if (reversed) cmsFreeToneCurve(reversed);
    if (ramp) cmsFreeToneCurve(ramp);
    if (placeholder) cmsCloseProfile(placeholder);
    if (lab) cmsCloseProfile(lab);
    if (context) cmsDeleteContext(context);
  }
};

}  // namespace

std::optional<gray_to_k> make_gray_to_k(const lcms::profile& srgb, const lcms::profile& cmyk) {
  work w;
  w.context = cmsCreateContext(nullptr, nullptr);
  if (!w.context) return std::nullopt;
  w.lab = cmsCreateLab2ProfileTHR(w.context, cmsD50_xyY());
  if (!w.lab) return std::nullopt;
  w.to_lab = cmsCreateTransformTHR(w.context, lcms::native_profile(cmyk), TYPE_CMYK_8, w.lab, TYPE_Lab_FLT,
                                   INTENT_RELATIVE_COLORIMETRIC, cmsFLAGS_BLACKPOINTCOMPENSATION);
  if (!w.to_lab) return std::nullopt;
  uint8_t k_ramp[256 * 4] = {};
  // C, M and Y stay 0, so each entry is pure K.
  for (int k = 0; k < 256; ++k) k_ramp[k * 4 + 3] = static_cast<uint8_t>(k);
  float lab[256 * 3];  // L*, a*, b* as floats
  cmsDoTransform(w.to_lab, k_ramp, lab, 256);
  // The 257th point pins lightness 0 to the end of the K axis.
  std::vector<cmsFloat32Number> lightness(257);
  // L* runs from 0 to 100 and the curve needs 0 to 1. With 257 points, level k sits at k / 256 on
  // the axis, so level 128 is at 0.5.
  for (int k = 0; k < 256; ++k) lightness[static_cast<size_t>(k)] = lab[k * 3] / 100;
  lightness[256] = 0;
  w.ramp = cmsBuildTabulatedToneCurveFloat(w.context, 257, lightness.data());
  // A curve that rises and falls has no single K for a given lightness, so it can't be inverted.
  if (!w.ramp || !cmsIsToneCurveMonotonic(w.ramp)) return std::nullopt;
  w.reversed = cmsReverseToneCurveEx(256, w.ramp);
  if (!w.reversed || !cmsIsToneCurveMonotonic(w.reversed)) return std::nullopt;
  const cmsUInt16Number zero[2] = {0, 0};
  w.flat = cmsBuildTabulatedToneCurve16(w.context, 2, zero);
  if (!w.flat) return std::nullopt;
  w.placeholder = cmsCreateProfilePlaceholder(w.context);
  if (!w.placeholder) return std::nullopt;
  cmsSetProfileVersion(w.placeholder, 4.3);
  w.pipeline = cmsPipelineAlloc(w.context, 3, 3);
  if (!w.pipeline) return std::nullopt;
  // Lightness maps to K in the first channel, while a* and b* are flattened to 0. The profile is
  // labelled RGB just to have three outputs; its "red" is the K amount.
  cmsToneCurve* curves[3] = {w.reversed, w.flat, w.flat};
  cmsStage* stage = cmsStageAllocToneCurves(w.context, 3, curves);
  // On success the pipeline owns the stage, so it is freed by hand only when the insertion fails.
  if (!stage || !cmsPipelineInsertStage(w.pipeline, cmsAT_BEGIN, stage)) {
    if (stage) cmsStageFree(stage);
    return std::nullopt;
  }
  if (!cmsWriteTag(w.placeholder, cmsSigBToA0Tag, w.pipeline)) return std::nullopt;
  cmsSetDeviceClass(w.placeholder, cmsSigOutputClass);
  cmsSetColorSpace(w.placeholder, cmsSigRgbData);
  cmsSetPCS(w.placeholder, cmsSigLabData);
  w.to_k = cmsCreateTransformTHR(w.context, lcms::native_profile(srgb), TYPE_RGB_8, w.placeholder, TYPE_RGB_FLT,
                                 INTENT_RELATIVE_COLORIMETRIC, cmsFLAGS_BLACKPOINTCOMPENSATION);
  if (!w.to_k) return std::nullopt;
  uint8_t grays[256 * 3];
  for (int j = 0; j < 256; ++j) grays[j * 3] = grays[j * 3 + 1] = grays[j * 3 + 2] = static_cast<uint8_t>(j);
  float out[256 * 3];
  cmsDoTransform(w.to_k, grays, out, 256);
  gray_to_k table;
  // Only the first of each three floats carries K.
  for (int j = 0; j < 256; ++j) table[static_cast<size_t>(j)] = out[j * 3];
  return table;
}

float lookup(const gray_to_k& table, float gray) {
  // Rounds to the nearest level: 0.5 gives 127.5 + 0.5 = 128. Grays outside 0 to 1 are clamped to
  // the end entries.
  const float at = std::floor(gray * 255 + 0.5f);
  const int index = at <= 0 ? 0 : at >= 255 ? 255 : static_cast<int>(at);
  return table[static_cast<size_t>(index)];
}

}  // namespace zelvar::gray_to_k
