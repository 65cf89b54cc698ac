#include "pack/flex/rows.h"

#include <gtest/gtest.h>

#include <string>

#include "flex_fixture.h"

namespace zelvar::pack::flex::rows {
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

prepack::block card() { return item(100, 20); }
std::vector<prepack::block> items(int n) { return std::vector<prepack::block>(std::size_t(n), card()); }

// A wrapping row 250 points wide.
template <class F>
prepack::block rows_of(std::vector<prepack::block> children, F&& more) {
  return prepack::block{bc::flex_rows{prepack::blocks(std::move(children))}, styled([&](auto& s, auto& u) {
                          s.width = box::width_length{250};
                          u.mu_flex_wrap = box::flex_wrap::flex_wrap;
                          more(s, u);
                        })};
}
prepack::block rows_of(std::vector<prepack::block> children) {
  return rows_of(std::move(children), [](auto&, auto&) {});
}

const flexlineboxes& lines_of(const pack::box& container) {
  return std::get<box_content_alt::flex>(container.box_content).lines;
}

// Each line's top with the x of its items, in the order of the boxes.
struct line_shape {
  double top;
  std::vector<double> xs;
  friend bool operator==(const line_shape&, const line_shape&) = default;
};
std::vector<line_shape> shape(const pack::box& container) {
  std::vector<line_shape> out;
  for (const flexlinebox& l : *lines_of(container)) {
    line_shape s{l.flexlinebox_y, {}};
    for (const pack::box& b : *l.flexlinebox_items) s.xs.push_back(b.box_x);
    out.push_back(std::move(s));
  }
  return out;
}
void PrintTo(const line_shape& s, std::ostream* os) {
  *os << "{" << s.top << ":";
  for (double x : s.xs) *os << " " << x;
  *os << "}";
}

TEST(FlexRows, LinesBreakAndAlign) {
  const with_flex installed;
  const auto justify = [](box::justify_content j) { return [j](auto&, auto& u) { u.mu_justify_content = j; }; };
  const auto content = [](box::align_content v, double h) {
    return [v, h](auto& s, auto& u) {
      u.mu_align_content = v;
      s.height = box::width_length{h};
    };
  };
  struct rows_case {
    const char* what;
    prepack::block rows;
    std::vector<line_shape> lines;
  };
  const rows_case cases[] = {
      // Five 100-point items in 250 points: two, two and one.
      {"wrap 2-2-1", rows_of(items(5)), {{500, {0, 100}}, {480, {0, 100}}, {460, {0}}}},
      // The last line's single item sits at the start.
      {"space-between",
       rows_of(items(5), justify(box::justify_content::space_between)),
       {{500, {0, 150}}, {480, {0, 150}}, {460, {0}}}},
      // 100 points free over two lines: 50 above the first, none between.
      {"align-content center",
       rows_of(items(4), content(box::align_content::center, 140)),
       {{450, {0, 100}}, {430, {0, 100}}}},
      {"align-content space-between",
       rows_of(items(5), content(box::align_content::space_between, 100)),
       {{500, {0, 100}}, {460, {0, 100}}, {420, {0}}}},
      // The first line ends up lowest; free space goes above the lines.
      {"wrap-reverse",
       rows_of(items(5), [](auto&, auto& u) { u.mu_flex_wrap = box::flex_wrap::flex_wrap_reverse; }),
       {{500, {0}}, {480, {0, 100}}, {460, {0, 100}}}},
      {"wrap-reverse with flex-start",
       rows_of(items(4),
               [](auto& s, auto& u) {
                 u.mu_flex_wrap = box::flex_wrap::flex_wrap_reverse;
                 u.mu_align_content = box::align_content::flex_start;
                 s.height = box::width_length{100};
               }),
       {{440, {0, 100}}, {420, {0, 100}}}},
      // An item wider than the container is alone on its line; a forced
      // break starts a line even where the item would fit.
      {"wide item and forced break",
       rows_of({card(), item(300, 20), item(50, 20),
                item(50, 20, {}, [](auto&, auto& u) { u.mu_page_break_before = box::page_break::always; })}),
       {{500, {0}}, {480, {0}}, {460, {0}}, {440, {0}}}},
  };
  for (const rows_case& c : cases) {
    const auto out = flow(c.rows);
    ASSERT_EQ(out.boxes.size(), 1u) << c.what;
    EXPECT_EQ(shape(out.boxes[0]), c.lines) << c.what;
    EXPECT_TRUE(out.remain.empty()) << c.what;
  }
}

TEST(FlexRows, StretchedLinesGrowTheirItems) {
  const with_flex installed;
  // 90 points free over three lines: each line grows by 30 and its
  // stretched items with it.
  const auto stretchy = [] {
    return item(100, 0, {leaf(20)}, [](auto& s, auto&) { s.align_self = box::align_items::stretch; });
  };
  const auto rows = rows_of({stretchy(), stretchy(), stretchy(), stretchy(), stretchy()}, [](auto& s, auto& u) {
    u.mu_align_content = box::align_content::stretch;
    s.height = box::width_length{150};
  });
  const auto out = flow(rows);
  ASSERT_EQ(out.boxes.size(), 1u);
  EXPECT_EQ(out.boxes[0].box_h, 150);
  const auto& lines = *lines_of(out.boxes[0]);
  ASSERT_EQ(lines.size(), 3u);
  for (std::size_t k = 0; k < 3; ++k) {
    EXPECT_EQ(lines[k].flexlinebox_y, 500 - 50.0 * double(k));
    EXPECT_EQ(lines[k].flexlinebox_h, 50);
    for (const pack::box& b : *lines[k].flexlinebox_items) EXPECT_EQ(b.box_h, 50);
  }
}

TEST(FlexRows, AcrossPages) {
  const with_flex installed;
  // 45 points of room: two lines fit, the third does not. Items that must
  // not break go whole to the next page as a new line.
  const auto whole = [](auto&, auto& u) { u.mu_page_break_inside = box::page_break::avoid; };
  const auto unbroken = [&] { return item(100, 20, {}, whole); };
  {
    const auto one = flow(rows_of({unbroken(), unbroken(), unbroken(), unbroken(), unbroken()}), 455);
    ASSERT_EQ(one.boxes.size(), 1u);
    EXPECT_EQ(shape(one.boxes[0]), (std::vector<line_shape>{{500, {0, 100}}, {480, {0, 100}}}));
    ASSERT_FALSE(one.remain.empty());
    const auto two = flow(one.remain);
    ASSERT_EQ(two.boxes.size(), 1u);
    EXPECT_EQ(shape(two.boxes[0]), (std::vector<line_shape>{{500, {0}}}));
    EXPECT_TRUE(two.remain.empty());
  }
  // Items that may break: the third line is cut at the page's foot and
  // its item goes on, in its column, at the top of the next page.
  {
    const auto one = flow(rows_of(items(5)), 455);
    ASSERT_EQ(one.boxes.size(), 1u);
    const auto& lines = *lines_of(one.boxes[0]);
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[2].flexlinebox_y, 460);
    EXPECT_EQ(lines[2].flexlinebox_h, 5);
    ASSERT_FALSE(one.remain.empty());
    const auto two = flow(one.remain);
    ASSERT_EQ(two.boxes.size(), 1u);
    const auto& next = *lines_of(two.boxes[0]);
    ASSERT_EQ(next.size(), 1u);
    ASSERT_EQ(next[0].flexlinebox_items->size(), 1u);
    const pack::box& rest = next[0].flexlinebox_items->front();
    EXPECT_EQ(rest.box_y, 500);
    EXPECT_EQ(rest.box_h, 15);
    EXPECT_TRUE(two.remain.empty());
  }
  // wrap-reverse split across pages keeps the first line at the top.
  {
    const auto one = flow(rows_of({unbroken(), unbroken(), unbroken(), unbroken(), unbroken()},
                                  [](auto&, auto& u) { u.mu_flex_wrap = box::flex_wrap::flex_wrap_reverse; }),
                          455);
    ASSERT_EQ(one.boxes.size(), 1u);
    EXPECT_EQ(shape(one.boxes[0]), (std::vector<line_shape>{{500, {0, 100}}, {480, {0, 100}}}));
  }
}

