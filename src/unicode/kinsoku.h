#pragma once
// Where a line may break in East Asian text: between two CJK characters
// always, next to one unless a closing mark would begin the line or an
// opening mark end it, and after an ideographic stop or comma. Pairs that
// involve neither a CJK character nor a stop answer false: other break
// rules decide them.
#include "unicode/codepoint.h"

namespace zelvar::unicode::kinsoku {

bool may_break_between(codepoint::unicode earlier, codepoint::unicode later);

// No pair of characters both below this may break, so that a caller can
// clear a whole text with one scan.
inline constexpr codepoint::unicode first_breaking = 0x3001;

}  // namespace zelvar::unicode::kinsoku
