#pragma once
// Typed line-break opportunities of a UTF-8 string: byte offsets where a
// following line would begin, ascending, the last a mandatory break at the
// end of a non-empty text. Offsets refer to the text with every ill-formed
// UTF-8 sequence replaced by U+FFFD (to the input itself when it is well
// formed); the text ends at its first NUL byte.
#include <compare>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace zelvar::uax14 {

enum class break_opportunity : uint8_t { allowed_break = 0, mandatory_break = 1 };

struct linebreak {
  size_t index = 0;
  break_opportunity opportunity = break_opportunity::allowed_break;
  friend auto operator<=>(const linebreak&, const linebreak&) = default;
};

std::vector<linebreak> linebreaks(const std::string& text);

}  // namespace zelvar::uax14
