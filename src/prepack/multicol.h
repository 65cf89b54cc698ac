#pragma once
// Multi-column containers before layout. Block layout flows a multi-column
// container's content into columns only when that content is a list of
// blocks, and it knows nothing of spanning elements; so a container's
// paragraph or list-item content is wrapped in an anonymous column block,
// and its content is cut at every in-flow element with `column-span: all`,
// at any depth among in-flow block containers: each spanner then stands
// between anonymous column groups, and the container itself stops being
// multi-column.
//
// The spanner search keeps its own stack, so a hundred thousand nested
// blocks cost heap, never the thread's stack.
#include <optional>
#include <utility>
#include <variant>
#include <vector>

#include "prepack/prepack.h"

namespace zelvar::prepack::thing {

namespace column_thing_alt {
// A spanner, or a piece of a split block holding one.
struct span_all {
  prepack::block value{};
  ZELVAR_PREPACK_ORDER(span_all)
};
// Blocks that flow in columns.
struct span_normal {
  std::vector<prepack::block> value{};
  ZELVAR_PREPACK_ORDER(span_normal)
};
}  // namespace column_thing_alt
using column_thing = std::variant<column_thing_alt::span_all, column_thing_alt::span_normal>;
using column_things = std::vector<column_thing>;

// The block, restructured for columns when its style is multi-column; any
// other block unchanged. Taken by value: nearly every block is no
// multi-column one and is handed back as it came, moved, not copied.
prepack::block wrap_multicol(prepack::block b);

// The container's children cut into column groups and spanners, and the
// container's style without columns; nothing when no spanner is found.
std::optional<std::pair<std::vector<prepack::block>, css::style::style_ptr>> split_column_spans(
    const prepack::block_list& children, const css::style::style_ptr& container);

// The blocks as column things in order, and whether a spanner was found.
// Normal blocks never make an empty `span_normal`.
std::pair<column_things, bool> split_at_spanners(const std::vector<prepack::block>& blocks);

// The style of a column group of a container: the container's inherited
// properties and column settings, no decorations, inline display; its
// column-fill is `balance` unless `last` (the group after the last spanner
// keeps the container's).
css::style::style_ptr column_group_style(const css::style::style_ptr& container, bool last);

}  // namespace zelvar::prepack::thing
