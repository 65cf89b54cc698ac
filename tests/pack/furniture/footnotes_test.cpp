#include "pack/furniture/footnotes.h"

#include <gtest/gtest.h>

#include <string>

#include "base/abort.h"
#include "base/rlist.h"
#include "fixture.h"
#include "pack/block/stages.h"
#include "pack/furniture/page_stuff_stages.h"

namespace zelvar::pack::footnotes {
namespace {

namespace box = css::box;
using css::page::region;

footnote_thing note(double height) {
  const auto s = test::styled([&](css::style::style& st) { st.height = box::width_length{height}; });
  return footnote_thing_alt::block_footnote{shared<prepack::block>(prepack::block{prepack::bcontent_alt::blocks{}, s})};
}

page_info with_notes(page_info pi, const std::vector<double>& heights) {
  accum acc = *pi.accum;
  for (double h : heights) acc.page_footnotes = rlist::snoc(acc.page_footnotes, note(h));
  pi.accum = shared<accum>(std::move(acc));
  return pi;
}

const areas::areas body = areas::from_area({700, 100, 100, 500});

TEST(Footnotes, FittedAtTheBottomOfThePage) {
  const auto padded = test::styled([](css::style::style& s) { s.padding_top = box::padding_length{6}; });
  const auto limited = css::style::set_max_height(css::style::initial_style(), box::max_width_length{50});
  const auto absolute = test::styled([](css::style::style& s) { s.position = box::position_absolute{}; });
  struct fit_case {
    const char* what;
    css::style::style_ptr region_style;
    std::vector<double> notes;
    areas::areas areas;
    std::int64_t count;
    double flow_bottom, height;
    std::size_t pending;
  };
  const fit_case cases[] = {
      {"two footnotes take the region's edges once", padded, {30, 20}, body, 2, 156, 50, 0},
      // The second footnote gets the 10 points left under the limit and
      // waits with its rest.
      {"max-height bounds the room of all footnotes", limited, {40, 40}, body, 2, 150, 50, 1},
      {"a positioned region leaves footnotes to the end of the page", absolute, {30}, body, 0, 100, 0, 1},
      {"what does not fit waits", padded, {30}, areas::from_area({700, 695, 100, 500}), 0, 695, 0, 1},
  };
  for (const auto& c : cases) {
    const page_info pi = with_notes(test::page_setup().region(region::footnotes, c.region_style).make(), c.notes);
    const auto [next, a, count] = fit_page_footnotes(pi, c.areas);
    EXPECT_EQ(count, c.count) << c.what;
    EXPECT_EQ(a.container.bottom, c.flow_bottom) << c.what;
    EXPECT_EQ(next.packed_stuff->footnotes_height, c.height) << c.what;
    EXPECT_EQ(count_page_footnotes(next), static_cast<std::int64_t>(c.pending)) << c.what;
    if (count == 0) {
      EXPECT_EQ(next, pi) << c.what;
    }
  }
}

TEST(Footnotes, InlineFootnotesStopPlainly) {
  page_info pi = test::page_setup().make();
  accum acc = *pi.accum;
  acc.page_footnotes = rlist::snoc(acc.page_footnotes, footnote_thing{footnote_thing_alt::inline_footnote{}});
  pi.accum = shared<accum>(std::move(acc));
  try {
    (void)fit_page_footnotes(pi, body);
    ADD_FAILURE() << "an inline footnote was fitted";
  } catch (const abort::program_error& e) {
    EXPECT_NE(std::string(e.what()).find("inline footnotes"), std::string::npos) << e.what();
  }
}

TEST(Footnotes, PositionedRegionAtTheBodyBottom) {
  const auto at_bottom = test::styled([](css::style::style& s) {
    s.position = box::position_absolute{};
    test::change_uninh(s, [](css::style::misc_uninh_props& u) { u.mu_bottom = box::position_offset_length{0}; });
  });
  const page_info none = test::page_setup().region(region::footnotes, at_bottom).make();
  EXPECT_EQ(pack_positioned_footnotes(none).first, none);
  EXPECT_TRUE(pack_positioned_footnotes(none).second.empty());

  const auto [pi, boxes] = pack_positioned_footnotes(with_notes(none, {30, 20}));
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].box_y - boxes[0].box_h, 100) << "its bottom margin edge on the body's bottom";
  EXPECT_EQ(boxes[0].box_h, 50);
  EXPECT_EQ(count_page_footnotes(pi), 0);
}

TEST(Footnotes, BlockLayoutPlacesThemThroughTheRegistry) {
  const stages::registry r = furniture::with_page_stuff({});
  const page_info pi = with_notes(test::page_setup().make(), {30});
  const auto [next, a] = r.place_page_stuff(pi, body);
  EXPECT_EQ(a.container.bottom, 130);
  EXPECT_EQ(count_page_footnotes(next), 0);
}

}  // namespace
}  // namespace zelvar::pack::footnotes
