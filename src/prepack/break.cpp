/*
 * Settles which page break wins where two meet, strips non-repeating images from continued
 * backgrounds, and packs a table row's breaks into one word. The functions depend only on their
 * arguments.
 */
#include "prepack/break.h"

#include <type_traits>

namespace zelvar::prepack::break_ {

using css::box::page_break;

namespace {
bool is_side(page_break b) {
  return b == page_break::left || b == page_break::right || b == page_break::recto || b == page_break::verso;
}

// The component callback picks the axis to test; a layer comes back in every case, so a list of
// backgrounds keeps its length.
template <class Component>
bg drop_unrepeated(const bg& layer, Component component) {
  const auto* image = std::get_if<bg_alt::bg_image>(&layer);
  if (!image || component(image->bg_repeat) != css::box::repeat_style_component::no_repeat) return layer;
  return bg_alt::no_bg_image{image->bg_clip};
}
}  // namespace

bool is_forced(page_break b) { return b == page_break::always || is_side(b); }

// An earlier left beats a later always, since only a side value lets the later one override a
// forced break.
page_break combine_page_breaks(page_break earlier, page_break later) {
  if (is_side(later)) return later;
  if (is_forced(earlier)) return earlier;
  return later == page_break::auto_ ? earlier : later;
}

bg resolve_break(const bg& layer) {
  return drop_unrepeated(layer, [](const css::box::background_repeat0& r) { return r.vertical; });
}

bg resolve_break_inline(const bg& layer) {
  return drop_unrepeated(layer, [](const css::box::background_repeat0& r) { return r.horizontal; });
}

}  // namespace zelvar::prepack::break_

namespace zelvar::prepack {

// Each page break must fit in three bits to read back unchanged. Values 1, 2 and 3 with only
// column_before set give 256 + 64 + 12 + 2 = 334.
row_breaks row_breaks::make(css::box::page_break before, css::box::page_break after, css::box::page_break inside,
                            bool column_before, bool column_after) {
  auto bits = [](css::box::page_break b) { return static_cast<unsigned>(b) & 7u; };
  return row_breaks{static_cast<std::uint16_t>(bits(before) << 8 | bits(after) << 5 | bits(inside) << 2 |
                                               (column_before ? 2u : 0u) | (column_after ? 1u : 0u))};
}

}  // namespace zelvar::prepack
