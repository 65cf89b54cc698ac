#pragma once
// A wrapping column flex container in the older flex model. Box
// preparation makes its set-up (the in-flow children sorted by `order`,
// with their places in document order, and the absolutely positioned
// children); flex layout later replaces it by its measured lines, a record
// of its own that this library only holds.
#include <cstdint>
#include <variant>
#include <vector>

#include "prepack/prepack.h"

namespace zelvar::pack::flex_old {

struct flex_setup {
  prepack::blocks flex_setup_items{};                    // sorted by `order`
  std::vector<std::int64_t> flex_setup_item_src_orders{};  // 1-based, document order
  prepack::blocks flex_setup_abspos{};
  // All the children as they came, for a container that flex layout
  // hands to the single-line column model instead.
  prepack::blocks flex_setup_children{};
  ZELVAR_PREPACK_ORDER(flex_setup)
};

struct flex_cross;  // the measured lines, flex layout's record

namespace computed_flex_alt {
struct computed_flex_setup {
  flex_setup value{};
  ZELVAR_PREPACK_ORDER(computed_flex_setup)
};
struct computed_flex_cross {
  prepack::opaque<flex_cross> value{};
  ZELVAR_PREPACK_ORDER(computed_flex_cross)
};
}  // namespace computed_flex_alt

// The phase between the two (items sized on the main axis only) lives
// only inside flex layout's sizing and is never stored.
struct computed_flex : std::variant<computed_flex_alt::computed_flex_setup, computed_flex_alt::computed_flex_cross> {
  using variant::variant;
};

// The set-up of a container whose children are `children`: in-flow
// children are items, absolutely and fixed positioned ones are set aside,
// any other child (floated, running, moved elsewhere) is dropped.
prepack::opaque<computed_flex> setup_flex(const prepack::blocks& children);

}  // namespace zelvar::pack::flex_old
