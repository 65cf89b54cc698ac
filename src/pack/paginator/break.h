#pragma once
// The break at a junction between two boxes: a page break value and a
// column break, packed into one word, and for table rows a three-way row
// break. Layout asks at every junction; the values of the boxes' last and
// first descendants join in, the inner side-specific value winning.
//
// The walks into block and row descendants need box preparation's blocks
// and rows and come with them; what is here is the arithmetic of the
// junction and the spreading of a row group's breaks onto its rows.
#include <cstdint>
#include <vector>

#include "css/props/box.h"
#include "prepack/break.h"

namespace zelvar::css::style {
struct style;
}

namespace zelvar::pack::break_ {

// Page break in bits 1-3, column break in bit 0; 0 is no break. The order
// is the page break first, then the column break.
struct page_col_break {
  std::uint8_t word = 0;
  static page_col_break make(css::box::page_break page, css::box::column_break column);
  css::box::page_break page() const { return static_cast<css::box::page_break>((word >> 1) & 7); }
  bool column() const { return (word & 1) != 0; }
  friend bool operator==(const page_col_break& a, const page_col_break& b) { return (a.word & 15) == (b.word & 15); }
  friend auto operator<=>(const page_col_break& a, const page_col_break& b) { return (a.word & 15) <=> (b.word & 15); }
};

inline constexpr page_col_break no_break{};

enum class row_break : std::uint8_t { always, auto_, avoid };

// Page parts combined, column bits joined.
page_col_break combine(page_col_break outer, page_col_break inner);

// The break at a junction; in columns the later box's column break does not
// count here.
page_col_break join_breaks(bool in_columns, page_col_break after, page_col_break before);

// The page break value that applies: always for a column break in columns.
css::box::page_break effective_break(bool in_columns, page_col_break v);

// The break between a row and the following rows, from the row's own
// breaks, the break-after found in the row's cell and the break-before of
// the following rows.
row_break row_junction(const prepack::row_breaks& row, page_col_break cell_after, page_col_break following_before);

// A row group's own breaks (its style's page-break-inside, -before and
// -after and column breaks) moved onto its rows; with page-break-inside
// avoid every junction inside the group becomes avoid.
std::vector<prepack::row_breaks> spread_rowgroup_breaks(const css::style::style& group_style,
                                                        std::vector<prepack::row_breaks> rows);

}  // namespace zelvar::pack::break_
