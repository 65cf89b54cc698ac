#pragma once
// First fit, the fast line breaker: each line ends at the last legal break
// that still fits, with no badness, no stretch or shrink and no look-ahead.
// Paragraph packing calls it once per line with what remains of the
// paragraph, the page state and the areas.
#include <cstdint>
#include <optional>

#include "prepack/used_indent.h"
#include "pack/breakers/line_scan.h"

namespace zelvar::pack::first_fit {

struct line_args {
  std::optional<knuth::real> used_height;  // of the containing block
  css::box::direction direction = css::box::direction::ltr;
  std::int64_t n = 1;      // line number, 1 for the paragraph's first line
  bool hyphenate = true;   // hyphenation allowed on this line
  used_style::used_indent indent;
  knuth::real container_width = 0;
  // As best_fit::line_args's: the hyphen the line starts right after.
  const knuth::items* before_line = nullptr;
};

line_scan::breaker_out first_fit_line(const line_args& a, const knuth::items& items, const page_info& pi,
                                      const areas::areas& areas);
line_scan::breaker_out first_fit_line_with(const line_scan::services& sv, const line_args& a,
                                           const knuth::items& items, const page_info& pi,
                                           const areas::areas& areas);

}  // namespace zelvar::pack::first_fit
