#pragma once
// Link annotations and the actions of external link targets. Links of a
// rotated page arrive already rotated; under a PDF/X profile the page writer
// writes no annotation at all, so nothing here asks.
#include <optional>
#include <utility>

#include "css/props/link_props.h"
#include "pdf/action.h"
#include "pdf/annot.h"
#include "pdf/profile.h"
#include "pdf/writer.h"
#include "prepack/links.h"
#include "resource/locator.h"
#include "writepdf/annots.h"
#include "writepdf/page_lookup.h"

namespace zelvar::writepdf::link_targets {

// A local ".pdf" file (unless the link type is web) becomes a go-to into
// that file, its fragment's "page" or "nameddest" parameter choosing the
// destination; a viewer's named action stays named; anything else is a URI
// with its fragment.
pdf::action::action link_target_action(const css::link_props::zelvar_pdf_link_type& link_type,
                                       const resource::locator::locator& loc);

// Which links the structure tree references; nothing for an untagged
// document.
struct referenced_links {
  virtual ~referenced_links() = default;
  virtual bool references(const links::link_id& id) const = 0;
};

struct link_annot {
  pdf::ref annot_ref;
  pdf::object annot;
};

// Reserves the annotation's number (and its parent-tree key when the
// structure tree references the link, recording it in `infos`).
link_annot write_link_annot(const std::optional<pdf::profile::pdf_profile>& profile,
                            const page_lookup::pages_lookup& pages, const referenced_links* structure,
                            pdf::ref page_ref, const links::link& link, annots::annot_infos& infos,
                            pdf::pdf_writer& w);

}  // namespace zelvar::writepdf::link_targets
