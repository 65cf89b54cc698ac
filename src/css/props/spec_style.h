#pragma once
// The declared style of one element or pseudo-element, as the cascade reads
// it: the parent's computed style (none for a root) and the element's typed
// declarations, highest cascade weight first. The cascade stores the first
// value it meets for each property, so the front of the list wins.
//
// This is the least form the declaration sorting needs; the cascade owns the
// computed style record, which stays an incomplete type here.
#include <deque>
#include <memory>

#include "css/props/property.h"

namespace zelvar::css::style {

struct style;

using property_list = std::deque<property::property>;

struct spec_style {
  std::shared_ptr<const style> spec_style_parent;
  property_list spec_style_props;
};

}  // namespace zelvar::css::style
