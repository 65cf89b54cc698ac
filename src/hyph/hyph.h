#pragma once
// The hyphenation dictionaries of one layout run: each pattern file is
// loaded at most once per run, on its first request, and a file that failed
// is not tried again. The URL alone is the key, so the language of the first
// request decides whether the dictionary gets a dictionary search; a look-up
// by style (dictionary_of) only skips the search for the URL when the style
// is the one asked before, and finds the same entry. A store belongs to one
// layout run on one thread and takes no lock.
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
#include <utility>
#include <vector>

#include "hyph/hyphen_dict.h"
#include "resource/locator.h"

namespace zelvar::hyph {

// A word cut at its breaks (apply_case::split_at_hyphens); with two pieces
// or more, the number of grapheme clusters of each piece and its text as a
// string, shared by every cut of the word that the memo answers: a handle
// on a text is one on the whole cut (the aliasing constructor), so that
// the texts of a word count their users in one place.
struct word_pieces {
  std::vector<apply_case::piece> pieces;
  std::vector<std::int64_t> clusters;
  std::vector<std::u32string> texts;
};
// Piece i's text, held by a handle on the cut.
inline std::shared_ptr<const std::u32string> piece_text(const std::shared_ptr<const word_pieces>& cut,
                                                        std::size_t i) {
  return {cut, &cut->texts[i]};
}

// Bounded: words longer than a few dozen code points are not kept, and a
// memo that grows too large starts again empty.
inline constexpr std::size_t word_memo_max_entries = 1 << 16;
inline constexpr std::size_t word_memo_max_word = 64;

// How a dictionary cut its words, by word and limits. A probe hashes the
// word once; the entries are the open-addressed table itself, over a power
// of two that grows with them (at most half full), and a word of up to 20
// code points lies in its entry, so a word met again makes no key and
// touches one entry, which the line-breaking walk between two meetings has
// nearly always pushed out of the cache.
class word_memo {
 public:
  static std::uint64_t hash_of(long before, long after, std::u32string_view word);
  // The cut of the word under the limits, if kept.
  const std::shared_ptr<const word_pieces>* find(long before, long after, std::u32string_view word,
                                                 std::uint64_t hash) const;
  // Keeps a word not kept yet (at most word_memo_max_word long), first
  // emptying the memo when it is full.
  void add(long before, long after, std::u32string_view word, std::uint64_t hash,
           std::shared_ptr<const word_pieces> value);
  void clear();
  std::size_t size() const { return size_; }

 private:
  static constexpr std::size_t short_word = 20;  // code points kept in the entry
  // Two cache lines; longer words lie in one array of all of them.
  struct alignas(64) entry {
    std::uint64_t hash = 0;
    std::shared_ptr<const word_pieces> value;
    long before = 0, after = 0;
    std::uint32_t word_at = 0, word_size = 0;  // in chars_, for a word longer than short_word
    char32_t word[short_word] = {};
    const char32_t* chars(const std::u32string& long_words) const {
      return word_size <= short_word ? word : long_words.data() + word_at;
    }
  };
  static_assert(sizeof(entry) == 128, "an entry is two cache lines");
  // The free entry where a word of that hash goes.
  entry& free_entry(std::uint64_t hash);
  std::vector<entry> table_;  // a power of two, at most half full; free entries have no value
  std::size_t size_ = 0;
  std::u32string chars_;  // the words longer than short_word
};

// The cuts last asked for by a text's identity, in front of the memo: the
// walk asks for the same words of a paragraph at every pass over it, each
// by the same shared text, and an entry found by its address needs neither
// the hash of the letters nor the memo's entry, both cold by then. Each
// entry holds the text it was found by, so no other text takes its address
// while it is kept, and its own handle on the cut, so the memo growing or
// starting again leaves it good. Direct-mapped and small: a miss costs one
// compare and the memo answers as before.
class cuts_by_text {
 public:
  const std::shared_ptr<const word_pieces>* find(long before, long after, const std::u32string* text) const {
    const entry& e = slots_[slot_of(text)];
    return e.text.get() == text && e.before == before && e.after == after ? &e.value : nullptr;
  }
  void keep(long before, long after, const std::shared_ptr<const std::u32string>& text,
            const std::shared_ptr<const word_pieces>& value) {
    entry& e = slots_[slot_of(text.get())];
    e.text = text;
    e.value = value;
    e.before = before;
    e.after = after;
  }

 private:
  static constexpr std::size_t slots = 512;
  static std::size_t slot_of(const std::u32string* text) {
    const auto a = reinterpret_cast<std::uintptr_t>(text);
    return (a >> 5 ^ a >> 14) & (slots - 1);
  }
  struct entry {
    std::shared_ptr<const std::u32string> text;
    std::shared_ptr<const word_pieces> value;
    long before = 0, after = 0;
  };
  std::vector<entry> slots_ = std::vector<entry>(slots);
};

struct hyphen_dictionary {
  resource::locator::locator_url url;
  std::optional<hyphen_dict::hyphen_dict> dict;
  word_memo memo;
  cuts_by_text by_text;
};

struct hyph {
  hyph() = default;
  // Moved, the list keeps its nodes, and `owned` with them; a copy would
  // point into the original's.
  hyph(hyph&&) = default;
  hyph& operator=(hyph&&) = default;
  hyph(const hyph&) = delete;
  hyph& operator=(const hyph&) = delete;

