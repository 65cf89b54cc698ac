#pragma once
// The shaped-text memo of a font context. Line breaking measures the same
// words, spaces and hyphens many times over in a layout: each text a
// request maps is kept whole, as the one array of graphemes that every box
// measured with it shares. Only texts whose every character the request's
// look-up cache answers are kept (no variation flags, nothing beyond plane
// 2), so a text taken from here would have logged nothing on a second
// mapping either. Entries hold their request, so no address is reused while
// an entry lives. Bounded in entries (with its table's slots about 300
// bytes of heap each: some 20 megabytes at the bound), in graphemes held
// (their arrays about five megabytes more) and in characters kept (four
// megabytes): a memo that grows too large starts again with only the
// entries whose graphemes a box still shares (those would stay in memory
// anyway), and from then on counts against its bounds what it added
// since, each bound raised to what it kept where that is more.
//
// A probe hashes the text once, in the same pass that tells whether the
// memo may keep it. The table is open-addressed over a power of two that
// grows with it (at most half full); a slot holds the entry's hash beside
// the entry, so a probe past other texts stays in the table. An entry is one
// allocation with the graphemes it shares: what a hit reads lies right
// behind the count that a caller's share takes (the request, the text's size
// and mode, where a longer text lies, the kept width and its size, the
// array's bounds, then a short text, as nearly every word is), so a hit
// waits for one place in memory that line breaking left cold, not for the
// entry and then, behind it, the array's own count.
// Longer texts lie in one array of all of them.
// An entry also keeps the width of its graphemes at the last
// size asked for: a text is measured at one size nearly always.
// Emptied with the context's text cache (clear_text_cache); like the rest
// of the context it belongs to the job's thread.
//
// Each emptying, asked for or forced by the bounds, gives the memo a new
// generation, drawn from one sequence shared by every memo of the process,
// so that a memo made later, even at a freed memo's address, is newer too.
// A caller that keeps answers of its own beside the memo (the joined-word
// widths, pack/knuth/measure.cpp) keys them by it: an answer found before
// an emptying is never taken after it.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "fonts/font_context.h"
#include "fonts/grapheme.h"

namespace zelvar::fonts {

class shaped_text_memo {
 public:
  static constexpr std::size_t short_text = 16;  // code points kept in the entry
  struct entry {
    font_req_ref request;
    std::uint16_t text_size = 0;
    bool vertical = false;
    std::uint32_t text_at = 0;  // in the memo's characters, for a text longer than short_text
    double width_size = std::numeric_limits<double>::quiet_NaN();  // none yet
    double width = 0;
    std::vector<grapheme> graphemes;
    char32_t text[short_text] = {};
    const char32_t* chars(const std::u32string& long_texts) const {
      return text_size <= short_text ? text : long_texts.data() + text_at;
    }
  };
  using entry_ref = std::shared_ptr<entry>;
  // The entry's graphemes, sharing its allocation: they outlive the memo's
  // hold on the entry as long as a box holds them.
  static std::shared_ptr<const std::vector<grapheme>> graphemes_of(const entry_ref& e) {
    return std::shared_ptr<const std::vector<grapheme>>(e, &e->graphemes);
  }

  static constexpr std::size_t max_entries = 1 << 16;
  static constexpr std::size_t max_graphemes = 1 << 17;
  static constexpr std::size_t max_text = 64;  // code points; longer texts rarely come again
  static constexpr std::size_t max_chars = 1 << 20;  // code points of the long texts kept

  // Every character the memo may not keep (variation flags, modifiers,
  // whatever lies past the look-up cache) lies at or above this. A text
  // mapped again outside the memo logs again; a caller that keeps mappings
  // of its own declines texts reaching here, so that it logs as often.
  static constexpr char32_t first_high = 0xFE00;

