#pragma once
// Where a line may break in East Asian text: between two CJK characters
// always, next to one unless a closing mark would begin the line or an
// opening mark end it, and after an ideographic stop or comma. Pairs that
// involve neither a CJK character nor a stop answer false: other break
// rules decide them.
#include "unicode/codepoint.h"

namespace zelvar::unicode::kinsoku {

bool may_break_between(codepoint::unicode earlier, codepoint::unicode later);

}  // namespace zelvar::unicode::kinsoku
