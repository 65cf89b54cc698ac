#include "hyph/hyph.h"

#include <algorithm>
#include <cstring>
#include <utility>
#include <variant>

#include "base/stage_clock.h"
#include "base/utf8.h"
#include "unicode/grapheme_clusters.h"

namespace zelvar::hyph {

hyph new_hyph() { return {}; }

namespace {

hyphen_dictionary* entry_of(const resource::locator::locator_url& url, hyph& store) {
  // Every word asks: a pattern file named as a file (nearly always) is
  // compared as one, without the visit of the variant's ==.
  const auto* file = std::get_if<resource::locator::file>(&url);
  for (auto& e : store.entries)
    if (const auto* kept = file ? std::get_if<resource::locator::file>(&e.url) : nullptr;
        kept ? *kept == *file : e.url == url)
      return &e;
  return nullptr;
}

hyphen_dictionary& dictionary_entry(const log::log& g, const resource::loader::loader& l,
                                    const resource::locator::locator& patterns, std::string_view language,
                                    hyph& store) {
  const auto& url = resource::locator::url(patterns);
  if (hyphen_dictionary* e = entry_of(url, store)) {
    check_dictionary("E4532", e->dict);
    return *e;
  }
  auto d = hyphen_dict::load_hyphen_dict(g, l, patterns, language);
  store.entries.push_front({url, d, {}, {}});
  check_dictionary("E4532", d);
  return store.entries.front();
}

std::shared_ptr<const word_pieces> cut_word(const hyphen_dict::hyphen_dict& d, long before, long after,
                                            std::u32string_view word) {
  auto out = std::make_shared<word_pieces>();
  out->pieces = apply_case::split_at_hyphens(d, before, after, std::vector<char32_t>(word.begin(), word.end()));
  if (out->pieces.size() < 2) return out;  // nothing to break: the rest is never read
  for (const auto& p : out->pieces) {
    out->clusters.push_back(
        static_cast<std::int64_t>(grapheme_clusters::count_clusters(utf8::code_points_to_string(p.text))));
    out->texts.emplace_back(p.text.begin(), p.text.end());
  }
  return out;
}

}  // namespace

std::optional<hyphen_dict::hyphen_dict> get_hyphen_dict(const log::log& g, const resource::loader::loader& l,
                                                        const resource::locator::locator& patterns,
                                                        std::string_view language, hyph& store) {
  const stage_clock::scope timed(stage_clock::stage::hyphenation);
  return dictionary_entry(g, l, patterns, language, store).dict;
}

namespace {

std::uint64_t two_chars(const char32_t* p) {
  std::uint64_t v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

// Two code points a step, as the hash takes them: a kept word nearly always
// matches once its hash does, and most are a few letters long. The
// shaped-text memo compares its texts the same way (same_chars in
// fonts/text_memo.h); the hyphenation library does not depend on fonts.
bool same_chars(const char32_t* kept, std::u32string_view word) {
  const char32_t* p = word.data();
  const std::size_t n = word.size();
  std::size_t k = 0;
  for (; k + 2 <= n; k += 2)
    if (two_chars(kept + k) != two_chars(p + k)) return false;
  return k == n || kept[k] == p[k];
}

}  // namespace

std::uint64_t word_memo::hash_of(long before, long after, std::u32string_view word) {
  std::uint64_t h = (static_cast<std::uint64_t>(before) * 31 + static_cast<std::uint64_t>(after)) *
                    0x9E3779B97F4A7C15ull ^ word.size();
  const char32_t* p = word.data();
  const std::size_t n = word.size();
  std::size_t k = 0;
  for (; k + 2 <= n; k += 2) h = (h ^ two_chars(p + k)) * 0x9E3779B97F4A7C15ull;
  if (k < n) h = (h ^ p[k]) * 0x9E3779B97F4A7C15ull;
  // The multiplies move bits upward only: mix the top back down before the
  // slot takes the low bits.
  h ^= h >> 33;
  h *= 0xFF51AFD7ED558CCDull;
  h ^= h >> 33;
  return h;
}

const std::shared_ptr<const word_pieces>* word_memo::find(long before, long after, std::u32string_view word,
                                                          std::uint64_t hash) const {
  if (table_.empty()) return nullptr;
  const std::size_t mask = table_.size() - 1;
  for (std::size_t i = hash & mask;; i = (i + 1) & mask) {
    const entry& e = table_[i];
    if (!e.value) return nullptr;
    if (e.hash == hash && e.before == before && e.after == after && e.word_size == word.size() &&
        same_chars(e.chars(chars_), word))
      return &e.value;
  }
}

void word_memo::add(long before, long after, std::u32string_view word, std::uint64_t hash,
                    std::shared_ptr<const word_pieces> value) {
  if (word.size() > word_memo_max_word || !value) return;
  if (size_ >= word_memo_max_entries) clear();
  if (2 * (size_ + 1) > table_.size()) {
    // Grown by doubling, the entries placed again by their own hashes.
    std::vector<entry> old = std::exchange(table_, std::vector<entry>(std::max<std::size_t>(256, 2 * table_.size())));
    for (entry& e : old)
      if (e.value) free_entry(e.hash) = std::move(e);
  }
  ++size_;
  entry& e = free_entry(hash);
  e.hash = hash;
  e.value = std::move(value);
  e.before = before;
  e.after = after;
  e.word_size = static_cast<std::uint32_t>(word.size());
  if (word.size() <= short_word) {
    std::copy(word.begin(), word.end(), e.word);
  } else {
    e.word_at = static_cast<std::uint32_t>(chars_.size());
    chars_.append(word);
  }
}

word_memo::entry& word_memo::free_entry(std::uint64_t hash) {
  const std::size_t mask = table_.size() - 1;
  std::size_t i = hash & mask;
  while (table_[i].value) i = (i + 1) & mask;
  return table_[i];
}

void word_memo::clear() {
  table_ = {};
  size_ = 0;
  chars_ = {};
}

namespace {

// lend_split_word, with the text's handle when the word is held as one.
const std::shared_ptr<const word_pieces>* lend_cut(hyphen_dictionary& e, long before, long after,
                                                   std::u32string_view word,
                                                   const std::shared_ptr<const std::u32string>* text,
                                                   std::shared_ptr<const word_pieces>& made) {
  const stage_clock::scope timed(stage_clock::stage::hyphenation);
  if (!e.dict) return nullptr;
  // Over a third of the words asked for are too short for any break: no
  // need to hash them or keep them. The cut would write no trace line for
  // them either, as it never looks at their letters. The layout's cut_word
  // lets the same words go before it looks the dictionary up.
  if (too_short_to_cut(before, after, word)) return nullptr;
  if (hyphen_dict::trace_switch() || word.size() > word_memo_max_word) {
    made = cut_word(*e.dict, before, after, word);
    return &made;
  }
  if (text)
    if (const auto* kept = e.by_text.find(before, after, text->get())) return kept;
  const std::uint64_t hash = word_memo::hash_of(before, after, word);
  const auto* kept = e.memo.find(before, after, word, hash);
  if (!kept) {
    made = cut_word(*e.dict, before, after, word);
    e.memo.add(before, after, word, hash, made);
    kept = &made;
  }
  if (text) e.by_text.keep(before, after, *text, *kept);
  return kept;
}

}  // namespace

const std::shared_ptr<const word_pieces>* lend_split_word(hyphen_dictionary& e, long before, long after,
                                                          std::u32string_view word,
                                                          std::shared_ptr<const word_pieces>& made) {
  return lend_cut(e, before, after, word, nullptr, made);
}

const std::shared_ptr<const word_pieces>* lend_split_word(hyphen_dictionary& e, long before, long after,
                                                          const std::shared_ptr<const std::u32string>& text,
                                                          std::shared_ptr<const word_pieces>& made) {
  if (!text) return lend_cut(e, before, after, std::u32string_view(), nullptr, made);
  return lend_cut(e, before, after, *text, &text, made);
}

std::shared_ptr<const word_pieces> split_word(hyphen_dictionary& e, long before, long after,
                                              std::u32string_view word) {
  std::shared_ptr<const word_pieces> made;
  const auto* cut = lend_split_word(e, before, after, word, made);
  if (!cut) return nullptr;
  if (cut == &made) return made;
  return *cut;
}

std::shared_ptr<const word_pieces> split_word(const log::log& g, const resource::loader::loader& l,
                                              const resource::locator::locator& patterns, std::string_view language,
                                              hyph& store, long before, long after, std::u32string_view word) {
  const stage_clock::scope timed(stage_clock::stage::hyphenation);
  return split_word(dictionary_entry(g, l, patterns, language, store), before, after, word);
}

hyphen_dictionary& owned_dictionary(std::shared_ptr<const void> owner, const log::log& g,
                                    const resource::loader::loader& l, const resource::locator::locator& patterns,
                                    std::string_view language, hyph& store) {
  const stage_clock::scope timed(stage_clock::stage::hyphenation);
  hyphen_dictionary& e = dictionary_entry(g, l, patterns, language, store);
  store.owned = owner ? &e : nullptr;
  store.owner = std::move(owner);
  return e;
}

hyphen_dictionary* loaded_dictionary(const std::shared_ptr<const void>& owner,
                                     const resource::locator::locator& patterns, hyph& store) {
  if (owner && store.owner.get() == owner.get()) return store.owned;
  return entry_of(resource::locator::url(patterns), store);
}

void check_dictionary(std::string_view error, const std::optional<hyphen_dict::hyphen_dict>& d) {
  if (d) hyphen_dict::check_dict(error, *d);
}

}  // namespace zelvar::hyph
