#pragma once
// MIME types, file-name extensions and charset names, read into resource
// types, categories and encodings.
#include <string>
#include <string_view>
#include <utility>

#include "resource/resource.h"
#include "base/result.h"

namespace zelvar::resource::mime {

// A Content-Type text or the media type of a data: URL. Never fails: what
// cannot be read becomes an empty type or is left out.
resource_type parse_mime_type(std::string_view text);

// One "name=value" parameter; fails without "=".
result<std::pair<std::string, std::string>> parse_param(std::string_view token);

// The known encoding of a lower-case charset name, else unknown (name).
resource_encoding encoding_from_name(std::string_view name);
// The same lookup, failing for a name it does not know.
result<resource_encoding> known_encoding(std::string_view name);

// Exact lookup of an extension; fails for one not in the table.
result<resource_category> format_from_extension(std::string_view extension);
// Lower-cases first and gives unknown for an extension not in the table.
resource_category category_from_extension(std::string_view extension);

}  // namespace zelvar::resource::mime
