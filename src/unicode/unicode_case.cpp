#include "unicode/unicode_case.h"

#include <array>

#include "unicode/unicode_props.h"

namespace zelvar::unicode_case {

namespace {

// A first slot of 0 means no mapping; a 0 in a later slot ends the list.
template <size_t N>
codepoint::unicodes case_list(codepoint::unicode c, const std::array<uint32_t, N>& slots) {
  if (slots[0] == 0) return {c};
  codepoint::unicodes out;
  for (uint32_t s : slots) {
    if (s == 0) break;
    out.push_back(codepoint::from_int(s));
  }
  return out;
}

}  // namespace

codepoint::unicodes to_upper(codepoint::unicode c) { return case_list(c, unicode_props::to_upper(c)); }
codepoint::unicodes to_lower(codepoint::unicode c) { return case_list(c, unicode_props::to_lower(c)); }
codepoint::unicodes to_title(codepoint::unicode c) { return case_list(c, unicode_props::to_title(c)); }

}  // namespace zelvar::unicode_case
