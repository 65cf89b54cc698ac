// The walks over a grapheme's marks: here, beside the shaping that makes
// them, as every library that holds graphemes links it.
#include "fonts/grapheme.h"

#include <tuple>

namespace zelvar::fonts {

std::unique_ptr<mark_list::items_type> mark_list::copy_of(const items_type& from) {
  // A level is copied whole with its marks left bare, and the lists those
  // marks carry wait for their turn; their places stay put meanwhile, as
  // every level is allocated once at its full size.
  std::vector<std::pair<const items_type*, mark_list*>> pending;
  auto level = [&pending](const items_type& source) {
    auto out = std::make_unique<items_type>();
    out->reserve(source.size());
    for (const auto& [g, adjust] : source) {
      out->emplace_back(grapheme{g.base_glyph, g.place, g.kerning, mark_list{}}, adjust);
      if (g.marks.held_) pending.emplace_back(g.marks.held_.get(), &out->back().first.marks);
    }
    return out;
  };
  auto top = level(from);
  while (!pending.empty()) {
    const auto [source, to] = pending.back();
    pending.pop_back();
    to->held_ = level(*source);
  }
  return top;
}

bool mark_list::same_items(const items_type& a, const items_type& b) {
  std::vector<std::pair<const items_type*, const items_type*>> pending;
  const items_type *x = &a, *y = &b;
  for (;;) {
    if (x->size() != y->size()) return false;
    for (std::size_t i = 0; i < x->size(); ++i) {
      const auto& [p, p_adjust] = (*x)[i];
      const auto& [q, q_adjust] = (*y)[i];
      if (p.base_glyph != q.base_glyph || !(p.place == q.place) || p.kerning != q.kerning || !(p_adjust == q_adjust))
        return false;
      if (!p.marks.held_ || !q.marks.held_) {
        if (p.marks.held_ != q.marks.held_) return false;
      } else {
        pending.emplace_back(p.marks.held_.get(), q.marks.held_.get());
      }
    }
    if (pending.empty()) return true;
    std::tie(x, y) = pending.back();
    pending.pop_back();
  }
}

void mark_list::release() noexcept {
  // The lists a level's marks carry are taken out before the level goes,
  // so every mark dies with no list left below it.
  std::vector<std::unique_ptr<items_type>> pending;
  std::unique_ptr<items_type> level = std::move(held_);
  for (;;) {
    for (auto& [g, adjust] : *level)
      if (g.marks.held_) pending.push_back(std::move(g.marks.held_));
    level.reset();
    if (pending.empty()) return;
    level = std::move(pending.back());
    pending.pop_back();
  }
}

}  // namespace zelvar::fonts
