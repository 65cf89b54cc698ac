#pragma once
// The characters of a text span: a range of a character block that many
// spans share. Text into spans cuts a paragraph into hundreds of words; a
// word that points into the text node it came from, or into one block the
// paragraph's step fills, costs no allocation of its own, and the paragraph
// keeps its blocks alive for as long as layout reads the words. A block is
// never changed once a span points into it, so copies share it freely.
// Spans compare by their characters, as the lists they replace did.
#include <algorithm>
#include <compare>
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <span>

#include "base/abort.h"
#include "base/textbuf.h"

namespace zelvar::prepack {

// What one scan of a text tells the steps of text into spans, so that they
// need not each scan it again: its highest character, whether it holds a
// solidus or reverse solidus, and how many items (words and separators) its
// white space gives at most.
struct text_facts {
  char32_t highest = 0;
  bool slash = false;
  std::uint32_t items = 0;
};

// A span's bounds are 32 bits: a longer text stops the job with an internal
// error rather than wrapping into a wrong range.
inline std::uint32_t span_bound(std::size_t n) {
  if (n > std::numeric_limits<std::uint32_t>::max()) abort::abort("span_text: more characters than a span holds");
  return static_cast<std::uint32_t>(n);
}

class span_text {
 public:
  using block_ptr = std::shared_ptr<const char32_t[]>;

  span_text() = default;
  // A text of its own: the list is kept as it is, behind the shared block.
  span_text(textbuf::textbuf t) {  // NOLINT: a text span is made from a buffer everywhere
    if (t.tb.empty()) return;
    auto owned = std::make_shared<const codepoint::unicodes>(std::move(t.tb));
    n_ = span_bound(owned->size());
    block_ = block_ptr(owned, owned->data());
  }
  span_text(block_ptr block, std::uint32_t from, std::uint32_t n) : block_(std::move(block)), from_(from), n_(n) {}

  std::span<const char32_t> chars() const { return {block_.get() + from_, n_}; }
  std::size_t size() const { return n_; }
  bool empty() const { return n_ == 0; }
  textbuf::textbuf buf() const { return textbuf::textbuf{codepoint::unicodes(chars().begin(), chars().end())}; }

  // The block and where the text starts in it, for a piece cut out of it.
  const block_ptr& block() const { return block_; }
  std::uint32_t from() const { return from_; }

  // The facts of these very characters, when whoever made the text scanned
  // it; a piece cut out of it knows none.
  std::optional<text_facts> facts() const {
    if ((facts_ & known_bit) == 0) return std::nullopt;
    return text_facts{static_cast<char32_t>(facts_ & highest_bits), (facts_ & slash_bit) != 0, items_};
  }
  // `f` must be what a scan of chars() gives; a character past the code
  // points leaves the facts unknown. White space processing trusts
  // `highest` to look each character of ordinary text up in a short table
  // unchecked: a `highest` too low reads past the table.
  void set_facts(const text_facts& f) {
    if (f.highest > highest_bits) return;
    facts_ = known_bit | (f.slash ? slash_bit : 0) | (static_cast<std::uint32_t>(f.highest) & highest_bits);
    items_ = f.items;
  }

  friend bool operator==(const span_text& a, const span_text& b) {
    return std::ranges::equal(a.chars(), b.chars());
  }
  friend std::strong_ordering operator<=>(const span_text& a, const span_text& b) {
    const auto x = a.chars(), y = b.chars();
    return std::lexicographical_compare_three_way(x.begin(), x.end(), y.begin(), y.end());
  }

 private:
  // Code points take 21 bits; the facts fill the room beside the bounds.
  static constexpr std::uint32_t highest_bits = 0x1FFFFF, slash_bit = 1u << 21, known_bit = 1u << 22;

  block_ptr block_;
  std::uint32_t from_ = 0;
  std::uint32_t n_ = 0;
  std::uint32_t facts_ = 0;
  std::uint32_t items_ = 0;
};

// A piece of a text span's characters, sharing its block; `piece` lies
// within `whole.chars()`.
inline span_text piece_of(const span_text& whole, std::span<const char32_t> piece) {
  if (piece.empty()) return {};
  return span_text(whole.block(), span_bound(static_cast<std::size_t>(piece.data() - whole.block().get())),
                   span_bound(piece.size()));
}

// Whether `piece` lies within the characters of `whole` (a step that
// changed the text hands on pieces of a copy).
inline bool lies_in(const span_text& whole, std::span<const char32_t> piece) {
  const auto w = whole.chars();
  const std::less_equal<const char32_t*> le;
  return !w.empty() && le(w.data(), piece.data()) && le(piece.data() + piece.size(), w.data() + w.size());
}

// The blocks one paragraph's copied words are put in. A block is made as
// large as the characters still expected, so a paragraph's words usually
// share one; a block that has been pointed into only ever grows at its end.
// A store that many short texts go into, one after another, is given the
// least size of its blocks, so that the texts share blocks too.
class span_text_store {
 public:
  span_text_store() = default;
  explicit span_text_store(std::size_t least_block) : least_(least_block) {}

  // Characters about to be copied, at most: the size of the next block
  // made. The largest hint counts, so that a paragraph's words, told of
  // first, are not split by a hint for one of its texts.
  void expect(std::size_t n) { expected_ = std::max(expected_, n); }
  span_text copy(std::span<const char32_t> chars) {
    if (chars.empty()) return {};
    std::copy(chars.begin(), chars.end(), room_for(chars.size()));
    return keep(chars.size());
  }
  // The text `fill(out)` writes to room for `at_most` characters, `fill`
  // returning how many it wrote: a text is made where it stays, without a
  // list of its own on the way.
  template <class Fill>
  span_text fill(std::size_t at_most, Fill fill) {
    if (at_most == 0) return {};
    const std::size_t n = fill(room_for(at_most));
    if (n > at_most) abort::abort("span_text_store: a text wrote past its room");
    return keep(n);
  }

 private:
  char32_t* room_for(std::size_t n) {
    if (room_ - used_ < n) {
      room_ = std::max({n, expected_, least_});
      block_ = std::make_shared_for_overwrite<char32_t[]>(room_);
      used_ = 0;
    }
    return block_.get() + used_;
  }
  span_text keep(std::size_t n) {
    if (n == 0) return {};
    span_text t(block_, span_bound(used_), span_bound(n));
    used_ += n;
    expected_ = expected_ > n ? expected_ - n : 0;
    return t;
  }

  std::shared_ptr<char32_t[]> block_;
  std::size_t room_ = 0, used_ = 0, expected_ = 0, least_ = 0;
};

// The texts `text_of` gives for the items of a range, one after another,
// as one text: a range of their block when each starts where the one
// before ends, else a copy.
template <class Range, class TextOf>
span_text joined(const Range& items, TextOf text_of) {
  std::size_t n = 0;
  bool contiguous = true;
  const span_text* first = nullptr;
  const char32_t* end = nullptr;
  for (const auto& item : items) {
    const span_text& t = text_of(item);
    if (t.empty()) continue;
    if (first == nullptr) first = &t;
    else contiguous = contiguous && t.block() == first->block() && t.chars().data() == end;
    end = t.chars().data() + t.size();
    n += t.size();
  }
  if (first == nullptr) return {};
  if (contiguous) return span_text(first->block(), first->from(), span_bound(n));
  codepoint::unicodes all;
  all.reserve(n);
  for (const auto& item : items) {
    const auto chars = text_of(item).chars();
    all.insert(all.end(), chars.begin(), chars.end());
  }
  return textbuf::textbuf{std::move(all)};
}

}  // namespace zelvar::prepack
