#pragma once
// The cost block's words 81 to 97 (see para_costs.h): break costs of items,
// hyphenation near explicit breaks, page ends, widows and the page-break
// search. Each getter reads its word under the global lock.
#include "pack/costs/break_tuning_words.h"

namespace zelvar::break_tuning {

#define ZELVAR_COST_GETTER(name, index) double name();
ZELVAR_BREAK_TUNING_WORDS(ZELVAR_COST_GETTER)
#undef ZELVAR_COST_GETTER

}  // namespace zelvar::break_tuning
