#pragma once
// The property parsers the WPT parsing harness checks, by property name as
// the cases spell it. Each family adds its own entries.
#include <functional>
#include <map>
#include <string>

#include "css/syntax/calc.h"
#include "css/syntax/css.h"

namespace zelvar::test::wpt {

// Whether the property's parser takes the value.
using accepts_fn = std::function<bool(const css::value&)>;
using parser_table = std::map<std::string, accepts_fn, std::less<>>;

// A parser's answer as acceptance.
template <class F>
accepts_fn wrap(F f) {
  return [f](const css::value& v) { return f(v).has_value(); };
}

void add_box_parsers(parser_table& table);
void add_text_parsers(parser_table& table);

}  // namespace zelvar::test::wpt
