#include "pack/block/areas.h"

#include <gtest/gtest.h>
#include <time.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <utility>
#include <vector>

#include "css/style/style.h"
#include "pack/block/fits.h"
#include "prepack/used_style.h"
#include "style_fixture.h"
#include "support/time_bound.h"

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

// ---- Long lists: a shared front and an owned tail ----

// The plain list's operations, as every list gave them before fronts were
// shared: the oracle for lists that share one.
namespace oracle {
std::vector<area> set_top(std::vector<area> v, double y) {
  auto it = std::find_if(v.begin(), v.end(), [y](const area& s) { return !(s.bottom >= y); });
  v.erase(v.begin(), it);
  if (!v.empty()) v.front().top = y;
  return v;
}
std::vector<area> set_bottom(std::vector<area> v, double y) {
  auto it = std::find_if(v.rbegin(), v.rend(), [y](const area& s) { return !(y >= s.top); });
  v.erase(it.base(), v.end());
  if (!v.empty()) v.back().bottom = y;
  return v;
}
std::vector<area> set_left(std::vector<area> v, double x, double old_left) {
  for (area& s : v) s = clip_left(s, x, old_left);
  return v;
}
std::vector<area> set_right(std::vector<area> v, double x, double old_right) {
  for (area& s : v) s = clip_right(s, x, old_right);
  return v;
}
}  // namespace oracle

std::vector<area> strips_of(const strip_list& l) { return std::vector<area>(l.begin(), l.end()); }

// Equal to the last bit: a shared strip left as it was where the plain
// list writes -0 over 0 would still compare equal.
void expect_same_bits(const std::vector<area>& got, const std::vector<area>& want) {
  ASSERT_EQ(got.size(), want.size());
  for (std::size_t i = 0; i < got.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(std::bit_cast<std::uint64_t>(got[i].top), std::bit_cast<std::uint64_t>(want[i].top));
    EXPECT_EQ(std::bit_cast<std::uint64_t>(got[i].bottom), std::bit_cast<std::uint64_t>(want[i].bottom));
    EXPECT_EQ(std::bit_cast<std::uint64_t>(got[i].left), std::bit_cast<std::uint64_t>(want[i].left));
    EXPECT_EQ(std::bit_cast<std::uint64_t>(got[i].right), std::bit_cast<std::uint64_t>(want[i].right));
  }
}

void expect_same_bits(const areas& got, const areas& want) {
  expect_same_bits(std::vector<area>{got.container}, std::vector<area>{want.container});
  expect_same_bits(strips_of(got.available), strips_of(want.available));
  EXPECT_EQ(got.fragmn_cost, want.fragmn_cost);
}

// Rows of floats 5 high in a container 0..100 from 200 down to 0: the
// rows' edges given, twice over, then the full-width room below them.
std::vector<area> rows(std::initializer_list<std::pair<double, double>> edges) {
  std::vector<area> v;
  double y = 200;
  for (int twice = 0; twice < 2; ++twice)
    for (const auto& [l, r] : edges) {
      v.push_back(area{y, y - 5, l, r});
      y -= 5;
    }
  v.push_back(area{y, 0, 0, 100});
  return v;
}

// A list of these strips whose upper ones lie in a shared front, made the
// ways a front comes about: settled at once, seen from an offset, and a
// copy that diverged from a sibling that appended in place first.
std::vector<std::pair<const char*, strip_list>> shared_forms(const std::vector<area>& v) {
  std::vector<std::pair<const char*, strip_list>> out;
  strip_list settled(v);
  settled.settle();
  out.emplace_back("settled", settled);
  strip_list longer;
  longer.push_back(area{210, 200, 100, 100});
  for (const area& s : v) longer.push_back(s);
  longer.settle();
  out.emplace_back("offset", longer.from(1));
  // Both start from one front; the first settles more in place, the
  // second, no longer at the store's end, must settle into a store of its
  // own, and neither may see the other's strips.
  strip_list base(std::vector<area>(v.begin(), v.begin() + 10));
  base.settle();
  strip_list first = base, second = base;
  first.push_back(area{-1, -2, 5, 6});
  for (int i = 0; i < 8; ++i) first.push_back(area{-2.0 - i, -3.0 - i, 7, 8});
  first.settle();
  for (std::size_t i = 10; i < v.size(); ++i) second.push_back(v[i]);
  second.settle();
  out.emplace_back("diverged", second);
  return out;
}

