#pragma once
// Hyphenation dictionaries and the hyphenation of words with them.
//
// A dictionary is the pattern trie of one pattern file and, for German and
// English, the language's dictionary search (hyphsearch.h). The searches are
// large and shared: each language's is built at most once per process and
// kept in a cache behind its own mutex; the building runs outside it, so
// two threads may build one language at once and the later store stays.
// Dictionaries themselves are immutable and may be used by several threads.
//
// A word goes by the first route that applies: the table's own entry, the
// compound search when a spell dictionary was found, or the patterns. Words
// with inner capitals are first cut at their humps, and every break in them
// costs 120 more. With ZELVAR_SHOW_UNHYPHENATED set at start-up, every word
// not hyphenated by a fully person-confirmed table entry is traced on
// standard error.
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "hyph/apply_case.h"
#include "hyph/hyphen_opportunity.h"
#include "hyph/hyphen_parser.h"
#include "hyph/hyphsearch.h"
#include "log/log.h"
#include "resource/loader.h"

namespace zelvar::hyphen_dict {

struct hyphen_dict {
  std::shared_ptr<const hyphen_parser::hyphen_rules> trie;
  bool camel_case = true;
  std::optional<hyphsearch::hyphsearch> search;
};
using maybe_dict_lang = std::string;

// Longer words skip the compound search (about n*n/2 part tests with up to
// four spell checks each) and take the patterns.
inline constexpr size_t max_compound_letters = 64;

std::optional<hyphen_dict> load_hyphen_dict(const log::log& g, const resource::loader::loader& l,
                                            const resource::locator::locator& patterns, std::string_view language);
void init_hyphsearch_cache();
// Starts opening, on a thread of its own, the spell dictionary of a
// language's dictionary search when the language has one and its search is
// not built yet: opening it is the dearest step of a job's first
// hyphenation, and text that asks for hyphenation is known well before
// layout hyphenates it. Nothing is logged; the search itself is still made
// on first use.
void open_search_ahead(const resource::loader::loader& l, std::string_view language);
void check_dict(std::string_view error, const hyphen_dict& d);
void require_lower_case(std::string_view language);

enum class case_state : uint8_t { upper = 0, lower1 = 1, lower2 = 2 };

// Offsets are relative to the word; limits as in apply_case.h.
hyphen_opportunity::hyphen_opportunities hyphenate_word(const hyphen_dict& d, const apply_case::limits& l,
                                                        std::string_view word);
// The same, appended to `out` with every location moved by `shift`; the text
// entries call this once per word.
void append_word(const hyphen_dict& d, const apply_case::limits& l, std::string_view word, int64_t shift,
                 hyphen_opportunity::hyphen_opportunities& out);
hyphen_opportunity::hyphen_opportunities hyphenate_segment(const hyphen_dict& d, const apply_case::limits& l,
                                                           std::string_view word);
// Ascending byte offsets where a capital follows a run of at least two
// characters that starts with a small letter; the word ends at `length`.
std::vector<int64_t> camel_case_splits(std::string_view word, size_t length);
hyphen_opportunity::hyphen_opportunities hyphenate_camel_segments(const hyphen_dict& d, const apply_case::limits& l,
                                                                  std::string_view word, int64_t start,
                                                                  const std::vector<int64_t>& boundaries);

// The trace of unhyphenated words: read from the environment at start-up,
// and again when called (tests).
void init_trace_switch();
bool trace_switch();
// One trace line: "-", the kind letter, ": ", the word, " ", the marked word.
std::string trace_line(char kind, std::string_view word, const hyphen_opportunity::hyphen_opportunities& list);

}  // namespace zelvar::hyphen_dict
