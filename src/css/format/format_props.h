#pragma once
// The computed value of one property of a computed style, written as CSS
// text: what scripts see when they read a computed style. The text depends
// only on the computed value; shorthands, the page-only properties and the
// descriptors have no text. Pure functions of an immutable style.
#include <optional>
#include <string>

#include "css/style/style.h"
#include "css/syntax/prop_name.h"

namespace zelvar::css::format_props {

// The text of the property's computed value, or nothing for a property
// without one and for an undefined custom property.
std::optional<std::string> computed_value_text(const style::style& s, const propnames::prop_name& p);

}  // namespace zelvar::css::format_props
