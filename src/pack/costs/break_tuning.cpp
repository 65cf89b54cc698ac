/*
 * Expands the word list into getter definitions, so each call reads its word afresh.
 */
#include "pack/costs/break_tuning.h"

#include "pack/costs/para_costs.h"

namespace zelvar::break_tuning {

#define ZELVAR_COST_GETTER(name, index) \
  double name() { return para_costs::word(index); }
ZELVAR_BREAK_TUNING_WORDS(ZELVAR_COST_GETTER)
#undef ZELVAR_COST_GETTER

}  // namespace zelvar::break_tuning
