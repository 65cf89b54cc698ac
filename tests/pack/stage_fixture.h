#pragma once
// Page states for the layout tests, with a log that keeps its lines: `page`
// over a 200 x 500 pt body area (block layout's tests), `stage_page` over
// an 800 x 400 pt one (the stages block layout calls back into: tables,
// flex); blocks made of block lists; and a scope that puts a stage's entry
// points into block layout's stage table and restores the previous table
// afterwards; and a double of line breaking whose paragraphs are one line.
#include "pack/block/records.h"  // first: see there
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "pack/block/stages.h"
#include "pack/paginator/page_state.h"
#include "prepack/prepack.h"
#include "support/kept_log.h"

namespace zelvar::pack::test {

struct page {
  zelvar::test::kept_log log;
  page_info pi;
  // `right`: the page is a right (odd) page.
  explicit page(bool right = true, const areas::area& body = areas::area{500, 0, 0, 200}) {
    general g;
    g.log = held<log::log>(std::make_shared<const log::log>(log.handle));
    g.body_area = body;
    g.pdf_page_num = right ? 1 : 2;
    pi.general = g;
  }
};

struct stage_page : page {
  // `empty`: nothing has taken room from the page yet.
  explicit stage_page(bool empty = true) : page(true, areas::area{800, 0, 0, 400}) { pi.flags.max_page_area = empty; }
};

inline prepack::block leaf(const css::style::style_ptr& s) {
  return prepack::block{prepack::bcontent_alt::blocks{}, s};
}
inline prepack::block parent(const css::style::style_ptr& s, std::vector<prepack::block> kids) {
  return prepack::block{prepack::bcontent_alt::blocks{prepack::blocks(std::move(kids)), std::nullopt}, s};
}

// `add` fills its stage's slots of a registry.
struct with_stages {
  stages::registry before;
  explicit with_stages(void (*add)(stages::registry&)) {
    stages::registry r = stages::stages();
    add(r);
    before = stages::set_stages(r);
  }
  ~with_stages() { stages::set_stages(before); }
  with_stages(const with_stages&) = delete;
  with_stages& operator=(const with_stages&) = delete;
};

// Every paragraph packs as one 16pt line whose baseline is 12pt below the
// top of the room it is given.
inline void one_line_paras(stages::registry& r) {
  r.pack_para = [](const style_ref&, const used_style::used_style_ptr&, const used_style::used_indent&,
                   const block::pack_less&, const prepack::para&, const page_info& pi, const areas::areas& a) {
    linebox l;
    l.linebox_x = a.container.left;
    l.linebox_w = areas::container_width(a);
    l.linebox_base = a.container.top - 12;
    const double top = a.container.top;
    // Everything fits: the default rest is all packed with no break left.
    block::bcontent_res_alt::packed_main m;
    m.content = box_content_alt::para{paraboxes({l})};
    m.edges = {top, top - 16};
    return block::packed<block::bcontent_res>{std::move(m), pi, margin_collapsing::initial_gap,
                                              areas::set_top(a, top - 16)};
  };
}

}  // namespace zelvar::pack::test
