/*
 * Fixes the first half of the operations table at compile time, the three general alternatives
 * included.
 */
#include "css/props/property_ops.h"

namespace zelvar::css::property {

constinit const std::array<alternative_ops, alternative_count> alternative_table_first = ops::table_half<0>();

}  // namespace zelvar::css::property
