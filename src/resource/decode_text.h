#pragma once
// Bytes of a text resource turned into UTF-8 text by their encoding. A
// byte-order mark wins over the encoding given (and stays in the text as
// U+FEFF); UTF-8 is repaired, UTF-16 reads unpaired surrogates and an odd
// trailing byte as U+FFFD, and the single-byte encodings read through the
// Windows-1252 table. An encoding the system does not know cannot be
// decoded.
#include <string>
#include <string_view>

#include "base/result.h"
#include "resource/resource.h"

namespace zelvar::decode_text {

result<std::string> decode_bytes(std::string_view bytes, const resource::resource_encoding& encoding);

}  // namespace zelvar::decode_text
