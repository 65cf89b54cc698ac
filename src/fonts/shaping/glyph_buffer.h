#pragma once
// The shaping buffer: a gap buffer of glyph records. Substitution passes walk
// left to right and insert or remove glyphs at or just after the position they
// are at, so the gap follows the walk and an edit costs the distance from the
// last edit instead of moving the whole tail: a pass stays linear in the run
// however many glyphs it inserts or removes. Indexing hides the gap.
//
// `limit` caps the number of glyphs: an insertion beyond it is refused, so
// a font whose substitutions multiply glyphs cannot grow a run without end.
#include <algorithm>
#include <cstddef>
#include <utility>
#include <vector>

#include "base/abort.h"

namespace zelvar::glyphery {

template <class T>
class glyph_buffer {
 public:
  glyph_buffer() = default;
  explicit glyph_buffer(std::vector<T> v, size_t limit = static_cast<size_t>(-1))
      : store_(std::move(v)), gap_start_(store_.size()), gap_end_(store_.size()), limit_(limit) {}

  size_t size() const { return store_.size() - gap(); }
  bool empty() const { return size() == 0; }
  size_t limit() const { return limit_; }
  T& operator[](size_t i) { return store_[slot(i)]; }
  const T& operator[](size_t i) const { return store_[slot(i)]; }

  // False (nothing inserted) when the buffer is at its limit.
  bool insert(size_t pos, T v) {
    if (pos > size()) abort::abort("glyph_buffer::insert: position outside the buffer");
    if (size() >= limit_) return false;
    if (gap() == 0) grow(pos);
    move_gap(pos);
    store_[gap_start_++] = std::move(v);
    return true;
  }
  void erase(size_t pos) {
    if (pos >= size()) abort::abort("glyph_buffer::erase: position outside the buffer");
    move_gap(pos);
    store_[gap_end_++] = T{};
  }
  // The records in order, the gap closed.
  std::vector<T> take() {
    move_gap(size());
    store_.resize(gap_start_);
    gap_end_ = gap_start_;
    return std::move(store_);
  }

 private:
  size_t gap() const { return gap_end_ - gap_start_; }
  size_t slot(size_t i) const {
    if (i >= size()) abort::abort("glyph_buffer: index outside the buffer");
    return i < gap_start_ ? i : i + gap();
  }
  void move_gap(size_t pos) {
    // Without a gap every record already sits at its index: only the gap's
    // place changes. Moving the records anyway would move each onto itself,
    // and a self-moved record may come out empty (a string's move
    // assignment clears its source), which emptied the text of every glyph
    // after the first removal in a run.
    if (gap() == 0) {
      gap_start_ = gap_end_ = pos;
      return;
    }
    if (pos < gap_start_) {
      std::move_backward(store_.begin() + pos, store_.begin() + gap_start_, store_.begin() + gap_end_);
      gap_end_ -= gap_start_ - pos;
      gap_start_ = pos;
    } else if (pos > gap_start_) {
      size_t n = pos - gap_start_;
      std::move(store_.begin() + gap_end_, store_.begin() + gap_end_ + n, store_.begin() + gap_start_);
      gap_start_ += n;
      gap_end_ += n;
    }
  }
  void grow(size_t pos) {
    move_gap(pos);
    size_t extra = std::max<size_t>(16, size());
    std::vector<T> next;
    next.reserve(store_.size() + extra);
    for (size_t i = 0; i < gap_start_; ++i) next.push_back(std::move(store_[i]));
    next.resize(gap_start_ + extra);
    for (size_t i = gap_end_; i < store_.size(); ++i) next.push_back(std::move(store_[i]));
    gap_end_ = gap_start_ + extra;
    store_ = std::move(next);
  }

  std::vector<T> store_;
  size_t gap_start_ = 0, gap_end_ = 0;
  size_t limit_ = static_cast<size_t>(-1);
};

}  // namespace zelvar::glyphery
