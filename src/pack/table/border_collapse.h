#pragma once
// Collapsed table borders. Every grid entry comes out carrying, on each
// side, the border that wins on that edge among the table, its column
// group, column, row group, row, the entry itself and its neighbour.
//
// Where an enclosing element meets an enclosed one, the enclosing border is
// passed first, so that on a full tie the enclosed one wins: cell over row,
// row over row group, column over column group, column group over table;
// cells meet columns only after taking over the rows' borders, so rows beat
// columns. Neighbours break ties by position: the left entry in
// left-to-right tables (the right one in right-to-left ones) and the upper
// entry. A shared vertical edge keeps its width and style on both sides but
// is painted (coloured) only by the entry owning the winning border; a
// shared horizontal edge carries the same border on both sides.
//
// Works on the padded grid by column index; linear in its slots.
#include <vector>

#include "css/props/box_borders.h"
#include "prepack/table.h"

namespace zelvar::pack::border_collapse {

enum class which { top, bottom, left, right };

css::box::border side(const css::box::borders& b, which w);
void set_side(css::box::borders& b, which w, const css::box::border& v);

// The border that wins on an edge where `outer` and `inner` meet; a full
// tie goes to `inner`. `hidden` anywhere suppresses the edge; `none` never
// beats a visible border; then width, then style rank.
css::box::border stronger_border(const css::box::border& outer, const css::box::border& inner);

prepack::colgroups collapse_column_borders(const css::style::style& table_style, const prepack::colgroups& groups);

// The rows of all groups, header first, as one list.
std::vector<prepack::row> collapse_row_borders(css::box::direction direction, const std::vector<prepack::col>& columns,
                                               const std::vector<prepack::rowgroup>& groups);

}  // namespace zelvar::pack::border_collapse
