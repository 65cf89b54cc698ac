#pragma once
// The profile files the installation carries under its "icc/" folder.
#include "resource/loader.h"
#include "resource/locator.h"

namespace zelvar::icc_files {

// The CMYK profile used when a job names no "fallback-cmyk-profile".
resource::locator::locator fallback_cmyk_profile_file(const resource::loader::loader& l);
// The built-in sRGB profile as a file.
resource::locator::locator srgb_profile_file(const resource::loader::loader& l);

}  // namespace zelvar::icc_files
