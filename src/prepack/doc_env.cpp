/*
 * Fills and reads the table that maps target document names to document trees, aborting on a
 * document that has no base locator to name it by.
 */
#include "prepack/doc_env.h"

#include "base/abort.h"

namespace zelvar::doc_env {

doc_env add_document(const resource::loader::loader& l, const dom::document_ref& doc, doc_env env) {
  dom::locator_ref base = dom::document_base(doc);
  if (!base) abort::abort("doc_env.add_document: document without a base");
  env.try_emplace(prepack::targets::locator_docname(l, *base), doc);
  return env;
}

doc_env add_documents(const resource::loader::loader& l, const std::vector<dom::document_ref>& docs, doc_env env) {
  // The table is moved through each call, so adding many documents does not copy it each time.
  for (const auto& doc : docs) env = add_document(l, doc, std::move(env));
  return env;
}

std::optional<dom::document_ref> lookup(const doc_env& env, const prepack::targets::target_docname& name) {
  auto it = env.find(name);
  if (it == env.end()) return std::nullopt;
  return it->second;
}

}  // namespace zelvar::doc_env
