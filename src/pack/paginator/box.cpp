#include "pack/paginator/box.h"

#include <algorithm>

namespace zelvar::pack {
namespace {

std::weak_ordering by_real(double a, double b) { return real{a} <=> real{b}; }

std::weak_ordering compare_point(const fonts::point& a, const fonts::point& b) {
  if (auto c = by_real(a.x, b.x); c != 0) return c;
  return by_real(a.y, b.y);
}

std::weak_ordering compare_one(const fonts::adjust_none&, const fonts::adjust_none&) {
  return std::weak_ordering::equivalent;
}
std::weak_ordering compare_one(const fonts::adjust_distance& a, const fonts::adjust_distance& b) {
  if (auto c = by_real(a.dx, b.dx); c != 0) return c;
  return by_real(a.dy, b.dy);
}
std::weak_ordering compare_one(const fonts::adjust_anchor& a, const fonts::adjust_anchor& b) {
  if (auto c = compare_point(a.first, b.first); c != 0) return c;
  return compare_point(a.second, b.second);
}

// Placement and mark adjustments: alternative first, then the numbers.
template <class Variant>
std::weak_ordering compare_adjust(const Variant& a, const Variant& b) {
  if (a.index() != b.index()) return a.index() <=> b.index();
  return std::visit(
      [&](const auto& x) -> std::weak_ordering { return compare_one(x, std::get<std::decay_t<decltype(x)>>(b)); }, a);
}

std::weak_ordering compare_elements(const std::vector<fonts::grapheme>& a, const std::vector<fonts::grapheme>& b) {
  for (std::size_t i = 0; i < a.size() && i < b.size(); ++i)
    if (auto c = compare_grapheme(a[i], b[i]); c != 0) return c;
  return a.size() <=> b.size();
}

}  // namespace

std::weak_ordering compare_grapheme(const fonts::grapheme& a, const fonts::grapheme& b) {
  if (&a == &b) return std::weak_ordering::equivalent;
  if (auto c = std::compare_three_way{}(a.base_glyph.get(), b.base_glyph.get()); c != 0) return c;
  if (auto c = compare_adjust(a.place, b.place); c != 0) return c;
  if (auto c = by_real(a.kerning, b.kerning); c != 0) return c;
  for (std::size_t i = 0; i < a.marks.size() && i < b.marks.size(); ++i) {
    if (auto c = compare_grapheme(a.marks[i].first, b.marks[i].first); c != 0) return c;
    if (auto c = compare_adjust(a.marks[i].second, b.marks[i].second); c != 0) return c;
  }
  return a.marks.size() <=> b.marks.size();
}

grapheme_view::grapheme_view(std::vector<fonts::grapheme> gs)
    : arr_(std::make_shared<const std::vector<fonts::grapheme>>(std::move(gs))), begin_(0), end_(arr_->size()) {}

grapheme_view::grapheme_view(std::shared_ptr<const std::vector<fonts::grapheme>> arr, std::size_t begin,
                             std::size_t end)
    : arr_(std::move(arr)), begin_(begin), end_(end) {
  std::size_t n = arr_ ? arr_->size() : 0;
  if (end_ > n) end_ = n;
  if (begin_ > end_) begin_ = end_;
}

grapheme_view grapheme_view::slice(std::size_t from, std::size_t to) const {
  to = std::min(to, size());
  from = std::min(from, to);
  return grapheme_view(arr_, begin_ + from, begin_ + to);
}

grapheme_view grapheme_view::joined(const grapheme_view& next) const {
  grapheme_joiner j;
  j.add(*this);
  j.add(next);
  return j.take();
}

void grapheme_joiner::add(const grapheme_view& piece) {
  if (piece.empty()) return;
  if (!owned_) {
    if (view_.empty()) {
      view_ = piece;
      return;
    }
    if (piece.continues(view_)) {
      view_ = grapheme_view(piece.arr_, view_.begin_, piece.end_);
      return;
    }
    own_.assign(view_.begin(), view_.end());
    owned_ = true;
  }
  own_.insert(own_.end(), piece.begin(), piece.end());
}

grapheme_view grapheme_joiner::take() {
  // A joined array lives in its line box until the page is written; the
  // room its growth left spare would live as long.
  if (owned_) own_.shrink_to_fit();
  grapheme_view out = owned_ ? grapheme_view(std::move(own_)) : std::move(view_);
  view_ = {};
  own_.clear();
  owned_ = false;
  return out;
}

bool operator==(const grapheme_view& a, const grapheme_view& b) {
  if (a.size() != b.size()) return false;
  if (a.arr_ == b.arr_ && a.begin_ == b.begin_) return true;
  return std::equal(a.begin(), a.end(), b.begin());
}

std::weak_ordering operator<=>(const grapheme_view& a, const grapheme_view& b) {
  if (a.arr_ == b.arr_ && a.begin_ == b.begin_ && a.end_ == b.end_) return std::weak_ordering::equivalent;
  std::size_t n = std::min(a.size(), b.size());
  for (std::size_t i = 0; i < n; ++i)
    if (auto c = compare_grapheme(a[i], b[i]); c != 0) return c;
  return a.size() <=> b.size();
}

std::weak_ordering operator<=>(const grapheme_list& a, const grapheme_list& b) {
  return compare_elements(a.items, b.items);
}

std::weak_ordering operator<=>(const grapheme_array& a, const grapheme_array& b) {
  if (a.items.size() != b.items.size()) return a.items.size() <=> b.items.size();
  return a.items <=> b.items;
}

}  // namespace zelvar::pack
