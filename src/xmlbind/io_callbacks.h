#pragma once
// libxml2's external entity loader: the one path by which libxml2 reads any
// file. It finds the parse it serves through the parser context, consults the
// DTD catalog, applies the policy on external resources and hands whatever is
// allowed to the resource loader.
#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "base/bytes.h"
#include "xmlbind/parser.h"
#include "log/log.h"
#include "resource/loader.h"
#include "resource/locator.h"
#include "resource/virtual_path.h"
#include "xml/xml.h"

struct _xmlParserInput;
struct _xmlParserCtxt;

namespace zelvar::libxml::io_callbacks {

// A document-kind resource as the loader found it, not opened yet.
struct loaded_document {
  resource::locator::locator locator;   // the resource's own locator (after redirects)
  std::optional<std::string> encoding;  // the charset its type declares
  std::variant<virtual_path::physical_path, bytes::bytes> data;
};
// A failed load, already worded for the log: the file to name and the text.
struct load_failure {
  std::string context;
  std::string message;
};
using load_outcome = std::variant<loaded_document, load_failure>;

// What the parser needs of the resource loader.
class document_source {
 public:
  virtual ~document_source() = default;
  // Loads a resource of kind "document" without opening local files; logs
  // the load as every load is logged.
  virtual load_outcome load_document(const log::log& g, const resource::locator::locator& loc) const = 0;
};

// The program's resource loader as the parser's source.
class loader_source : public document_source {
 public:
  explicit loader_source(const resource::loader::loader& l) : loader_(l) {}
  load_outcome load_document(const log::log& g, const resource::locator::locator& loc) const override;

 private:
  const resource::loader::loader& loader_;
};

// What the entity loader needs during one parse. Owned by that parse alone,
// so parses on different threads never share a loader, options or messages.
struct entity_loader_info {
  log::log log;
  const document_source* loader = nullptr;  // null: nothing may be loaded
  resource::locator::locator initial_locator;
  xml::process_xinclude process_xinclude;
  xml::xml_external_resources xml_external_resources;
  // The URL of the document itself once known; set at most once.
  std::optional<std::string> seen_main_resource;
};

entity_loader_info new_entity_loader_info(const log::log& g, const document_source* loader,
                                          const resource::locator::locator& locator, bool main_resource_known,
                                          xml::process_xinclude xinclude,
                                          xml::xml_external_resources external);

// The record a parse stores in its parser context (and in the per-thread
// fallback) so that the entity loader, which libxml2 calls with nothing but a
// parser context, finds the parse's info.
inline constexpr std::uint32_t private_sentinel = 0x7a656c76;
struct parse_private {
  std::uint32_t sentinel = private_sentinel;
  entity_loader_info* info = nullptr;
  // The parse's own context while it runs: external entities are read with
  // contexts of their own, which do not know whether the document declared
  // itself standalone.
  _xmlParserCtxt* main_context = nullptr;
  // After the parse: the document declared itself standalone.
  bool main_standalone = false;
};

// Makes entity_loader libxml2's external entity loader. Once per process.
void install_entity_loader();

// The libxml2 callback.
_xmlParserInput* entity_loader(const char* url, const char* public_id, _xmlParserCtxt* ctxt);

// Fallback for parser contexts whose private slot libxml2 leaves empty (the
// contexts XInclude makes for text inclusions). One per thread: a parse runs
// on one thread from start to end, so a parse on another thread never sees it.
void set_context_private(parse_private* p);
void clear_context_private();

// Adds a message to the parse's list the way libxml2's own errors arrive.
void collect_message(std::vector<parser::libxml_error>& out, parser::libxml_error_level level,
                     const char* file, int line, std::string message);

}  // namespace zelvar::libxml::io_callbacks
