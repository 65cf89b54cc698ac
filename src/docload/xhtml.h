#pragma once
// What the head of an HTML or XHTML document says about the document: its
// title, its meta name/content pairs and its base, and the PDF metadata
// drawn from them.
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "base/isodate.h"
#include "xml/dom.h"

namespace zelvar::xhtml {

// The key of a meta element: the name folded to lower case, with the scheme
// as written when the element has one.
struct meta_with_scheme {
  std::string meta_scheme;
  std::string name;
  friend auto operator<=>(const meta_with_scheme&, const meta_with_scheme&) = default;
};
struct meta_name {
  std::string name;
  friend auto operator<=>(const meta_name&, const meta_name&) = default;
};
using meta = std::variant<meta_with_scheme, meta_name>;

struct xhtml {
  std::optional<std::string> xhtml_title;
  std::vector<std::pair<meta, std::string>> xhtml_meta;  // in document order
  std::optional<std::string> xhtml_base;
  friend bool operator==(const xhtml&, const xhtml&) = default;
};

// Declared for link elements; nothing below fills it.
struct link {
  std::vector<std::string> link_rel;
  std::vector<std::string> link_rev;
  std::optional<std::string> link_title;
  std::optional<std::string> link_type;
  std::vector<std::string> link_media;  // media queries, as written
  std::string link_href;
};

// Nothing when the document element is not the HTML html element; an empty
// record when html does not begin with head.
std::optional<xhtml> get_xhtml(const dom::document_ref& doc);

// The share of the PDF metadata that a head gives, field by field as the
// PDF metadata record has them; the modification date and the document
// identifier are never set from a head.
struct head_metadata {
  std::optional<std::string> title;
  std::optional<std::string> subject;
  std::optional<std::string> author;
  std::vector<std::string> keywords;
  std::optional<std::string> creator;
  std::optional<isodate::date> creation_date;
  friend bool operator==(const head_metadata&, const head_metadata&) = default;
};

head_metadata to_metadata(const xhtml& head);

}  // namespace zelvar::xhtml
