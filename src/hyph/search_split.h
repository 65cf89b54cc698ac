#pragma once
// Compound splitting for German and English words the hyphenation table
// lacks: every way of cutting the word into parts that are words themselves
// (known to the table, in a German linking form, an English prefix, or
// accepted by the spell checker) is a path through a graph of cut positions.
// Cuts on every path are certain and cheap, cuts on some paths dearer; the
// pieces between the cuts that every path shares take their own table
// entries or the patterns. A word with no valid cut takes the patterns over
// its whole length.
//
// Positions are those of the lower-case encoded word (hyphsearch_encode.h).
// The search keeps no state; each table lookup and spell check takes the
// lock of foreign calls on its own. It costs up to about n*n/2 part tests
// for n characters, so callers keep long words away from it.
#include <optional>
#include <set>
#include <span>
#include <string_view>
#include <vector>

#include "hyph/hyphen_opportunity.h"
#include "hyph/hyphen_parser.h"
#include "hyph/hyphsearch.h"

namespace zelvar::search_split {

// The range of positions breaks may fall on, both ends included.
struct range {
  long lo = 0;
  long hi = 0;
};

struct word_view {
  std::string_view word;           // lower-case encoded letters
  std::span<const uint8_t> map;    // the offset map of hyphsearch_encode
  std::string_view utf8;           // the word as the document has it
};

struct search_context {
  hyphsearch::hyphsearch_lang lang = hyphsearch::hyphsearch_lang::de;
  const hyphsearch::hyph_table* table = nullptr;
  const spellcheck::spell_dict* spell = nullptr;
};

struct simple_node {
  long simple_ix = 0;
  std::vector<long> simple_predecs;  // descending
};
struct coverage_node {
  long covnode_ix = 0;
  std::vector<long> covnode_predecs;  // descending
  std::set<long> leads_to_excl_self;
};

// Points with encoded positions in location_ix, ascending, within the range.
// Known points (encoded positions, ascending) replace the components' own
// points when given.
hyphen_opportunity::hyphen_opportunities search_split(
    const search_context& ctx, const hyphen_parser::hyphen_rules& trie, range r,
    const std::optional<hyphen_opportunity::hyphen_opportunities>& known, const word_view& w);

// The steps, exposed for their tests.
std::optional<std::vector<long>> split_candidates(const word_view& w, long len,
                                                  const std::optional<hyphen_opportunity::hyphen_opportunities>& known);
std::optional<std::vector<simple_node>> split_graph(const search_context& ctx, const word_view& w,
                                                    const std::vector<long>& candidates);
bool valid_part(const search_context& ctx, const word_view& w, long a, bool final_part, long b);
std::optional<long> two_chars_after(const word_view& w, long p, long bound);
std::optional<long> two_chars_before(const word_view& w, long q);
std::vector<long> mandatory_positions(const std::vector<simple_node>& nodes);
hyphen_opportunity::hyphen_opportunities hyphenate_component(const search_context& ctx,
                                                             const hyphen_parser::hyphen_rules& trie, range r,
                                                             const word_view& w, long a, long b);
std::vector<long> component_pattern_points(const hyphen_parser::hyphen_rules& trie, range r, const word_view& w,
                                           long a, long b);
hyphen_opportunity::hyphen_opportunities recost_known_points(const hyphen_opportunity::hyphen_opportunities& known);

}  // namespace zelvar::search_split
