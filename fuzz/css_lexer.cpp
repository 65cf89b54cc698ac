// fuzz-libs: zelvar_css_syntax
// Tokenises arbitrary bytes: every token must move forward within the input
// (so a scan always ends), leave the text buffer empty and have a message
// text; the end of the input must repeat without moving.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "css/syntax/css_lexer.h"

namespace lx = zelvar::css_lexer;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const std::size_t end = std::min(input.find('\0'), input.size());
  zelvar::stringbuf::stringbuf buf(4);
  lx::lex_offset offset = 0;
  lx::lex_line line = 1;
  for (;;) {
    auto r = lx::next_token(input, offset, line, buf);
    if (buf.length() != 0) std::abort();
    if (r.offset < offset || static_cast<std::size_t>(r.offset) > end || r.line < line) std::abort();
    (void)lx::token_to_string(r.tok);
    if (r.tok.kind == lx::kind::eof) {
      auto again = lx::next_token(input, r.offset, r.line, buf);
      if (again.tok.kind != lx::kind::eof || again.offset != r.offset || again.line != r.line) std::abort();
      break;
    }
    if (r.offset == offset) std::abort();
    offset = r.offset;
    line = r.line;
  }
  std::string out;
  lx::escape_name(out, input);
  lx::escape_text(out, input, true);
  return 0;
}
