#pragma once
// The written pages of a document by page number, and the explicit
// destination that a page number and a vertical position become.
#include <cstdint>
#include <utility>
#include <vector>

#include "pack/paginator/pack.h"
#include "pdf/dest.h"

namespace zelvar::writepdf {
// A laid-out page with its links, tooltips, user annotations and form controls.
using page_with_annots = std::pair<pack::packed_page, pack::packed_page_annots>;
}  // namespace zelvar::writepdf

namespace zelvar::writepdf::page_lookup {

struct page_entry {
  pdf::ref page_ref;
  const page_with_annots* page = nullptr;  // owned by the document being written
};
// In page order: page number n is entry n - 1.
using pages_lookup = std::vector<page_entry>;

// [page /XYZ 0 top 0] with top = floor(y + 0.5), or the top of the page's
// trim box when the page body is rotated (the position was measured before
// the turn). A page number without a page raises "no page ref for page number
// " and the number.
pdf::dest::dest page_dest(const pages_lookup& pages, std::int64_t page_number, double y);

}  // namespace zelvar::writepdf::page_lookup
