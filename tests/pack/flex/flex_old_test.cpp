#include "pack/flex/flex_old.h"

#include <gtest/gtest.h>

#include "flex_fixture.h"

namespace zelvar::pack::flex_old {
namespace {

namespace bc = prepack::bcontent_alt;
namespace box = css::box;
using areas::area;

using page = test::stage_page;

using test::styled;
using test::with_flex;

// An item of the given width and height, no margins, borders or paddings.
template <class F>
prepack::block item(double w, double h, F&& more) {
  return prepack::block{bc::blocks{}, styled([&](auto& s, auto& u) {
                          s.width = box::width_length{w};
                          s.height = box::width_length{h};
                          u.mu_min_height = box::min_width_length{0};
                          more(s, u);
                        })};
}
prepack::block item(double w = 80, double h = 40) {
  return item(w, h, [](auto&, auto&) {});
}

// A wrapping column container 300 points wide.
template <class F>
prepack::block column_of(std::vector<prepack::block> items, F&& more) {
  return prepack::block{bc::flex{setup_flex(prepack::blocks(std::move(items)))}, styled([&](auto& s, auto& u) {
                          s.width = box::width_length{300};
                          u.mu_flex_direction = box::flex_direction::flex_column;
                          u.mu_flex_wrap = box::flex_wrap::flex_wrap;
                          u.mu_align_content = box::align_content::flex_start;
                          more(s, u);
                        })};
}

// The container packed alone in a flow 300 points wide, from 500 down.
pack::box packed(const prepack::block& b, bool whole = true) {
  const test::flow_result r = test::flow(b);
  if (whole) {
    EXPECT_TRUE(r.remain.empty());
  }
  return r.boxes.at(0);
}

// Each line's x and width, with its items' (y, h).
struct line_shape {
  double x, w;
  std::vector<std::pair<double, double>> items;
  friend bool operator==(const line_shape&, const line_shape&) = default;
};
void PrintTo(const line_shape& s, std::ostream* os) {
  *os << "{x " << s.x << " w " << s.w << ":";
  for (auto [y, h] : s.items) *os << " (" << y << "," << h << ")";
  *os << "}";
}
std::vector<line_shape> shape(const pack::box& container) {
  std::vector<line_shape> out;
  for (const flexlinebox& l : *std::get<box_content_alt::flex>(container.box_content).lines) {
    line_shape s{l.flexlinebox_x, l.flexlinebox_w, {}};
    for (const pack::box& b : *l.flexlinebox_items) s.items.emplace_back(b.box_y, b.box_h);
    out.push_back(std::move(s));
  }
  return out;
}

TEST(FlexOldColumns, LinesSizesAndPlaces) {
  const with_flex installed;
  const auto height = [](double h) { return [h](auto& s, auto&) { s.height = box::width_length{h}; }; };
  const auto grow = [](double g) {
    return [g](auto& s, auto& u) {
      u.mu_flex_grow.value = g;
      s.height = box::width_auto{};
      u.mu_flex_basis = box::flex_basis_length{30};
    };
  };
  struct column_case {
    const char* what;
    prepack::block column;
    double height;
    std::vector<line_shape> lines;
  };
  const column_case cases[] = {
      // 40 + 40 fit in 100; the third item opens a second line.
      {"two lines", column_of({item(), item(), item()}, height(100)), 100,
       {{0, 80, {{500, 40}, {460, 40}}}, {80, 80, {{500, 40}}}}},
      // Without a height the container takes its items' max-content height.
      {"auto height", column_of({item(), item(), item()}, [](auto&, auto&) {}), 120,
       {{0, 80, {{500, 40}, {460, 40}, {420, 40}}}}},
      // 30 points of free width over three lines: each 10 wider.
      {"align-content stretch",
       column_of({item(), item(), item()},
                 [](auto& s, auto& u) {
                   s.height = box::width_length{40};
                   s.width = box::width_length{270};
                   u.mu_align_content = box::align_content::stretch;
                 }),
       40, {{0, 90, {{500, 40}}}, {90, 90, {{500, 40}}}, {180, 90, {{500, 40}}}}},
      // Free width goes before the first line, and lines run right to left.
      {"wrap-reverse",
       column_of({item(), item(), item()},
                 [](auto& s, auto& u) {
                   s.height = box::width_length{80};
                   u.mu_flex_wrap = box::flex_wrap::flex_wrap_reverse;
                 }),
       80, {{140, 80, {{500, 40}}}, {220, 80, {{500, 40}, {460, 40}}}}},
      // In a line of 100: the growing item takes the 40 free points.
      {"grow within a line",
       column_of({item(80, 0, grow(1)), item(80, 0, grow(0))}, height(100)), 100,
       {{0, 80, {{500, 70}, {430, 30}}}}},
      {"justify-content center",
       column_of({item()},
                 [](auto& s, auto& u) {
                   s.height = box::width_length{100};
                   u.mu_justify_content = box::justify_content::center;
                 }),
       100, {{0, 80, {{470, 40}}}}},
  };
  for (const column_case& c : cases) {
    const pack::box b = packed(c.column);
    EXPECT_EQ(b.box_h, c.height) << c.what;
    EXPECT_EQ(shape(b), c.lines) << c.what;
  }
}

TEST(FlexOldColumns, AnItemTallerThanTheBodyIsPlacedOverflowing) {
  const with_flex installed;
  // Measuring lays the item out in the 800-point body area; it must not
  // break and does not fit, yet the job goes on and the item is placed.
  // The item after it would be drawn below the page's foot, in a
  // container that is never split: it is left out.
  const auto tall = item(80, 2000, [](auto&, auto& u) { u.mu_page_break_inside = box::page_break::avoid; });
  // (Block layout may carry the rest of the container's own height on.)
  const pack::box b = packed(column_of({tall, item()}, [](auto&, auto&) {}), false);
  EXPECT_EQ(shape(b), (std::vector<line_shape>{{0, 80, {{500, 2000}}}}));
}

TEST(FlexOldColumns, AContainerThatDoesNotFitMovesWhole) {
  const with_flex installed;
  // On a page that holds content, a container 120 high in 100 points of
  // room packs nothing; on an empty page it is placed.
  const auto column = column_of({item(), item(), item()}, [](auto&, auto&) {});
  for (const bool empty : {false, true}) {
    const page p(empty);
    stages::registry r;
    flex_stages::add_flex_stages(r);
    auto used = std::make_shared<used_style::used_style>();
    const stages::sized_flex f = r.compute_flex(p.pi, column, std::nullopt, used, 300);
    EXPECT_EQ(f.used->used_height, 120);
    EXPECT_EQ(f.used->used_width, 300);
    const auto out = pack_flex(*column.block_style, *f.used, f.pi, areas::from_area(area{100, 0, 0, 300}),
                               *std::get<bc::flex>(f.block.block_content).value.ptr());
    EXPECT_EQ(std::holds_alternative<block::bcontent_res_alt::none>(out.res), !empty) << empty;
    // Its widths are those of its one line.
    EXPECT_EQ(flex_intrinsic_sizes(*column.block_style, *std::get<bc::flex>(f.block.block_content).value.ptr(), 5), 85);
  }
}

TEST(FlexOldColumns, SetUpSortsByOrderAndKeepsSourceOrders) {
  const auto ordered = [](std::int64_t o) { return item(80, 40, [o](auto&, auto& u) { u.mu_order = o; }); };
  const auto set = setup_flex(prepack::blocks(std::vector{ordered(2), ordered(1), ordered(1)}));
  const auto& s = std::get<computed_flex_alt::computed_flex_setup>(*set.ptr()).value;
  EXPECT_EQ(s.flex_setup_item_src_orders, (std::vector<std::int64_t>{2, 3, 1}));
}

}  // namespace
}  // namespace zelvar::pack::flex_old
