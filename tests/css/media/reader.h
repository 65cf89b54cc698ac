#pragma once
// What the media tests share: one parse over a text with its context, and
// the message texts of warnings with their lines.
#include <string>
#include <vector>

#include "css/syntax/parser.h"
#include "css/syntax/warnings.h"

namespace zelvar::test {

struct css_reader {
  std::string text;
  css::parser::info in;
  css::parser::position pos;
  explicit css_reader(std::string t);
  css_lexer::token first() { return css::parser::next_nonspace_token(in, pos); }
};

// "line: message" for each warning, in order.
std::vector<std::string> warning_lines(const css::warnings::warnings& list);

}  // namespace zelvar::test
