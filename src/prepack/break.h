#pragma once
// Page break values where two boxes meet, and the breaks stored on a table
// row. Combining takes a (the outer or earlier box's) and b (the inner or
// later one's): a side-specific b wins; else a forced a; else b unless it
// is auto.
#include <cstdint>

#include "css/props/box.h"

namespace zelvar::prepack::break_ {

css::box::page_break combine_breaks(css::box::page_break a, css::box::page_break b);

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
