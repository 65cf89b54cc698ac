#pragma once
// Page-break values where two boxes meet, the backgrounds of continuation
// fragments, and the breaks stored on a table row.
//
// Combining two page-break values takes the earlier (the outer box's before
// value, or the inner box's after value) and the later one: a side value
// later wins; else a forced earlier value; else the later one unless auto.
// Page sectioning, block layout and the paginator combine the values at
// every junction the same way.
#include <cstdint>

#include "css/props/box.h"
#include "prepack/bg.h"

namespace zelvar::prepack::break_ {

css::box::page_break combine_page_breaks(css::box::page_break earlier, css::box::page_break later);
// always, left, right, recto or verso.
bool is_forced(css::box::page_break b);
// A continuation fragment drops the background images that do not repeat
// in the direction of the break (vertical for blocks, horizontal for an
// inline continued on a later line), keeping their clip box.
bg resolve_break(const bg& layer);
bg resolve_break_inline(const bg& layer);

}  // namespace zelvar::prepack::break_

namespace zelvar::prepack {

// The breaks of a table row in one word: page break before in bits 8-10,
// after in bits 5-7, inside in bits 2-4, column break before in bit 1,
// after in bit 0.
struct row_breaks {
  std::uint16_t word = 0;
  css::box::page_break page_before() const { return static_cast<css::box::page_break>((word >> 8) & 7); }
  css::box::page_break page_after() const { return static_cast<css::box::page_break>((word >> 5) & 7); }
  css::box::page_break page_inside() const { return static_cast<css::box::page_break>((word >> 2) & 7); }
  bool column_before() const { return (word >> 1) & 1; }
  bool column_after() const { return word & 1; }
  static row_breaks make(css::box::page_break before, css::box::page_break after, css::box::page_break inside,
                         bool column_before, bool column_after);
  friend bool operator==(const row_breaks&, const row_breaks&) = default;
  friend auto operator<=>(const row_breaks&, const row_breaks&) = default;
};

}  // namespace zelvar::prepack
