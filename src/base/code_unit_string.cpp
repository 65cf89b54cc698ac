/*
 * Fills the string from its last index down, so one forward pass restores the order: {99, 98, 97}
 * becomes "abc".
 */
#include "base/code_unit_string.h"

#include "base/abort.h"

namespace zelvar::code_unit_string {

std::string from_rev_codeunit_list(std::span<const int> reversed) {
  std::string out(reversed.size(), '\0');
  size_t i = reversed.size();
  for (int u : reversed) {
    if (u < 0 || u > 255) abort::abort("from_rev_codeunit_list: code unit out of range");
    out[--i] = static_cast<char>(u);
  }
  return out;
}

}  // namespace zelvar::code_unit_string
