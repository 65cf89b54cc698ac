#include "image/icc_files.h"

namespace zelvar::icc_files {

// ISO Coated v2 (basICColor, zlib licence) is the freely licensed coated
// CMYK profile Debian carries; it stands where a SWOP profile would.
resource::locator::locator fallback_cmyk_profile_file(const resource::loader::loader& l) {
  return resource::loader::prefix_locator(l, "icc/ISOcoated_v2_300_bas.icc");
}

resource::locator::locator srgb_profile_file(const resource::loader::loader& l) {
  return resource::loader::prefix_locator(l, "icc/sRGB_IEC61966-2-1_black_scaled.icc");
}

}  // namespace zelvar::icc_files
