#pragma once
// libxml2's HTML and XML parsers bound to the rest of the program: every
// parse collects libxml2's messages as values and reads every file it needs
// (the document, DTDs, entities, XInclude targets) through the resource
// loader, so that the loader's policies apply to all of them.
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "base/bytes.h"
#include "xmlbind/libxml.h"
#include "log/log.h"
#include "resource/locator.h"
#include "xml/xml.h"

namespace zelvar::libxml::io_callbacks {
class document_source;
}

namespace zelvar::libxml::parser {

enum class libxml_error_level { warning = 0, error = 1 };

// A message tied to a place in a file.
struct parse_error {
  libxml_error_level level;
  std::string filename;
  int line_no = 0;
  std::string message;
  friend auto operator<=>(const parse_error&, const parse_error&) = default;
};
struct other_error {
  libxml_error_level level;
  std::string message;
  friend auto operator<=>(const other_error&, const other_error&) = default;
};
using libxml_error = std::variant<parse_error, other_error>;

struct parse_result {
  std::vector<libxml_error> messages;  // in the order libxml2 reported them
  doc_ptr document;                    // null when libxml2 produced none
};

// Parser option words.
inline constexpr int xml_options_plain = 0x4002;     // substitute entities, CDATA as text
inline constexpr int xml_options_with_dtd = 0x400E;  // also load the DTD and its defaults

// `loader` null means nothing may be loaded. The document's own bytes count
// as the main resource in the "bytes" operations.
parse_result parse_html_bytes(const log::log& g, const io_callbacks::document_source* loader,
                              const resource::locator::locator& locator, const bytes::bytes& data);
parse_result parse_html_file(const log::log& g, const io_callbacks::document_source* loader,
                             const resource::locator::locator& locator);
// Nothing outside the bytes is read: no XInclude, no DTD.
parse_result parse_xml_bytes_without_loader(const log::log& g,
                                            const std::optional<resource::locator::locator>& base,
                                            const resource::locator::locator& locator,
                                            const bytes::bytes& data);
parse_result parse_xml_bytes(const log::log& g, const io_callbacks::document_source* loader,
                             const std::optional<resource::locator::locator>& base,
                             const resource::locator::locator& locator, const bytes::bytes& data,
                             const xml::xml_options& options);
parse_result parse_xml_file(const log::log& g, const io_callbacks::document_source* loader,
                            const std::optional<resource::locator::locator>& base,
                            const resource::locator::locator& locator, const xml::xml_options& options);

}  // namespace zelvar::libxml::parser
