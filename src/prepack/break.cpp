#include "prepack/break.h"

namespace zelvar::prepack::break_ {

css::box::page_break combine_breaks(css::box::page_break a, css::box::page_break b) {
  using css::box::page_break;
  if (b == page_break::left || b == page_break::right || b == page_break::recto || b == page_break::verso) return b;
  if (a != page_break::auto_ && a != page_break::avoid) return a;
  return b == page_break::auto_ ? a : b;
}

}  // namespace zelvar::prepack::break_

namespace zelvar::prepack {

row_breaks row_breaks::make(css::box::page_break before, css::box::page_break after, css::box::page_break inside,
                            bool column_before, bool column_after) {
  auto bits = [](css::box::page_break b) { return static_cast<unsigned>(b) & 7u; };
  return row_breaks{static_cast<std::uint16_t>(bits(before) << 8 | bits(after) << 5 | bits(inside) << 2 |
                                               (column_before ? 2u : 0u) | (column_after ? 1u : 0u))};
}

}  // namespace zelvar::prepack
