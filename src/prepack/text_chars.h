#pragma once
// The character-level steps of turning text into spans, on plain code-point
// lists: break hints after slashes and dashes, the pieces a word splits into
// at soft and hard hyphens, the quotation-mark tests those hints use, and
// the fixed widths of space-like characters. Nothing here knows spans.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "css/style/style.h"
#include "unicode/codepoint.h"

namespace zelvar::prepack::text {

using codepoint::unicode;
using codepoint::unicodes;

enum class linebreak_magic_level : std::uint8_t { no_magic = 0, slash_magic = 1, slash_frac_magic = 2 };
enum class prev_char : std::uint8_t { no_prev_char = 0, prev_char_digit = 1, prev_char_other = 2 };
enum class open_close : std::uint8_t { opening = 0, closing = 1 };

// Letters, marks and numbers.
bool is_alnum(unicode c);
inline bool is_ascii_digit(unicode c) { return c >= '0' && c <= '9'; }

// Quotation marks count only for a few languages whose conventions are
// known, and only below U+2E00; German swaps the roles of Pi and Pf and is
// trusted only in its regional variants that use that swap.
bool is_quote(const css::style::style& s, unicode c, open_close role);
inline bool is_closing_quote(const css::style::style& s, unicode c) { return is_quote(s, c, open_close::closing); }
inline bool is_opening_quote(const css::style::style& s, unicode c) { return is_quote(s, c, open_close::opening); }

// U+200B after slashes and dashes that join words; in fraction mode never
// after a digit or before one, so "1/2" stays whole.
unicodes apply_linebreak_magic(const css::style::style& s, bool fraction_mode, const unicodes& text);
// Whether the text holds a slash or dash the magic looks at: without one
// the magic leaves it as it is.
bool has_linebreak_magic_candidate(std::span<const unicode> text);

// One piece of a word: its characters and, when the piece ends at a
// hyphenation point, whether that point was a soft hyphen (dropped) or a
// hyphen character (kept at the end of the piece).
enum class piece_hyphen : std::uint8_t { none, soft, hard };
struct hyphen_piece {
  unicodes text;
  piece_hyphen hyphen = piece_hyphen::none;
  friend bool operator==(const hyphen_piece&, const hyphen_piece&) = default;
};
// The word cut at its soft hyphens and at hyphen-minus characters between
// two words; the last piece has no hyphen (and may be empty).
std::vector<hyphen_piece> hyphen_pieces(const unicodes& word);

// Space-like characters of fixed width.
enum class space_width_kind : std::uint8_t { zero, ems, equal_to, equal_to_half };
struct charlike_width {
  space_width_kind kind;
  double ems = 0;      // for ems
  unicode like = 0;    // for equal_to and equal_to_half
  bool breakable = false;
};
std::optional<charlike_width> charlike_space_info(unicode c);
// Every space-like character lies at U+00A0 or above: the test is inline for
// the common case of text in the Basic Latin block.
inline bool is_charlike_space(unicode c) { return c >= 0xA0 && charlike_space_info(c).has_value(); }

// The style's text-transform applied to one word.
unicodes transform_word(css::text::text_transform t, const unicodes& word);
// The same for a word given in pieces, a piece at a time: what the word's
// transform makes of each piece is told by the piece alone and by whether
// it takes the word's capital, so the pieces' transforms joined are the
// word's. Case mappings take each character alone; capitalizing changes
// the word's first character that is no punctuation only, which lies in
// the first piece holding one (takes_capital), after pieces of
// punctuation alone.
bool takes_capital(std::u32string_view piece);
// A piece's share of such a word's transform; `capital`: whether the piece
// takes the word's capital.
std::u32string transform_piece(css::text::text_transform t, std::u32string_view piece, bool capital);

// A character of bidi class R or AL.
bool is_strong_rtl(unicode c);
bool has_strong_rtl(const unicodes& text);

// Every occurrence of each "from" replaced by its "to", pair after pair, on
// the UTF-8 form of the text; empty "from"s are skipped.
unicodes apply_text_replace(const css::text::text_replace& pairs, const unicodes& text);

}  // namespace zelvar::prepack::text
