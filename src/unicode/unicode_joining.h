#pragma once
// The joining type of a code point, numbered as unicode_props::joining_type
// returns it.
#include <cstdint>

#include "unicode/codepoint.h"

namespace zelvar::unicode_joining {

enum class joining_class : uint8_t {
  jc_right_joining = 1,
  jc_left_joining = 2,
  jc_dual_joining = 3,
  jc_join_causing = 4,
  jc_non_joining = 5,
  jc_transparent = 6,
};

joining_class char_joining_class(codepoint::unicode c);

}  // namespace zelvar::unicode_joining
