/*
 * Serves libxml2's requests for external input. loader_callback finds the calling parse's record,
 * tries the global catalogs and otherwise passes the URL on unchanged; load_for_parser applies the
 * policy and asks the parse's document_source for the resource, and make_input wraps the bytes or
 * file as a parser input that libxml2 reads and closes through callbacks. A refusal or failure
 * comes back as a null input. A parse has to call set_context_private before it starts and
 * clear_context_private when it ends, because contexts with an empty private slot are matched to
 * their parse through that per-thread pointer.
 */
#include "xmlbind/io_callbacks.h"

#include <libxml/catalog.h>
#include <libxml/globals.h>
#include <libxml/parser.h>
#include <libxml/parserInternals.h>
#include <libxml/xmlIO.h>
#include <libxml/xmlerror.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <memory>

#include "base/strerror.h"

namespace zelvar::libxml::io_callbacks {

namespace loc = resource::locator;

namespace {

// Null between parses on this thread. It borrows the record, which the running parse owns.
thread_local parse_private* zelvar_context_private_workaround = nullptr;

// Printed when set and clear do not alternate on a thread. It goes to stderr because neither
// function is given a log.
const char* const concurrent_warning = "warning: concurrent change to zelvar_context_private_workaround detected.\n";

// The record of the parse that called, or null when the context is not ours.
const parse_private* find_private(xmlParserCtxtPtr ctxt) {
  // The context's own slot wins; the thread's fallback serves a null context or an empty slot.
  const parse_private* p = nullptr;
  if (ctxt != nullptr && ctxt->_private != nullptr) {
    p = static_cast<const parse_private*>(ctxt->_private);
  } else {
    p = zelvar_context_private_workaround;
  }
  // The sentinel is compared before info is used, so a slot holding some other structure is turned
  // down. Callers may dereference info without a check of their own.
  if (p == nullptr || p->sentinel != private_sentinel || p->info == nullptr) return nullptr;
  return p;
}

// Sends an error to the handler the running parse installed, exactly as
// libxml2 reports its own.
void raise_error(int domain, int code, xmlErrorLevel level, const char* file, const std::string& text) {
  // Fields not set below, such as line and node, reach the handler as 0 or null because the record
  // is zeroed first.
  xmlError err;
  std::memset(&err, 0, sizeof err);
  err.domain = domain;
  err.code = code;
  err.level = level;
  // The handler gets pointers into text and file, valid only during this call, so it has to copy
  // what it keeps.
  err.message = const_cast<char*>(text.c_str());
  err.file = const_cast<char*>(file);
  if (xmlStructuredError != nullptr) xmlStructuredError(xmlStructuredErrorContext, &err);
}

std::string cut_file_prefix(std::string_view url) {
  if (url.starts_with("file://localhost/")) return std::string(url.substr(16));
  if (url.starts_with("file:///")) return std::string(url.substr(7));
  return std::string(url);
}

// An http URL is looked up as if it were a relative path, so it normally counts as not found. A
// directory counts as existing.
bool local_file_exists(std::string_view url) {
  struct stat st;
  return ::stat(cut_file_prefix(url).c_str(), &st) == 0;
}

// A reference as libxml2 gives it (a URL, or a catalog's absolute path) as a
// locator with the origin its document passes on.
loc::locator locator_for(const loc::locator& initial, const std::string& text) {
  // System origin is passed on only when the initial document has it; a path named by a document
  // of another origin gets document origin.
  if (text.starts_with("/")) {
    auto origin = loc::origin(initial) == loc::locator_origin::system_origin ? loc::locator_origin::system_origin
                                                                              : loc::locator_origin::document_origin;
    return loc::parse_url_or_path(text, loc::path_or_url::path_or_url, std::nullopt, origin);
  }
  return loc::parse_for_context(initial, text);
}

// Only the installation's and the system's catalogs are consulted, so what
// they name are the installation's own files: they keep system origin, and
// the local-file switches for documents (no local files, file root) do not
// cut a document off from its installed DTDs.
loc::locator catalog_locator(const std::string& text) {
  if (text.starts_with("/")) {
    return loc::parse_url_or_path(text, loc::path_or_url::path_or_url, std::nullopt,
                                  loc::locator_origin::system_origin);
  }
  return loc::parse_url(text, std::nullopt, std::nullopt, loc::locator_origin::system_origin);
}

// The bytes or the open file behind one parser input; libxml2 pulls from it
// and closes it when done.
struct input_source {
  // In use only while file is null. offset counts the bytes already handed out and never passes
  // the length of data.
  bytes::bytes data;
  std::size_t offset = 0;
  std::FILE* file = nullptr;
};

// Returns the number of bytes, 0 at the end and -1 on an error, as libxml2 expects of a read
// callback. With 10 bytes of data and len 4, successive calls give 4, 4, 2 and 0.
int read_input(void* context, char* buffer, int len) {
  auto* src = static_cast<input_source*>(context);
  if (len <= 0) return 0;
  if (src->file != nullptr) {
    std::size_t n = std::fread(buffer, 1, static_cast<std::size_t>(len), src->file);
    // Bytes read before an error are still delivered. The stream's error flag stays set, so a
    // later read that gets nothing returns -1.
    if (n == 0 && std::ferror(src->file)) return -1;
    return static_cast<int>(n);
  }
  std::size_t size = static_cast<std::size_t>(src->data.length());
  std::size_t n = std::min(static_cast<std::size_t>(len), size - src->offset);
  if (n > 0) std::memcpy(buffer, src->data.data() + src->offset, n);
  src->offset += n;
  return static_cast<int>(n);
}

// The record is deleted even when fclose fails, so context must not be used after this call.
int close_input(void* context) {
  auto* src = static_cast<input_source*>(context);
  int rc = 0;
  if (src->file != nullptr) rc = std::fclose(src->file);
  delete src;
  return rc == 0 ? 0 : -1;
}

// Turns a loaded resource into a parser input named by the resource's own URL.
xmlParserInputPtr make_input(entity_loader_info& info, xmlParserCtxtPtr ctxt, const loaded_document& doc) {
  auto src = std::make_unique<input_source>();
  if (const auto* path = std::get_if<virtual_path::physical_path>(&doc.data)) {
    src->file = std::fopen(path->text.c_str(), "rb");
    if (src->file == nullptr) {
      // errno is saved first, since building the message and logging may change it.
      int e = errno;
      log::error_in_file(info.log, path->text, "can't open input file: " + strerror::strerror(e));
      log::note_failure(info.log, log::fail_type::missing_resources_fail);
      return nullptr;
    }
  } else {
    src->data = std::get<bytes::bytes>(doc.data);
  }
  input_source* raw = src.release();
  // The buffer takes raw over: freeing buf runs close_input, which closes the file and deletes the
  // record. raw is closed directly only when no buffer was made.
  xmlParserInputBufferPtr buf = xmlParserInputBufferCreateIO(read_input, close_input, raw, XML_CHAR_ENCODING_NONE);
  if (buf == nullptr) {
    close_input(raw);
    return nullptr;
  }
  xmlParserInputPtr input = xmlNewIOInputStream(ctxt, buf, XML_CHAR_ENCODING_NONE);
  if (input == nullptr) {
    xmlFreeParserInputBuffer(buf);
    return nullptr;
  }
  // The name is the base for relative references inside the resource, so it comes from the loaded
  // locator, after redirects, and not from the request. The input owns its name, hence the free
  // before the replacement.
  std::string name = loc::string_with_fragment(doc.locator);
  if (input->filename != nullptr) xmlFree(const_cast<char*>(input->filename));
  input->filename = reinterpret_cast<char*>(xmlStrdup(reinterpret_cast<const xmlChar*>(name.c_str())));
  // An unknown charset is reported as a fatal error to the handler, but the input is still
  // returned. The charset's name is recorded in both cases unless the input already has one.
  if (doc.encoding && !doc.encoding->empty()) {
    xmlCharEncodingHandlerPtr handler = xmlFindCharEncodingHandler(doc.encoding->c_str());
    if (handler != nullptr) {
      if (ctxt != nullptr) xmlSwitchInputEncoding(ctxt, input, handler);
    } else {
      raise_error(XML_FROM_PARSER, XML_ERR_UNSUPPORTED_ENCODING, XML_ERR_FATAL, input->filename,
                  "Unknown encoding " + *doc.encoding);
    }
    if (input->encoding == nullptr) {
      input->encoding = xmlStrdup(reinterpret_cast<const xmlChar*>(doc.encoding->c_str()));
    }
  }
  return input;
}

// The order of the checks is the policy. A null loader refuses everything, even catalog files; a
// catalog hit skips the external-resources switch and the standalone test; a URL other than the
// main one must pass both; what remains is the main resource.
xmlParserInputPtr load_for_parser(entity_loader_info& info, xmlParserCtxtPtr ctxt, const std::string& url,
                                  bool from_catalog, bool standalone) {
  if (info.loader == nullptr) {
    log::debug(info.log, url + " not loaded: loading is disabled");
    return nullptr;
  }
  loc::locator target;
  std::string reason;
  if (from_catalog) {
    reason = "it is from the catalog";
    target = catalog_locator(url);
  } else if (info.seen_main_resource && *info.seen_main_resource != url) {
    if (!info.xml_external_resources.value) {
      log::warning(info.log, log::internal{},
                   url + " not loaded: XML external entities and external DTDs are disabled");
      log::note_failure(info.log, log::fail_type::missing_resources_fail);
      return nullptr;
    }
    // Skipping here is normal for a standalone document, so no failure is noted, unlike in the
    // disabled case above.
    if (standalone) {
      log::debug(info.log, url + " not loaded: document is standalone");
      return nullptr;
    }
    reason = "XML external entities and external DTDs are enabled";
    target = locator_for(info.initial_locator, url);
  } else {
    reason = "it is the main resource";
    // The load uses the caller's locator, which keeps its origin, and not one parsed from url.
    // Recording url makes later requests for other URLs count as external.
    target = info.initial_locator;
    info.seen_main_resource = url;
  }
  log::debug(info.log, "loading " + loc::display_string(target) + " because " + reason);
  load_outcome outcome = info.loader->load_document(info.log, target);
  if (const auto* failure = std::get_if<load_failure>(&outcome)) {
    log::error_in_file(info.log, failure->context, failure->message);
    log::note_failure(info.log, log::fail_type::missing_resources_fail);
    return nullptr;
  }
  return make_input(info, ctxt, std::get<loaded_document>(outcome));
}

// Takes over a string allocated by libxml2: s is freed here and must not be used afterwards. Null
// gives an empty string.
std::string owned(xmlChar* s) {
  std::string out = s != nullptr ? reinterpret_cast<const char*>(s) : "";
  if (s != nullptr) xmlFree(s);
  return out;
}

xmlParserInputPtr loader_callback(const char* url, const char* public_id, xmlParserCtxtPtr ctxt) {
  const parse_private* priv = find_private(ctxt);
  // Without a record there is no log to write to, so the refusal goes to the structured error
  // handler.
  if (priv == nullptr) {
    raise_error(XML_FROM_IO, XML_IO_ENOENT, XML_ERR_FATAL, nullptr, "invalid parsing context");
    return nullptr;
  }
  entity_loader_info* info = priv->info;
  // An entity's own context may not know the declaration, so the main context is asked while the
  // parse runs, and main_standalone once that context is gone. Only 1 means yes; libxml2 uses 0
  // for no and negative values for a missing declaration.
  bool standalone = (ctxt != nullptr && ctxt->standalone == 1) ||
                    (priv->main_context != nullptr && priv->main_context->standalone == 1) || priv->main_standalone;
  std::optional<std::string> requested;
  if (url != nullptr) requested = url;

  // Only the global catalogs (libxml2's default list and the installation's
  // catalog) are consulted: a catalog named by a document would be read by
  // libxml2 itself, past the loader and its policies.
  xmlCatalogAllow allow = xmlCatalogGetDefaults();
  bool global = allow == XML_CATA_ALLOW_GLOBAL || allow == XML_CATA_ALLOW_ALL;
  // A requested local file that exists is used as it is, without a catalog lookup.
  if (global && !(requested && local_file_exists(*requested))) {
    const auto* pub = reinterpret_cast<const xmlChar*>(public_id);
    const auto* sys = reinterpret_cast<const xmlChar*>(url);
    std::optional<std::string> resolved;
    if (xmlChar* r = xmlCatalogResolve(pub, sys)) resolved = owned(r);
    if (!resolved) resolved = requested;
    if (resolved) {
      // The second lookup, among the URI entries, is tried only when the name so far is not an
      // existing file. It starts from the first result, or from the requested URL if there was
      // none.
      if (!local_file_exists(*resolved)) {
        if (xmlChar* r = xmlCatalogResolveURI(reinterpret_cast<const xmlChar*>(resolved->c_str()))) {
          resolved = owned(r);
        }
      }
      // Only a changed name, or one found from a public identifier alone, counts as a catalog hit.
      // An unchanged URL falls through to the ordinary policy, so a document cannot gain the
      // catalog's exemption for a URL the catalog does not map.
      if (!requested || *resolved != *requested) {
        xmlParserInputPtr input = load_for_parser(*info, ctxt, *resolved, true, standalone);
        // The input goes back to the name that was asked for, so relative references inside it
        // resolve from there and not from the catalog's target.
        if (input != nullptr && requested) {
          xmlFree(const_cast<char*>(input->filename));
          input->filename = reinterpret_cast<char*>(xmlStrdup(reinterpret_cast<const xmlChar*>(url)));
        }
        // A failed load of the catalog's target ends here; the requested URL is not tried in its
        // place.
        return input;
      }
    }
  }
  if (!requested) return nullptr;
  return load_for_parser(*info, ctxt, *requested, false, standalone);
}

}  // namespace

load_outcome loader_source::load_document(const log::log& g, const loc::locator& l) const {
  namespace ld = resource::loader;
  auto r = ld::load_nonhandle(g, loader_, ld::resource_description::document, l);
  if (const auto* e = std::get_if<ld::load_error>(&r)) {
    ld::described_origin d = ld::describe_origin(loc::display_string(l), e->message, e->actual_path);
    return load_failure{d.context, d.message};
  }
  auto& found = std::get<ld::resource_nonhandle>(r);
  std::optional<std::string> encoding;
  if (found.resource_type && found.resource_type->resource_encoding) {
    encoding = resource::encoding_name(*found.resource_type->resource_encoding);
  }
  // The empty bytes only fill the variant until one of the branches below stores the real data. A
  // path is passed on unopened, and make_input opens it later.
  loaded_document doc{found.resource_locator, encoding, bytes::bytes{}};
  if (auto* p = std::get_if<ld::resource_path>(&found.resource_data)) {
    doc.data = p->path;
  } else {
    doc.data = std::get<ld::resource_bytes>(found.resource_data).data;
  }
  return doc;
}

// main_resource_known is true when the document is already in memory. libxml2 then never asks for
// the document itself, and without the recorded URL the first external entity would be taken for
// the main resource and escape the external-resources switch.
entity_loader_info new_entity_loader_info(const log::log& g, const document_source* loader,
                                          const loc::locator& locator, bool main_resource_known,
                                          xml::process_xinclude xinclude, xml::xml_external_resources external) {
  if (xinclude.value && !external.value) {
    log::warning(g, log::internal{}, "XInclude is enabled but XML external entities are disabled");
  }
  entity_loader_info info{g, loader, locator, xinclude, external, std::nullopt};
  if (main_resource_known) {
    std::string url = loc::string_with_fragment(locator);
    log::debug(g, "already have main resource: " + url);
    info.seen_main_resource = url;
  }
  return info;
}

// The loader is process-wide, so a parse started without a parse_private record has its requests
// refused as well.
void install_entity_loader() { xmlSetExternalEntityLoader(loader_callback); }

_xmlParserInput* entity_loader(const char* url, const char* public_id, _xmlParserCtxt* ctxt) {
  return loader_callback(url, public_id, ctxt);
}

void set_context_private(parse_private* p) {
  // A filled slot is left alone: the first record stays in force and the new one is not stored.
  if (zelvar_context_private_workaround != nullptr) {
    std::cerr << concurrent_warning << std::flush;
    return;
  }
  zelvar_context_private_workaround = p;
}

void clear_context_private() {
  if (zelvar_context_private_workaround == nullptr) {
    std::cerr << concurrent_warning << std::flush;
    return;
  }
  zelvar_context_private_workaround = nullptr;
}

void collect_message(std::vector<parser::libxml_error>& out, parser::libxml_error_level level, const char* file,
                     int line, std::string message) {
  // Matched by substring, so this message is dropped whatever text surrounds it.
  if (message.find("xmlAddEntity: invalid redeclaration of predefined entity") != std::string::npos) return;
  if (file != nullptr) {
    out.push_back(parser::parse_error{level, file, line, std::move(message)});
  } else {
    // A message without a file keeps its level and text, but its line is dropped.
    out.push_back(parser::other_error{level, std::move(message)});
  }
}

}  // namespace zelvar::libxml::io_callbacks
