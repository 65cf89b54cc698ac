#pragma once
// Handles of libxml2 records as the rest of the program sees them, and the
// process-wide lock under which libxml2 trees are read and released.
//
// Parsing runs without the lock (each parse owns its parser context), but a
// finished tree is read through the guarded accessors of libxml/tree.h, one
// access per lock hold, so that conversion on one thread never overlaps with
// a release on another.
#include <compare>
#include <memory>
#include <mutex>

struct _xmlDoc;
struct _xmlNode;
struct _xmlNs;

namespace zelvar::libxml {

// The process-wide lock of foreign calls (base/foreign_lock.h).
std::mutex& library_lock();

template <class T>
struct handle {
  T* ptr = nullptr;
  explicit operator bool() const { return ptr != nullptr; }
  friend bool operator==(const handle&, const handle&) = default;
  friend auto operator<=>(const handle&, const handle&) = default;
};

using doc = handle<_xmlDoc>;
using node = handle<_xmlNode>;
using ns = handle<_xmlNs>;

// Releases the tree under the library lock.
void free_doc(doc d);

struct doc_deleter {
  void operator()(_xmlDoc* d) const { free_doc(doc{d}); }
};
// The owner of a parsed tree: whoever holds it frees it exactly once.
using doc_ptr = std::unique_ptr<_xmlDoc, doc_deleter>;

}  // namespace zelvar::libxml
