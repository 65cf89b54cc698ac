#pragma once
// Parsing options of an HTML document.
#include <compare>

namespace zelvar::html_options {

struct html_options {
  // Whether the content of iframe elements is loaded.
  bool iframes = false;
  bool operator==(const html_options&) const = default;
  auto operator<=>(const html_options&) const = default;
};

html_options default_html_options();

}  // namespace zelvar::html_options
