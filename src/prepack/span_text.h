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
#include <span>

#include "base/abort.h"
#include "base/textbuf.h"

namespace zelvar::prepack {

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

  friend bool operator==(const span_text& a, const span_text& b) {
    return std::ranges::equal(a.chars(), b.chars());
  }
  friend std::strong_ordering operator<=>(const span_text& a, const span_text& b) {
    const auto x = a.chars(), y = b.chars();
    return std::lexicographical_compare_three_way(x.begin(), x.end(), y.begin(), y.end());
  }

 private:
  block_ptr block_;
  std::uint32_t from_ = 0;
  std::uint32_t n_ = 0;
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
class span_text_store {
 public:
  // Characters about to be copied, at most: the size of the next block
  // made. The largest hint counts, so that a paragraph's words, told of
  // first, are not split by a hint for one of its texts.
  void expect(std::size_t n) { expected_ = std::max(expected_, n); }
  span_text copy(std::span<const char32_t> chars) {
    if (chars.empty()) return {};
    if (room_ - used_ < chars.size()) {
      room_ = std::max(chars.size(), expected_);
      block_ = std::make_shared_for_overwrite<char32_t[]>(room_);
      used_ = 0;
    }
    std::copy(chars.begin(), chars.end(), block_.get() + used_);
    span_text t(block_, span_bound(used_), span_bound(chars.size()));
    used_ += chars.size();
    expected_ = expected_ > chars.size() ? expected_ - chars.size() : 0;
    return t;
  }

 private:
  std::shared_ptr<char32_t[]> block_;
  std::size_t room_ = 0, used_ = 0, expected_ = 0;
};

}  // namespace zelvar::prepack
