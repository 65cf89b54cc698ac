#include "xmlbind/libxml.h"

#include <libxml/tree.h>

namespace zelvar::libxml {

std::mutex& library_lock() {
  static std::mutex m;
  return m;
}

void free_doc(doc d) {
  if (!d) return;
  std::lock_guard<std::mutex> hold(library_lock());
  xmlFreeDoc(d.ptr);
}

}  // namespace zelvar::libxml
