#pragma once
// The records of prepared content that layout copies into its boxes. Only
// the fragment type is here so far; blocks, spans and element origins come
// with box preparation.
#include <compare>
#include <optional>
#include <variant>

#include "geom/real.h"

namespace zelvar::prepack {

// Blocks and element origins of box preparation, held whole by layout.
struct block;
struct element_origin;

// The sizes of the earlier fragments of a split element.
struct prev_frag_size {
  geom::real accum_height = 0;  // the earlier fragments together
  geom::real frag_width = 0;    // the previous fragment
  friend bool operator==(const prev_frag_size&, const prev_frag_size&) = default;
  friend auto operator<=>(const prev_frag_size&, const prev_frag_size&) = default;
};

// Which fragment of its element a block, span, row or cell is.
namespace element_type_alt {
struct original {
  friend auto operator<=>(const original&, const original&) = default;
};
struct original_frag {
  friend auto operator<=>(const original_frag&, const original_frag&) = default;
};
struct remaining {
  std::optional<prepack::prev_frag_size> prev_frag_size;  // none orders first
  friend bool operator==(const remaining&, const remaining&) = default;
  friend auto operator<=>(const remaining&, const remaining&) = default;
};
struct overflowing {
  friend auto operator<=>(const overflowing&, const overflowing&) = default;
};
struct repeating {
  friend auto operator<=>(const repeating&, const repeating&) = default;
};
}  // namespace element_type_alt

using element_type = std::variant<element_type_alt::original, element_type_alt::original_frag,
                                  element_type_alt::remaining, element_type_alt::overflowing,
                                  element_type_alt::repeating>;

}  // namespace zelvar::prepack
