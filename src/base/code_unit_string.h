#pragma once
// Text built from a reversed list of byte code units, as scanners that
// collect bytes last-first produce them.
#include <span>
#include <string>

namespace zelvar::code_unit_string {

// The list holds the last byte first; a value outside 0-255 is a broken
// invariant.
std::string from_rev_codeunit_list(std::span<const int> reversed);

}  // namespace zelvar::code_unit_string
