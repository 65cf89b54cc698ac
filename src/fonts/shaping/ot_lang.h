#pragma once
// The OpenType language system of a language tag: the font request stores
// it once, and every shaping call for that request's text passes it on.
// None means the font's default language system ("DFLT").
#include <cstdint>
#include <optional>
#include <string_view>

namespace zelvar::shaping::ot_lang {

// The tag of a language tag in lower case ("en-us" gives 'ENG '); none for
// an empty text, an unknown primary subtag or one not starting with a to z.
std::optional<uint32_t> ot_language_system(std::string_view language);
// The table entry of a primary subtag of two or three lower-case letters.
std::optional<uint32_t> primary_language_table(std::string_view primary);

}  // namespace zelvar::shaping::ot_lang
