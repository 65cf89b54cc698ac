#pragma once
// The hyphenation dictionaries of one layout run: each pattern file is
// loaded at most once per run, on its first request, and a file that failed
// is not tried again. The URL alone is the key, so the language of the first
// request decides whether the dictionary gets a dictionary search. A store
// belongs to one layout run on one thread and takes no lock.
//
// Line breaking asks for the same words again and again (every walk that
// goes back over a line asks anew), so each dictionary remembers how it cut
// a word under given limits. The trace of unhyphenated words, when it is
// on, sees every request: it bypasses the memo.
#include <cstdint>
#include <list>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "hyph/hyphen_dict.h"
#include "resource/locator.h"

namespace zelvar::hyph {

// A word cut at its breaks (apply_case::split_at_hyphens); with two pieces
// or more, the number of grapheme clusters of each piece and its text as a
// string.
struct word_pieces {
  std::vector<apply_case::piece> pieces;
  std::vector<std::int64_t> clusters;
  std::vector<std::u32string> texts;
};

struct word_memo_probe {
  long before = 0, after = 0;
  std::u32string_view word;
};
struct word_memo_key {
  long before = 0, after = 0;
  std::u32string word;
  word_memo_probe probe() const { return {before, after, word}; }
};
// Looked up by probe, so that a word met again makes no key.
struct word_memo_hash {
  using is_transparent = void;
  std::size_t operator()(const word_memo_probe& p) const;
  std::size_t operator()(const word_memo_key& k) const { return (*this)(k.probe()); }
};
struct word_memo_equal {
  using is_transparent = void;
  static word_memo_probe probe(const word_memo_key& k) { return k.probe(); }
  static word_memo_probe probe(const word_memo_probe& p) { return p; }
  template <class A, class B>
  bool operator()(const A& a, const B& b) const {
    const word_memo_probe x = probe(a), y = probe(b);
    return x.before == y.before && x.after == y.after && x.word == y.word;
  }
};
// Bounded: words longer than a few dozen code points are not kept, and a
// memo that grows too large starts again empty.
inline constexpr std::size_t word_memo_max_entries = 1 << 16;
inline constexpr std::size_t word_memo_max_word = 64;

struct hyphen_dictionary {
  resource::locator::locator_url url;
  std::optional<hyphen_dict::hyphen_dict> dict;
  std::unordered_map<word_memo_key, std::shared_ptr<const word_pieces>, word_memo_hash, word_memo_equal> memo;
};

struct hyph {
  std::list<hyphen_dictionary> entries;  // newest first
};

hyph new_hyph();
std::optional<hyphen_dict::hyphen_dict> get_hyphen_dict(const log::log& g, const resource::loader::loader& l,
                                                        const resource::locator::locator& patterns,
                                                        std::string_view language, hyph& store);
// The word cut with the dictionary of the patterns, keeping `before` and
// `after` as split_at_hyphens does; null when the dictionary cannot be had.
std::shared_ptr<const word_pieces> split_word(const log::log& g, const resource::loader::loader& l,
                                              const resource::locator::locator& patterns, std::string_view language,
                                              hyph& store, long before, long after, std::u32string_view word);
void check_dictionary(std::string_view error, const std::optional<hyphen_dict::hyphen_dict>& d);

}  // namespace zelvar::hyph
