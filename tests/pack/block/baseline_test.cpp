/*
 * Checks which baseline a packed box reports: first for ordinary content, then for inline blocks
 * and inline tables, and last through outside list markers, whose baseline has to meet the item's
 * first line. The helpers build finished boxes by hand, so the first two tests pack nothing, while
 * the last one runs pack_list_item. Baselines are y coordinates on the page, and y falls going
 * down, so the first line has the largest value.
 */
#include "pack/block/baseline.h"

#include <gtest/gtest.h>

#include <optional>

#include "pack/block/list_item.h"
#include "pack/block/stages.h"
#include "pack/stage_fixture.h"
#include "style_fixture.h"

namespace zelvar::pack::baseline {
namespace {

namespace bx = box_content_alt;
namespace bc = prepack::bcontent_alt;
namespace mc = margin_collapsing;
using areas::area;
using test::leaf;
using test::page;
using test::styled;

// By default the box reaches from 100 down to 50; the inline block cases depend on that bottom
// edge.
box with(box_content c, double y = 100, double h = 50, css::style::style_ptr s = css::style::initial_style()) {
  box b;
  b.box_y = y;
  b.box_h = h;
  b.box_content = std::move(c);
  b.box_style = std::move(s);
  return b;
}

// The bases are page coordinates listed from the top line down, not offsets from y.
box lines(std::vector<double> bases, double y = 100, double h = 50,
          css::style::style_ptr s = css::style::initial_style()) {
  std::vector<parabox> items;
  for (double b : bases) {
    linebox l;
    l.linebox_base = b;
    items.push_back(l);
  }
  return with(bx::para{paraboxes(std::move(items))}, y, h, std::move(s));
}

box list_of_boxes(std::vector<box> kids, double y = 100, double h = 50,
                  css::style::style_ptr s = css::style::initial_style()) {
  return with(bx::boxes{boxes(std::move(kids))}, y, h, std::move(s));
}

// The row has no cells, so a table's baseline in these tests can come only from the base stored
// here.
rowbox row(double base) { return rowbox{with(bx::table_row{}), base}; }

box table_of(std::vector<double> bases, css::style::style_ptr s = css::style::initial_style()) {
  tablebox t;
  std::vector<rowbox> rows;
  for (double b : bases) rows.push_back(row(b));
  t.tbody = rowboxes(std::move(rows));
  return with(bx::table{shared<tablebox>(std::move(t))}, 100, 50, std::move(s));
}

const auto floated = styled([](css::style::style& s) { s.float_placement = css::box::float_placement_left{}; });
const auto absolute = styled([](css::style::style& s) { s.position = css::box::position_absolute{}; });

TEST(Baselines, FirstAndLastByContent) {
  svgbox drawing;
  drawing.svgbox_pos = {0, 100};
  drawing.svgbox_size = {10, 40};
  drawing.svgbox_ud = zelvar::util::ud{30, 10};
  struct row {
    const char* name;
    box b;
    std::optional<double> first;
  };
  // The floated line at 95 is higher than the one at 80 and still must not win. The drawing starts
  // at 100 and its baseline is 30 lower, at 70. An image has no baseline, so the nested case moves
  // on to the next box and finds 60.
  const row rows[] = {
      {"lines", lines({90, 70, 50}), 90},
      {"out-of-flow boxes skipped", list_of_boxes({lines({95}, 100, 50, floated), lines({80})}), 80},
      {"nested, past boxes without one", list_of_boxes({with(bx::image{}), list_of_boxes({lines({60, 40})})}), 60},
      {"with positioned boxes", with(bx::with_abs{shared<box_content>(bx::boxes{boxes({lines({77})})}), {}}), 77},
      {"table: first row", table_of({88, 66}), 88},
      {"svg: its own baseline", with(bx::svg{shared<svgbox>(drawing)}), 70},
      {"image: none", with(bx::image{}), std::nullopt},
  };
  for (const row& r : rows) EXPECT_EQ(box_baseline(r.b), r.first) << r.name;
  // An absolute box gives nothing even when asked directly, although it has a line at 90.
  EXPECT_EQ(box_baseline(lines({90}, 100, 50, absolute)), std::nullopt);
}

TEST(Baselines, InlineBoxes) {
  const auto p = css::style::initial_style();
  // An inline block aligns on its last line, unless it lies below the box.
  const auto inline_block = styled([](css::style::style& s) { s.display.kind = css::box::display_kind::inline_block; });
  // The last line, 60, is above the bottom edge at 50, so it is taken rather than the first.
  EXPECT_EQ(inline_box_baseline(*p, lines({90, 60}, 100, 50, inline_block)), 60);
  // The last line, 40, is below the bottom edge at 50; the result is empty and does not fall back
  // to 90.
  EXPECT_EQ(inline_box_baseline(*p, list_of_boxes({lines({90, 40})}, 100, 50, inline_block)), std::nullopt);
  // An inline table picks its row by the table baseline: from the top,
  // from the bottom, none for 0, the first row when out of range.
  const auto wrapper = styled([](css::style::style& s) { s.display.kind = css::box::display_kind::inline_table; });
  // With rows at 90, 80 and 70, 2 picks 80 and -1 picks 70. Both 5 and -4 point past the three
  // rows and give 90.
  for (const auto& [n, expected] : std::vector<std::pair<std::int64_t, std::optional<double>>>{
           {1, 90}, {2, 80}, {-1, 70}, {0, std::nullopt}, {5, 90}, {-4, 90}}) {
    // The number is set on the inner table's style; the wrapper only makes the whole an inline
    // table.
    const auto t = styled([&](css::style::style& s) {
      test::change_uninh(s, [&](css::style::misc_uninh_props& u) { u.mu_table_baseline = n; });
    });
    // An empty box comes before the table, so taking the first child would find no rows.
    const box b = with(bx::table_anony_box{boxes({list_of_boxes({}), table_of({90, 80, 70}, t)})}, 100, 50, wrapper);
    EXPECT_EQ(inline_box_baseline(*p, b), expected) << n;
  }
}

prepack::block para_block(const css::style::style_ptr& s) { return prepack::block{bc::para{prepack::para{}}, s}; }

// Passing no marker still yields an outside marker, only with its block unset.
prepack::list_item outside(std::vector<prepack::block> content, std::optional<prepack::block> marker) {
  prepack::marker_alt::outside m;
  if (marker) m.block = shared<prepack::block>(*marker);
  return prepack::list_item{m, prepack::blocks(std::move(content))};
}

TEST(ListItems, OutsideMarkers) {
  // Must be a named local: a temporary would be gone before the first call to pack.
  const test::with_stages doubles(test::one_line_paras);
  const page p;
  // A fresh copy is changed, so the padding does not leak into the style that zero_used_style
  // returns.
  auto u = std::make_shared<used_style::used_style>(*used_style::zero_used_style());
  u->used_padding_left = 10;
  const used_style::used_style_ptr used = u;
  const auto item_style = css::style::initial_style();
  const areas::areas body = areas::from_area(area{500, 0, 0, 200});
  const auto marker_style = styled([](css::style::style& s) {
    s.width = css::box::width_length{20};
    s.height = css::box::width_length{30};
  });
  auto pack = [&](const prepack::list_item& item) {
    return list_item::pack_list_item(used, *item_style, false, std::nullopt, item, p.pi, mc::initial_gap,
                                     mc::initial_gap, body);
  };
  // std::get throws on any other alternative, so an item that did not pack into a list fails the
  // test here.
  auto listbox_of = [](const block::packed<block::bcontent_res>& r) -> const listbox& {
    const auto& m = std::get<block::bcontent_res_alt::packed_main>(r.res);
    return *std::get<bx::list>(m.content).item;
  };
  const auto tall = styled([](css::style::style& s) { s.height = css::box::width_length{300}; });

  // Baseline on the first line's baseline, outside the item's padding.
  const auto on_line = pack(outside({para_block(item_style)}, para_block(marker_style)));
  const listbox& l1 = listbox_of(on_line);
  ASSERT_TRUE(l1.markerbox.has_value());
  // The body starts at 500, so the first line's baseline is 12 below the top, and the marker's
  // must equal it.
  EXPECT_DOUBLE_EQ(*box_baseline(*l1.markerbox), 488);
  // The right edge is the body's left edge, 0, less the padding of 10; being 20 wide, the marker
  // starts at -30.
  EXPECT_DOUBLE_EQ(l1.markerbox->box_x + l1.markerbox->box_w, -10);
  EXPECT_DOUBLE_EQ(l1.markerbox->box_w, 20);

  // Content without a baseline: the bottoms line up.
  // The packed result owns the box: it must outlive the reference.
  const auto bottoms = pack(outside({leaf(tall)}, para_block(marker_style)));
  const listbox& l2 = listbox_of(bottoms);
  // The leaf ends at 500 - 300 = 200, so the marker, 30 high, has its top at 230 and not at 500.
  EXPECT_DOUBLE_EQ(l2.markerbox->box_y - l2.markerbox->box_h, 200);

  // Broken across pages: the rest keeps an outside marker with no block.
  const auto broken = pack(outside({leaf(tall), leaf(tall)}, para_block(marker_style)));
  const auto& m = std::get<block::bcontent_res_alt::packed_main>(broken.res);
  const auto& rest = std::get<block::remaining<prepack::bcontent>>(m.rest).rest;
  const auto& marker = std::get<bc::list_item>(rest).value->marker;
  // The marker went out with the first part; a block kept here would be drawn again beside the
  // rest.
  EXPECT_FALSE(std::get<prepack::marker_alt::outside>(marker).block.has_value());
  EXPECT_TRUE(listbox_of(broken).markerbox.has_value());

  // An empty item still takes the marker's height.
  const auto empty = pack(outside({}, para_block(marker_style)));
  EXPECT_DOUBLE_EQ(listbox_of(empty).markerbox->box_y, 500);
  // With no content, the marker alone moves the top for what follows: 500 - 30 = 470. Otherwise
  // the next item would overlap it.
  EXPECT_DOUBLE_EQ(empty.areas.container.top, 470);
}

}  // namespace
}  // namespace zelvar::pack::baseline
