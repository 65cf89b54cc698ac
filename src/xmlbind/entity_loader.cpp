#include "xmlbind/entity_loader.h"

#include <libxml/catalog.h>
#include <libxml/parser.h>
#include <libxml/tree.h>

#include <fstream>
#include <iterator>
#include <mutex>

namespace zelvar::libxml::entity_loader {

namespace {
// Catalog set-up changes libxml2's process-wide catalog list.
std::mutex catalog_mutex;
// libxml2 reads catalog files lazily, at the first lookup, and then drops a
// broken one silently; a missing or malformed file is found here instead.
bool looks_like_catalog(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::string content((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad() || content.size() > 64 * 1024 * 1024) return false;
  xmlDocPtr doc = xmlReadMemory(content.data(), static_cast<int>(content.size()), path.c_str(), nullptr,
                                XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
  if (doc == nullptr) return false;
  xmlNodePtr root = xmlDocGetRootElement(doc);
  bool ok = root != nullptr && xmlStrEqual(root->name, reinterpret_cast<const xmlChar*>("catalog"));
  xmlFreeDoc(doc);
  return ok;
}

}  // namespace

void init_default_catalogs() {
  std::lock_guard<std::mutex> hold(catalog_mutex);
  xmlInitializeCatalog();
}

bool load_catalog(const std::string& path) {
  if (!looks_like_catalog(path)) return false;
  std::lock_guard<std::mutex> hold(catalog_mutex);
  return xmlLoadCatalog(path.c_str()) == 0;
}

}  // namespace zelvar::libxml::entity_loader
