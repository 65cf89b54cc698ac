#pragma once
// The table from target document names to document trees that loading hands
// to conversion. It sits with the target names it is keyed by.
#include <map>
#include <optional>
#include <vector>

#include "prepack/targets.h"
#include "xml/dom.h"

namespace zelvar::doc_env {

using doc_env = prepack::targets::document_table;

// Adds the tree under the name of its base locator, unless that name is
// already taken: the first document added under a name keeps it. Only the
// tree of a styled document is read, so the tree is what is passed.
doc_env add_document(const resource::loader::loader& l, const dom::document_ref& doc, doc_env env);
doc_env add_documents(const resource::loader::loader& l, const std::vector<dom::document_ref>& docs,
                      doc_env env);
std::optional<dom::document_ref> lookup(const doc_env& env, const prepack::targets::target_docname& name);

}  // namespace zelvar::doc_env
