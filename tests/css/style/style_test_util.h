#pragma once
// Shared fixtures of the value computation tests: CSS text parsed into values
// and typed by the property parsers, and an element context with attributes.
#include <gtest/gtest.h>

#include <initializer_list>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>

#include "css/style/compute_vals.h"
#include "css/syntax/parse_values.h"
#include "resource/locator.h"

namespace zelvar::css::style::compute_vals::testing {

inline resource::locator::locator test_base() { return resource::locator::parse_absolute("http://example.org/doc.html"); }

inline value parse(std::string_view text) {
  auto v = parser::parse_value_string(test_base(), text);
  if (!v) {
    ADD_FAILURE() << "the test value does not parse: " << text;
    throw std::runtime_error("unparsable test value");
  }
  return *v;
}

// A property parser's result for the text; the test fails when it refuses.
template <class Parse>
auto parsed(Parse parse_fn, std::string_view text) {
  auto r = parse_fn(parse(text));
  if (!r) {
    ADD_FAILURE() << "the property parser refuses: " << text;
    throw std::runtime_error("refused test value");
  }
  return *r;
}

// An A4-ish page: trim box 600 x 800 points, body 500 x 700; root font 16pt.
inline context make_context(std::initializer_list<std::pair<std::string, std::string>> attrs = {},
                            bool with_base = true) {
  context ctx;
  ctx.context_page_size_info = page_size_info{600, 800, 500, 700};
  ctx.context_root_font_size = 16;
  if (with_base) ctx.context_base = test_base();
  for (const auto& [name, text] : attrs) ctx.context_attrs.emplace_back(xmlname::make_name(name), text);
  return ctx;
}

}  // namespace zelvar::css::style::compute_vals::testing
