#pragma once
// AVIF through libavif (aom): 8- or 16-bit RGB with an optional alpha plane,
// orientation from the irot and imir properties, resolution from EXIF, the
// profile from the file's ICC data. Sizes and image counts are capped before
// anything is decoded.
#include "base/result.h"
#include "image/image.h"
#include "log/log.h"
#include "resource/locator.h"

namespace zelvar::image::avif {

// Both fail with "Could not load AVIF file", or the input's own error.
result<image_info> read_avif_header(const input& in);
// Why libavif could not be opened or lacks a function, once a process.
void report_library(const log::log& g);
result<image> load_avif(const log::log& g, const resource::locator::locator& loc, const input& in,
                        get_icc_profile icc);

// The orientation of the irot angle and imir mode (absent: nothing).
std::optional<image_orientation_flags> orientation_from_transforms(std::optional<int> irot, std::optional<int> imir);

}  // namespace zelvar::image::avif
