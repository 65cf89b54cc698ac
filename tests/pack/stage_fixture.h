#pragma once
// For the tests of the stages that block layout calls back into (tables,
// flex): a page state over an 800 x 400 pt body area with a log that keeps
// its lines, a scope that puts a stage's entry points into block layout's
// stage table and restores the previous table afterwards, and a double of
// line breaking whose paragraphs are one line.
#include "pack/block/records.h"  // first: see there
#include <memory>

#include "pack/block/stages.h"
#include "pack/paginator/page_state.h"
#include "support/kept_log.h"

namespace zelvar::pack::test {

struct stage_page {
  zelvar::test::kept_log log;
  page_info pi;
  // `empty`: nothing has taken room from the page yet.
  explicit stage_page(bool empty = true) {
    general g;
    g.log = held<log::log>(std::make_shared<const log::log>(log.handle));
    g.body_area = areas::area{800, 0, 0, 400};
    pi.general = g;
    pi.flags.max_page_area = empty;
  }
};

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
  r.pack_para = [](const css::style::style&, const used_style::used_style_ptr&, const used_style::used_indent&,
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
