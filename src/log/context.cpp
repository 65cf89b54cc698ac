/*
 * Turns the origin of a log message into text and tidies the free text inside it. The context
 * overload of tidy visits the alternative held and sends its strings through the text overload,
 * returning a new value of the same kind.
 */
#include "log/context.h"

#include <algorithm>

namespace zelvar::log {

namespace {

// The range from tab to carriage return also covers line feed, vertical tab and form feed, and
// does not depend on the locale.
bool is_space(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

source_file tidy_source(const source_file& f) {
  if (const auto* n = std::get_if<filename>(&f)) return filename{tidy(n->name)};
  const auto& t = std::get<filename_tag>(f);
  return filename_tag{tidy(t.name), tidy(t.tag)};
}

}  // namespace

std::string write_source_file(const source_file& f) {
  if (const auto* n = std::get_if<filename>(&f)) return n->name;
  const auto& t = std::get<filename_tag>(f);
  return t.name + ":" + t.tag;
}

std::string tidy(std::string_view text) {
  while (!text.empty() && is_space(text.front())) text.remove_prefix(1);
  while (!text.empty() && is_space(text.back())) text.remove_suffix(1);
  // Trimming came first, so breaks at the ends vanish and only inner ones become spaces: "
  // a\r\nb\n" gives "a", two spaces, "b".
  std::string out(text);
  std::replace(out.begin(), out.end(), '\n', ' ');
  std::replace(out.begin(), out.end(), '\r', ' ');
  return out;
}

log_context tidy(const log_context& context) {
  struct visitor {
    log_context operator()(const internal& c) const { return c; }
    log_context operator()(const file& c) const { return file{tidy_source(c.source)}; }
    log_context operator()(const file_line& c) const { return file_line{tidy_source(c.source), c.line}; }
    log_context operator()(const font_family& c) const { return font_family{tidy(c.family)}; }
    log_context operator()(const page& c) const { return c; }
  };
  return std::visit(visitor{}, context);
}

}  // namespace zelvar::log
