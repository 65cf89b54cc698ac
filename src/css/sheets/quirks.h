#pragma once
// Compatibility switches that @zelvar-quirks rules set, and the quirks a
// requested program version stands for: a major version (0 to 12 keep both,
// 13 to 199 none) or a build date YYYYMMDD from 2000-03-01 to 2199-12-31.
#include <cstdint>
#include <optional>
#include <set>
#include <string_view>
#include <variant>

#include "css/syntax/warnings.h"

namespace zelvar::quirks {

enum class quirk { line_height_12, fixed_height_avoids_break };
using quirks = std::set<quirk>;

// The quirks, or the warning that the number is no version.
std::variant<quirks, css::warnings::warning_message> quirks_for_version(std::int64_t n);

// "line-height-12" and "fixed-height-avoids-break", exactly.
std::optional<quirk> quirk_from_name(std::string_view name);

quirks add_quirk(quirks set, quirk q);
quirks union_quirks(const quirks& a, const quirks& b);
bool has_quirk(const quirks& set, quirk q);

}  // namespace zelvar::quirks
