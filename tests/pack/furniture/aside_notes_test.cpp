#include "pack/furniture/aside_notes.h"

#include <gtest/gtest.h>

#include "css/style/style.h"

namespace zelvar::pack::aside_notes {
namespace {

TEST(PageStuffAreas, AutoMarginsShareTheFreeHeight) {
  struct share_case {
    const char* what;
    stuff_heights heights;
    float_offsets offsets;
  };
  const share_case cases[] = {
      // 500 free points halved: the float sits 250 below the body's top and
      // the flow starts 250 below it, so the float is centred.
      {"one top float with both margins auto", {100, 0, 2, 0, 0}, {250, 600, 0}},
      {"no auto margin stacks tightly", {100, 50, 0, 0, 30}, {0, 100, 50}},
      {"one margin above and one below share what footnotes leave", {100, 50, 1, 1, 50}, {200, 300, 250}},
      {"a bottom float with an auto top margin sits on the footnotes", {0, 80, 0, 1, 20}, {500, 0, 580}},
  };
  for (const auto& c : cases) EXPECT_EQ(auto_margin_share(600, c.heights), c.offsets) << c.what;
}

TEST(PageStuffAreas, CountsAutoVerticalMargins) {
  auto s = std::make_shared<css::style::style>(*css::style::initial_style());
  EXPECT_EQ(auto_vertical_margins(*s), 0);
  s->margin_top = css::box::margin_auto{};
  s->margin_left = css::box::margin_auto{};  // horizontal ones do not count
  EXPECT_EQ(auto_vertical_margins(*s), 1);
  s->margin_bottom = css::box::margin_auto{};
  EXPECT_EQ(auto_vertical_margins(*s), 2);
}

TEST(PageStuffAreas, SeparatorStartsAtTheLineStart) {
  EXPECT_EQ(footnote_separator_left(50, 400, 100, css::box::direction::ltr), 50);
  EXPECT_EQ(footnote_separator_left(50, 400, 100, css::box::direction::rtl), 350);
}

}  // namespace
}  // namespace zelvar::pack::aside_notes
