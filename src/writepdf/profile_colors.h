#pragma once
// The destination of the document's colour conversion: the output intent's
// profile or a separate target profile, the rendering intent, and how
// converted colours name their space in the file (an embedded ICC stream
// under the resource name "CS1", the output intent implicitly, or a plain
// device space). Decided once per document, after the output intent is
// written and before the device-colour policy and any content; the result
// (or none) is what images, Separation alternates and content convert to.
#include <optional>

#include "base/bytes.h"
#include "image/colorconv.h"
#include "image/icc_cache.h"
#include "log/log.h"
#include "pdf/writer.h"
#include "resource/loader.h"
#include "writepdf/colorspace.h"
#include "writepdf/metadata.h"
#include "writepdf/output_intent.h"

namespace zelvar::writepdf::profile_colors {

std::optional<colorconv::colorconv> choose_conversion_target(
    const log::log& g, const resource::loader::loader& l, const icc_cache::icc_cache& cache,
    const color_conversion::color_conversion& option, const std::optional<output_intent::output_intent_in_pdf>& intent,
    colorspace::colorspace_map& m, pdf::pdf_writer& w);

// `separate_target`: the destination is not the output intent's profile;
// `no_embed` counts only then.
std::optional<colorconv::colorconv> make_profile_colorconv(
    const log::log& g, const resource::loader::loader& l, const icc_cache::icc_cache& cache,
    const color_conversion::color_conversion& option, const std::optional<output_intent::output_intent_in_pdf>& intent,
    bool separate_target, const bytes::bytes& dest_bytes, const lcms::profile& dest,
    color_conversion::rendering_intent rendering, bool no_embed, colorspace::colorspace_map& m, pdf::pdf_writer& w);

}  // namespace zelvar::writepdf::profile_colors
