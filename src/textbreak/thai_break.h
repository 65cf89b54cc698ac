#pragma once
// Thai word boundaries for layout: the positions libthai finds, or the text
// with a marker (box preparation uses U+200B) at each boundary. Without
// libthai there are no positions and the text comes back unchanged.
#include <span>
#include <vector>

#include "log/log.h"
#include "resource/loader.h"
#include "unicode/codepoint.h"

namespace zelvar::thai_break {

// Code point indexes at which a word starts, ascending.
std::vector<int> break_positions(const log::log& g, const resource::loader::loader& l,
                                 const codepoint::unicodes& text);
// Of the positions, those between two Thai characters (or after one at the
// text's end). The library cuts the text around Thai too, wherever a
// character is one it cannot read (Greek, Cyrillic, accented Latin): "αb"
// would break after the α, inside a word that is no Thai at all. Where
// Thai meets other text, the line-break rules of the characters decide.
std::vector<int> thai_word_boundaries(const codepoint::unicodes& text, std::vector<int> positions);
// The text with the marker inserted at every Thai word boundary, except
// after a character where a line may break already (U+200B, CR, space, tab,
// LF).
codepoint::unicodes find_breaks(const log::log& g, const resource::loader::loader& l, codepoint::unicode marker,
                                const codepoint::unicodes& text);
// The insertion of find_breaks for given positions.
codepoint::unicodes insert_markers(codepoint::unicode marker, const codepoint::unicodes& text,
                                   const std::vector<int>& positions);

inline bool is_thai(codepoint::unicode c) { return c >= 0x0E00 && c <= 0x0E7F; }
bool has_thai(std::span<const codepoint::unicode> text);
inline bool has_thai(const codepoint::unicodes& text) { return has_thai(std::span<const codepoint::unicode>(text)); }

}  // namespace zelvar::thai_break
