#pragma once
// The table sharing a short word's text between the items that spell it,
// apart from the items' making so that a test can give two words one hash.
#include <algorithm>
#include <cstddef>
#include <cstdint>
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
  // again costs one pass over its characters for the hash and, nearly
  // always, one slot, whose text is compared two code points at a time.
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
  std::vector<slot> slots = std::vector<slot>(1024);
  std::size_t mask = 1023;  // slots' size less one, kept so that no probe divides by a slot's size
  std::size_t size = 0;
  std::unique_ptr<canon::table_base> clone() const override { return std::make_unique<word_texts>(*this); }

  // Borrows the memo's two-code-point hash (key_of with no request); the
  // memo hashes the word again under its request.
  static std::uint64_t hash_of(std::u32string_view chars) {
    return fonts::shaped_text_memo::key_of(nullptr, false, chars).hash;
  }
  // The slot holding the word, or the free one where it goes.
  slot& find(std::u32string_view chars, std::uint64_t h) {
    for (std::size_t i = h & mask;; i = (i + 1) & mask) {
      slot& e = slots[i];
      if (!e.text ||
          (e.hash == h && e.size == chars.size() && fonts::shaped_text_memo::same_chars(e.chars(), chars)))
        return e;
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
