#pragma once
// Page states and styles for the furniture tests: a page whose page style
// gives every region the initial style unless a test changes one.
#include <memory>
#include <utility>

#include "css/page/page.h"
#include "css/style/style.h"
#include "pack/paginator/page_state.h"
#include "prepack/used_style.h"
#include "../block/style_fixture.h"

namespace zelvar::pack::test {

inline void set_float_reference(css::style::style& s, css::box::float_reference r) {
  change_uninh(s, [&](css::style::misc_uninh_props& u) { u.mu_float_reference = r; });
}

struct page_setup {
  css::page::page_style style = css::page::default_page_style();
  std::int64_t pdf_page_num = 1;  // odd pages are right-hand pages
  areas::area body{700, 100, 100, 500};
  areas::area wide{700, 100, 50, 550};

  page_setup& region(css::page::region r, css::style::style_ptr s) {
    style.regions[static_cast<std::size_t>(r)] = std::move(s);
    return *this;
  }
  page_info make() const {
    general g;
    g.page_style = held<css::page::page_style>(std::make_shared<const css::page::page_style>(style));
    g.pdf_page_num = pdf_page_num;
    g.body_area = body;
    g.body_wide_area = wide;
    page_info pi;
    pi.general = g;
    return pi;
  }
};

// A box with a style and used vertical margins.
inline pack::box styled_box(css::style::style_ptr s, double x, double y, double w, double h, double margin_top = 0,
                            double margin_bottom = 0) {
  auto u = std::make_shared<used_style::used_style>();
  u->used_margins = used_style::make_used_margins(margin_top, 0, margin_bottom, 0);
  pack::box b;
  b.box_x = x, b.box_y = y, b.box_w = w, b.box_h = h;
  b.box_style = std::move(s);
  b.box_used_style = held<used_style::used_style>(u);
  return b;
}

}  // namespace zelvar::pack::test
