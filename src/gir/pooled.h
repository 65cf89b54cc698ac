#pragma once
// Storage for the drawing tree's small lists of text.
//
// The lists a page's text is drawn with (a text object's operations, a
// show's glyphs and pieces) are made by the hundred per page in a handful
// of sizes and all freed together when the page's drawing is released; the
// general allocator keeps few blocks of a size at hand and sends the rest
// through its slow paths. These lists take their storage from free blocks
// kept per thread by size instead (up to a few megabytes; larger lists and
// the overflow go to the allocator). A block freed on another thread than
// the one that made it joins that thread's blocks. Under the address
// sanitizer every block goes back to the allocator.
#include <compare>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "fonts/fonts.h"

namespace zelvar::gir {

namespace list_blocks {
void* take(std::size_t bytes);
void give(void* p, std::size_t bytes) noexcept;
}  // namespace list_blocks
template <class T>
struct list_allocator {
  static_assert(alignof(T) <= __STDCPP_DEFAULT_NEW_ALIGNMENT__);
  using value_type = T;
  list_allocator() = default;
  template <class U>
  list_allocator(const list_allocator<U>&) noexcept {}
  T* allocate(std::size_t n) { return static_cast<T*>(list_blocks::take(n * sizeof(T))); }
  void deallocate(T* p, std::size_t n) noexcept { list_blocks::give(p, n * sizeof(T)); }
  template <class U>
  friend bool operator==(const list_allocator&, const list_allocator<U>&) noexcept {
    return true;
  }
};
template <class T>
using pooled_vector = std::vector<T, list_allocator<T>>;

// A glyph as a show draws it. Its font is borrowed: the show holding the
// glyph holds the font, so the glyphs of a page (thousands) copy and free
// no shared reference each. Compared by the font's identity.
struct shown_glyph {
  const fonts::used_font* font = nullptr;
  std::uint32_t index = 0;
  // Per unit of font size.
  geom::real hori_advance, vert_advance;
  friend bool operator==(const shown_glyph&, const shown_glyph&) = default;
  friend auto operator<=>(const shown_glyph&, const shown_glyph&) = default;
};
using glyph_list = pooled_vector<shown_glyph>;

}  // namespace zelvar::gir
