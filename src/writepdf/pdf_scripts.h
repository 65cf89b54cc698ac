#pragma once
// The document script and the document event scripts as JavaScript actions.
// A script that cannot be had is reported and its action is left out.
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "log/log.h"
#include "pdf/writer.h"
#include "resource/loader.h"
#include "writepdf/metadata.h"

namespace zelvar::writepdf::pdf_scripts {

// << /S /JavaScript /JS text >>
pdf::object javascript_action(const std::string& text);

std::optional<std::string> load_pdf_script(const log::log& g, const resource::loader::loader& loader,
                                           const metadata::pdf_script& script);

// (AA key, (reserved number, action)).
using event_entry = std::pair<std::string, std::pair<pdf::ref, pdf::object>>;

// The event's first script, when it gives a text, becomes an entry put in
// front of `entries` under a freshly reserved number.
void event_script_action(const log::log& g, const resource::loader::loader& loader,
                         const metadata::pdf_event_scripts& scripts, metadata::pdf_event event,
                         std::vector<event_entry>& entries, pdf::pdf_writer& w);

// Writes each action under its number, in list order.
void write_actions(const std::vector<event_entry>& entries, pdf::pdf_writer& w);

}  // namespace zelvar::writepdf::pdf_scripts
