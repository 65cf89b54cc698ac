#pragma once
// The public CSS parsing cases: a JSON list alternating an input and its
// expected result.
#include <string>
#include <utility>
#include <vector>

#include "base/json.h"

namespace zelvar::test {

// Every case of the file, the input unescaped. Throws when the file does
// not read or parse as such a list. The JSON reader refuses NUL, so the
// escape \u0000 comes back as NUL through a stand-in absent from the data.
std::vector<std::pair<std::string, json::json>> read_json_cases(const std::string& path);

// The whole file; strings read back through json_string keep their NULs.
json::json read_json_file(const std::string& path);

// The unescaped string of a JSON string value, NULs restored; empty for
// anything else.
std::string json_string(const json::json& j);

}  // namespace zelvar::test
