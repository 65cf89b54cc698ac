#pragma once
// Test-only: small HTML documents styled by the cascade, walked into
// blocks, and printed one line per block, span, row group, row or cell,
// children indented two spaces below their parent:
//   content kind, origin (element name, "::before" and the like for
//   pseudo-elements, "anon", "anon-table", "anon-wrapper", "image-wrapper"),
//   a fragment type other than original, and the fields at stake
//   (text-indent, counter-reset, bookmark, first-line, spans of cells);
//   quoted text for text spans.
// The print keeps its own stack, so any depth of nesting is safe.
#include <span>
#include <string>
#include <vector>

#include "fonts/font_context.h"
#include "prepack/thing.h"
#include "support/kept_log.h"

namespace zelvar::prepack::test_dump {

struct env_fixture {
  zelvar::test::kept_log log;
  resource::loader::loader loader;
  fonts::fonts fonts;
  doc_env::doc_env docs{};
  metadata::pdf_options pdf;
  thing::walk_env env;
  env_fixture();
};
// One per test program, with the default PDF options (form controls only
// where a style enables them).
env_fixture& fx();

// The document styled by the cascade with the default style sheets.
dom::document_ref styled(const std::string& html);
// The document's top-level blocks.
std::vector<block> top_blocks(const dom::document_ref& doc);
std::string dump(const std::vector<block>& top);
// The document prepared by the driver and printed: a "canvas" line with the
// canvas style's background colour and direction, then one "section" line
// per page section, with the descriptor fields that differ from a plain
// section's, and its blocks indented below it.
std::string dump_prepared(const dom::document_ref& doc);
// A body and a style sheet as a whole document, converted and printed.
std::string convert(const std::string& body, const std::string& css = "");
// The lines indented under the html and body blocks every document has.
std::string in_body(const std::string& lines);

// A document case: the body and style sheet, and the print expected under
// the html and body blocks.
struct html_case {
  const char* name;
  const char* body;
  const char* css;
  const char* expected;
};
// Converts each case and reports every difference under the case's name.
void expect_cases(std::span<const html_case> cases);

}  // namespace zelvar::prepack::test_dump
