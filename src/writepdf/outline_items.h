#pragma once
// The bookmarks of a document as outline entries: internal targets become
// destinations on their pages, external ones actions, kept only where the
// PDF profile allows them (an entry whose action goes keeps its title and
// children).
#include <optional>
#include <vector>

#include "pdf/outlines.h"
#include "pdf/profile.h"
#include "prepack/links.h"
#include "writepdf/page_lookup.h"

namespace zelvar::writepdf::outline_items {

// Walks the bookmarks without recursion: nesting comes from style sheets.
std::vector<pdf::outlines::outline> outline_items(const std::optional<pdf::profile::pdf_profile>& profile,
                                                  const page_lookup::pages_lookup& pages,
                                                  const links::bookmarks& bookmarks);

}  // namespace zelvar::writepdf::outline_items
