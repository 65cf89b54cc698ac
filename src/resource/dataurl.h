#pragma once
// data: URLs: the media type as written and the decoded body.
#include <string>
#include <string_view>

#include "base/result.h"

namespace zelvar::dataurl {

struct dataurl {
  // Everything between "data:" and the first ",", less a trailing ";base64";
  // may be empty, keeps its parameters and its case.
  std::string mime_type;
  std::string data;  // the body's bytes
  friend bool operator==(const dataurl&, const dataurl&) = default;
};

// Errors: "Invalid data URL", "Invalid escaping in data URL",
// "Invalid Base64 data in data URL", "Invalid character in data URL".
result<dataurl> parse_data_url(std::string_view text);

// Appends the decoded bytes of a Base64 text to out; ASCII white space is
// skipped anywhere. On failure out may hold part of the bytes.
bool base64_decode(std::string_view text, std::string& out);

}  // namespace zelvar::dataurl
