/*
 * Answers both questions by scanning small tables of inclusive ranges. is_vertical_upright also
 * accepts characters that show as emoji by default, which its table does not list.
 */
#include "unicode/east_asian.h"

#include <array>
#include <utility>

#include "unicode/unicode_props.h"

namespace zelvar::unicode::east_asian {

namespace {
using range = std::pair<char32_t, char32_t>;

template <size_t N>
bool in_ranges(char32_t c, const std::array<range, N>& ranges) {
  for (const auto& [lo, hi] : ranges)
    if (c >= lo && c <= hi) return true;
  return false;
}

// Keep the lowest range first: is_cjk rejects everything below its start, 0x3040, without a scan.
constexpr std::array<range, 7> cjk = {{{0x3040, 0x30FF}, {0x31F0, 0x31FF}, {0x3400, 0x9FFF}, {0xAC00, 0xD7A3},
                                       {0xF900, 0xFAFF}, {0x20000, 0x2A6DF}, {0x2F800, 0x2FA1F}}};

// The gaps are deliberate exclusions: 0x3008 to 0x3011 leaves out CJK brackets, 0x3030 the wavy
// dash, 0xFF08 and 0xFF09 the fullwidth parentheses.
constexpr std::array<range, 20> upright = {{
    {0x3000, 0x3007}, {0x3012, 0x3013}, {0x301D, 0x302F}, {0x3031, 0x30FF}, {0x31F0, 0x31FF},
    {0x3400, 0x9FFF}, {0xAC00, 0xD7A3}, {0xF900, 0xFAFF}, {0xFE10, 0xFE1F}, {0xFE30, 0xFE58},
    {0xFE5F, 0xFE6F}, {0xFF00, 0xFF07}, {0xFF0A, 0xFF3A}, {0xFF3C, 0xFF3C}, {0xFF3E, 0xFF5A},
    {0xFF5C, 0xFF5C}, {0xFF61, 0xFF61}, {0xFF64, 0xFFEF}, {0x20000, 0x2A6DF}, {0x2F800, 0x2FA1F},
}};
}  // namespace

bool is_cjk(codepoint::unicode c) { return c >= cjk.front().first && in_ranges(c, cjk); }

bool is_vertical_upright(codepoint::unicode c) {
  return in_ranges(c, upright) || unicode_props::is_emoji_presentation(c) != 0;
}

}  // namespace zelvar::unicode::east_asian
