#pragma once
// Style-sheet bytes to the system's text (UTF-8). A byte-order mark decides
// the encoding when there is one, otherwise the encoding the caller found
// (resource type or @charset). The mark stays in the text as U+FEFF for the
// tokenizer to skip. Malformed input of a known encoding never fails: it
// gives U+FFFD where it was bad; only an unknown encoding fails.
#include <string>
#include <string_view>

#include "base/result.h"
#include "resource/resource.h"

namespace zelvar::decode_text {

result<std::string> decode_text(std::string_view bytes, const resource::resource_encoding& declared);

}  // namespace zelvar::decode_text
