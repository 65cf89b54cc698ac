/*
 * Casts the property number directly, so both numberings must change together.
 */
#include "unicode/unicode_joining.h"

#include "unicode/unicode_props.h"

namespace zelvar::unicode_joining {

joining_class char_joining_class(codepoint::unicode c) {
  return static_cast<joining_class>(unicode_props::joining_type(c));
}

}  // namespace zelvar::unicode_joining
