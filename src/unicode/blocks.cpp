/*
 * Finds the name of the Unicode block that holds a code point by binary search.
 */
#include "unicode/blocks.h"

#include <algorithm>
#include <iterator>

namespace zelvar::unicode::blocks {

namespace {
struct block {
  char32_t first, last;
  const char* name;
};

constexpr block table[] = {
#include "unicode/blocks_table.inc"
};
}  // namespace

// The table must be sorted by first. The only candidate is the last block starting at or before c;
// a c beyond its end lies in a gap.
std::optional<std::string_view> block_name(codepoint::unicode c) {
  auto it = std::upper_bound(std::begin(table), std::end(table), c,
                             [](char32_t cp, const block& b) { return cp < b.first; });
  if (it == std::begin(table)) return std::nullopt;
  --it;
  if (c > it->last) return std::nullopt;
  return std::string_view(it->name);
}

}  // namespace zelvar::unicode::blocks
