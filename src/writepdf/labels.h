#pragma once
// Page labels: the per-page labels of the layout become label ranges (a
// range starts wherever the label changes) and the Nums array of the
// catalog's PageLabels number tree.
#include <vector>

#include "log/log.h"
#include "pack/paginator/pack.h"
#include "pdf/object.h"

namespace zelvar::writepdf::labels {

// The first entry, then every entry whose label differs from the one kept
// before it.
pack::page_labels collapse_page_labels(const pack::page_labels& labels);

// Yes when the catalog needs PageLabels: more than one range, or a single
// range with a label.
bool needs_page_labels(const pack::page_labels& ranges);

// Keys are page indexes from 0. A numbering whose first number would fall
// below 1 (a page counter reset to 0) starts at 1, with a warning naming the
// page, since readers refuse a start below 1; page number plus offset
// saturates instead of wrapping.
pdf::array page_label_nums(const log::log& g, const pack::page_labels& ranges);

}  // namespace zelvar::writepdf::labels
