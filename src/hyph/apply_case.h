#pragma once
// Matching a word against a pattern trie: the places where the patterns
// allow a break. Letters are lowered and a combining accent after a base
// letter is folded into the precomposed letter, so that a capitalised word
// and a decomposed accent match the same patterns; control and format
// characters (soft hyphens, joiners) are invisible to the patterns but keep
// their places in the word. A break never falls before the first or the last
// character that the patterns see.
#include <cstdint>
#include <string_view>
#include <vector>

#include "hyph/hyphen_opportunity.h"
#include "hyph/hyphen_parser.h"

namespace zelvar::hyphen_dict {
struct hyphen_dict;
}

namespace zelvar::apply_case {

// The byte offsets lo .. hi (inclusive) where breaks may be produced.
struct limits {
  int64_t lo = 0;
  int64_t hi = 0;
};
bool in_limits(const limits& l, int64_t location);

// Ascending 0-based indices i of code points of the word: a break may fall
// before code point i.
std::vector<size_t> pattern_hyphen_points(const hyphen_parser::hyphen_rules& trie,
                                          const std::vector<char32_t>& word);
// The same breaks as ascending byte offsets of the UTF-8 word, cut to the
// limits.
std::vector<int64_t> pattern_hyphen_offsets(const hyphen_parser::hyphen_rules& trie, const limits& l,
                                            std::string_view word);
// The same into `out` (cleared first), which the caller keeps from word to
// word.
void pattern_hyphen_offsets_into(const hyphen_parser::hyphen_rules& trie, const limits& l, std::string_view word,
                                 std::vector<int64_t>& out);

// The byte offset of each code point index (ascending, 1 .. m-1), code
// points counted as the UTF-8 decoder counts them (one per stray byte).
std::vector<int64_t> points_to_offsets(std::string_view word, const std::vector<size_t>& points);

// The text entries of line breaking: the breaks of every word of a text,
// keeping at least `before` (at least 1) grapheme clusters before and
// `after` (at least 2) after each break within its word. Words are runs of
// letters, marks and joiners; hyphens, apostrophes, digits and spaces end
// them. Offsets are into the text, ascending.
hyphen_opportunity::hyphen_opportunities find_hyphen_opportunities(const hyphen_dict::hyphen_dict& d, long before,
                                                                   long after, std::string_view text);
hyphen_opportunity::hyphen_opportunities hyphenate_words(const hyphen_dict::hyphen_dict& d, long before, long after,
                                                         std::string_view text);
// The text cut at its breaks: each piece with the cost of a break after it,
// the last with 0.
struct piece {
  std::vector<char32_t> text;
  double cost = 0;
  friend bool operator==(const piece&, const piece&) = default;
};
std::vector<piece> split_at_hyphens(const hyphen_dict::hyphen_dict& d, long before, long after,
                                    const std::vector<char32_t>& text);
std::vector<piece> pieces_at_opportunities(std::string_view text, const hyphen_opportunity::hyphen_opportunities& list);

}  // namespace zelvar::apply_case
