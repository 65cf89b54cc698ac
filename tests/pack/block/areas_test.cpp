#include "pack/block/areas.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <utility>
#include <vector>

#include "css/style/style.h"
#include "pack/block/fits.h"
#include "prepack/used_style.h"
#include "style_fixture.h"

namespace zelvar::pack::areas {
namespace {

using zelvar::used_style::used_style;

// A container 0..100 wide from y 500 down to 0, a left float of 30 down to
// y 400 and a right float of 20 from 400 down to 300, then full width.
areas floats_left_then_right() {
  return areas{area{500, 0, 0, 100}, {{500, 400, 30, 100}, {400, 300, 0, 80}, {300, 0, 0, 100}}, 2.5};
}

used_style box(double width, double ml = 0, double mr = 0, double pad = 0) {
  used_style u;
  u.used_width = width;
  u.used_padding_left = u.used_padding_right = pad;
  u.used_margins = zelvar::used_style::four_used_margins{0, mr, 0, ml};
  return u;
}

css::style::style_ptr floated(css::box::float_placement p) {
  return test::styled([&](css::style::style& s) { s.float_placement = p; });
}

css::style::style_ptr with_clear(css::box::clear c) {
  return test::styled([&](css::style::style& s) { test::change_uninh(s, [&](auto& u) { u.mu_clear = c; }); });
}

TEST(Fits, TolerancesAndNaN) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct fit_case {
    double need, room;
    bool loose, tight;
  };
  const fit_case cases[] = {
      {10.09, 10, true, false}, {10.11, 10, false, false}, {10.00009, 10, true, true}, {10.0002, 10, true, false},
      {nan, 10, false, false},  {10, nan, false, false},   {-1e300, 1e300, true, true},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(fits::fits_loose(c.need, c.room), c.loose) << c.need << " in " << c.room;
    EXPECT_EQ(fits::fits(c.need, c.room), c.tight) << c.need << " in " << c.room;
  }
}

// Lists of each length across the two strips held in the record: copies,
// moves and edits give what the same steps give on a std::vector.
TEST(StripList, CopiesMovesAndEditsAcrossTheHeldStrips) {
  for (int n = 0; n <= 5; ++n) {
    SCOPED_TRACE(n);
    std::vector<area> want;
    strip_list l;
    for (int i = 0; i < n; ++i) {
      want.push_back(area{100.0 - i, 90.0 - i, double(i), 50.0});
      l.push_back(want.back());
    }
    ASSERT_EQ(l, strip_list(want));
    strip_list copy = l;
    strip_list moved = std::move(copy);
    EXPECT_TRUE(copy.empty());
    EXPECT_EQ(moved, l);
    copy = moved;  // a moved-from list takes values again
    EXPECT_EQ(copy, l);
    strip_list assigned{area{1, 0, 0, 1}, area{2, 1, 0, 1}, area{3, 2, 0, 1}};
    assigned = std::move(moved);
    EXPECT_EQ(assigned, l);
    // A strip pushed from the list itself while it grows.
    if (n > 0) {
      want.push_back(want.front());
      assigned.push_back(assigned.front());
      EXPECT_EQ(assigned, strip_list(want));
    }
    const std::vector<area> more{{5, 4, 0, 1}, {4, 3, 0, 1}};
    want.insert(want.begin() + (n > 0 ? 1 : 0), more.begin(), more.end());
    assigned.insert(assigned.begin() + (n > 0 ? 1 : 0), more.begin(), more.end());
    EXPECT_EQ(assigned, strip_list(want));
    want.erase(want.begin(), want.begin() + 2);
    assigned.erase(assigned.begin(), assigned.begin() + 2);
    EXPECT_EQ(assigned, strip_list(want));
    // An empty run erased anywhere, then one strip from each place: the
    // strips behind it, none to several, close up in order.
    for (std::size_t at = 0; at <= want.size(); ++at) {
      SCOPED_TRACE(at);
      std::vector<area> w = want;
      strip_list e = assigned;
      EXPECT_EQ(e.erase(e.begin() + at, e.begin() + at), e.begin() + at);
      EXPECT_EQ(e, strip_list(w));
      if (at == w.size()) continue;
      w.erase(w.begin() + std::ptrdiff_t(at));
      e.erase(e.begin() + at);
      EXPECT_EQ(e, strip_list(w));
    }
    EXPECT_EQ(strip_list(assigned.rbegin(), assigned.rend()), strip_list(want.rbegin(), want.rend()));
  }
  // Order: as the vectors of the same strips.
  const strip_list one{{1, 0, 0, 1}}, two{{1, 0, 0, 1}, {0, -1, 0, 1}}, other{{2, 0, 0, 1}};
  EXPECT_LT(one, two);
  EXPECT_LT(two, other);
  EXPECT_FALSE(two < two);
}

TEST(Areas, CuttingTopAndBottom) {
  const areas a = floats_left_then_right();
  // Exactly at a strip's bottom: the strip goes.
  areas t = set_top(a, 400);
  EXPECT_EQ(t.container, (area{400, 0, 0, 100}));
  ASSERT_EQ(t.available.size(), 2u);
  EXPECT_EQ(t.available[0], (area{400, 300, 0, 80}));
  EXPECT_EQ(t.fragmn_cost, 2.5);
  // Inside a strip: it starts at the cut.
  t = set_top(a, 350);
  EXPECT_EQ(t.available.front(), (area{350, 300, 0, 80}));
  // Every strip above: nothing left.
  EXPECT_TRUE(set_top(a, 0).available.empty());

  areas b = set_bottom(a, 300);
  ASSERT_EQ(b.available.size(), 2u);
  EXPECT_EQ(b.available.back(), (area{400, 300, 0, 80}));
  EXPECT_EQ(b.container, (area{500, 300, 0, 100}));

  // No strips left: only moving outwards brings the container back.
  const areas empty{area{200, 100, 0, 50}, {}, 0};
  EXPECT_EQ(set_top(empty, 250).available, (std::vector<area>{{250, 100, 0, 50}}));
  EXPECT_TRUE(set_top(empty, 200).available.empty());
  EXPECT_EQ(set_bottom(empty, 50).available, (std::vector<area>{{200, 50, 0, 50}}));
  EXPECT_TRUE(set_bottom(empty, 100).available.empty());
  EXPECT_TRUE(set_bottom(empty, 150).available.empty());
}

TEST(Areas, ShrinkBottomExtendsAndComesBack) {
  const areas a = floats_left_then_right();
  const areas down = shrink_bottom(a, -100000);
  EXPECT_EQ(down.container.bottom, -100000);
  EXPECT_EQ(down.available.back(), (area{300, -100000, 0, 100}));
  const areas back = shrink_bottom(down, 100000);
  EXPECT_EQ(back.container, a.container);
  EXPECT_EQ(back.available, a.available);
  EXPECT_EQ(shrink_top(a, 150).container.top, 350);
}

TEST(Areas, SideEdgesKeepFloatsAndExactFullWidth) {
  const areas a = floats_left_then_right();
  const areas l = set_left(a, 10);
  // The left float pushes the first strip beyond the new edge: kept.
  EXPECT_EQ(l.available[0].left, 30);
  EXPECT_EQ(l.available[1].left, 10);
  EXPECT_EQ(l.available[2].left, l.container.left);
  const areas l2 = set_left(a, 40);
  EXPECT_EQ(l2.available[0].left, 40);
  const areas r = set_right(a, 90);
  EXPECT_EQ(r.available[0].right, 90);
  EXPECT_EQ(r.available[1].right, 80);
  EXPECT_EQ(r.available[2].right, r.container.right);
}

TEST(Areas, WiderStripsAndFullWidthRun) {
  const areas a = floats_left_then_right();
  // 70 wide first, 80 next.
  const auto w = skip_to_wider(a);
  ASSERT_TRUE(w);
  EXPECT_EQ(w->container, (area{400, 0, 0, 100}));
  EXPECT_EQ(w->available.size(), 2u);
  EXPECT_FALSE(skip_to_wider(from_area(area{10, 0, 0, 10})));
  EXPECT_FALSE(skip_to_wider(areas{area{10, 0, 0, 10}, {{10, 5, 0, 10}, {5, 0, 2, 10}}, 0}));

  EXPECT_EQ(full_width_bottom_top(a), 300);
  EXPECT_EQ(full_width_bottom_top(areas{area{500, 0, 0, 100}, {{500, 0, 30, 100}}, 0}), 0);
  EXPECT_EQ(full_width_bottom_top(areas{area{500, 0, 0, 100}, {}, 0}), 0);
  // An overfull container (top below bottom) answers with its top.
  EXPECT_EQ(full_width_bottom_top(areas{area{-20, 0, 0, 100}, {}, 0}), -20);
}

TEST(Areas, ContentBoxAreas) {
  used_style u = box(50, 5, 0, 2);
  u.used_borders.borders_border_left_width.value = 1;
  u.used_offsets = zelvar::used_style::four_used_offsets{std::nullopt, 0, std::nullopt, 10};
  const areas a = from_area(area{100, 0, 0, 100});
  EXPECT_EQ(content_areas(u, a).container, (area{100, 0, 8, 58}));
  EXPECT_EQ(content_areas(u, a).available.front(), (area{100, 0, 8, 58}));
  EXPECT_EQ(content_areas_with_offset(u, a).container, (area{100, 0, 18, 68}));
  EXPECT_EQ(content_areas_inside_margin(u, a).container, (area{100, 0, 3, 53}));
}

TEST(Areas, FloatSidesFollowThePage) {
  using namespace css::box;
  struct side_case {
    float_placement p;
    bool right_page, on_right;
  };
  const side_case cases[] = {
      {float_placement_left{}, true, false},    {float_placement_right{}, false, true},
      {float_placement_inside{}, true, false},  {float_placement_inside{}, false, true},
      {float_placement_outside{}, true, true},  {float_placement_outside{}, false, false},
      {float_placement_none{}, false, false},
  };
  for (const auto& c : cases) EXPECT_EQ(float_on_right(c.p, c.right_page), c.on_right) << c.p.index();
}

TEST(Areas, FloatBoxAndNarrowingBesideIt) {
  const auto left = floated(css::box::float_placement_left{});
  const auto right = floated(css::box::float_placement_right{});
  const areas a = floats_left_then_right();
  // 60 wide with margins: the first strip (70) takes it.
  EXPECT_EQ(float_box_areas(*left, box(50, 5, 5), true, a).container, (area{500, 0, 30, 90}));
  EXPECT_EQ(float_box_areas(*right, box(50, 5, 5), true, a).container, (area{500, 0, 40, 100}));
  // 90 wide: only the full-width strip; 150 wide: still that one, since a
  // full-width strip always takes it.
  EXPECT_EQ(float_box_areas(*left, box(90), true, a).container, (area{300, 0, 0, 90}));
  EXPECT_EQ(float_box_areas(*left, box(150), true, a).container, (area{300, 0, 0, 150}));
  EXPECT_EQ(float_box_areas(*left, box(91), true, areas{area{50, 0, 0, 100}, {{50, 0, 10, 100}}, 0}),
            (areas{area{0, 0, 0, 100}, {}, 0}));

  // A left float with content 0..40, 2 of right padding, down to y 60.
  const areas outer{area{100, 0, 0, 100}, {{100, 0, 0, 100}}, 1};
  const areas after{area{60, 0, 0, 40}, {{60, 0, 0, 40}}, 0.5};
  const areas n = narrow_beside_float(*left, box(40, 0, 0, 2), true, outer, after, false);
  EXPECT_EQ(n.container, outer.container);
  EXPECT_EQ(n.available, (std::vector<area>{{100, 60, 42, 100}, {60, 0, 0, 100}}));
  EXPECT_EQ(n.fragmn_cost, 1.5);
  // Running on past the areas: the whole height is beside it.
  EXPECT_EQ(narrow_beside_float(*left, box(40, 0, 0, 2), true, outer, after, true).available,
            (std::vector<area>{{100, 0, 42, 100}}));
  const areas after_r{area{60, 0, 70, 100}, {{60, 0, 70, 100}}, 0};
  EXPECT_EQ(narrow_beside_float(*right, box(30, 3), true, outer, after_r, false).available.front(),
            (area{100, 60, 0, 67}));
}

TEST(Areas, FittingOneBox) {
  using css::box::direction;
  const area ref{100, 0, 0, 100};
  // As wide as the reference: always fits, even when wider.
  auto r = area_fits_normal(ref, direction::ltr, 5, 5, box(200), area{80, 0, 0, 100});
  ASSERT_TRUE(r);
  EXPECT_EQ(*r, (area{80, 0, 5, 205}));
  // Both margins auto: centred in the candidate, not the reference.
  r = area_fits_normal(ref, direction::ltr, std::nullopt, std::nullopt, box(40), area{80, 0, 40, 100});
  ASSERT_TRUE(r);
  EXPECT_EQ(*r, (area{80, 0, 50, 90}));
  EXPECT_FALSE(area_fits_normal(ref, direction::ltr, std::nullopt, std::nullopt, box(61), area{80, 0, 40, 100}));
  // ltr from the left margin, rtl from the right one.
  r = area_fits_normal(ref, direction::ltr, 10, 10, box(30), area{80, 0, 40, 100});
  ASSERT_TRUE(r);
  EXPECT_EQ(*r, (area{80, 0, 40, 70}));
  r = area_fits_normal(ref, direction::rtl, 10, 10, box(30), area{80, 0, 0, 60});
  ASSERT_TRUE(r);
  EXPECT_EQ(*r, (area{80, 0, 30, 60}));
  EXPECT_FALSE(area_fits_normal(ref, direction::rtl, 10, 10, box(61), area{80, 0, 0, 60}));
  // A NaN width never fits.
  EXPECT_FALSE(area_fits_normal(ref, direction::ltr, 0, 0, box(std::nan("")), area{80, 0, 40, 100}));
}

TEST(Areas, Clearing) {
  const areas a = floats_left_then_right();
  auto cleared = [&](css::box::clear c, bool right_page) {
    return skip_to_cleared(*with_clear(c), right_page, a);
  };
  using css::box::clear;
  EXPECT_EQ(cleared(clear::left, true).container.top, 400);
  EXPECT_EQ(cleared(clear::right, true).container.top, 500);
  EXPECT_EQ(cleared(clear::both, true).container.top, 300);
  EXPECT_EQ(cleared(clear::both, true).available.size(), 1u);
  EXPECT_EQ(cleared(clear::inside, true).container.top, 400);
  EXPECT_EQ(cleared(clear::inside, false).container.top, 500);
  EXPECT_EQ(cleared(clear::outside, false).container.top, 400);
  EXPECT_EQ(cleared(clear::none, true), a);
  const areas all_floats{area{100, 0, 0, 100}, {{100, 0, 10, 100}}, 0};
  const areas gone = skip_to_cleared(*with_clear(clear::left), true, all_floats);
  EXPECT_EQ(gone, (areas{area{0, 0, 0, 100}, {}, 0}));
}

TEST(Areas, BoxesThatKeepFloatsOut) {
  using css::box::direction;
  const float_intrusion fc{true, false};
  const float_intrusion shrinking{true, true};
  const auto plain = css::style::initial_style();
  const auto u80 = std::make_shared<const used_style>(box(80));
  const areas a = floats_left_then_right();
  // Floats may enter: nothing changes, the used style included.
  const auto let_in = fit_beside_floats(float_intrusion{}, *plain, true, direction::ltr, a, u80);
  EXPECT_EQ(let_in.first, a);
  EXPECT_EQ(let_in.second, u80);
  // A fixed width goes to the first strip it fits in.
  EXPECT_EQ(fit_beside_floats(fc, *plain, true, direction::ltr, a, u80).first, from_area(area{400, 0, 0, 80}));
  // Without floats it sits at the container's left edge plus its margin.
  EXPECT_EQ(fit_beside_floats(fc, *plain, true, direction::ltr, from_area(area{100, 0, 0, 100}), u80).first,
            from_area(area{100, 0, 0, 80}));

  // An auto width narrows to the highest run of strips that holds its
  // minimum, up to its maximum.
  auto sized = [](std::optional<double> min, std::optional<double> max) {
    return test::styled([&](css::style::style& s) {
      test::change_uninh(s, [&](auto& u) {
        if (min) u.mu_min_width = css::box::min_width_length{*min};
        if (max) u.mu_max_width = css::box::max_width_length{*max};
      });
    });
  };
  const auto u0 = std::make_shared<const used_style>(box(0));
  auto fitted = fit_beside_floats(shrinking, *sized({}, {}), true, direction::ltr, a, u0);
  EXPECT_EQ(fitted.first, from_area(area{500, 0, 30, 80}));
  EXPECT_EQ(fitted.second->used_width, 50);
  fitted = fit_beside_floats(shrinking, *sized(60, {}), true, direction::ltr, a, u0);
  EXPECT_EQ(fitted.first, from_area(area{400, 0, 0, 80}));
  EXPECT_EQ(fitted.second->used_width, 80);
  fitted = fit_beside_floats(shrinking, *sized({}, 30), true, direction::ltr, a, u0);
  EXPECT_EQ(fitted.first, from_area(area{500, 0, 30, 60}));
  EXPECT_EQ(fitted.second->used_width, 30);
  // Not even the lowest strip holds it: nothing left here.
  const areas walled{area{100, 0, 0, 100}, {{100, 0, 40, 100}}, 0};
  fitted = fit_beside_floats(shrinking, *sized(70, {}), true, direction::ltr, walled, u0);
  EXPECT_EQ(fitted.first.container, (area{0, 0, 0, 100}));
  // A NaN width fits nowhere.
  const auto nan_used = std::make_shared<const used_style>(box(std::nan("")));
  EXPECT_TRUE(fit_beside_floats(fc, *plain, true, direction::ltr, a, nan_used).first.available.empty());
}

TEST(Areas, WideningBackToTheParent) {
  const areas outer = floats_left_then_right();
  const areas inner{area{350, 0, 10, 90}, {{350, 300, 10, 80}, {300, 0, 20, 90}}, 0.5};
  const areas keeps_out = widen_to_outer(float_intrusion{true, false}, outer, inner);
  EXPECT_EQ(keeps_out, add_fragmn_cost(set_top(outer, 350), 0.5));
  EXPECT_EQ(keeps_out.fragmn_cost, 3);
  const areas widened = widen_to_outer(float_intrusion{}, outer, inner);
  EXPECT_EQ(widened.container, (area{350, 0, 0, 100}));
  // The outer float's edge comes back; a float inside the child keeps its.
  EXPECT_EQ(widened.available, (std::vector<area>{{350, 300, 0, 80}, {300, 0, 20, 100}}));
  EXPECT_EQ(widened.fragmn_cost, 0.5);
}

TEST(Areas, QuarterAndHalfTurns) {
  const area ref{800, 0, 0, 600};
  const area a{700, 500, 100, 300};
  EXPECT_EQ(rotate_area_ccw(ref, a), (area{300, 100, 100, 300}));
  EXPECT_EQ(rotate_area_cw(ref, a), (area{500, 300, 500, 700}));
  EXPECT_EQ(rotate_area_half(ref, a), (area{300, 100, 300, 500}));
  // Four quarter turns the same way on a square come back.
  const area sq{600, 0, 0, 600};
  EXPECT_EQ(rotate_area_ccw(sq, rotate_area_ccw(sq, rotate_area_ccw(sq, rotate_area_ccw(sq, a)))), a);
  EXPECT_EQ(scale_area(a, 0.5), (area{350, 250, 50, 150}));
  EXPECT_EQ(raise_area_bottom(a, 20).bottom, 520);
}

}  // namespace
}  // namespace zelvar::pack::areas
