#pragma once
// The property parsers the WPT parsing harness checks, by property name as
// the cases spell it. Each family adds its own entries.
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "css/syntax/calc.h"
#include "css/syntax/css.h"

namespace zelvar::test::wpt {

// Whether the property's parser takes the value.
using accepts_fn = std::function<bool(const css::value&)>;
using parser_table = std::map<std::string, accepts_fn, std::less<>>;

// A parser that gives an optional value, as a test of acceptance.
template <class F>
accepts_fn wrap(F f) {
  return [f](const css::value& v) { return f(v).has_value(); };
}

void add_box_parsers(parser_table& table);
void add_gencontent_parsers(parser_table& table);

// A deliberate difference of the generated-content, font and filter
// parsers: its name, and whether it explains the case (property, value,
// whether the case calls it valid) on which our answer differs.
struct family_rule {
  const char* name;
  std::function<bool(const std::string& property, const std::string& value, bool valid, const accepts_fn& parse)>
      explains;
};
const std::vector<family_rule>& gencontent_rules();
void add_text_parsers(parser_table& table);

}  // namespace zelvar::test::wpt
