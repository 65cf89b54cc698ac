#pragma once
// The document's named destinations as the catalog's Dests name tree: one
// node whatever their number, names in byte order, each pointing to a
// destination object that the document body writes after the catalog.
#include <utility>
#include <vector>

#include "pack/paginator/pack.h"
#include "pdf/writer.h"
#include "writepdf/page_lookup.h"

namespace zelvar::writepdf::dests {

struct named_dests {
  std::vector<std::pair<pdf::object, pdf::ref>> objects;  // to write, in name order
  pdf::array names;                                       // [(name1) r1 (name2) r2 ...]
};

// Reserves one number per destination.
named_dests write_named_dests(const page_lookup::pages_lookup& pages, const pack::destinations& destinations,
                              pdf::pdf_writer& w);

}  // namespace zelvar::writepdf::dests
