#pragma once
// Serving http and https URLs from local directories: each --remap option maps
// a URL prefix to a directory, and a web locator under a prefix becomes the
// file below that directory instead of a download.
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "base/json.h"
#include "log/log.h"
#include "resource/locator.h"
#include "resource/urlspec.h"
#include "resource/virtual_path.h"
#include "base/result.h"

namespace zelvar::remap {

using match_segments = std::vector<std::string>;

struct remap_pattern {
  urlspec::scheme pattern_scheme;            // "http" or "https"
  urlspec::host pattern_host;                // as the URL parser normalised it
  std::optional<urlspec::port> pattern_port;  // absent for none or the scheme's default
  match_segments pattern_segments;           // percent-decoded, empty ones removed
  std::string target_prefix;                 // the directory, always ending in "/"
  friend bool operator==(const remap_pattern&, const remap_pattern&) = default;
};

using remap_patterns = std::vector<remap_pattern>;

struct match_result {
  std::string match_target_prefix;
  match_segments match_suffix;  // the URL's segments after the prefix's
  std::optional<urlspec::query> match_query;
  friend bool operator==(const match_result&, const match_result&) = default;
};

using filesystem_segments = std::vector<std::string>;

// The file a locator was remapped to; absent when it was not remapped.
using was_remapped = std::optional<virtual_path::virtual_path>;

// Receives each warning about a bad option, in the order they arise.
using warning_sink = std::function<void(const std::string&)>;

// Bad options are warned about and left out; the rest keep their order.
remap_patterns parse_remap_options(const warning_sink& warn, const std::vector<std::string>& options);
// The same, each warning logged at level warning with no context.
remap_patterns parse_remap_options(const log::log& g, const std::vector<std::string>& options);

// The locator to load and whether it was remapped. Fails, naming the URL,
// when its path would climb above the directory it is mapped to.
result<std::pair<resource::locator::locator, was_remapped>> apply_remap(const remap_patterns& patterns,
                                                                        const resource::locator::locator& loc);

// The form stored in a job capture: a list of objects with the members
// "scheme", "host", "port" (decimal, or "" when absent), "segments", "target".
json::json patterns_to_json(const remap_patterns& patterns);
// Any other shape fails the whole list.
result<remap_patterns> patterns_from_json(const json::json& value);

}  // namespace zelvar::remap
