#pragma once
// One CSS value from text, as a declaration's value reaches the property
// table; a text that does not parse fails the test and gives an empty group.
#include <gtest/gtest.h>

#include <string_view>

#include "css/syntax/parse_values.h"
#include "resource/locator.h"

namespace zelvar::css::testing {

inline value parse(std::string_view text) {
  auto v = parser::parse_value_string(resource::locator::parse_absolute("about:blank"), text);
  if (!v) ADD_FAILURE() << "the test value does not parse: " << text;
  return v.value_or(value{});
}

}  // namespace zelvar::css::testing
