/*
 * Wraps the codepoint library's selector lookup as an optional, and looks up emoji presentation by
 * binary search in a generated range table.
 */
#include "fonts/glyphery/unicode.h"

#include <algorithm>

#include "fonts/glyphery/generated_tables.h"

namespace zelvar::glyphery::unicode {

std::optional<variation_selector> variation_selector_of(char32_t c) {
  variation_selector vs = codepoint::variation_selector_of(c);
  if (vs == variation_selector::none) return std::nullopt;
  return vs;
}

bool emoji_presentation(char32_t c) {
  const auto* begin = generated::emoji_presentation;
  const auto* end = begin + generated::emoji_presentation_count;
  // Finds the first range starting after c, so only the one before it can contain c. This needs
  // ranges sorted by first and not overlapping.
  const auto* it = std::upper_bound(begin, end, static_cast<uint32_t>(c),
                                    [](uint32_t v, const generated::code_range& r) { return v < r.first; });
  return it != begin && c <= (it - 1)->last;
}

}  // namespace zelvar::glyphery::unicode
