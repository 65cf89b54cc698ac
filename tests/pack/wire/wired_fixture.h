#pragma once
// Layout with every built stage in place: a test class that installs the
// stage table this build wires and restores the previous one afterwards,
// a 300 x 500 pt page with a page style and the pass's column-id counter,
// and fixed-height blocks.
#include <gtest/gtest.h>

#include <memory>

#include "pack/stage_fixture.h"
#include "../block/style_fixture.h"
#include "css/page/page.h"
#include "pack/wire/wire.h"

namespace zelvar::pack::test {

class wired : public ::testing::Test {
 protected:
  void SetUp() override { saved_ = stages::set_stages(wire::built_stages()); }
  void TearDown() override { stages::set_stages(saved_); }

 private:
  stages::registry saved_;
};

struct wide_page : page {
  std::shared_ptr<std::int64_t> ids = std::make_shared<std::int64_t>(0);
  wide_page() {
    general g = *pi.general;
    g.body_area = areas::area{500, 0, 0, 300};
    g.body_wide_area = areas::area{500, 0, -50, 350};
    g.page_style =
        held<css::page::page_style>(std::make_shared<const css::page::page_style>(css::page::default_page_style()));
    g.column_id_mutvar = cell<std::int64_t>(ids);
    pi.general = g;
  }
};

inline prepack::block tall(double h) {
  return leaf(styled([&](css::style::style& s) { s.height = css::box::width_length{h}; }));
}

}  // namespace zelvar::pack::test
