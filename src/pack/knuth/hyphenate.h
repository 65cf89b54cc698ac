#pragma once
// Hyphenation at layout time. Words are not hyphenated when a paragraph's
// items are built: a breaker that runs out of break opportunities asks for
// the next word to be hyphenated, and only that word is replaced by its
// pieces (non_word boxes, unmeasured) with a soft penalty at each point.
// Pieces that end up on one line are joined again when the line is
// finished.
//
// The dictionaries come from the page state's per-pass store, which holds a
// hyph::hyph (each pattern file loaded once per pass).
#include <cstdint>
#include <optional>
#include <vector>

#include "pack/knuth/knuth.h"

namespace zelvar::pack::knuth {

// The items with the first hyphenatable word before the next break
// opportunity hyphenated, or none when there is no such word (nearly every
// call): the caller keeps the list it has, and no handle of it is made.
// `within`: how many items of `rest` to read at most, for a caller that
// knows the items after those hold no break and no word to cut.
// `word_at`, if given, is set to the index in `rest` of the word cut.
std::optional<items> hyphenate_next_word(std::int64_t n, const general& g, const items& previous_reversed,
                                         const items& rest, std::size_t within = static_cast<std::size_t>(-1),
                                         std::size_t* word_at = nullptr);
// The pieces and penalties that replace a hyphenatable word, or none.
std::optional<std::vector<knuth>> hyphenate_word(const general& g, std::int64_t n, const items& previous_reversed,
                                                 const knuth& item, const items& after);

// Whether the layout leaves the word whole wherever it meets it: it is no
// word box, or its style or the pass asks for no cut, or the dictionary its
// style names, loaded already, finds no break in it under the style's
// limits (whatever the items around it). False where that is not known
// without loading a dictionary, or while the trace of unhyphenated words
// is on.
bool left_whole(const general& g, const knuth& item);

// The extra cost of each hyphenation point of a word next to an explicit
// break (a hard penalty) before or after it, from the grapheme clusters of
// its pieces in reading order: one cost per point (pieces minus one).
std::vector<double> hyphen_position_costs(const std::vector<std::int64_t>& piece_clusters, bool break_before,
                                          bool break_after, bool german);

}  // namespace zelvar::pack::knuth
