#pragma once
// The filter an element carries, as written in CSS (functions and url
// references) or resolved (function lists and SVG filter elements), and
// the tests painting asks of it. Computing a filter's pixels is not built
// yet; SVG filter elements are never resolved yet, so a question only such
// an element can answer fails by name rather than guessing.
#include <optional>
#include <variant>
#include <vector>

#include "css/props/filter_values.h"
#include "gir/filter.h"

namespace zelvar::filter {

struct simple {
  css::filter_props::filter list;
  friend bool operator==(const simple&, const simple&) = default;
};
struct resolved {
  std::vector<resolved_filter> list;
  friend bool operator==(const resolved&, const resolved&) = default;
};
using filter_kind = std::variant<simple, resolved>;

// Whether some entry is an SVG filter element with its region in user
// space. Raises "SVG filter effects are not built yet" for any SVG filter
// element: the region's units are theirs to tell.
bool has_user_space_filter_element(const filter_kind& k);

// All entries function lists, and no function moving a pixel (blur 0,
// drop shadows without offset or blur): the functions in order.
std::optional<direct_image_filter> as_direct_image_filter(const std::vector<resolved_filter>& list);

}  // namespace zelvar::filter
