#pragma once
// The declared style of one element or pseudo-element, the input of a style
// computation: the parent (the parent's computed style, or for a root the
// document's quirks) and the element's typed declarations, highest cascade
// weight first. The computation takes the first value it meets for each
// property, so the front of the list wins.
//
// The computed style record belongs to the style library above this one and
// stays an incomplete type here; so does the quirk enumeration of the sheets.
#include <deque>
#include <memory>
#include <set>
#include <variant>

#include "css/props/property.h"

namespace zelvar::quirks {
enum class quirk;
}

namespace zelvar::css::style {

struct style;

using property_list = std::deque<property::property>;
using quirk_set = std::set<quirks::quirk>;

// A root has no parent style; it brings the document's quirks instead.
struct parent_no {
  quirk_set quirks;
};
struct parent_yes {
  std::shared_ptr<const style> parent;
};
using maybe_parent = std::variant<parent_no, parent_yes>;

struct spec_style {
  maybe_parent spec_style_parent;
  property_list spec_style_props;
};

}  // namespace zelvar::css::style