TEST(StripList, SharedFrontsGiveThePlainListsStrips) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct strips_case {
    const char* name;
    std::vector<area> strips;
  };
  const strips_case sets[] = {
      // Full rows above one being filled: the front's bounds rule it out.
      {"full rows", rows({{100, 100}, {100, 100}, {95, 100}, {100, 100}, {98, 100}, {100, 100}, {100, 100},
                          {99, 100}, {100, 100}, {100, 100}, {100, 100}, {40, 100}})},
      // A full-width row and floats on both sides: the bounds rule out
      // nothing, so every search reads the strips.
      {"mixed", rows({{30, 100}, {0, 100}, {0, 70}, {20, 80}, {100, 100}, {0, 0}, {50, 100}, {0, 60},
                      {10, 100}, {0, 90}, {0, 100}, {60, 100}})},
      // A NaN edge in the front makes its bounds rule out nothing.
      {"nan", rows({{100, 100}, {nan, 100}, {100, 100}, {100, 100}, {100, nan}, {100, 100}, {100, 100},
                    {100, 100}, {100, 100}, {100, 100}, {100, 100}, {40, 100}})},
      // Edges of zero: a zero of the other sign written over them must show.
      {"zeros", rows({{0, 100}, {0, 100}, {0, 100}, {0, 100}, {0, 100}, {0, 100}, {0, 100}, {0, 100},
                      {0, 100}, {0, 100}, {0, 100}, {0, 100}})},
      {"negative zeros", rows({{-0.0, 100}, {-0.0, 100}, {-0.0, 100}, {-0.0, 100}, {-0.0, 100}, {-0.0, 100},
                               {-0.0, 100}, {-0.0, 100}, {-0.0, 100}, {-0.0, 100}, {-0.0, 100}, {-0.0, 100}})},
  };
  // Cuts at, inside, above and below strips, in the front and the tail.
  const double ys[] = {250, 200, 197.5, 195, 150, 105, 82.5, 80, 77, 75, 5, 0, -0.0, -10};
  const double xs[] = {-10, -0.0, 0, 20, 40, 60, 95, 99.5, 100, 120};
  const double widths[] = {0, 0.5, 5, 40, 60, 100, 150, nan};
  const auto left = floated(css::box::float_placement_left{});
  const auto right = floated(css::box::float_placement_right{});
  // The same again 50 to the right: an edge kept where it was is then no
  // zero.
  for (const double dx : {0.0, 50.0})
  for (const auto& set : sets) {
    SCOPED_TRACE(set.name);
    SCOPED_TRACE(dx);
    const area c{200, 0, dx, 100 + dx};
    std::vector<area> v = set.strips;
    if (dx != 0)
      for (area& s : v) s = area{s.top, s.bottom, s.left + dx, s.right + dx};
    const areas plain{c, strip_list(v), 1};
    for (const auto& [form, l] : shared_forms(v)) {
      SCOPED_TRACE(form);
      ASSERT_GT(l.front_count(), 0u);
      const areas a{c, l, 1};
      expect_same_bits(strips_of(a.available), v);
      for (const double y : ys) {
        SCOPED_TRACE(y);
        expect_same_bits(strips_of(set_top(a, y).available), oracle::set_top(v, y));
        expect_same_bits(strips_of(set_bottom(a, y).available), oracle::set_bottom(v, y));
        areas in = a;
        set_top_in(in, y);
        set_bottom_in(in, y - 20);
        expect_same_bits(in, set_bottom(set_top(plain, y), y - 20));
      }
      for (const double x0 : xs) {
        const double x = dx == 0 ? x0 : x0 + dx;
        SCOPED_TRACE(x);
        expect_same_bits(strips_of(set_left(a, x).available), oracle::set_left(v, x, c.left));
        expect_same_bits(strips_of(set_right(a, x).available), oracle::set_right(v, x, c.right));
      }
      for (const double w : widths) {
        SCOPED_TRACE(w);
        EXPECT_EQ(first_float_strip(a, w), first_float_strip(plain, w));
        for (std::size_t from = 0; from <= v.size(); from += 3)
          EXPECT_EQ(first_float_strip(a, w, from), first_float_strip(plain, w, from));
        expect_same_bits(float_box_areas(*left, box(w), true, a), float_box_areas(*left, box(w), true, plain));
      }
      for (const auto& [cl, cr] : {std::pair{true, false}, {false, true}, {true, true}})
        EXPECT_EQ(first_unnarrowed(a, cl, cr), first_unnarrowed(plain, cl, cr));
      for (const auto cl : {css::box::clear::left, css::box::clear::right, css::box::clear::both})
        expect_same_bits(skip_to_cleared(*with_clear(cl), true, a), skip_to_cleared(*with_clear(cl), true, plain));
      const auto wider = skip_to_wider(a), plain_wider = skip_to_wider(plain);
      ASSERT_EQ(wider.has_value(), plain_wider.has_value());
      if (wider) expect_same_bits(*wider, *plain_wider);
      EXPECT_EQ(full_width_bottom_top(a), full_width_bottom_top(plain));
      // A float beside the rows, each side, ending inside the front and in
      // the tail.
      for (const double level : {155.0, 85.0, 20.0}) {
        SCOPED_TRACE(level);
        const areas after_l{area{level, 0, 20, 30}, {{level, 0, 20, 30}}, 0};
        const areas after_r{area{level, 0, 70, 80}, {{level, 0, 70, 80}}, 0};
        for (const bool runs_on : {false, true}) {
          expect_same_bits(narrow_beside_float(*left, box(10), true, a, after_l, runs_on),
                           narrow_beside_float(*left, box(10), true, plain, after_l, runs_on));
          expect_same_bits(narrow_beside_float(*right, box(10), true, a, after_r, runs_on),
                           narrow_beside_float(*right, box(10), true, plain, after_r, runs_on));
        }
      }
      const areas inner{area{150, 0, 10, 90}, {{150, 100, 10, 80}, {100, 0, 20, 90}}, 0.5};
      expect_same_bits(widen_to_outer(float_intrusion{}, a, inner), widen_to_outer(float_intrusion{}, plain, inner));
      // Edits through the list's own hands, front strips included.
      strip_list e = l;
      e.strip(1).left = 7;
      e.back_mut().bottom = -5;
      e.erase(e.begin() + 3, e.begin() + 5);
      std::vector<area> w = v;
      w[1].left = 7;
      w.back().bottom = -5;
      w.erase(w.begin() + 3, w.begin() + 5);
      expect_same_bits(strips_of(e), w);
      // Nothing above reached the list it started from.
      expect_same_bits(strips_of(l), v);
    }
  }
}

