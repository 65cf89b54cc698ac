#pragma once
// The JSON conversion of locators, kept beside the locator module so that the
// foundations' JSON conversions need not know about resources.
#include "base/json.h"
#include "resource/locator.h"
#include "base/result.h"

namespace zelvar::json_convert {

// A string read as a URL or a local path, with command-line origin and no base.
result<resource::locator::locator> to_locator(const json::json& v);

}  // namespace zelvar::json_convert
