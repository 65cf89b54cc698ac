#pragma once
// The document's device-colour policy: for DeviceRGB, DeviceCMYK and
// DeviceGray whether the output intent covers it, it stays device-dependent,
// or it maps to an ICC-based space (sRGB, the fallback CMYK profile, sGray).
// Chosen once, after the output intent is written and before any content;
// fixed for the document. `colorspace::default_colorspaces` and
// `colorspace::map_device_colorspace` apply it.
#include <cstdint>
#include <optional>

#include "pdf/profile.h"
#include "resource/loader.h"
#include "writepdf/metadata.h"
#include "writepdf/output_intent.h"

namespace zelvar::writepdf::device_colors {

enum class device_rgb_use : std::uint8_t {
  device_rgb_map_to_srgb = 0,
  device_rgb_covered_by_rgb_output_intent = 1,
  device_rgb_is_device_dependent = 2,
};
enum class device_cmyk_use : std::uint8_t {
  device_cmyk_map_to_fallback_cmyk = 0,
  device_cmyk_covered_by_cmyk_output_intent = 1,
  device_cmyk_is_device_dependent = 2,
};
enum class device_gray_use : std::uint8_t {
  device_gray_map_to_sgray_always = 0,
  device_gray_map_to_sgray_if_required = 1,
  device_gray_covered_by_output_intent = 2,
  device_gray_is_device_dependent = 3,
};

struct device_colors {
  device_rgb_use use_device_rgb = device_rgb_use::device_rgb_is_device_dependent;
  device_cmyk_use use_device_cmyk = device_cmyk_use::device_cmyk_is_device_dependent;
  device_gray_use use_device_gray = device_gray_use::device_gray_is_device_dependent;
  std::optional<output_intent::output_intent_in_pdf> maybe_output_intent_in_pdf;
};

device_colors choose_device_colors(const resource::loader::loader& l, const metadata::pdf_options& options,
                                   const std::optional<pdf::profile::pdf_profile>& profile,
                                   const std::optional<output_intent::output_intent_in_pdf>& intent);

}  // namespace zelvar::writepdf::device_colors
