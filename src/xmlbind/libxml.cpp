#include "xmlbind/libxml.h"

#include <libxml/tree.h>

#include "base/foreign_lock.h"

namespace zelvar::libxml {

// libxml2 shares the one lock of foreign calls, so that no two libraries
// that are not thread-safe keep locks of their own that could be taken in
// either order.
std::mutex& library_lock() { return foreign_lock::foreign_calls(); }

void free_doc(doc d) {
  if (!d) return;
  std::lock_guard<std::mutex> hold(library_lock());
  xmlFreeDoc(d.ptr);
}

}  // namespace zelvar::libxml
