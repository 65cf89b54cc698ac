#pragma once
// TIFF through libtiff. Chunky gray, RGB and CMYK files of 1, 8 or 16 bits
// are read by scanlines with their samples as stored (16-bit results are
// big-endian); everything else, separate planes included, goes through the
// library's RGBA conversion into 8-bit RGB with optional alpha. The
// library's messages are collected per open handle, so threads keep their
// messages apart, and a failure's error is those messages joined by ", ".
#include "base/result.h"
#include "image/image.h"
#include "log/log.h"
#include "resource/locator.h"

namespace zelvar::image::tiff {

result<image_info> read_tiff_header(const input& in);
// Why libtiff could not be opened or lacks a function, once a process.
void report_library(const log::log& g);
result<image> load_tiff(const log::log& g, const resource::locator::locator& loc, const input& in,
                        get_icc_profile icc);

}  // namespace zelvar::image::tiff
