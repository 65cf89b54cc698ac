#pragma once
// Full case mappings of one code point as a list: the character itself when
// it has no mapping.
#include "unicode/codepoint.h"

namespace zelvar::unicode_case {

// One to three code points (U+00DF upper-cases to "SS").
codepoint::unicodes to_upper(codepoint::unicode c);
// One or two code points (U+0130 lower-cases to U+0069 U+0307).
codepoint::unicodes to_lower(codepoint::unicode c);
// One to three code points (U+01C6 title-cases to U+01C5).
codepoint::unicodes to_title(codepoint::unicode c);

}  // namespace zelvar::unicode_case
