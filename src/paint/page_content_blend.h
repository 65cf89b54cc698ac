#pragma once
// The colour space a page's transparency group blends in: what the page
// style asks for ("zelvar-pdf-page-colorspace"), held to what the PDF
// profile and the output intent actually written allow. A request the
// profile forbids is answered from the output intent, with the warning
// "unable to use blending color space '<model>' due to PDF profile".
#include <optional>

#include "log/log.h"
#include "pack/paginator/pack.h"
#include "pdf/profile.h"
#include "writepdf/colorspace.h"
#include "writepdf/device_colors.h"

namespace zelvar::writepdf::page_content_blend {

std::optional<colorspace::group_colorspace> blending_colorspace(const log::log& g,
                                                                const std::optional<pdf::profile::pdf_profile>& profile,
                                                                const device_colors::device_colors& dc,
                                                                pack::page_colorspace request);

}  // namespace zelvar::writepdf::page_content_blend
