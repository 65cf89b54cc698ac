#include "hyph/hyph.h"

#include "base/stage_clock.h"
#include "base/utf8.h"
#include "unicode/grapheme_clusters.h"

namespace zelvar::hyph {

hyph new_hyph() { return {}; }

namespace {

hyphen_dictionary& dictionary_entry(const log::log& g, const resource::loader::loader& l,
                                    const resource::locator::locator& patterns, std::string_view language,
                                    hyph& store) {
  const auto& url = resource::locator::url(patterns);
  for (auto& e : store.entries)
    if (e.url == url) {
      check_dictionary("E4532", e.dict);
      return e;
    }
  auto d = hyphen_dict::load_hyphen_dict(g, l, patterns, language);
  store.entries.push_front({url, d, {}});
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

std::size_t word_memo_hash::operator()(const word_memo_probe& p) const {
  return std::hash<std::u32string_view>{}(p.word) ^
         (static_cast<std::size_t>(p.before) * 31 + static_cast<std::size_t>(p.after)) * 0x9E3779B97F4A7C15ull;
}

std::shared_ptr<const word_pieces> split_word(const log::log& g, const resource::loader::loader& l,
                                              const resource::locator::locator& patterns, std::string_view language,
                                              hyph& store, long before, long after, std::u32string_view word) {
  const stage_clock::scope timed(stage_clock::stage::hyphenation);
  hyphen_dictionary& e = dictionary_entry(g, l, patterns, language, store);
  if (!e.dict) return nullptr;
  if (hyphen_dict::trace_switch() || word.size() > word_memo_max_word) return cut_word(*e.dict, before, after, word);
  if (auto it = e.memo.find(word_memo_probe{before, after, word}); it != e.memo.end()) return it->second;
  auto value = cut_word(*e.dict, before, after, word);
  if (e.memo.size() >= word_memo_max_entries) e.memo.clear();
  e.memo.emplace(word_memo_key{before, after, std::u32string(word)}, value);
  return value;
}

void check_dictionary(std::string_view error, const std::optional<hyphen_dict::hyphen_dict>& d) {
  if (d) hyphen_dict::check_dict(error, *d);
}

}  // namespace zelvar::hyph
