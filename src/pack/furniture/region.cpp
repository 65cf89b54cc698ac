/*
 * Fetches a region's style through the page state, aborting when the page style or its entry is
 * null, so callers need no null check.
 */
#include "pack/furniture/region.h"

#include "base/abort.h"

namespace zelvar::pack::furniture {

const css::style::style_ptr& region_style(const page_info& pi, css::page::region r) {
  const auto& ps = pi.general->page_style.ptr();
  if (!ps) abort::abort("region_style: the page state has no page style");
  const css::style::style_ptr& s = ps->region_style(r);
  if (!s) abort::abort("region_style: the page style has no style for the region");
  return s;
}

}  // namespace zelvar::pack::furniture