// A list sharing a front through the container operations, against the
// same steps on a vector: copies and moves between shared, long and held
// lists, growth at the end, edits in the middle, walks both ways, and cuts
// down to the two strips a list holds itself.
TEST(StripList, SharedFrontsUnderTheContainerOperations) {
  const std::vector<area> v = rows({{100, 100}, {0, 90}, {10, 100}, {0, 100}, {30, 100}, {0, 70}});
  for (const auto& [form, l] : shared_forms(v)) {
    SCOPED_TRACE(form);
    ASSERT_TRUE(l.shared());
    const strip_list held{area{1, 0, 0, 1}}, heap(std::vector<area>(5, area{2, 1, 0, 1}));
    for (const strip_list& into : {strip_list{}, held, heap, l}) {
      strip_list c = into;
      c = l;
      expect_same_bits(strips_of(c), v);
      c = held;
      EXPECT_EQ(c, held);
      c = l;
      strip_list moved = std::move(c);
      EXPECT_TRUE(c.empty());
      expect_same_bits(strips_of(moved), v);
      c = std::move(moved);
      expect_same_bits(strips_of(c), v);
    }
    strip_list e = l;
    std::vector<area> w = v;
    for (int i = 0; i < 3; ++i) {
      e.push_back(e.front());
      w.push_back(w.front());
    }
    expect_same_bits(strips_of(e), w);
    expect_same_bits(std::vector<area>(e.rbegin(), e.rend()), std::vector<area>(w.rbegin(), w.rend()));
    const std::vector<area> more{{5, 4, 0, 1}, {4, 3, 0, 1}};
    strip_list ins = e;
    ins.insert(ins.begin() + 2, more.begin(), more.end());
    std::vector<area> wi = w;
    wi.insert(wi.begin() + 2, more.begin(), more.end());
    expect_same_bits(strips_of(ins), wi);
    // A strip of the tail erased by place, with the front still shared.
    strip_list er = e;
    const std::size_t at = er.size() - 2;
    er.erase(er.begin() + at);
    std::vector<area> we = w;
    we.erase(we.begin() + std::ptrdiff_t(at));
    expect_same_bits(strips_of(er), we);
    // Cut from either end down to two strips, one and none.
    for (std::size_t keep = 0; keep <= 3; ++keep) {
      SCOPED_TRACE(keep);
      strip_list top = e, bottom = e;
      top.erase_first(e.size() - keep);
      bottom.erase_last(e.size() - keep);
      expect_same_bits(strips_of(top), std::vector<area>(w.end() - std::ptrdiff_t(keep), w.end()));
      expect_same_bits(strips_of(bottom), std::vector<area>(w.begin(), w.begin() + std::ptrdiff_t(keep)));
      top.push_back(area{-50, -60, 0, 100});
      EXPECT_EQ(top.back(), (area{-50, -60, 0, 100}));
    }
    strip_list cl = e;
    cl.clear();
    EXPECT_TRUE(cl.empty());
    cl.push_back(area{1, 0, 0, 1});
    EXPECT_EQ(cl, held);
    expect_same_bits(strips_of(l), v);
  }
}

