#include "xml/html_nospace.h"

#include "xml/html_ws.h"

namespace zelvar::html_nospace {

bool has_no_html_space(std::string_view s) {
  if (s.empty()) return false;
  // HTML white space is ASCII, so bytes can be tested directly.
  for (char c : s)
    if (html_ws::is_html_space(static_cast<unsigned char>(c))) return false;
  return true;
}

}  // namespace zelvar::html_nospace
