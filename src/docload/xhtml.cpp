#include "docload/xhtml.h"

#include "base/misc_util.h"
#include "base/textbuf.h"
#include "xml/xmlname.h"

namespace zelvar::xhtml {

namespace {

bool is_space(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

std::string trim(std::string_view s) {
  while (!s.empty() && is_space(s.front())) s.remove_prefix(1);
  while (!s.empty() && is_space(s.back())) s.remove_suffix(1);
  return std::string(s);
}

// Runs of white space become one space, and none is left at either end;
// an empty result is still a result.
std::optional<std::string> normalise(const std::optional<std::string>& s) {
  if (!s) return std::nullopt;
  return trim(misc_util::collapse_space_in_string(*s));
}

// The content of the first meta without scheme whose name is `name`.
std::optional<std::string> meta_value(const xhtml& head, std::string_view name) {
  for (const auto& [key, content] : head.xhtml_meta) {
    if (const auto* plain = std::get_if<meta_name>(&key); plain && plain->name == name) return content;
  }
  return std::nullopt;
}

// The non-empty pieces between commas, each without white space at its
// ends, as the command line's keywords are split: "a, b" must give the
// keyword "b", not " b", or the Info and XMP keywords gain a doubled blank.
// A piece of blanks alone stays, as an empty keyword. A comma never occurs
// inside a UTF-8 sequence, so splitting the bytes keeps every piece whole.
std::vector<std::string> split_keywords(std::string_view text) {
  std::vector<std::string> out;
  std::size_t start = 0;
  while (start <= text.size()) {
    std::size_t end = text.find(',', start);
    if (end == std::string_view::npos) end = text.size();
    if (end > start) out.push_back(trim(text.substr(start, end - start)));
    start = end + 1;
  }
  return out;
}

}  // namespace

std::optional<xhtml> get_xhtml(const dom::document_ref& doc) {
  dom::maybe_element root = dom::maybe_document_element(doc);
  if (!root || dom::element_name(root) != xmlname::xmlname_html_html) return std::nullopt;
  xhtml out;
  dom::maybe_element head = dom::first_element_child(dom::parent_node{root});
  if (!head || dom::element_name(head) != xmlname::xmlname_html_head) return out;
  for (const auto& child : dom::element_children(head)) {
    const auto* e = std::get_if<dom::element_ref>(&child);
    if (e == nullptr) continue;
    xmlname::xmlname name = dom::element_name(*e);
    if (name == xmlname::xmlname_html_title) {
      out.xhtml_title = dom::text_content(*e);
    } else if (name == xmlname::xmlname_html_meta) {
      auto meta_name_attr = dom::get_attribute(*e, xmlname::xmlname_name);
      auto content = dom::get_attribute(*e, xmlname::xmlname_content);
      if (!meta_name_attr || !content) continue;
      std::string folded = textbuf::to_string(textbuf::to_lower(textbuf::from_string(*meta_name_attr)));
      if (auto scheme = dom::get_attribute(*e, xmlname::xmlname_scheme)) {
        out.xhtml_meta.emplace_back(meta_with_scheme{*scheme, folded}, *content);
      } else {
        out.xhtml_meta.emplace_back(meta_name{folded}, *content);
      }
    } else if (name == xmlname::xmlname_html_base) {
      if (out.xhtml_base) continue;
      if (auto href = dom::get_attribute(*e, xmlname::xmlname_href)) out.xhtml_base = *href;
    }
  }
  return out;
}

head_metadata to_metadata(const xhtml& head) {
  head_metadata m;
  m.title = normalise(head.xhtml_title);
  m.subject = normalise(meta_value(head, "subject"));
  m.author = normalise(meta_value(head, "author"));
  if (auto k = meta_value(head, "keywords")) m.keywords = split_keywords(*k);
  m.creator = normalise(meta_value(head, "generator"));
  if (auto d = meta_value(head, "date")) {
    // Stored as a full time in UTC, so that the Info dictionary and the XMP
    // packet write the same instant whatever the page gave.
    if (auto parsed = isodate::parse_date_string(trim(*d)))
      m.creation_date = isodate::with_default_time_and_zone(*parsed);
  }
  return m;
}

}  // namespace zelvar::xhtml
