/*
 * Puts floats into a page state, runs the placement and checks where each came to rest, what still
 * waits and how much room the flow keeps. The helpers `pending` and `column_float` return a new
 * state with one more float waiting, and `in_column` turns a state into a three-column one. States
 * go in by const reference and come back changed, so a test must carry the returned one forward to
 * see the effect. Page floats and sidenotes come first, then column floats, whose calls share the
 * number 7.
 */
#include "pack/furniture/page_floats.h"

#include <gtest/gtest.h>

#include <string>

#include "base/rlist.h"
#include "fixture.h"
#include "pack/furniture/packed_stuff.h"
#include "pack/paginator/columns.h"
#include "support/kept_log.h"

namespace zelvar::pack::page_floats {
namespace {

namespace box = css::box;
using box::float_position;

// The defaults describe a plain 100 point top float, so a case names just what differs. Designated
// initialisers have to follow the order of declaration, so moving a field here can stop the cases
// below from compiling.
struct float_spec {
  double height = 100;
  float_position position = float_position::top;
  box::float_modifier modifier = box::float_modifier::normal;
  // Height at which the float was met in the flow. `body` runs from 100 to 700 with its middle at
  // 400, so a snap float met at 600 goes up and one met at 300 goes down.
  double natural = 600;
  box::clear clear = box::clear::none;
  box::float_policy policy = box::float_policy::normal;
  std::int64_t defer_pages = 0;
  bool auto_top = false;
  std::optional<box::float_reference> reference{};
  box::float_tail tail = box::float_tail::keep;
};

// A page float of the given height met in the flow.
page_info pending(const page_info& pi, const float_spec& f) {
  const auto s = test::styled([&](css::style::style& st) {
    st.height = box::width_length{f.height};
    if (f.auto_top) st.margin_top = box::margin_auto{};
    test::change_uninh(st, [&](css::style::misc_uninh_props& u) {
      u.mu_clear = f.clear;
      u.mu_float_policy = f.policy;
      u.mu_float_defer_page = box::float_defer_page{f.defer_pages, box::float_defer_side::either};
      u.mu_float_tail = f.tail;
      if (f.reference) u.mu_float_reference = *f.reference;
    });
  });
  // The block is empty: its size comes from the style's height alone, which makes the expected
  // numbers exact. Block and call take the same style, so both see the same properties.
  const prepack::block b{prepack::bcontent_alt::blocks{}, s};
  return add_page_float(pi, shared<prepack::block>(b), *s, f.position, f.modifier, f.natural);
}

struct page {
  // Declared before `pi`, whose general part holds a log made from this handle, so it is built
  // first and destroyed last.
  zelvar::test::kept_log log;
  page_info pi;
  page() {
    pi = test::page_setup().make();
    general g = *pi.general;
    g.log = held<log::log>(std::make_shared<const log::log>(log.handle));
    pi.general = g;
  }
};

const areas::areas body = areas::from_area({700, 100, 100, 500});

// Tops of the top and bottom stacks, page edge first, and what is pending.
struct outcome {
  std::vector<double> tops, bottoms;
  std::size_t pending = 0;
  double flow_bottom = 0;
};
outcome place(const page_info& pi) {
  const auto [next, a, how] = place_page_floats(pi, body);
  outcome o;
  for (const auto& f : *next.packed_stuff->tops.pf_boxes) o.tops.push_back(f.box.box_y);
  for (const auto& f : *next.packed_stuff->bottoms.pf_boxes) o.bottoms.push_back(f.box.box_y);
  // Counted in the returned state, since the one passed in still lists the floats that were
  // placed.
  o.pending = rlist::to_list(next.accum->page_floats).size();
  // A top float raises this edge just as a bottom one does: what shrinks is the height left for
  // the flow. One of each, 100 high, takes it from 100 to 300.
  o.flow_bottom = a.container.bottom;
  return o;
}

TEST(PageFloats, PlacedByPositionClearAndOrder) {
  struct place_case {
    const char* what;
    std::vector<float_spec> floats;
    std::size_t tops, bottoms, pending;
    double flow_bottom;  // how far the flow's bottom rises
  };
  // `{{}}` is a list of one default float, not an empty list. In the in-order case the first float
  // waits for the next page, the second is held behind it, and the third, which keeps no order, is
  // placed: one top, two pending. An auto margin fills the area, so the bottom rises by 600 and
  // meets the top at 700.
  const place_case cases[] = {
      {"a top float takes its height from the flow", {{}}, 1, 0, 0, 100},
      {"top or bottom goes to the top", {{.position = float_position::top_bottom}}, 1, 0, 0, 100},
      {"with clear end and a top float placed it goes to the bottom",
       {{}, {.position = float_position::top_bottom, .clear = box::clear::end}}, 1, 1, 0, 200},
      {"clear page waits while a float is placed", {{}, {.clear = box::clear::page}}, 1, 0, 1, 100},
      {"next waits for the next page", {{.modifier = box::float_modifier::next}}, 0, 0, 1, 0},
      {"a deferred float waits", {{.defer_pages = 2}}, 0, 0, 1, 0},
      {"snap in the upper half goes up", {{.position = float_position::snap, .natural = 600}}, 1, 0, 0, 100},
      {"snap in the lower half goes down", {{.position = float_position::snap, .natural = 300}}, 0, 1, 0, 100},
      {"an in-order float waits behind an unplaced one; a normal one does not",
       {{.modifier = box::float_modifier::next, .policy = box::float_policy::in_order},
        {.policy = box::float_policy::in_order},
        {}},
       1, 0, 2, 100},
      {"an auto margin takes the rest of the area", {{.auto_top = true}}, 1, 0, 0, 600},
      {"an auto margin waits once the area is cut", {{}, {.auto_top = true}}, 1, 0, 1, 100},
  };
  for (const auto& c : cases) {
    page p;
    page_info pi = p.pi;
    for (const auto& f : c.floats) pi = pending(pi, f);
    const outcome o = place(pi);
    EXPECT_EQ(o.tops.size(), c.tops) << c.what;
    EXPECT_EQ(o.bottoms.size(), c.bottoms) << c.what;
    EXPECT_EQ(o.pending, c.pending) << c.what;
    if (c.tops + c.bottoms > 0) {
      EXPECT_EQ(o.flow_bottom, 100 + c.flow_bottom) << c.what;
    }
  }
}

TEST(PageFloats, NextPageAdvancesSettings) {
  page p;
  page_info pi = pending(p.pi, {.position = float_position::snap, .modifier = box::float_modifier::next});
  pi = pending(pi, {.defer_pages = 2});
  EXPECT_FALSE(page_float_ready(pi));
  // `next_page` returns the advanced settings and leaves `pi` as it was, so `pi` has nothing ready
  // until its `accum` is replaced below.
  const accum once = next_page(*pi.accum);
  const auto floats = rlist::to_list(once.page_floats);
  EXPECT_EQ(floats[0].pf_modifier, box::float_modifier::normal);
  EXPECT_EQ(floats[0].pf_position, float_position::top_bottom) << "an unplaced snap float may go either way";
  EXPECT_EQ(floats[1].pf_defer_pages, 1);
  pi.accum = once;
  EXPECT_TRUE(page_float_ready(pi));
  const auto [placed, a, how] = place_page_floats(pi, body);
  EXPECT_EQ(how, packed::whole);
  EXPECT_EQ(rlist::to_list(placed.accum->page_floats).size(), 1u) << "the deferred one waits a page more";
}

TEST(PageFloats, SidenotesAndTailFloats) {
  page p;
  page_info pi = pending(p.pi, {.height = 40,
                                .position = float_position::align_top,
                                .natural = 500,
                                .reference = box::float_reference_side{box::sidenote_region::rightnote}});
  const auto [noted, a, how] = place_page_floats(pi, body);
  ASSERT_EQ(noted.packed_stuff->rightnotes.sidenotes_mids->size(), 1u);
  EXPECT_EQ(noted.packed_stuff->rightnotes.sidenotes_mids->front().second, 500);
  EXPECT_EQ(a.container, body.container) << "a sidenote takes no room from the flow";

  // A sidenote taller than its region is never split: it stays pending
  // (the paginator's give-up rule drops it in the end), never half-placed.
  const page_info too_tall = pending(p.pi, {.height = 900,
                                            .position = float_position::top,
                                            .reference = box::float_reference_side{box::sidenote_region::leftnote}});
  const auto [kept, a2, how2] = place_page_floats(too_tall, body);
  EXPECT_FALSE(how2);
  EXPECT_EQ(rlist::to_list(kept.accum->page_floats).size(), 1u);
  EXPECT_TRUE(kept.packed_stuff->leftnotes.sidenotes_tops->empty());

  // A tail float that fits nowhere at the end of the document is dropped
  // with a message, never silently.
  page_info tail = pending(p.pi, {.height = 100, .tail = box::float_tail::fill_page});
  tail = pending(tail, {.height = 5, .tail = box::float_tail::fill_page});
  // Only 10 high, from 690 to 700: the 100 point float cannot fit and is dropped, the 5 point one
  // goes to the top. Hence one message and one top box.
  const areas::areas small = areas::from_area({700, 690, 100, 500});
  const auto [done, rest] = place_tail_page_floats(tail, small);
  EXPECT_TRUE(done.accum->page_floats.is_empty());
  EXPECT_EQ(done.packed_stuff->tops.pf_boxes->size(), 1u);
  EXPECT_EQ(p.log.count("dropping unpackable block"), 1);
  // Not every pending float a tail float: nothing happens.
  const page_info mixed = pending(tail, {});
  // The float added has the default `keep`, and that one is enough to hold back the two tail
  // floats. Comparing whole states shows that none was placed or dropped.
  EXPECT_EQ(place_tail_page_floats(mixed, small).first, mixed);
}

// Three 100 point columns with 20 point gaps from x = 100.
page_info in_column(const page_info& pi, std::int64_t column, bool rtl = false) {
  general g = *pi.general;
  g.column_info.columns_info =
      held<columns::columns_info>(std::make_shared<const columns::columns_info>(columns::columns_info{100, 20, 3}));
  g.column_info.columns_style = style_ref(css::style::set_direction(
      css::style::initial_style(), rtl ? box::direction::rtl : box::direction::ltr));
  g.column_info.column_number = column;
  // A step is 120, one width and one gap. Left to right the columns start at 100, 220 and 340;
  // right to left column 1 is the rightmost, at 340, and column 3 starts at 100.
  const double left = rtl ? 340 - 120.0 * static_cast<double>(column - 1) : 100 + 120.0 * static_cast<double>(column - 1);
  g.column_info.column_area = {700, 100, left, left + 100};
  page_info out = pi;
  out.general = g;
  return out;
}

page_info column_float(const page_info& pi, std::int64_t span, box::float_defer_column defer) {
  const auto s = test::styled([&](css::style::style& st) {
    st.height = box::width_length{50};
    test::change_uninh(st, [&](css::style::misc_uninh_props& u) { u.mu_float_defer_column = defer; });
  });
  // The span is added last and gives a new style. Block and call must both take `spanning`, as `s`
  // lacks the requested span.
  const auto spanning = css::style::set_column_span(s, box::span_cols{span});
  const prepack::block b{prepack::bcontent_alt::blocks{}, spanning};
  // The 7 has to match the one later given to `column_float_ready` and `place_column_floats`,
  // which find the float by it.
  return add_column_float(pi, 7, shared<prepack::block>(b), *spanning, float_position::top,
                          box::float_modifier::normal, 600);
}

TEST(PageFloats, ColumnFloatsBySpanAndDeferral) {
  struct column_case {
    const char* what;
    std::int64_t span;
    box::float_defer_column defer;
    std::int64_t column;
    bool rtl;
    std::optional<std::pair<double, double>> placed;  // left and width of the box
  };
  // A span of two measures 100 + 20 + 100 = 220, all three columns 3 * 100 + 2 * 20 = 340. Right
  // to left from column 1, the box grows from 340..440 down to 220, so its left edge is 220. A
  // count of -1 is reckoned from the end, which is column 3 of 3.
  const column_case cases[] = {
      {"two of three columns from the first", 2, box::defer_column{0}, 1, false, std::pair{100.0, 220.0}},
      {"two of three from the second", 2, box::defer_column{0}, 2, false, std::pair{220.0, 220.0}},
      {"a span of two does not start in the last column", 2, box::defer_column{0}, 3, false, std::nullopt},
      {"right to left spans leftwards", 2, box::defer_column{0}, 1, true, std::pair{220.0, 220.0}},
      {"a span wider than the columns takes all", 9, box::defer_column{0}, 1, false, std::pair{100.0, 340.0}},
      {"deferred by one waits outside the last column", 1, box::defer_column{1}, 1, false, std::nullopt},
      {"last goes to the last column", 1, box::defer_column_last{}, 3, false, std::pair{340.0, 100.0}},
      {"last waits before it", 1, box::defer_column_last{}, 2, false, std::nullopt},
      {"inside starts a right page's first column", 1, box::defer_column_inside{}, 1, false, std::pair{100.0, 100.0}},
      {"a negative count lands from the end", 1, box::defer_column{-1}, 3, false, std::pair{340.0, 100.0}},
  };
  for (const auto& c : cases) {
    page p;
    const page_info pi = column_float(in_column(p.pi, c.column, c.rtl), c.span, c.defer);
    EXPECT_EQ(column_float_ready(pi, 7), c.placed.has_value()) << c.what;
    const auto [next, a, how] = place_column_floats(pi, body, 7);
    const auto& tops = *next.packed_stuff->tops.pf_boxes;
    if (!c.placed) {
      EXPECT_TRUE(tops.empty()) << c.what;
      EXPECT_FALSE(how) << c.what;
      EXPECT_EQ(column_float_ready(next, 7), false) << c.what;
      continue;
    }
    ASSERT_EQ(tops.size(), 1u) << c.what;
    EXPECT_DOUBLE_EQ(tops[0].box.box_x, c.placed->first) << c.what;
    EXPECT_DOUBLE_EQ(tops[0].box.box_w, c.placed->second) << c.what;
    EXPECT_EQ(a.container.bottom, 150) << c.what;
    // Two end states are accepted: the list of column floats is gone altogether, or its first
    // entry has no items left. The empty list stands in so that `front` is not called on an empty
    // container.
    EXPECT_TRUE(rlist::to_list(next.accum->column_floats->empty() ? grow_list<page_float>()
                                                                  : next.accum->column_floats->front().items)
                    .empty())
        << c.what;
  }
}

TEST(PageFloats, ColumnTailFloatsThatFitNowhereAreReported) {
  page p;
  page_info pi = in_column(p.pi, 3);
  const auto s = test::styled([&](css::style::style& st) {
    st.height = box::width_length{900};  // taller than the column
    test::change_uninh(st, [](css::style::misc_uninh_props& u) { u.mu_float_tail = box::float_tail::fill_page; });
  });
  pi = add_column_float(pi, 7, shared<prepack::block>(prepack::block{prepack::bcontent_alt::blocks{}, s}), *s,
                        float_position::top, box::float_modifier::normal, 600);
  // Content still follows: nothing happens yet.
  EXPECT_EQ(place_tail_column_floats(pi, body, 7).first, pi);
  // With both flags set nothing later can take the float, and at 900 it exceeds the 600 point
  // column.
  pi.flags.last_column = true;
  pi.flags.content_follows = false;
  const auto [next, a] = place_tail_column_floats(pi, body, 7);
  // The outer list itself has to be empty here, so the entry for 7 must go along with its float.
  EXPECT_TRUE(next.accum->column_floats->empty());
  EXPECT_EQ(p.log.count("dropping unpackable block"), 1);
}

}  // namespace
}  // namespace zelvar::pack::page_floats
