#pragma once
// The document-wide PDF settings that style sheets give in their @zelvar-pdf
// rules, read into the options the job and the scripts left.
//
// Every declaration of every such rule competes by cascade priority, then by
// source order; for each option the strongest declaration whose value the
// option accepts sets it. A refused value is passed over silently (the sheet
// parser has reported syntax already), so a weaker declaration can still set
// the option; with none the option keeps its value.
#include <optional>

#include "css/sheets/sheet.h"
#include "writepdf/metadata.h"

namespace zelvar::styledom {

metadata::pdf_options read_document_settings(const css::parser::env& env, metadata::pdf_options options);

// Groups of an event name ("will-close", "will-save", "did-save",
// "will-print", "did-print", exactly) and a script (a string, or a url,
// which the script writer will refuse), separated by commas. The last group
// comes first in the result. Anything else refuses the whole value.
std::optional<metadata::pdf_event_scripts> parse_event_scripts(const css::value& v);

}  // namespace zelvar::styledom