TEST(FlexRows, RefusesWhenTheFirstLineCannotStart) {
  // On a page that already holds content, a first line whose items cannot
  // break and do not fit packs nothing, and nothing is lost.
  const page p(false);
  const auto rows = rows_of({item(100, 50, {}, [](auto&, auto& u) {
    u.mu_page_break_inside = box::page_break::avoid;
  })});
  const auto [made, after] = make_flex_rows(250, std::nullopt, std::nullopt,
                                            *std::get<bc::flex_rows>(rows.block_content).items, p.pi);
  used_style::used_style u;
  u.used_width = 250;
  const with_flex installed;
  const auto r = pack_flex_rows(prepack::element_type_alt::original{}, false, *rows.block_style, u,
                                margin_collapsing::initial_gap, margin_collapsing::initial_gap, made,
                                areas::from_area(area{500, 470, 0, 300}), after);
  EXPECT_TRUE(std::holds_alternative<block::bcontent_res_alt::none>(r.res));
  EXPECT_EQ(r.areas.container.top, 500);
  EXPECT_TRUE(flex_rows_has_inflow_content(made));
}

TEST(FlexRows, IntrinsicWidths) {
  const page p;
  const auto sizes = [&](std::vector<prepack::block> children, bool wraps) {
    const auto s = styled([&](auto&, auto& u) {
      if (wraps) u.mu_flex_wrap = box::flex_wrap::flex_wrap;
    });
    const auto [r, after] = make_flex_rows(std::nullopt, std::nullopt, std::nullopt, children, p.pi);
    return flex_rows_intrinsic_sizes(true, false, *s, std::nullopt, r);
  };
  const auto broken = item(50, 20, {}, [](auto&, auto& u) { u.mu_page_break_before = box::page_break::always; });
  // Lines end only at forced breaks: the widest line is 30 + 40; a
  // wrapping container's minimum is its widest item.
  EXPECT_EQ(sizes({item(30, 20), item(40, 20), broken}, true), std::pair(50.0, 70.0));
  EXPECT_EQ(sizes({item(30, 20), item(40, 20), item(50, 20)}, true), std::pair(50.0, 120.0));
  EXPECT_EQ(sizes({}, true), std::pair(0.0, 0.0));
  // The stage's measure of a container not yet made.
  stages::registry reg;
  flex_stages::add_flex_stages(reg);
  const auto w = reg.flex_min_max(p.pi, rows_of({item(30, 20), item(40, 20)}));
  EXPECT_EQ(std::pair(w.min, w.max), std::pair(40.0, 70.0));
}