  // The hash of a text, and whether a code point of it lies at first_high
  // or above.
  struct probe_key {
    std::uint64_t hash = 0;
    bool high = false;
  };
  static probe_key key_of(const font_req* request, bool vertical, std::u32string_view text) {
    std::uint64_t h = static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(request)) * 0x9E3779B97F4A7C15ull;
    h ^= (vertical ? 0x5BD1E995ull : 0) ^ text.size();
    // Two code points a step: a word's few characters cost half the steps.
    const char32_t* p = text.data();
    const std::size_t n = text.size();
    std::uint64_t any = 0;
    std::size_t k = 0;
    for (; k + 2 <= n; k += 2) {
      const std::uint64_t two = two_chars(p + k);
      h = (h ^ two) * 0x9E3779B97F4A7C15ull;
      any |= two;
    }
    if (k < n) {
      h = (h ^ p[k]) * 0x9E3779B97F4A7C15ull;
      any |= p[k];
    }
    // The multiplies move bits upward only: mix the top back down before
    // the slot takes the low bits.
    h ^= h >> 33;
    h *= 0xFF51AFD7ED558CCDull;
    h ^= h >> 33;
    // Or-ing the code points over-approximates "some c >= first_high"
    // (bits of small ones can add up): the caller then looks closer.
    return {h, static_cast<std::uint32_t>(any | any >> 32) >= first_high};
  }
  // The entry of the text, if kept; the reference is valid until the next
  // add or clear.
  const entry_ref* find(const font_req* request, bool vertical, std::u32string_view text, std::uint64_t hash) const {
    if (mask_ == 0) return nullptr;
    for (std::size_t i = hash & mask_;; i = (i + 1) & mask_) {
      const slot& s = table_[i];
      if (!s.e) return nullptr;
      if (s.hash != hash) continue;
      const entry& e = *s.e;
      if (e.request.get() == request && e.vertical == vertical && e.text_size == text.size() &&
          same_chars(e.chars(chars_), text))
        return &s.e;
    }
  }
  // Keeps a text not kept yet (hash from key_of), first shedding what only
  // the memo holds when it would outgrow its bounds.
  const entry_ref& add(const font_req_ref& request, bool vertical, std::u32string_view text, std::uint64_t hash,
                       std::vector<grapheme> graphemes);
  void clear();

  std::size_t size() const { return size_; }
  // Goes up at each emptying; never the same for two memos.
  std::uint64_t generation() const { return generation_; }
  std::size_t graphemes() const { return graphemes_; }

  // Whether the text's code points are those at `kept`, of which there are
  // at least as many. A probe whose hash matches nearly always holds the
  // same word, a few code points long: compared in place, two code points
  // at a time as the hash takes them, the hit costs no library call and
  // none of the register saving around one. Paragraph items' word table
  // (para_items.cpp) compares its words with it too; the hyphenation word
  // memo keeps its own copy (same_chars in hyph/hyph.cpp): that library
  // does not depend on fonts.
  static bool same_chars(const char32_t* kept, std::u32string_view text) {
    const char32_t* p = text.data();
    const std::size_t n = text.size();
    std::size_t k = 0;
    for (; k + 2 <= n; k += 2)
      if (two_chars(kept + k) != two_chars(p + k)) return false;
    return k == n || kept[k] == p[k];
  }

 private:
  static constexpr std::size_t min_table = 1 << 9;
  static std::uint64_t two_chars(const char32_t* p) {
    std::uint64_t v;
    std::memcpy(&v, p, sizeof v);
    return v;
  }
  // A slot's hash and entry lie in one cache line: a slot of 24 bytes
  // would cross into the next line at two places in eight.
  struct alignas(32) slot {
    std::uint64_t hash = 0;
    entry_ref e;  // none: free
  };
  // The free slot where a text of that hash goes.
  slot& free_slot(std::uint64_t hash);
  // Empties the memo at its bounds but for the entries held elsewhere too.
  void shed();
  std::vector<slot> table_;  // a power of two, at most half full
  // The table's size less one, 0 while there is no table: kept, so that a
  // probe does not divide the table's length in bytes by a slot's.
  std::size_t mask_ = 0;
  std::size_t size_ = 0;
  std::u32string chars_;  // the texts longer than short_text
  std::size_t graphemes_ = 0;  // held by the entries
  // What the last shedding kept (entries, their graphemes, the long texts'
  // code points): the bounds count what came after.
  struct kept_counts {
    std::size_t entries = 0, graphemes = 0, chars = 0;
  } held_;
  std::uint64_t generation_ = next_generation();

  static std::uint64_t next_generation();
};

// The context's memo, empty until first use.
shaped_text_memo& text_memo(const fonts& f);

}  // namespace zelvar::fonts
