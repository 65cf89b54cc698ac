#include "pack/flex/row.h"

#include <gtest/gtest.h>

#include <string>

#include "flex_fixture.h"

namespace zelvar::pack::flex::row {
namespace {

namespace bc = prepack::bcontent_alt;
namespace box = css::box;
using areas::area;

using page = test::stage_page;

using test::flow;
using test::item;
using test::leaf;
using test::styled;
using test::with_flex;


template <class F>
prepack::block row_of(std::vector<prepack::block> items, F&& more) {
  return prepack::block{bc::flex_row{prepack::blocks(std::move(items))}, styled(more)};
}

const flexlinebox& line_of(const pack::box& container) {
  return std::get<box_content_alt::flex>(container.box_content).lines->at(0);
}
const std::vector<pack::box>& items_of(const pack::box& container) { return *line_of(container).flexlinebox_items; }

TEST(FlexRow, GrowAndMainAxisPlacement) {
  const with_flex installed;
  const auto grow = [](double g) { return [g](auto&, auto& u) { u.mu_flex_grow.value = g; }; };
  const auto justify = [](box::justify_content j) { return [j](auto&, auto& u) { u.mu_justify_content = j; }; };
  struct row_case {
    const char* what;
    prepack::block row;
    std::vector<double> xs, ws;
  };
  const row_case cases[] = {
      // 150 points free: the second item takes twice the first's share.
      {"grow 1, 2 and 0",
       row_of({item(50, 20, {}, grow(1)), item(50, 40, {}, grow(2)), item(50, 30)}, [](auto&, auto&) {}),
       {0, 100, 250},
       {100, 150, 50}},
      {"centred", row_of({item(50, 20), item(50, 20)}, justify(box::justify_content::center)), {100, 150}, {50, 50}},
      {"space-around", row_of({item(50, 20), item(50, 20)}, justify(box::justify_content::space_around)),
       {50, 200},
       {50, 50}},
      // An auto margin takes the free space; justify-content does nothing.
      {"auto margin",
       row_of({item(50, 20), item(50, 20, {}, [](auto& s, auto&) { s.margin_left = box::margin_auto{}; })},
              justify(box::justify_content::center)),
       {0, 250},
       {50, 50}},
      // Items in reverse: the first item's margin box ends at the right edge.
      {"row-reverse", row_of({item(50, 20), item(60, 20)}, [](auto&, auto& u) {
         u.mu_flex_direction = box::flex_direction::flex_row_reverse;
       }),
       {250, 190},
       {50, 60}},
  };
  for (const row_case& c : cases) {
    const auto out = flow(c.row);
    ASSERT_EQ(out.boxes.size(), 1u) << c.what;
    // Boxes come in visual order; compare them in document order.
    std::vector<pack::box> items = items_of(out.boxes[0]);
    const auto& orders = *line_of(out.boxes[0]).flexlinebox_item_src_orders;
    std::vector<double> xs(items.size()), ws(items.size());
    for (std::size_t k = 0; k < items.size(); ++k) {
      xs[std::size_t(orders[k] - 1)] = items[k].box_x;
      ws[std::size_t(orders[k] - 1)] = items[k].box_w;
    }
    EXPECT_EQ(xs, c.xs) << c.what;
    EXPECT_EQ(ws, c.ws) << c.what;
    EXPECT_TRUE(out.remain.empty()) << c.what;
  }
}

TEST(FlexRow, CrossAxisAlignment) {
  const with_flex installed;
  const auto self = [](box::align_items a) { return [a](auto& s, auto&) { s.align_self = a; }; };
  // A 100-point high row: the stretched item is as high as the row, the
  // others move down by all or half of their free 80 points; the auto top
  // margin takes all of it.
  const auto row = row_of({item(50, 20, {}, self(box::align_items::flex_end)),
                           item(50, 20, {}, self(box::align_items::center)),
                           item(50, 0, {leaf(10)}, self(box::align_items::stretch)),
                           item(50, 20, {}, [](auto& s, auto&) { s.margin_top = box::margin_auto{}; })},
                          [](auto& s, auto&) { s.height = box::width_length{100}; });
  const auto out = flow(row);
  const pack::box& c = out.boxes.at(0);
  EXPECT_EQ(c.box_h, 100);
  const auto& items = items_of(c);
  ASSERT_EQ(items.size(), 4u);
  EXPECT_EQ(items[0].box_y, 420);
  EXPECT_EQ(items[1].box_y, 460);
  EXPECT_EQ(items[2].box_y, 500);
  EXPECT_EQ(items[2].box_h, 100);
  EXPECT_EQ(items[3].box_y, 420);
}

TEST(FlexRow, BaselinesMeetAtTheLowest) {
  const with_flex installed;
  // Without text, an item's baseline is its border-box bottom: the
  // shorter item moves down to end where the taller one ends.
  const auto base = [](auto& s, auto&) { s.align_self = box::align_items::baseline; };
  const auto out = flow(row_of({item(50, 20, {}, base), item(50, 50, {}, base)}, [](auto&, auto&) {}));
  const auto& items = items_of(out.boxes.at(0));
  EXPECT_EQ(items[0].box_y - items[0].box_h, 450);
  EXPECT_EQ(items[1].box_y - items[1].box_h, 450);
  EXPECT_EQ(line_of(out.boxes.at(0)).flexlinebox_baseline, 450);
}

TEST(FlexRow, ItemsContinueInTheirColumns) {
  const with_flex installed;
  // The middle item holds three 300-point blocks: it breaks inside the
  // second; the short items end on the first page and keep their columns.
  // The stretched first item runs down to the row's bottom on both pages.
  const auto row = row_of({item(50, 0, {leaf(20)}, [](auto&, auto&) {}),
                           item(50, 0, {leaf(300), leaf(300), leaf(300)},
                                [](auto& s, auto&) { s.align_self = box::align_items::flex_start; }),
                           item(50, 20)},
                          [](auto&, auto&) {});
  const auto one = flow(row);
  ASSERT_EQ(one.boxes.size(), 1u);
  const auto& first = items_of(one.boxes.at(0));
  ASSERT_EQ(first.size(), 3u);
  EXPECT_EQ(first[0].box_x, 0);
  EXPECT_EQ(first[1].box_x, 50);
  EXPECT_EQ(first[2].box_x, 100);
  EXPECT_EQ(first[0].box_y - first[0].box_h, first[1].box_y - first[1].box_h);
  EXPECT_EQ(first[2].box_h, 20);
  ASSERT_FALSE(one.remain.empty());

  const auto two = flow(one.remain);
  ASSERT_EQ(two.boxes.size(), 1u);
  const auto& second = items_of(two.boxes.at(0));
  ASSERT_EQ(second.size(), 2u);  // the stretched column's empty box and the rest of the tall item
  EXPECT_EQ(second[0].box_x, 0);
  EXPECT_EQ(second[1].box_x, 50);
  EXPECT_EQ(second[1].box_y, 500);
  EXPECT_EQ(second[0].box_y - second[0].box_h, second[1].box_y - second[1].box_h);
  EXPECT_EQ(second[1].box_h, 400);  // the 100 points left of the second block, then the third
  EXPECT_TRUE(two.remain.empty());
}

TEST(FlexRow, UnbreakableItemTallerThanThePage) {
  const with_flex installed;
  // 800 points that must not break, in 500 points of an empty page: the
  // row is placed rather than refused for ever.
  const auto whole = styled([](auto& s, auto& u) {
    s.height = box::width_length{800};
    u.mu_page_break_inside = box::page_break::avoid;
  });
  const auto row = row_of({item(50, 0, {prepack::block{bc::blocks{}, whole}}, [](auto&, auto&) {}), item(50, 20)},
                          [](auto&, auto&) {});
  auto out = flow(row);
  ASSERT_EQ(out.boxes.size(), 1u);
  ASSERT_EQ(items_of(out.boxes[0]).size(), 2u);
  // Whatever block layout makes of the item, the row comes to an end.
  int fragments = 1;
  while (!out.remain.empty() && fragments < 5) {
    out = flow(out.remain);
    ASSERT_EQ(out.boxes.size(), 1u);
    ++fragments;
  }
  EXPECT_TRUE(out.remain.empty());
}

TEST(FlexRow, IntrinsicWidths) {
  const page p;
  const auto sizes = [&](std::vector<prepack::block> items) {
    const auto [r, after] = make_flex_row(physical_axis::ax_horizontal, *css::style::initial_style(), std::nullopt,
                                          std::nullopt, std::nullopt, items, p.pi);
    return flex_row_intrinsic_sizes(physical_axis::ax_horizontal, true, std::nullopt, r);
  };
  // Fixed widths that cannot shrink: the sum of the outer widths.
  const auto padded = [](auto& s, auto&) { s.padding_left = box::padding_length{5}; };
  EXPECT_EQ(sizes({item(30, 10), item(40, 10, {}, padded)}), std::pair(75.0, 75.0));
  // A basis of 20 under content 100 wide (no automatic minimum): grown to
  // its content only when it may grow.
  const auto basis = [](double grow) {
    return [grow](auto& s, auto& u) {
      s.width = box::width_auto{};
      u.mu_flex_basis = box::flex_basis_length{20};
      u.mu_flex_grow.value = grow;
      u.mu_min_width = box::min_width_length{0};
    };
  };
  const auto wide = [] {
    return prepack::block{bc::blocks{}, styled([](auto& s, auto&) { s.width = box::width_length{100}; })};
  };
  EXPECT_EQ(sizes({item(0, 10, {wide()}, basis(1))}), std::pair(100.0, 100.0));
  EXPECT_EQ(sizes({item(0, 10, {wide()}, basis(0))}), std::pair(20.0, 20.0));
  EXPECT_EQ(sizes({}), std::pair(0.0, 0.0));
  // The stage's measure of a container not yet resolved.
  stages::registry r;
  flex_stages::add_flex_stages(r);
  const stages::para_widths w = r.flex_min_max(p.pi, row_of({item(30, 10), item(40, 10, {}, padded)}, [](auto&, auto&) {}));
  EXPECT_EQ(std::pair(w.min, w.max), std::pair(75.0, 75.0));
}

}  // namespace
}  // namespace zelvar::pack::flex::row
