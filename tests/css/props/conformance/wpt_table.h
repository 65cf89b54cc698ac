#pragma once
// The property parsers the WPT parsing harness checks, by property name as
// the cases spell it. Each family adds its own entries.
#include <functional>
#include <map>
#include <string>

#include "css/syntax/css.h"

namespace zelvar::test::wpt {

// Whether the property's parser takes the value.
using accepts_fn = std::function<bool(const css::value&)>;
using parser_table = std::map<std::string, accepts_fn, std::less<>>;

void add_box_parsers(parser_table& table);

}  // namespace zelvar::test::wpt