// Rows of floats, each float's areas kept as a packer's entries keep them:
// what the kept lists hold grows with the floats, not with floats times
// rows. Each step matches the plain list's.
TEST(StripList, RowsOfFloatsHoldStripsInProportion) {
  const auto left = floated(css::box::float_placement_left{});
  const used_style u = box(10);
  auto held_after = [&](int rows) {
    std::vector<areas> kept;
    areas a = from_area(area{10000, 0, 0, 100});
    for (int i = 0; i < rows * 10; ++i) {
      const areas plain{a.container, strip_list(strips_of(a.available)), a.fragmn_cost};
      const areas box_areas = float_box_areas(*left, u, true, a);
      const areas after = set_top(box_areas, box_areas.container.top - 1);
      areas next = narrow_beside_float(*left, u, true, a, after, false);
      const areas want = narrow_beside_float(*left, u, true, plain, after, false);
      if (next != want) {
        ADD_FAILURE() << "float " << i << " differs from the plain list's";
        return std::size_t{0};
      }
      kept.push_back(next);
      a = std::move(next);
    }
    EXPECT_EQ(a.available.size(), static_cast<std::size_t>(rows) + 1);
    std::size_t held = 0;
    std::vector<const void*> stores;
    for (const areas& k : kept) {
      held += k.available.size() - k.available.front_count();
      if (const void* s = k.available.front_store(); s && std::find(stores.begin(), stores.end(), s) == stores.end()) {
        stores.push_back(s);
        held += k.available.front_store_room();
      }
    }
    return held;
  };
  const std::size_t small = held_after(200), large = held_after(400);
  ASSERT_GT(small, 0u);
  // Copies of every row for every float would hold four times as much.
  EXPECT_LT(static_cast<double>(large), 2.5 * static_cast<double>(small)) << small << " then " << large;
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

// The widening as every list gave it before ordered lists were searched by
// halves: each inner strip takes the first outer strip that spans it.
areas widen_by_full_search(const areas& outer, const areas& inner) {
  const area& ic = inner.container;
  const area& oc = outer.container;
  double prev_left = outer.available.empty() ? oc.left : outer.available.front().left;
  double prev_right = outer.available.empty() ? oc.right : outer.available.front().right;
  std::vector<area> strips;
  for (const area& a : inner.available) {
    const area* o = nullptr;
    for (const area& s : outer.available)
      if (s.top >= a.top && s.bottom <= a.bottom) {
        o = &s;
        break;
      }
    const double l = a.left > ic.left ? a.left : o ? o->left : prev_left;
    const double r = a.right < ic.right ? a.right : o ? o->right : prev_right;
    strips.push_back(area{a.top, a.bottom, l, r});
    prev_left = l;
    prev_right = r;
  }
  return areas{area{ic.top, oc.bottom, oc.left, oc.right}, strip_list(strips), inner.fragmn_cost};
}

// Rows of floats 5 high from 200 down, their left edges stepping, then 100
// of full width below.
std::vector<area> stepped_rows(int n) {
  std::vector<area> v;
  for (int i = 0; i < n; ++i) v.push_back(area{200.0 - 5 * i, 195.0 - 5 * i, 30.0 + 10 * (i % 3), 100});
  v.push_back(area{200.0 - 5 * n, 100.0 - 5 * n, 0, 100});
  return v;
}

TEST(Areas, WideningBesideManyRowsFindsTheSpanningStrip) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  std::vector<area> zero_high = stepped_rows(12);
  zero_high.insert(zero_high.begin() + 4, area{180, 180, 45, 100});
  std::vector<area> overlapping = stepped_rows(12);
  overlapping[6].bottom = 150;  // reaches below the next strip's bottom
  std::vector<area> rising = stepped_rows(12);
  std::swap(rising[3], rising[7]);
  std::vector<area> nan_edge = stepped_rows(12);
  nan_edge[5].top = nan;
  const struct {
    const char* name;
    std::vector<area> outer;
  } outers[] = {{"ordered rows", stepped_rows(20)},
                {"a strip of no height", zero_high},
                {"overlapping strips", overlapping},
                {"rows out of order", rising},
                {"a NaN edge", nan_edge}};
  // Inner strips on the rows (one narrowed by a float inside the child),
  // across two rows, above and below every row, of no height, NaN, and out
  // of order.
  const areas inner{area{200, 0, 10, 90},
                    {{200, 190, 10, 90},
                     {190, 185, 20, 90},
                     {185, 175, 10, 90},
                     {175, 170, 10, 60},
                     {230, 210, 10, 90},
                     {150, 150, 10, 90},
                     {nan, 140, 10, 90},
                     {140, nan, 10, 90},
                     {195, 190, 10, 90},
                     {80, 0, 10, 90},
                     {-10, -20, 10, 90}},
                    0.5};
  for (const auto& c : outers) {
    SCOPED_TRACE(c.name);
    const areas plain{area{200, 0, 0, 100}, strip_list(c.outer), 1};
    expect_same_bits(widen_to_outer(float_intrusion{}, plain, inner), widen_by_full_search(plain, inner));
    for (const auto& [form, l] : shared_forms(c.outer)) {
      SCOPED_TRACE(form);
      const areas shared{area{l.front().top, 0, 0, 100}, l, 1};
      expect_same_bits(widen_to_outer(float_intrusion{}, shared, inner), widen_by_full_search(shared, inner));
    }
  }
}

// A block beside many rows of floats: each of its strips looked through
// every row above it before, rows squared in all, some seconds here.
TEST(Areas, WideningBesideManyRowsGrowsWithTheRows) {
  const int n = 100000;
  areas outer = from_area(area{200, -1e6, 0, 100});
  outer.available = strip_list(stepped_rows(n));
  outer.available.settle();
  areas inner{area{200, -1e6, 10, 90}, {}, 0};
  for (const area& s : stepped_rows(n)) inner.available.push_back(area{s.top, s.bottom, 10, 90});
  timespec t0{}, t1{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t0);
  const areas widened = widen_to_outer(float_intrusion{}, outer, inner);
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t1);
  const double spent = static_cast<double>(t1.tv_sec - t0.tv_sec) + 1e-9 * static_cast<double>(t1.tv_nsec - t0.tv_nsec);
  ASSERT_EQ(widened.available.size(), inner.available.size());
  EXPECT_EQ(widened.available[n - 1].left, 30.0 + 10 * ((n - 1) % 3));
  EXPECT_LT(spent, 0.5 * test_support::time_bound_scale);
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
