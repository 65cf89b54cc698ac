#pragma once
// The table sharing a short word's text between the items that spell it,
// apart from the items' making so that a test can give two words one hash.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "base/canon.h"
#include "fonts/text_memo.h"
#include "pack/knuth/knuth.h"

namespace zelvar::pack::para_main {

// Running text is a few thousand distinct words said over and over, and a
// word's text made afresh costs two allocations and, later, two frees:
// each short word's text is made once per job on this thread and every
// item that spells it shares it (texts compare by content, so sharing
// changes nothing else). Past the bound the table starts again empty; the
// items made before keep their own handles.
struct word_texts final : canon::table_base {
  static constexpr std::size_t max_word = 32;  // code points; longer words are made each time
  static constexpr std::size_t max_entries = std::size_t{1} << 15;
  // Open addressing over a power of two, at most half full: a word met
  // again costs a few reads of its characters for the hash and, nearly
  // always, one slot, whose text is compared by those same reads.
  // The slot keeps the word's length and, for most words, its code points
  // as well, on the one cache line it fills: read through the shared text
  // instead, the comparison went to two further places in memory, the
  // string and then its characters, and stalled at each for most words.
  static constexpr std::size_t in_slot = 9;  // code points kept in the slot
  struct alignas(64) slot {
    std::uint64_t hash = 0;
    std::shared_ptr<const std::u32string> text;  // none in a free slot
    std::uint32_t size = 0;                      // the text's length
    char32_t head[in_slot] = {};                 // the text itself, when it fits
    // The text's code points: here when they fit, else the shared text's.
    const char32_t* chars() const { return size <= in_slot ? head : text->data(); }
  };
  static_assert(sizeof(slot) == 64, "a slot fills one cache line");
  static_assert(in_slot >= 8, "same_word reads a word of up to eight from the slot");
  std::vector<slot> slots = std::vector<slot>(1024);
  std::size_t mask = 1023;  // slots' size less one, kept so that no probe divides by a slot's size
  std::size_t size = 0;
  std::unique_ptr<canon::table_base> clone() const override { return std::make_unique<word_texts>(*this); }

 private:
  static constexpr std::uint64_t k1 = 0x9E3779B97F4A7C15ull, k2 = 0xC2B2AE3D27D4EB4Full, k3 = 0x165667B19E3779F9ull,
                                 k4 = 0xD6E8FEB86659FD93ull;
  static std::uint64_t two_chars(const char32_t* p) {
    std::uint64_t v;
    std::memcpy(&v, p, sizeof v);
    return v;
  }

 public:
  // hash_of, same_word and find are inline always: the loop that makes a
  // list of spans' items finds nearly every word here, and as calls of
  // their own they saved and restored registers at each word.
  //
  // A word's hash from its first four and last four code points, which
  // overlap for a word shorter than eight, and two at a time in between:
  // most words are hashed whole by four independent multiplies, not one
  // chain of them a pair of code points long.
  [[gnu::always_inline]] static std::uint64_t hash_of(std::u32string_view chars) {
    const char32_t* p = chars.data();
    const std::size_t n = chars.size();
    std::uint64_t h = n;
    if (n >= 4) {
      h ^= two_chars(p) * k1 ^ two_chars(p + 2) * k2 ^ two_chars(p + n - 4) * k3 ^ two_chars(p + n - 2) * k4;
      for (std::size_t k = 4; k + 4 < n; k += 2) h = (h ^ two_chars(p + k)) * k1;
    } else {
      if (n >= 2) h ^= two_chars(p) * k1;
      if (n % 2 != 0) h ^= p[n - 1] * k2;
    }
    // The multiplies move bits upward only: mix the top back down before
    // the slot takes the low bits.
    h ^= h >> 33;
    h *= 0xFF51AFD7ED558CCDull;
    h ^= h >> 33;
    return h;
  }
  // Whether the slot's code points are the word's, of the same length: a
  // word of four to eight is compared by the four reads its hash took.
  [[gnu::always_inline]] static bool same_word(const slot& e, std::u32string_view chars) {
    const std::size_t n = chars.size();
    if (e.size != n) return false;
    const char32_t* p = chars.data();
    if (n >= 4 && n <= 8) {
      const char32_t* q = e.head;
      return ((two_chars(p) ^ two_chars(q)) | (two_chars(p + 2) ^ two_chars(q + 2)) |
              (two_chars(p + n - 4) ^ two_chars(q + n - 4)) | (two_chars(p + n - 2) ^ two_chars(q + n - 2))) == 0;
    }
    return fonts::shaped_text_memo::same_chars(e.chars(), chars);
  }
  // The slot holding the word, or the free one where it goes. The first
  // slot probed answers for nearly every word, and is tested here without
  // the loop: with the loop inline, the word's bounds and the table's were
  // set aside on the stack at every word for the probes that seldom follow.
  [[gnu::always_inline]] slot& find(std::u32string_view chars, std::uint64_t h) {
    const std::size_t i = h & mask;
    slot& e = slots[i];
    if (!e.text || (e.hash == h && same_word(e, chars))) [[likely]]
      return e;
    return find_after(chars, h, i);
  }
  // find's probes after the slot at `i`, in the same order.
  [[gnu::noinline]] slot& find_after(std::u32string_view chars, std::uint64_t h, std::size_t i) {
    for (i = (i + 1) & mask;; i = (i + 1) & mask) {
      slot& e = slots[i];
      if (!e.text || (e.hash == h && same_word(e, chars))) return e;
    }
  }
  void grow() {
    std::vector<slot> old(slots.size() * 2);
    old.swap(slots);
    mask = slots.size() - 1;
    for (slot& e : old)
      if (e.text) {
        std::size_t i = e.hash & mask;
        while (slots[i].text) i = (i + 1) & mask;
        slots[i] = std::move(e);
      }
  }
};

// A word not kept yet, kept in the free slot `e` found for it. Out of
// line, as the seldom way: made where the way of a word met again is, its
// slot copies (and their line alignment) gave that way a realigned frame.
[[gnu::noinline]] pack::knuth::shared_text keep_word(word_texts& m, word_texts::slot* e, std::u32string_view chars,
                                                    std::uint64_t h);

}  // namespace zelvar::pack::para_main
