/*
 * Checks how floats, sidenotes and wide-float reservations claim space on a page, and how much
 * room that leaves beside the body. A test sets region styles and the page number on a page_setup,
 * makes a page_info from it, and passes that through the packing functions. These return an
 * updated page_info, so the tests chain calls by assigning the result back to pi. The checks then
 * read the stacks, heights and reserved intervals in packed_stuff, or ask the functions that
 * derive sides, widths and room from it.
 */
#include "pack/furniture/packed_stuff.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/abort.h"
#include "fixture.h"

namespace zelvar::pack::packed_stuff {
namespace {

namespace box = css::box;
using css::page::region;
using test::page_setup;
using test::styled;

// With no reference given, the style keeps the float reference that styled starts from, which is
// how the tests make a column float. The policy is written in either case, through change_uninh.
css::style::style_ptr float_style(std::optional<box::float_reference_page> ref,
                                  box::float_policy policy = box::float_policy::normal) {
  return styled([&](css::style::style& s) {
    if (ref) test::set_float_reference(s, box::float_reference_on_page{*ref});
    test::change_uninh(s, [&](css::style::misc_uninh_props& u) { u.mu_float_policy = policy; });
  });
}

// The stack's floats by their x, which the tests use as names.
std::vector<double> order_of(const packed_floats& f) {
  std::vector<double> out;
  for (const packed_float& p : *f.pf_boxes) out.push_back(p.box.box_x);
  return out;
}

// The name becomes the box's x, which order_of reads back. The closing 10 is the height the stack
// grows by, and key matters for column floats, where it is the number of columns spanned. Only the
// page is kept from the returned pair.
page_info add(const page_info& pi, stack_position pos, double name, const css::style::style_ptr& s,
              std::int64_t key = 1) {
  return add_packed_float(pos, test::styled_box(s, name, 0, 10, 10), key, pi, 10).first;
}

TEST(PackedFloats, EdgesComeFromTheRegionWhenTheFirstFloatEnters) {
  const auto region_style = styled([](css::style::style& s) {
    s.margin_top = box::margin_length{5};
    s.padding_top = box::padding_length{3};
    s.margin_bottom = box::margin_length{2};
  });
  page_info pi = page_setup().region(region::page_float_top, region_style).make();
  pi = add(pi, stack_position::top, 1, float_style(std::nullopt));
  // The top edges are margin plus padding, 5 + 3 = 8, and the bottom edge is the margin of 2
  // alone. They are kept apart from pf_height, which counts just the floats.
  EXPECT_EQ(pi.packed_stuff->tops.pf_top_edges, 8);
  EXPECT_EQ(pi.packed_stuff->tops.pf_bottom_edges, 2);
  EXPECT_FALSE(pi.flags.max_page_area);
  // A second float only adds its height, even under another region style.
  pi.general = [&] {
    // The general part and the page style are copied, changed and put back, so the page has a
    // region style without the earlier edges. Were the edges read again for the second float, the
    // 8 expected below would be lost.
    general g = *pi.general;
    auto ps = *g.page_style.ptr();
    ps.regions[static_cast<std::size_t>(region::page_float_top)] = css::style::initial_style();
    g.page_style = held<css::page::page_style>(std::make_shared<const css::page::page_style>(ps));
    return g;
  }();
  pi = add(pi, stack_position::top, 2, float_style(std::nullopt));
  EXPECT_EQ(pi.packed_stuff->tops.pf_top_edges, 8);
  // Two floats of 10 make 20, with the edges of 8 and 2 left out. The bottom stack still has no
  // edges, since no float entered it.
  EXPECT_EQ(pi.packed_stuff->tops.pf_height, 20);
  EXPECT_EQ(pi.packed_stuff->bottoms.pf_top_edges, 0);
}

TEST(PackedFloats, WiderFloatsGoNearerThePageEdge) {
  using ref = box::float_reference_page;
  struct stack_case {
    const char* what;
    stack_position pos;
    std::vector<css::style::style_ptr> floats;  // added in order, named 1, 2, ...
    std::vector<double> order;                  // page edge first
  };
  const auto normal = float_style(ref::normal), wide = float_style(ref::wide), left = float_style(ref::wide_left);
  const auto in_order = float_style(ref::normal, box::float_policy::in_order);
  // Width decides first and the order of adding second. In the third case, float 2 is wide and
  // goes to the page edge, float 3 is partly wide and comes next, and float 1, though added first,
  // ends nearest the flow. Among equals a later top float goes nearer the flow; at the bottom the
  // policy decides which side of the earlier one it takes.
  const stack_case cases[] = {
      {"a wide top float passes two normal ones", stack_position::top, {normal, normal, wide}, {3, 1, 2}},
      {"a later normal top float goes nearest the flow", stack_position::top, {normal, wide, normal}, {2, 1, 3}},
      {"partly wide between wide and normal", stack_position::top, {normal, wide, left}, {2, 3, 1}},
      {"a later normal bottom float stands above", stack_position::bottom, {normal, normal}, {1, 2}},
      {"a later in-order bottom float stands below", stack_position::bottom, {in_order, in_order}, {2, 1}},
      {"a wide bottom float passes normal ones", stack_position::bottom, {normal, wide}, {2, 1}},
  };
  for (const auto& c : cases) {
    page_info pi = page_setup().make();
    double name = 1;
    for (const auto& s : c.floats) pi = add(pi, c.pos, name++, s);
    const auto& stack = c.pos == stack_position::top ? pi.packed_stuff->tops : pi.packed_stuff->bottoms;
    EXPECT_EQ(order_of(stack), c.order) << c.what;
  }
  // Column floats without a page reference rank by the columns they span.
  page_info pi = page_setup().make();
  // These floats share one style, so the key alone can rank them: they span 1, 3 and 2 columns,
  // which puts float 2 at the page edge, then 3, then 1.
  const auto column = styled([](css::style::style&) {});
  pi = add(pi, stack_position::top, 1, column, 1);
  pi = add(pi, stack_position::top, 2, column, 3);
  pi = add(pi, stack_position::top, 3, column, 2);
  EXPECT_EQ(order_of(pi.packed_stuff->tops), (std::vector<double>{2, 3, 1}));
}

TEST(PackedFloats, OnlyTopAndBottomStacksExist) {
  const page_info pi = page_setup().make();
  try {
    (void)add_packed_float(2, pack::box{}, 1, pi, 10);
    ADD_FAILURE() << "a third stack was accepted";
  } catch (const abort::program_error& e) {
    // The message is checked as well as the type, so that a program error raised for some other
    // reason does not pass.
    EXPECT_NE(std::string(e.what()).find("column float positioning failure"), std::string::npos);
  }
}

TEST(Sidenotes, KeptBySideAndPosition) {
  const auto with_width = styled([](css::style::style& s) { s.width = box::width_length{40}; });
  page_info pi = page_setup().make();
  // The last two numbers are the note's height and its bottom: 500 + 40 gives the top of 540
  // stored with the box. The snapped note that follows goes to the top stack instead, adding its
  // height of 30 there and leaving one note in the middle list.
  pi = add_sidenote(box::sidenote_region::rightnote, box::float_position::align_bottom, pack::box{}, pi, 40, 500);
  pi = add_sidenote(box::sidenote_region::rightnote, box::float_position::snap, pack::box{}, pi, 30, 0);
  const sidenotes& right = pi.packed_stuff->rightnotes;
  ASSERT_EQ(right.sidenotes_mids->size(), 1u);
  EXPECT_EQ(right.sidenotes_mids->front().second, 540) << "an aligned-bottom note keeps its top";
  EXPECT_EQ(right.sidenotes_tops_height, 30);
  EXPECT_TRUE(pi.packed_stuff->leftnotes.sidenotes_tops->empty());

  using page_floats::side;
  struct side_case {
    const char* what;
    box::sidenote_region r;
    std::int64_t page;
    bool left_width, right_width;
    side expected;
  };
  // Odd pages are right pages, so their inside is the left and their outside the right. For a
  // plain note, a region counts as sized once its style has a width; the right side is chosen only
  // when it alone is sized.
  const side_case cases[] = {
      {"inside on a right page", box::sidenote_region::insidenote, 1, false, false, side::left},
      {"inside on a left page", box::sidenote_region::insidenote, 2, false, false, side::right},
      {"outside on a right page", box::sidenote_region::outsidenote, 1, false, false, side::right},
      {"plain note, no widths: the start side", box::sidenote_region::sidenote, 1, false, false, side::left},
      {"plain note, only the right region sized", box::sidenote_region::sidenote, 1, false, true, side::right},
      {"plain note, both sized", box::sidenote_region::sidenote, 1, true, true, side::left},
  };
  for (const auto& c : cases) {
    // A fresh setup for each case keeps one case's region widths from deciding the side in the
    // next.
    page_setup setup;
    setup.pdf_page_num = c.page;
    if (c.left_width) setup.region(region::leftnotes, with_width);
    if (c.right_width) setup.region(region::rightnotes, with_width);
    EXPECT_EQ(page_floats::sidenote_side(setup.make(), c.r), c.expected) << c.what;
  }
}

TEST(WideFloats, WidenIntoTheMarginsTheyReach) {
  using ref = box::float_reference_page;
  // The body runs from 100 to 500 across, and a widened edge moves 50 outwards, to 50 or 550. The
  // column cases reuse this area, so their results differ only by the sides that may widen.
  const areas::areas body = areas::from_area({700, 100, 100, 500});
  struct widen_case {
    const char* what;
    ref reference;
    std::int64_t page;
    std::optional<std::int64_t> column;  // none: not in columns
    bool last_column;
    double left, right;
  };
  const widen_case cases[] = {
      {"wide", ref::wide, 1, std::nullopt, false, 50, 550},
      {"inside on a right page", ref::wide_inside, 1, std::nullopt, false, 50, 500},
      {"inside on a left page", ref::wide_inside, 2, std::nullopt, false, 100, 550},
      {"normal stays", ref::normal, 1, std::nullopt, false, 100, 500},
      {"first of three columns widens left only", ref::wide, 1, 1, false, 50, 500},
      {"middle column widens nothing", ref::wide, 1, 2, false, 100, 500},
      {"last column widens right only", ref::wide, 1, 3, true, 100, 550},
  };
  for (const auto& c : cases) {
    page_setup setup;
    setup.pdf_page_num = c.page;
    page_info pi = setup.make();
    if (c.column) {
      // The column number opens the left margin to column 1, and the last_column flag opens the
      // right one. A middle column has neither, so even a fully wide float keeps its width there.
      general g = *pi.general;
      g.column_id = 7;
      g.column_info.column_number = *c.column;
      pi.general = g;
      pi.flags.last_column = c.last_column;
    }
    const auto s = float_style(c.reference);
    const areas::areas a = widen_for_wide_float(block_type_alt::page_float_block{}, pi, *s, body);
    EXPECT_EQ(a.container.left, c.left) << c.what;
    EXPECT_EQ(a.container.right, c.right) << c.what;
    // Restoring must undo the widening exactly, or what follows the float would be set at the
    // wrong width. An in-flow block keeps the body's width even when its style asks for a wide
    // reference.
    EXPECT_EQ(restore_width(body, a).container, body.container) << c.what;
    EXPECT_EQ(widen_for_wide_float(block_type_alt::inflow_block{}, pi, *s, body), body) << c.what;
  }
}

TEST(WideFloats, ReserveTheirMarginFromSidenotes) {
  page_info pi = page_setup().make();
  // The box has its top at 400 and is 100 high, so it reserves 300 to 400, on the left side only.
  pi = reserve_wide_float(test::styled_box(float_style(box::float_reference_page::wide_left), 50, 400, 300, 100), pi);
  EXPECT_EQ(reserved_of(pi.packed_stuff->leftnotes), intervals::make_interval(300, 400));
  EXPECT_EQ(reserved_of(pi.packed_stuff->rightnotes), intervals::empty_intervals());
  EXPECT_TRUE(is_empty(*pi.packed_stuff)) << "a reservation places nothing";

  // A column's reservations join the page's, moved by the column's offset.
  page_info column = page_setup().make();
  // Here the top is 250 and the height 50, so the column reserves 200 to 250 on both sides. The
  // offset of 10 is subtracted, giving 190 to 240; on the left this joins the page's own 300 to
  // 400 without replacing it.
  column = reserve_wide_float(test::styled_box(float_style(box::float_reference_page::wide), 0, 250, 10, 50), column);
  const page_info merged = merge_column_reserved(pi, column, 10);
  EXPECT_EQ(reserved_of(merged.packed_stuff->leftnotes),
            intervals::union_intervals(intervals::make_interval(300, 400), intervals::make_interval(190, 240)));
  EXPECT_EQ(reserved_of(merged.packed_stuff->rightnotes), intervals::make_interval(190, 240));
}

TEST(SideRoom, IntrusionsNotesAndFootnotes) {
  const auto bordered = styled([](css::style::style& s) {
    s.padding_top = s.padding_bottom = box::padding_length{4};
  });
  page_info pi = page_setup().region(region::footnotes, bordered).make();
  EXPECT_EQ(footnotes::footnote_area_height(pi), 0) << "no footnotes, no area, whatever the region's edges";

  // Top stack, page edge first: a wide float of 30 above a normal one of
  // 20; the wide one reaches the margins 50 down from the top.
  pi = add_packed_float(stack_position::top, test::styled_box(float_style(box::float_reference_page::normal), 0, 0, 0, 0),
                        1, pi, 20)
           .first;
  pi = add_packed_float(stack_position::top, test::styled_box(float_style(box::float_reference_page::wide), 0, 0, 0, 0),
                        1, pi, 30)
           .first;
  // Only the wide float intrudes on the margins, and it does so by its own height of 30. Although
  // added second, it stands at the page edge; in the order of adding it would end 20 + 30 = 50
  // down.
  EXPECT_EQ(top_left_intrusion(pi), 30);
  EXPECT_EQ(top_right_intrusion(pi), 30);
  EXPECT_EQ(bottom_left_intrusion(pi), 0);
  pi = add_sidenote(box::sidenote_region::leftnote, box::float_position::top, pack::box{}, pi, 100, 0);
  // The left side has the intrusion of 30 plus the note of 100. The right side has no note, so
  // only the intrusion counts.
  EXPECT_EQ(left_notes_used(pi), 130);
  EXPECT_EQ(right_notes_used(pi), 30);

  // Footnotes are written straight into a copy of the packed state, without fitting any. The
  // stored height of 42 excludes the region's padding, and the area adds 4 + 4 to reach 50.
  packed_stuff s = *pi.packed_stuff;
  s.footnotes_boxes = rlist::singleton(pack::box{});
  s.footnotes_height = 42;
  pi.packed_stuff = s;
  EXPECT_EQ(footnotes::footnote_area_height(pi), 50);
  // Footnotes take room from the side notes too: 600 less 130 used at the left and 50 of footnote
  // area leaves 420.
  EXPECT_EQ(left_notes_room(pi), 600 - 130 - 50);
}

}  // namespace
}  // namespace zelvar::pack::packed_stuff
