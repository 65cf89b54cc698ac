/*
 * Turns page labels into the number-tree entries that tell a PDF viewer what to call its pages. A
 * label list is collapsed to ranges, tested for whether it says more than plain numbering, and
 * written as alternating keys and dictionaries. Writing emits one pair for each entry it receives,
 * so an uncollapsed list would give needless entries.
 */
#include "writepdf/labels.h"

#include <algorithm>
#include <limits>
#include <string>

namespace zelvar::writepdf::labels {

namespace {

const char* style_name(pack::page_label_counter_style s) {
  switch (s) {
    case pack::page_label_counter_style::lower_roman: return "r";
    case pack::page_label_counter_style::upper_roman: return "R";
    case pack::page_label_counter_style::lower_alpha: return "a";
    case pack::page_label_counter_style::upper_alpha: return "A";
    case pack::page_label_counter_style::decimal: return "D";
  }
  return "D";
}

// Overflow needs two operands of the same sign, so the sign of b alone tells which limit was
// passed.
std::int64_t saturating_add(std::int64_t a, std::int64_t b) {
  std::int64_t sum = 0;
  if (!__builtin_add_overflow(a, b, &sum)) return sum;
  return b > 0 ? std::numeric_limits<std::int64_t>::max() : std::numeric_limits<std::int64_t>::min();
}

}  // namespace

// Compares with the last kept entry, so a label that returns later opens a new range: labels A, A,
// B, A on pages 1 to 4 keep pages 1, 3 and 4.
pack::page_labels collapse_page_labels(const pack::page_labels& labels) {
  pack::page_labels kept;
  for (const auto& entry : labels)
    if (kept.empty() || entry.second != kept.back().second) kept.push_back(entry);
  return kept;
}

bool needs_page_labels(const pack::page_labels& ranges) {
  return ranges.size() > 1 || (ranges.size() == 1 && ranges.front().second.has_value());
}

pdf::array page_label_nums(const log::log& g, const pack::page_labels& ranges) {
  pdf::array nums;
  nums.reserve(ranges.size() * 2);
  for (const auto& [page, label] : ranges) {
    nums.push_back(pdf::int_obj(page - 1));
    pdf::dict d;
    if (!label) {
      // Without St the range would count from 1 again, so an unlabelled range beginning on page 5
      // states 5.
      d = {{pdf::name{"S"}, pdf::name_obj("D")}, {pdf::name{"St"}, pdf::int_obj(page)}};
    } else if (label->numbering) {
      // Page 5 with offset -4 starts at 1.
      std::int64_t start = saturating_add(page, label->numbering->offset);
      if (start < 1) {
        log::warning(g, log::page{static_cast<int>(std::min<std::int64_t>(page, std::numeric_limits<int>::max()))},
                     "page label number " + std::to_string(start) + " is below 1, numbering from 1");
        start = 1;
      }
      d = {{pdf::name{"St"}, pdf::int_obj(start)}, {pdf::name{"S"}, pdf::name_obj(style_name(label->numbering->style))}};
      if (label->prefix) d.emplace_back(pdf::name{"P"}, pdf::text_string(*label->prefix));
    } else if (label->prefix) {
      d = {{pdf::name{"P"}, pdf::text_string(*label->prefix)}};
    }
    nums.emplace_back(std::move(d));
  }
  return nums;
}

}  // namespace zelvar::writepdf::labels
