/*
 * Runs one libxml2 parse per call and returns the tree together with the messages raised on the
 * way. The public functions build a parse_request, differing in parser, options, loader and
 * source, and run carries it out: it ties the request to the context through a parse_private
 * record, reads the document and then applies XInclude if asked. The error handlers and the
 * thread's fallback pointer stay set through both steps and are reset at the end.
 */
#include "xmlbind/parser.h"

#include <libxml/HTMLparser.h>
#include <libxml/SAX2.h>
#include <libxml/globals.h>
#include <libxml/parser.h>
#include <libxml/xinclude.h>
#include <libxml/xmlerror.h>

#include <climits>

#include "xmlbind/io_callbacks.h"

namespace zelvar::libxml::parser {

namespace loc = resource::locator;
namespace io = io_callbacks;

namespace {

// data is the message list that run registers. Errors and fatal errors become error; other levels
// become warning.
void collect(void* data, xmlErrorPtr e) {
  if (data == nullptr || e == nullptr) return;
  auto level = e->level == XML_ERR_ERROR || e->level == XML_ERR_FATAL ? libxml_error_level::error
                                                                       : libxml_error_level::warning;
  io::collect_message(*static_cast<std::vector<libxml_error>*>(data), level, e->file, e->line,
                      e->message != nullptr ? e->message : "");
}

// libxml2 still prints a few things through the generic handler; they are
// covered by the structured messages, so they are dropped.
void discard(void*, const char*, ...) {}

enum class kind { html, xml };

// data is borrowed, so the caller's bytes must outlive run. url only names the document.
struct source_bytes {
  const bytes::bytes* data;
  std::string url;
};
// libxml2 fetches this URL through the entity loader, so the document itself passes through
// loader_callback.
struct source_url {
  std::string url;
};

struct parse_request {
  kind parser;
  int options;
  io::entity_loader_info info;
  std::variant<source_bytes, source_url> source;
  // The document URL XInclude resolves against, when it is not the parsed one.
  std::optional<std::string> xinclude_url;
};

// priv points into req, which is held by value, so both last until the parse and XInclude are
// over.
parse_result run(parse_request req) {
  parse_result out;
  io::parse_private priv{io::private_sentinel, &req.info};

  xmlParserCtxtPtr ctxt = req.parser == kind::html ? htmlNewParserCtxt() : xmlNewParserCtxt();
  // Returns before the handlers and the fallback pointer are set, so there is nothing to undo.
  if (ctxt == nullptr) {
    out.messages.push_back(other_error{libxml_error_level::error, "could not create parser context"});
    return out;
  }
  if (req.parser == kind::html) {
    // White space between tags stays text. Set on this context's own handler
    // table so that no other parse is affected.
    ctxt->sax->ignorableWhitespace = xmlSAX2Characters;
    htmlCtxtUseOptions(ctxt, req.options);
  } else {
    xmlCtxtUseOptions(ctxt, req.options);
  }
  ctxt->_private = &priv;
  priv.main_context = ctxt;
  io::set_context_private(&priv);
  xmlSetStructuredErrorFunc(&out.messages, collect);
  xmlSetGenericErrorFunc(nullptr, discard);

  xmlDocPtr doc = nullptr;
  if (const auto* b = std::get_if<source_bytes>(&req.source)) {
    // Empty input may come with a null data pointer; libxml2 gets a non-null one with size 0.
    const char* data = b->data->length() > 0 ? reinterpret_cast<const char*>(b->data->data()) : "";
    int size = b->data->length();
    doc = req.parser == kind::html ? htmlCtxtReadMemory(ctxt, data, size, b->url.c_str(), nullptr, req.options)
                                   : xmlCtxtReadMemory(ctxt, data, size, b->url.c_str(), nullptr, req.options);
  } else {
    const std::string& url = std::get<source_url>(req.source).url;
    doc = req.parser == kind::html ? htmlCtxtReadFile(ctxt, url.c_str(), nullptr, req.options)
                                   : xmlCtxtReadFile(ctxt, url.c_str(), nullptr, req.options);
  }
  // The context is freed next, so the entity loader must no longer reach it. The standalone answer
  // is copied from the tree, because XInclude below can still trigger loads.
  priv.main_context = nullptr;
  priv.main_standalone = doc != nullptr && doc->standalone == 1;
  if (req.parser == kind::html) {
    htmlFreeParserCtxt(ctxt);
  } else {
    xmlFreeParserCtxt(ctxt);
  }
  // out owns the tree from here on; doc stays usable below as a plain pointer.
  out.document.reset(doc);

  if (req.parser == kind::xml && req.info.process_xinclude.value && doc != nullptr) {
    // XInclude resolves relative references against doc->URL, so the base is lent to the tree for
    // this pass only. The old string is kept and put back, and the temporary copy is freed.
    xmlChar* saved = nullptr;
    if (req.xinclude_url) {
      saved = const_cast<xmlChar*>(doc->URL);
      doc->URL = xmlStrdup(reinterpret_cast<const xmlChar*>(req.xinclude_url->c_str()));
    }
    // libxml2 puts &priv into the private slot of contexts it makes for included documents, which
    // lets find_private recognise them.
    xmlXIncludeProcessFlagsData(doc, req.options, &priv);
    if (req.xinclude_url) {
      xmlFree(const_cast<xmlChar*>(doc->URL));
      doc->URL = saved;
    }
  }

  // The structured handler holds the address of out.messages, so it has to be removed before out
  // is returned.
  xmlResetLastError();
  xmlSetStructuredErrorFunc(nullptr, nullptr);
  xmlSetGenericErrorFunc(nullptr, nullptr);
  io::clear_context_private();
  return out;
}

std::string url_of(const loc::locator& l) { return loc::string_with_fragment(l); }

// load_dtd alone picks the option word; the other switches travel in entity_loader_info.
int xml_option_word(const xml::xml_options& o) { return o.load_dtd.value ? xml_options_with_dtd : xml_options_plain; }

}  // namespace

// The locator is recorded as the main resource at once, and external resources are off, so a
// request for another URL is refused unless the catalog maps it.
parse_result parse_html_bytes(const log::log& g, const io::document_source* loader, const loc::locator& locator,
                              const bytes::bytes& data) {
  return run({kind::html, 0,
              io::new_entity_loader_info(g, loader, locator, true, xml::process_xinclude{false},
                                         xml::xml_external_resources{false}),
              source_bytes{&data, url_of(locator)}, std::nullopt});
}

// The main resource is not yet known: the loader's first request is for the document itself and
// records its URL.
parse_result parse_html_file(const log::log& g, const io::document_source* loader, const loc::locator& locator) {
  return run({kind::html, 0,
              io::new_entity_loader_info(g, loader, locator, false, xml::process_xinclude{false},
                                         xml::xml_external_resources{false}),
              source_url{url_of(locator)}, std::nullopt});
}

// The null loader refuses every request, catalog files included.
parse_result parse_xml_bytes_without_loader(const log::log& g, const std::optional<loc::locator>& base,
                                            const loc::locator& locator, const bytes::bytes& data) {
  return run({kind::xml, xml_options_plain,
              io::new_entity_loader_info(g, nullptr, locator, true, xml::process_xinclude{false},
                                         xml::xml_external_resources{false}),
              source_bytes{&data, url_of(base ? *base : locator)}, std::nullopt});
}

// A given base becomes the document's URL in libxml2, while the entity loader still works from
// locator.
parse_result parse_xml_bytes(const log::log& g, const io::document_source* loader,
                             const std::optional<loc::locator>& base, const loc::locator& locator,
                             const bytes::bytes& data, const xml::xml_options& options) {
  return run({kind::xml, xml_option_word(options),
              io::new_entity_loader_info(g, loader, locator, true, options.process_xinclude,
                                         options.xml_external_resources),
              source_bytes{&data, url_of(base ? *base : locator)}, std::nullopt});
}

// The URL to read has to stay locator, so base cannot replace it here and is passed separately for
// the XInclude step.
parse_result parse_xml_file(const log::log& g, const io::document_source* loader,
                            const std::optional<loc::locator>& base, const loc::locator& locator,
                            const xml::xml_options& options) {
  return run({kind::xml, xml_option_word(options),
              io::new_entity_loader_info(g, loader, locator, false, options.process_xinclude,
                                         options.xml_external_resources),
              source_url{url_of(locator)}, url_of(base ? *base : locator)});
}

}  // namespace zelvar::libxml::parser
