#pragma once
// Gathering the style sheets of one document into one parser environment,
// in a fixed order that decides both the cascade origin of every
// declaration and, within an origin, its source index (later wins ties):
// the program's sheets from the installation, the user's sheets from the
// command line, then the document's own xml-stylesheet instructions and
// `style` and `link` elements in document order.
//
// A sheet that cannot be loaded is reported by the sheet loader and gives
// nothing; gathering goes on. Sheet and media-list warnings collect in the
// environment for the caller to report. Every walk of the tree keeps its
// own stack, so a document nested 100,000 deep is walked like a flat one.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"
#include "css/sheets/sheet.h"
#include "log/log.h"
#include "resource/loader.h"
#include "xml/doctype.h"
#include "xml/dom.h"

namespace zelvar::styledom {

// The sheets of the installation for a kind of document, in parse order:
// "style/docbook.css" and "style/common.css" for DocBook, else
// "style/common.css" alone.
std::vector<resource::locator::locator> program_style_sheets(const resource::loader::loader& loader,
                                                             doctype::xmltype kind);

// A rel value names a style sheet when its words, in any ASCII case and
// order, are exactly "stylesheet", or exactly "appendix" and "stylesheet".
bool is_style_sheet_rel(std::string_view rel);

// No media attribute matches; otherwise the attribute's media-query list
// is parsed and evaluated, its warnings going into the environment.
bool style_element_media_matches(const resource::locator::locator& base, const css::media::media_params& media,
                                 const dom::element_ref& element, css::parser::env& env);

// The raw href of a `link` element that names a sheet for this medium: its
// media match, its type is absent or text/css, its rel absent or a style
// sheet's.
std::optional<std::string> link_style_sheet_href(const resource::locator::locator& base,
                                                 const css::media::media_params& media,
                                                 const dom::element_ref& element, css::parser::env& env);

// Every sheet that applies to the document, parsed in order, for the
// medium that the document's command-line page declarations make.
result<css::parser::env> gather_style_sheets(const log::log& g, const resource::loader::loader& loader,
                                             const dom::document_ref& doc);

}  // namespace zelvar::styledom
