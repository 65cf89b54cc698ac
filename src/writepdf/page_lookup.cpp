/*
 * Turns a page number and a height into a destination by checking the number, choosing the height
 * and rounding it to an integer that fits.
 */
#include "writepdf/page_lookup.h"

#include <cmath>
#include <string>

#include "base/abort.h"

namespace zelvar::writepdf::page_lookup {

pdf::dest::dest page_dest(const pages_lookup& pages, std::int64_t page_number, double y) {
  // The lower bound comes first, because a negative number would become a huge one in the unsigned
  // cast.
  if (page_number < 1 || static_cast<std::uint64_t>(page_number) > pages.size())
    throw abort::program_error("no page ref for page number " + std::to_string(page_number));
  const page_entry& e = pages[static_cast<std::size_t>(page_number - 1)];
  const pack::packed_page& page = e.page->first;
  const double top = page.rotate_body != pack::zelvar_rotate_body::rotate_body_0
                         ? page.paper_areas.pa_real_trim_box.top
                         : y;
  // Halves round up: 700.5 gives 701 and -0.5 gives 0. NaN, infinities and magnitudes from 9.0e15
  // become 0 below.
  const double rounded = std::floor(top + 0.5);
  // A position far off the page still gives a number a reader accepts.
  const pdf::number top_number =
      std::isfinite(rounded) && std::fabs(rounded) < 9.0e15 ? pdf::number::of_int(static_cast<std::int64_t>(rounded))
                                                            : pdf::number::of_int(0);
  return pdf::dest::explicit_dest{pdf::dest::page_ref{e.page_ref},
                                  pdf::dest::align::xyz{pdf::number::of_int(0), top_number, std::nullopt}};
}

}  // namespace zelvar::writepdf::page_lookup
