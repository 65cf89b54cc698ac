#pragma once
// A page state over a 200 x 500 pt body area with a log that keeps its
// lines, and blocks made of block lists, for the block layout tests.
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "pack/block/records.h"  // first: see there
#include "pack/paginator/page_state.h"
#include "prepack/prepack.h"
#include "support/kept_log.h"

namespace zelvar::pack::test {

struct page {
  zelvar::test::kept_log log;
  page_info pi;
  explicit page(bool right = true) {
    general g;
    g.log = held<log::log>(std::make_shared<const log::log>(log.handle));
    g.body_area = areas::area{500, 0, 0, 200};
    g.pdf_page_num = right ? 1 : 2;
    pi.general = g;
  }
};

inline prepack::block leaf(const css::style::style_ptr& s) {
  return prepack::block{prepack::bcontent_alt::blocks{}, s};
}
inline prepack::block parent(const css::style::style_ptr& s, std::vector<prepack::block> kids) {
  return prepack::block{prepack::bcontent_alt::blocks{prepack::blocks(std::move(kids)), std::nullopt}, s};
}

}  // namespace zelvar::pack::test
