/*
 * Sorts pointers to the destinations rather than the destinations themselves, then reserves a
 * reference for each and files it twice: beside the destination object and after the name in the
 * flat name array. Both lists are filled in one loop, so they share the sorted order.
 */
#include "writepdf/dests.h"

#include <algorithm>

namespace zelvar::writepdf::dests {

named_dests write_named_dests(const page_lookup::pages_lookup& pages, const pack::destinations& destinations,
                              pdf::pdf_writer& w) {
  std::vector<const pack::destination*> sorted;
  sorted.reserve(destinations.size());
  for (const auto& d : destinations) sorted.push_back(&d);
  // std::string orders by bytes, a prefix first.
  std::stable_sort(sorted.begin(), sorted.end(),
                   [](const pack::destination* a, const pack::destination* b) { return *a < *b; });
  named_dests out;
  out.objects.reserve(sorted.size());
  out.names.reserve(sorted.size() * 2);
  for (const pack::destination* d : sorted) {
    const pdf::ref r = pdf::new_ref(w);
    out.objects.emplace_back(pdf::dest::dest_to_object(page_lookup::page_dest(pages, d->target.page, d->target.y)),
                             r);
    out.names.push_back(pdf::string_obj(d->name));
    out.names.emplace_back(r);
  }
  return out;
}

}  // namespace zelvar::writepdf::dests
