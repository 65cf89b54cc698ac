#pragma once
// The catalog entries that tell a viewer how to open the document:
// PageLayout, PageMode, OpenAction and ViewerPreferences, from the PDF
// options.
#include <vector>

#include "pdf/action.h"
#include "pdf/object.h"
#include "writepdf/metadata.h"

namespace zelvar::writepdf::viewer_prefs {

// The entries in the order PageLayout, PageMode, OpenAction,
// ViewerPreferences, each only when the options ask for it. The page list
// is never empty when an open action needs the first page.
pdf::dict catalog_view_entries(const metadata::pdf_options& options, const std::vector<pdf::ref>& pages);

pdf::action::action open_action_action(const std::vector<pdf::ref>& pages, const metadata::pdf_open_action& a);

}  // namespace zelvar::writepdf::viewer_prefs
