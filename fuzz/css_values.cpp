// fuzz-libs: zelvar_css_syntax
// One CSS value from arbitrary text, as command-line options and scripts
// hand them in, and the same text as a declaration value inside a rule
// block: no input may crash, hang, throw or run the stack out.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "css/syntax/parse_values.h"

namespace cp = zelvar::css::parser;
namespace loc = zelvar::resource::locator;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  static const loc::locator base = loc::parse_absolute("http://example.com/dir/style.css");
  if (auto v = cp::parse_value_string(base, input)) (void)cp::find_stray_token("filter", *v);

  const cp::info in = cp::make_info(zelvar::css::origin::author, base, zelvar::log::filename{"fuzz.css"}, input);
  cp::position pos = cp::start_position(1, cp::sheet_buffer_hint);
  const cp::stop_at stop = cp::stop_at_close_brace{cp::in_block_type::in_decl_block};
  // Declaration after declaration, as a rule block reads them, until the
  // end of input; every call moves forward or stops at eof.
  for (int i = 0; i < 1000; ++i) {
    cp::values_result r = cp::skip_space_then_parse_values(in, stop, cp::values_context::toplevel, pos);
    for (const auto& item : r.items) (void)cp::find_stray_token("width", item);
    if (r.stop.kind == zelvar::css_lexer::kind::eof) break;
  }
  return 0;
}
