/*
 * Sets up the parsing context the media tests read through, and turns a list of warnings into
 * lines of text they can compare.
 */
#include "reader.h"

namespace zelvar::test {

// The info is built from the text member, as t has already been moved from by then.
css_reader::css_reader(std::string t)
    : text(std::move(t)),
      in(css::parser::make_info(css::origin::author, resource::locator::parse_absolute("file:///t.css"),
                                log::filename{"t.css"}, text)),
      pos(css::parser::start_position(1, css::parser::string_buffer_hint)) {}

std::vector<std::string> warning_lines(const css::warnings::warnings& list) {
  std::vector<std::string> out;
  for (const auto& w : list) {
    std::string where = "-";
    if (auto fl = std::get_if<log::file_line>(&w.warning_source)) where = std::to_string(fl->line);
    out.push_back(where + ": " + css::warnings::message_text(w.message));
  }
  return out;
}

}  // namespace zelvar::test