  // Newest first. A std::list, whose nodes never move: `owned` points into
  // it and stays good while later files add entries.
  std::list<hyphen_dictionary> entries;
  // The entry last found for an owner of its patterns (dictionary_of): held
  // with the owner, so that no other owner takes its address meanwhile.
  std::shared_ptr<const void> owner;
  hyphen_dictionary* owned = nullptr;  // into entries
};

hyph new_hyph();
std::optional<hyphen_dict::hyphen_dict> get_hyphen_dict(const log::log& g, const resource::loader::loader& l,
                                                        const resource::locator::locator& patterns,
                                                        std::string_view language, hyph& store);
// The word cut with the dictionary of the patterns, keeping `before` and
// `after` as split_at_hyphens does; null when the dictionary cannot be had
// or when the word is too short for any break (a word that is cut into one
// piece is no different to the caller).
std::shared_ptr<const word_pieces> split_word(const log::log& g, const resource::loader::loader& l,
                                              const resource::locator::locator& patterns, std::string_view language,
                                              hyph& store, long before, long after, std::u32string_view word);
// True when split_at_hyphens could find no break in the word under these
// limits, without looking at its letters. The cut
// (apply_case::hyphenate_words) scans the word's UTF-8 bytes and starts
// only when there are at least max(before, 1) + max(after, 2) of them, each
// kept cluster taking one byte or more. Asked of every word, so inline: a
// word of that many code points has at least that many bytes; a shorter
// one's bytes are counted as utf8::append_encoded writes them. The layout's
// cut_word (pack/knuth/hyphenate.cpp) asks this too, before it looks the
// dictionary up, and lets such a word go: keep the two answering alike.
inline bool too_short_to_cut(long before, long after, std::u32string_view word) {
  const long need_before = before > 1 ? before : 1, need_after = after > 2 ? after : 2;
  if (static_cast<long>(word.size()) - need_before >= need_after) return false;
  long bytes = 0;
  for (char32_t c : word) bytes += c < 0x80 ? 1 : c < 0x800 ? 2 : c < 0x10000 ? 3 : 4;
  return bytes - need_before < need_after;
}
void check_dictionary(std::string_view error, const std::optional<hyphen_dict::hyphen_dict>& d);
// The store's entry for patterns and a language named by an owner that
// never changes them (a style), for split_word below: the store keeps the
// last owner's entry, so a word asked under the same owner as the word
// before finds its dictionary by the owner's address alone, without
// comparing URLs. The store holds that owner, so no other takes its address
// meanwhile.
hyphen_dictionary& owned_dictionary(std::shared_ptr<const void> owner, const log::log& g,
                                    const resource::loader::loader& l, const resource::locator::locator& patterns,
                                    std::string_view language, hyph& store);
template <class Owner>
hyphen_dictionary& dictionary_of(const std::shared_ptr<Owner>& owner, const log::log& g,
                                 const resource::loader::loader& l, const resource::locator::locator& patterns,
                                 std::string_view language, hyph& store) {
  if (!owner || store.owner.get() != static_cast<const void*>(owner.get()))
    return owned_dictionary(owner, g, l, patterns, language, store);
  // Found by its URL, an entry checks its dictionary on every word: so does
  // the owner's.
  check_dictionary("E4532", store.owned->dict);
  return *store.owned;
}
// The entry dictionary_of would find for the owner and patterns, if a
// look-up has made it already; else null, and nothing is loaded or
// logged: for a caller that only asks about words whose dictionary the
// layout has asked for before.
hyphen_dictionary* loaded_dictionary(const std::shared_ptr<const void>& owner,
                                     const resource::locator::locator& patterns, hyph& store);
// split_word with the dictionary's entry.
std::shared_ptr<const word_pieces> split_word(hyphen_dictionary& e, long before, long after,
                                              std::u32string_view word);
// The same cut, lent rather than shared: the memo's own handle when the
// memo keeps the word, else `made` holding a cut made for this call (a
// word the memo does not keep, or the trace on); null where split_word
// answers null. A memo's handle stays good until that memo next keeps a
// word or is cleared, which only another cut asked of its dictionary does:
// the layout's cut_word reads the pieces before it asks again, and so
// skips the count up and down of a shared handle on each word the memo
// answers. split_word is this with the handle copied.
const std::shared_ptr<const word_pieces>* lend_split_word(hyphen_dictionary& e, long before, long after,
                                                          std::u32string_view word,
                                                          std::shared_ptr<const word_pieces>& made);
// The same for a word held as a shared text (null for none), found first by
// the text's identity (cuts_by_text). The loan stays good as the other's does,
// until the dictionary is next asked for a cut.
const std::shared_ptr<const word_pieces>* lend_split_word(hyphen_dictionary& e, long before, long after,
                                                          const std::shared_ptr<const std::u32string>& text,
                                                          std::shared_ptr<const word_pieces>& made);
// The cut lend_split_word of the text would answer from the text memo, or
// null to ask it: inline, as most words the layout asks for are found
// there, and the call with its checks before the memo would cost more than
// the look-up. An entry is kept only once those checks have passed for its
// text and limits; the trace, which bypasses the memos, is asked again.
inline const std::shared_ptr<const word_pieces>* kept_by_text(const hyphen_dictionary& e, long before, long after,
                                                             const std::shared_ptr<const std::u32string>& text) {
  if (!text || hyphen_dict::trace_switch()) return nullptr;
  return e.by_text.find(before, after, text.get());
}

}  // namespace zelvar::hyph
