/*
 * Filters the library's break positions down to those inside Thai text and, on request, turns them
 * into markers in a copy of the text. Positions index the unmarked text, so the filter has to run
 * before the insertion, which shifts what follows.
 */
#include "textbreak/thai_break.h"

#include <algorithm>

#include "textbreak/libthai.h"

namespace zelvar::thai_break {

std::vector<int> break_positions(const log::log& g, const resource::loader::loader& l,
                                 const codepoint::unicodes& text) {
  return libthai::find_breaks(g, l, text);
}

codepoint::unicodes insert_markers(codepoint::unicode marker, const codepoint::unicodes& text,
                                   const std::vector<int>& positions) {
  codepoint::unicodes out;
  out.reserve(text.size() + positions.size());
  auto next = positions.begin();
  for (size_t i = 0; i < text.size(); ++i) {
    codepoint::unicode c = text[i];
    out.push_back(c);
    // Characters copied so far, which is also the index of the next one: position 2 puts the
    // marker after the second character. Position 0 is skipped, as counting starts at 1.
    auto count = static_cast<int>(i + 1);
    while (next != positions.end() && *next < count) ++next;  // out of order or repeated
    if (next != positions.end() && *next == count) {
      if (c != 0x200B && c != 0x0D && c != 0x20 && c != 0x09 && c != 0x0A) out.push_back(marker);
      ++next;
    }
  }
  return out;
}

std::vector<int> thai_word_boundaries(const codepoint::unicodes& text, std::vector<int> positions) {
  const auto thai_at = [&](int i) { return i >= 0 && static_cast<size_t>(i) < text.size() && is_thai(text[i]); };
  const auto end = static_cast<int>(text.size());
  // In two Thai characters followed by "a", position 1 stays and 2 goes, because text[2] is not
  // Thai. Position 0 and positions past the end fail the first test.
  std::erase_if(positions, [&](int p) { return !thai_at(p - 1) || (p < end && !thai_at(p)); });
  return positions;
}

codepoint::unicodes find_breaks(const log::log& g, const resource::loader::loader& l, codepoint::unicode marker,
                                const codepoint::unicodes& text) {
  return insert_markers(marker, text, thai_word_boundaries(text, break_positions(g, l, text)));
}

bool has_thai(std::span<const codepoint::unicode> text) { return std::any_of(text.begin(), text.end(), is_thai); }

}  // namespace zelvar::thai_break
