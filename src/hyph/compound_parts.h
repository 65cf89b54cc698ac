#pragma once
// The two fixed word lists of the compound search, compiled in: German
// fragments that are never a part of a compound whatever the table or the
// spell checker says (suffixes, verb pieces, Roman numerals, ...), and the
// English prefixes and combining forms that alone may stand before the last
// part of an English compound. Keys are lower-case search-alphabet bytes;
// membership is exact, costs no allocation and may be asked from any thread.
#include <string_view>

namespace zelvar::compound_parts {

// The matching key, or null.
const char* german_non_parts(std::string_view part);
const char* english_prefixes(std::string_view part);

}  // namespace zelvar::compound_parts