TEST(FlexRows, ContainersNestedToTheDeepestLevelPack) {
  const with_flex installed;
  // Box preparation flattens nesting below 512 levels: containers nested
  // that deep pack without exhausting the stack, and in time linear in
  // the depth (a line packs its items twice; the nested levels must not
  // each double the work).
  enum class model { wrapping_rows, single_rows, columns, mixed };
  for (const model m : {model::wrapping_rows, model::single_rows, model::columns, model::mixed}) {
    prepack::block b = leaf(10);
    for (int k = 0; k < 512; ++k) {
      const model here = m == model::mixed ? model(k % 3) : m;
      prepack::bcontent c;
      const prepack::blocks children(std::vector{b});
      switch (here) {
        case model::wrapping_rows: c = bc::flex_rows{children}; break;
        case model::single_rows: c = bc::flex_row{children}; break;
        default: c = bc::flex_col{children}; break;
      }
      b = prepack::block{std::move(c), styled([&](auto&, auto& u) {
                           if (here == model::wrapping_rows) u.mu_flex_wrap = box::flex_wrap::flex_wrap;
                           if (here == model::columns) u.mu_flex_direction = box::flex_direction::flex_column;
                         })};
    }
    const auto out = flow(b);
    ASSERT_EQ(out.boxes.size(), 1u) << int(m);
    EXPECT_EQ(out.boxes[0].box_h, 10) << int(m);
    EXPECT_TRUE(out.remain.empty()) << int(m);
  }
}

}  // namespace
}  // namespace zelvar::pack::flex::rows
