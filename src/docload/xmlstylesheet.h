#pragma once
// The style sheets a document names in its xml-stylesheet processing
// instructions.
#include <functional>
#include <string_view>
#include <vector>

#include "log/context.h"
#include "resource/locator.h"
#include "xml/xml.h"

namespace zelvar::xmlstylesheet {

// Parses a media-query list (warnings go to the log context given, through
// the caller's CSS parsing state) and tells whether it matches the job's
// media. Supplied by the style-sheet gatherer, which owns the media
// parameters and the parsing state.
using media_matcher = std::function<bool(const log::log_context& context, std::string_view media)>;

// The locators of the style sheets, in instruction order.
std::vector<resource::locator::locator> stylesheet_locators(const resource::locator::locator& document,
                                                            const media_matcher& media,
                                                            const std::vector<xml::pi>& instructions);

}  // namespace zelvar::xmlstylesheet
