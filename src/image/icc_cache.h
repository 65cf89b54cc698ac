#pragma once
// The profiles and transforms every colour conversion of one job shares:
// the output-intent profile, sRGB, the CMYK profile (the output intent when
// it is CMYK, else the fallback) and the CMYK/sRGB transforms. Each is
// computed at most once, by the first thread that asks; the others wait on
// its cell. Failures are cached like values, so a broken profile is tried
// and reported once. A computation that throws still fills its cell (with
// the failure), so no caller waits forever.
//
// Cells wait only downwards: transforms on the CMYK and sRGB cells, the
// CMYK cell on the output-intent cell.
#include <memory>
#include <optional>
#include <utility>

#include "base/bytes.h"
#include "base/result.h"
#include "base/sync.h"
#include "image/lcms.h"
#include "log/log.h"
#include "resource/loader.h"
#include "resource/locator.h"

namespace zelvar::icc_cache {

struct loaded_icc_profile {
  resource::locator::locator locator;
  bytes::bytes bytes;
  lcms::profile profile;
};

// Absent: not computed yet.
template <class T>
using maybe_cached = std::optional<T>;

template <class T>
using cell = std::shared_ptr<sync::sync_cell<maybe_cached<T>>>;

struct icc_cache {
  std::optional<resource::locator::locator> output_intent_profile_locator;
  resource::locator::locator fallback_cmyk_profile_locator;
  cell<std::optional<loaded_icc_profile>> output_intent_profile;
  cell<result<lcms::profile>> srgb_profile;
  cell<result<loaded_icc_profile>> cmyk_profile;
  cell<std::optional<lcms::transform>> cmyk_srgb_transform;
  cell<std::optional<lcms::transform>> srgb_cmyk_transform;

  // Same locators and the very same cells.
  friend bool operator==(const icc_cache& a, const icc_cache& b) {
    return a.output_intent_profile_locator == b.output_intent_profile_locator &&
           a.fallback_cmyk_profile_locator == b.fallback_cmyk_profile_locator &&
           a.output_intent_profile == b.output_intent_profile && a.srgb_profile == b.srgb_profile &&
           a.cmyk_profile == b.cmyk_profile && a.cmyk_srgb_transform == b.cmyk_srgb_transform &&
           a.srgb_cmyk_transform == b.srgb_cmyk_transform;
  }
};

icc_cache init_icc_cache(std::optional<resource::locator::locator> output_intent,
                         std::optional<loaded_icc_profile> loaded_output_intent,
                         resource::locator::locator fallback_cmyk);

std::optional<loaded_icc_profile> output_intent_profile(const log::log& g, const resource::loader::loader& l,
                                                        const icc_cache& c);
result<lcms::profile> srgb_profile(const icc_cache& c);
result<loaded_icc_profile> cmyk_profile(const log::log& g, const resource::loader::loader& l, const icc_cache& c);
std::optional<lcms::transform> cmyk_to_srgb_transform(const log::log& g, const resource::loader::loader& l,
                                                      const icc_cache& c);
std::optional<lcms::transform> srgb_to_cmyk_transform(const log::log& g, const resource::loader::loader& l,
                                                      const icc_cache& c);

// The bytes at a locator, opened as a profile.
result<std::pair<bytes::bytes, lcms::profile>> load_icc_profile(const log::log& g, const resource::loader::loader& l,
                                                                const resource::locator::locator& loc);

}  // namespace zelvar::icc_cache
