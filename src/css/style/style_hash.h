#pragma once
// Hashes of the computed-style groups for the canonical tables: equal groups
// hash equal, so a group is found by one hash and one equality test. A hash
// reads the fields that hash cheaply (numbers, keywords, colours, the
// alternative a variant holds, list lengths) and passes over the rest, which
// only makes collisions likelier, never a lookup wrong. Groups whose
// equality is not field by field (the SVG group) have no hash and stay in
// ordered tables. Every file that canonicalises these groups includes this
// header (derived.h does); one that did not would keep its own table, apart
// from the hashed one, and share less.
#include <cstddef>

#include "css/style/style.h"

namespace zelvar::css::style {
std::size_t canon_hash(const misc_inh_props& g);
std::size_t canon_hash(const misc_uninh_props& g);
std::size_t canon_hash(const multicol_uninh_props& g);
std::size_t canon_hash(const annot_uninh_props& g);
}  // namespace zelvar::css::style

namespace zelvar::css::box {
std::size_t canon_hash(const borders& g);
std::size_t canon_hash(const background& g);
}  // namespace zelvar::css::box

namespace zelvar::css::fonts {
std::size_t canon_hash(const font_props& g);
}  // namespace zelvar::css::fonts

namespace zelvar::css::text {
std::size_t canon_hash(const text_props& g);
}  // namespace zelvar::css::text
