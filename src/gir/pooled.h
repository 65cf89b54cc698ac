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
  // The glyph's code in encodings of one kind (a code that fits 16 bits;
  // others are not noted), noted by the painter that found the glyph's
  // record, and that kind above it (see writepdf::text::note_of; 0 when
  // nothing is noted): the writer of a show in such an encoding takes the
  // code as it is instead of finding the record again for every glyph.
  // Records stay as they are once fonts are prepared, before any page is
  // painted. Not part of the glyph's value: equality and order leave the
  // note out. It fills room the layout leaves between index and advances.
  std::uint32_t note = 0;
  // Per unit of font size.
  geom::real hori_advance, vert_advance;

  shown_glyph() = default;
  shown_glyph(const fonts::used_font* f, std::uint32_t i, geom::real hori, geom::real vert, std::uint32_t n = 0)
      : font(f), index(i), note(n), hori_advance(hori), vert_advance(vert) {}
  friend bool operator==(const shown_glyph& a, const shown_glyph& b) {
    return a.font == b.font && a.index == b.index && a.hori_advance == b.hori_advance &&
           a.vert_advance == b.vert_advance;
  }
  friend std::weak_ordering operator<=>(const shown_glyph& a, const shown_glyph& b) {
    if (const auto c = a.font <=> b.font; c != 0) return c;
    if (const auto c = a.index <=> b.index; c != 0) return c;
    if (const auto c = a.hori_advance <=> b.hori_advance; c != 0) return c;
    return a.vert_advance <=> b.vert_advance;
  }
};
static_assert(sizeof(shown_glyph) == 32, "the note takes no room of its own");
using glyph_list = pooled_vector<shown_glyph>;

}  // namespace zelvar::gir
