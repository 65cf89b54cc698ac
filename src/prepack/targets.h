#pragma once
// The names under which laid-out documents are known, so that a reference to
// another input document (a link, an SVG reference) finds that document.
#include <compare>
#include <string>
#include <variant>

#include "resource/loader.h"
#include "resource/locator.h"

namespace zelvar::prepack::targets {

struct target_docname_url {
  resource::locator::locator_url url;
  friend auto operator<=>(const target_docname_url&, const target_docname_url&) = default;
  friend bool operator==(const target_docname_url&, const target_docname_url&) = default;
};
struct target_docname_canon_path {
  std::string path;
  friend auto operator<=>(const target_docname_canon_path&, const target_docname_canon_path&) = default;
  friend bool operator==(const target_docname_canon_path&, const target_docname_canon_path&) = default;
};
// Ordered by alternative, then value.
using target_docname = std::variant<target_docname_url, target_docname_canon_path>;

using target_id = std::string;

// A whole document, or the element of a document with an id. Every
// target_doc orders before every target_element.
struct target_doc {
  target_docname doc;
  friend auto operator<=>(const target_doc&, const target_doc&) = default;
  friend bool operator==(const target_doc&, const target_doc&) = default;
};
struct target_element {
  target_docname doc;
  target_id id;
  friend auto operator<=>(const target_element&, const target_element&) = default;
  friend bool operator==(const target_element&, const target_element&) = default;
};
struct target_name : std::variant<target_doc, target_element> {
  using variant::variant;
};

// A local file is named by its absolute, normalised path (the file root put in
// front of absolute paths from documents, the query left out), so that every
// spelling of one file gives one name; anything else by its URL. The fragment
// never takes part.
target_docname locator_docname(const resource::loader::loader& l, const resource::locator::locator& loc);

}  // namespace zelvar::prepack::targets
