#pragma once
// A page section: the blocks of a document between two places where a new
// page must start (a forced break, another named page, a new page group, a
// change of the page counters or a deferred page float), with the
// descriptor the paginator reads at its start. Box preparation makes every
// section with sec_start set; the paginator makes the descriptors of a
// section's later pages with it clear.
#include <compare>
#include <cstdint>
#include <optional>
#include <vector>

#include "css/props/box.h"
#include "prepack/counters.h"
#include "prepack/prepack.h"

namespace zelvar::prepack {

struct page_desc {
  css::box::page_break sec_page_break_before = css::box::page_break::auto_;
  css::box::page_break sec_page_break_after = css::box::page_break::auto_;
  std::optional<counter_reset_and_increment> sec_page_counter_reset_and_increment{};   // counter "page"
  std::optional<counter_reset_and_increment> sec_pages_counter_reset_and_increment{};  // counter "pages"
  css::box::page_name sec_page_name = css::box::page_name_auto{};
  css::box::page_group sec_page_group = css::box::page_group::auto_;
  bool sec_start = true;
  css::box::float_defer_page sec_defer_page{};
  ZELVAR_PREPACK_ORDER(page_desc)
};

struct page_sec {
  page_desc desc{};
  std::vector<block> content{};
  ZELVAR_PREPACK_ORDER(page_sec)
};
using page_secs = std::vector<page_sec>;

}  // namespace zelvar::prepack
