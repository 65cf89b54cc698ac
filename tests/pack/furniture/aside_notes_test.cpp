#include "pack/furniture/aside_notes.h"

#include <gtest/gtest.h>

#include "base/canon.h"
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

#include <string>

#include "base/abort.h"
#include "fixture.h"
#include "pack/furniture/packed_stuff.h"
#include "pack/furniture/region.h"
#include "support/kept_log.h"

namespace zelvar::pack::aside_notes {
namespace {

namespace box = css::box;
using css::page::region;

std::vector<note> notes_of(std::initializer_list<std::pair<double, double>> natural_and_extent) {
  std::vector<note> out;
  for (const auto& [natural, extent] : natural_and_extent) out.push_back({pack::box{}, natural, extent});
  return out;
}

std::vector<double> placed(const std::vector<note>& notes, const intervals::intervals& reserved, double top = 700,
                           double bottom = 100) {
  const auto bounds = lower_bounds(notes, reserved, top, bottom);
  return reserved.bounds.empty() ? stack_from_top(notes, bounds, top) : interleave_from_top(notes, bounds, reserved, top);
}

TEST(SidenotePlacement, NotesKeepOrderAndRoom) {
  const intervals::intervals none;
  struct place_case {
    const char* what;
    std::vector<note> notes;
    intervals::intervals reserved;
    std::vector<double> tops;
  };
  const place_case cases[] = {
      {"two top notes stack from the content top", notes_of({{700, 30}, {700, 40}}), none, {700, 670}},
      {"a mid note low down is pulled up for the bottom note after it", notes_of({{120, 50}, {100, 30}}), none,
       {180, 130}},
      {"a mid note is pushed down by the one before it", notes_of({{500, 30}, {490, 20}}), none, {500, 470}},
      {"a note fits above a reserved stretch", notes_of({{700, 100}, {650, 100}}), intervals::make_interval(300, 400),
       {700, 600}},
      {"a note called inside a stretch sits on it while there is room", notes_of({{350, 60}}),
       intervals::make_interval(300, 400), {460}},
      {"without room above it goes below the stretch", notes_of({{700, 250}, {350, 60}}),
       intervals::make_interval(300, 400), {700, 300}},
      // Avoiding the stretch would need 960 points: it is given up for the
      // bounds, and the middle note overlaps it where that costs less.
      {"too many notes overlap the stretch", notes_of({{700, 250}, {350, 60}, {100, 250}}),
       intervals::make_interval(300, 400), {700, 450, 350}},
  };
  for (const auto& c : cases) EXPECT_EQ(placed(c.notes, c.reserved), c.tops) << c.what;

  const auto overlap = notes_of({{700, 250}, {350, 60}, {100, 250}});
  EXPECT_TRUE(check_overlap(overlap, {700, 450, 350}, intervals::make_interval(300, 400)));
  EXPECT_FALSE(check_overlap(overlap, {700, 450, 350}, intervals::make_interval(460, 460.00005)))
      << "a stretch shorter than the tolerance counts as empty";
  EXPECT_THROW((void)stack_from_top(overlap, {1, 2}, 700), abort::program_error);
}

page_info page_with_log(const zelvar::test::kept_log& log, test::page_setup setup = {}) {
  page_info pi = setup.make();
  general g = *pi.general;
  g.log = held<log::log>(std::make_shared<const log::log>(log.handle));
  pi.general = g;
  return pi;
}

sidenote_side_input left_side(const page_info& pi, packed_stuff::sidenotes notes) {
  return {furniture::region_style(pi, region::leftnotes), prepack::element_origin_alt::leftnotes_area{}, notes, 0, 0,
          0, 50, 100};
}

TEST(SidenotePlacement, RegionBoxesAndTheOverlapWarning) {
  zelvar::test::kept_log log;
  const auto clipped = test::styled([](css::style::style& s) {
    test::change_uninh(s, [](css::style::misc_uninh_props& u) { u.mu_border_clip = box::border_clip_length{900}; });
  });
  const page_info pi = page_with_log(log, test::page_setup().region(region::leftnotes, clipped));

  // No notes: the region still shows, and a border clip longer than the
  // region gives a border box as tall as the area.
  auto [empty, c1] = place_sidenotes(pi, pass::final, left_side(pi, {}), {});
  ASSERT_EQ(empty.size(), 2u);
  EXPECT_EQ(empty[0].box_w, 50);
  EXPECT_EQ(empty[0].box_h, 600);
  EXPECT_EQ(empty[1].box_h, 600);
  EXPECT_TRUE(std::holds_alternative<prepack::element_origin_alt::sidenotes_area_border>(*empty[1].box_element_origin));

  // A note laid out at the wide area's top lands where it is placed; a
  // note over a wide float's margin warns on the final pass only.
  page_info noted = packed_stuff::add_sidenote(box::sidenote_region::leftnote, box::float_position::top,
                                               test::styled_box(css::style::initial_style(), 60, 700, 30, 250), pi, 250,
                                               0);
  noted = packed_stuff::add_sidenote(box::sidenote_region::leftnote, box::float_position::align_top,
                                               test::styled_box(css::style::initial_style(), 60, 700, 30, 60), noted,
                                               60, 350);
  noted = packed_stuff::reserve_wide_float(
      test::styled_box(test::styled([](css::style::style& s) {
                         test::set_float_reference(s, box::float_reference_on_page{box::float_reference_page::wide});
                       }),
                       50, 400, 500, 100),
      noted);
  const auto side = left_side(noted, noted.packed_stuff->leftnotes);
  auto [first, c2] = place_sidenotes(noted, pass::first, side, {});
  EXPECT_EQ(log.count("overlapping sidenote(s)"), 0);
  auto [final_boxes, c3] = place_sidenotes(noted, pass::final, side, {});
  const auto& kids = *std::get<box_content_alt::boxes>(final_boxes[0].box_content).children;
  ASSERT_EQ(kids.size(), 2u);
  EXPECT_EQ(kids[0].box_y, 700);
  EXPECT_EQ(kids[1].box_y, 300) << "no room above the wide float's margin: below it";
  EXPECT_EQ(log.count("overlapping sidenote(s)"), 0);

  // Without room below, the note must overlap and the final pass says so.
  page_info tight = noted;
  general g = *tight.general;
  g.body_wide_area.bottom = 290;
  tight.general = g;
  auto [overlapping, c4] = place_sidenotes(tight, pass::final, left_side(tight, tight.packed_stuff->leftnotes), {});
  EXPECT_EQ(log.count("overlapping sidenote(s)"), 1);
}

// A float box at the body's top with both vertical margins auto.
pack::box centred_float(double h) {
  const auto s = test::styled([](css::style::style& st) { st.margin_top = st.margin_bottom = box::margin_auto{}; });
  return test::styled_box(s, 100, 700, 400, h);
}

TEST(PageStuffBoxes, PageFormArrangesFloatsFlowAndFootnotes) {
  zelvar::test::kept_log log;
  page_info pi = page_with_log(log);
  EXPECT_EQ(place_page_stuff({}, pi, pass::final, {}).first.body, empty_body_box());

  pi = packed_stuff::add_packed_float(packed_stuff::stack_position::top, centred_float(100), 1, pi, 100).first;
  const pack::box flow = test::styled_box(css::style::initial_style(), 100, 700, 400, 20);
  const auto [boxes, cache] = place_page_stuff({flow}, pi, pass::final, {});
  ASSERT_TRUE(boxes.top_floats);
  EXPECT_FALSE(boxes.bottom_floats);
  // 500 free points halved: 250 above and below the float, and the flow
  // starts under the float's bottom margin.
  EXPECT_EQ(boxes.top_floats->box_y, 700);
  EXPECT_EQ(boxes.top_floats->box_h, 600);
  const auto& f = std::get<box_content_alt::boxes>(boxes.top_floats->box_content).children->front();
  EXPECT_EQ(f.box_y, 450);
  EXPECT_EQ(used_style::used_margin_bottom(*f.box_used_style.ptr()), 250);
  EXPECT_EQ(boxes.body.box_y, 100);
  EXPECT_TRUE(boxes.footnotes.empty());
}

TEST(PageStuffBoxes, FootnoteSeparatorAndColumnAreas) {
  zelvar::test::kept_log log;
  const auto rtl_clip = test::styled([](css::style::style& s) {
    test::change_uninh(s, [](css::style::misc_uninh_props& u) { u.mu_border_clip = box::border_clip_length{40}; });
    s.padding_top = box::padding_length{5};
  });
  page_info pi = page_with_log(log, test::page_setup().region(region::footnotes, css::style::set_direction(rtl_clip, box::direction::rtl)));
  packed_stuff::packed_stuff st;
  st.footnotes_boxes = rlist::singleton(test::styled_box(css::style::initial_style(), 50, 700, 500, 30));
  st.footnotes_height = 30;
  pi.packed_stuff = st;
  const auto [boxes, cache] = place_page_stuff({}, pi, pass::first, {});
  ASSERT_EQ(boxes.footnotes.size(), 2u);
  const pack::box& area = boxes.footnotes[0];
  const pack::box& sep = boxes.footnotes[1];
  EXPECT_EQ(area.box_y, 135) << "the wide body's bottom plus the area's 35";
  EXPECT_EQ(area.box_h, 35);
  EXPECT_EQ(sep.box_x, 550 - 40) << "a right-to-left separator starts at the right end";
  EXPECT_EQ(sep.box_w, 40);
  EXPECT_EQ(std::get<box_content_alt::boxes>(area.box_content).children->front().box_y, 130);

  // Column float areas carry neither the page-float region's style nor its
  // borders.
  const auto bordered = test::styled([](css::style::style& s) { test::set_border_widths(s, 3); });
  page_info col = page_with_log(log, test::page_setup().region(region::page_float_top, bordered));
  general g = *col.general;
  g.column_info.column_area = areas::area{700, 100, 100, 250};
  col.general = g;
  col = packed_stuff::add_packed_float(packed_stuff::stack_position::top,
                                       test::styled_box(css::style::initial_style(), 100, 700, 150, 50), 1, col, 50)
            .first;
  const auto column = place_column_stuff({test::styled_box(css::style::initial_style(), 100, 700, 150, 80)}, col, 700, 600);
  ASSERT_EQ(column.size(), 2u);
  EXPECT_EQ(column[0].box_used_style.ptr(), used_style::zero_used_style());
  EXPECT_EQ(column[0].box_h, 50);
  EXPECT_EQ(column[1].box_y, 650) << "the column's content moves below the floats";
  EXPECT_EQ(column_stuff_height(col), 50);
}

// A footnote stack is kept between a page's arrangements; what comes back
// must be what stacking anew gives, for the same notes from the same
// offset, for other notes from that offset, for a list one note longer and
// for the same list from another offset, asked in an order where a stack
// kept under too loose a key would be handed out.
TEST(PageStuffBoxes, KeptFootnoteStacksMatchStackingAnew) {
  zelvar::test::kept_log log;
  const auto with_notes = [&](std::vector<pack::box> notes, double body_top) {
    page_info pi = page_with_log(log);
    general g = *pi.general;
    g.body_wide_area.top = body_top;
    pi.general = g;
    packed_stuff::packed_stuff st;
    for (pack::box& b : notes) st.footnotes_boxes = rlist::snoc(st.footnotes_boxes, std::move(b));
    st.footnotes_height = 30.0 * double(notes.size());
    pi.packed_stuff = st;
    return pi;
  };
  const pack::box first = test::styled_box(css::style::initial_style(), 50, 700, 500, 30);
  const pack::box second = test::styled_box(css::style::initial_style(), 50, 700, 500, 30);
  const page_info one = with_notes({first}, 700);
  page_info longer = one;
  packed_stuff::packed_stuff grown = *one.packed_stuff;
  grown.footnotes_boxes = rlist::snoc(grown.footnotes_boxes, second);
  grown.footnotes_height = 60;
  longer.packed_stuff = grown;
  // Another note of the same height: the same offset, another list.
  const page_info other = with_notes({test::styled_box(css::style::initial_style(), 60, 700, 480, 30)}, 700);
  page_info lower = one;  // the same list of notes, from lower down
  general g = *one.general;
  g.body_wide_area.top = 650;
  lower.general = g;
  const auto notes_of = [](const page_info& pi) {
    const auto [boxes, cache] = place_page_stuff({}, pi, pass::first, {});
    EXPECT_EQ(boxes.footnotes.size(), 1u);
    return *std::get<box_content_alt::boxes>(boxes.footnotes.at(0).box_content).children;
  };
  canon::reset();
  for (const page_info* pi : std::initializer_list<const page_info*>{&one, &other, &longer, &lower, &one}) {
    const std::vector<pack::box> asked = notes_of(*pi);
    const std::vector<pack::box> again = notes_of(*pi);
    canon::reset();
    const std::vector<pack::box> anew = notes_of(*pi);
    EXPECT_EQ(asked, anew) << "notes " << asked.size() << " top " << pi->general->body_wide_area.top;
    EXPECT_EQ(again, anew);
  }
  EXPECT_NE(notes_of(one).front().box_y, notes_of(lower).front().box_y);
  canon::reset();
  // Each page's list dies with it: a kept stack must hold its list, or the
  // allocator hands the freed cell to the next page's list and that page is
  // given the stack of the page before.
  const auto at = [&](double x) {
    return notes_of(with_notes({test::styled_box(css::style::initial_style(), x, 700, 400, 30)}, 700)).front().box_x;
  };
  for (int i = 0; i < 8; ++i) {
    const double x = 50 + 10 * i;
    EXPECT_EQ(at(x), at(x));
    EXPECT_NE(at(x), at(x + 5)) << x;
  }
  canon::reset();
}

}  // namespace
}  // namespace zelvar::pack::aside_notes
