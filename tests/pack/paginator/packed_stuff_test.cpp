/*
 * Checks what counts as placed on a page, how a page is cleared, and how much room its floats
 * take. A float at the page edge may swap its used margin for an alternative one. The difference
 * between the two is the adjustment, and the extents of the top floats are reduced by that of the
 * first float in the list.
 */
#include "pack/paginator/packed_stuff.h"

#include <gtest/gtest.h>

#include "css/style/style.h"
#include "pack/paginator/page_state.h"
#include "prepack/used_style.h"

namespace zelvar::pack::packed_stuff {
namespace {

// A float box whose used margins are top and bottom, with an alternative
// edge margin pair when alt is given.
pack::box float_box(double top, double bottom, std::optional<css::box::margin_alt_margins> alt) {
  // Works on copies of the initial style and its property group, so the shared originals are not
  // changed.
  auto s = std::make_shared<css::style::style>(*css::style::initial_style());
  if (alt) {
    auto m = *s->misc_uninh_props;
    m.mu_margin_alt = *alt;
    s->misc_uninh_props = std::make_shared<const css::style::misc_uninh_props>(m);
  }
  auto u = std::make_shared<used_style::used_style>();
  u->used_margins = used_style::make_used_margins(top, 0, bottom, 0);
  pack::box b;
  b.box_style = css::style::style_ptr(s);
  b.box_used_style = held<used_style::used_style>(u);
  return b;
}

// Both readers go through the box's used style, so the box must have one. The bare box below is
// read only after apply_margin_alt_top has given it one.
double margin_top_of(const pack::box& b) { return used_style::used_margin_top(*b.box_used_style.ptr()); }
double margin_bottom_of(const pack::box& b) { return used_style::used_margin_bottom(*b.box_used_style.ptr()); }

TEST(PackedStuff, EmptinessLooksAtPlacedThingsOnly) {
  EXPECT_TRUE(is_empty(empty()));
  packed_stuff s;
  // The shared_ptr owns an int but points to null, so the reservation has an owner with no
  // intervals behind it.
  s.leftnotes.sidenotes_reserved =
      held<intervals::intervals>(std::shared_ptr<const intervals::intervals>(std::make_shared<int>(0), nullptr));
  s.tops.pf_height = 40;
  EXPECT_TRUE(is_empty(s)) << "reserved extents and heights are not placed things";
  s.footnotes_boxes = rlist::singleton(pack::box{});
  EXPECT_FALSE(is_empty(s));

  page_info pi;
  pi.packed_stuff = s;
  const page_info cleared = reset(pi);
  EXPECT_TRUE(is_empty(*cleared.packed_stuff));
  // Stronger than is_empty: the reservation and the height of 40, which emptiness ignores, must be
  // gone too.
  EXPECT_EQ(*cleared.packed_stuff, empty());
  EXPECT_EQ(cleared.general, pi.general);
}

TEST(PackedStuff, MarginAltAtThePageEdge) {
  const pack::box b = float_box(20, 10, css::box::margin_alt_margins{5, 3});
  // The adjustment is the used margin less the alternative: 20 - 5 = 15 at the top and 10 - 3 = 7
  // at the bottom.
  EXPECT_EQ(top_adjust(b), 15);
  EXPECT_EQ(bottom_adjust(b), 7);
  // Each call replaces the margin at its own edge and leaves the opposite one as it was.
  const pack::box top = apply_margin_alt_top(b);
  EXPECT_EQ(margin_top_of(top), 5);
  EXPECT_EQ(margin_bottom_of(top), 10);
  const pack::box bottom = apply_margin_alt_bottom(b);
  EXPECT_EQ(margin_top_of(bottom), 20);
  EXPECT_EQ(margin_bottom_of(bottom), 3);

  const pack::box plain = float_box(20, 10, std::nullopt);
  EXPECT_EQ(top_adjust(plain), 0);
  EXPECT_EQ(apply_margin_alt_top(plain), plain);

  // Without used margins a box counts margins of 0.
  pack::box bare = b;
  bare.box_used_style = {};
  // The adjustment can be negative: 0 - 5 = -5, which makes an extent grow instead of shrink.
  EXPECT_EQ(top_adjust(bare), -5);
  EXPECT_EQ(margin_top_of(apply_margin_alt_top(bare)), 5);
}

TEST(PackedStuff, ExtentsLessTheHeadsAdjustment) {
  packed_stuff s;
  // The first float's adjustment is 20 - 5 = 15. The heights 60 and 40 sum to 100, so the height
  // is 85, the extent with the 4 is 89, and the full extent with the 6 is 95.
  s.tops = {list_of<packed_float>({{float_box(20, 0, css::box::margin_alt_margins{5, 0}), 60, 1},
                                   {float_box(0, 0, std::nullopt), 40, 1}}),
            100, 4, 6};
  s.bottoms = {list_of<packed_float>({{float_box(0, 0, std::nullopt), 30, 1}}), 30, 2, 3};
  page_info pi;
  pi.packed_stuff = s;
  EXPECT_EQ(top_floats_extent(pi), 100 + 4 - 15);
  EXPECT_EQ(top_floats_full_extent(pi), 100 + 4 + 6 - 15);
  EXPECT_EQ(top_floats_height(pi), 100 - 15);
  // For the bottom floats the extent takes in the last number, 3, and only the full extent adds
  // the 2; for the top floats it is the other way round.
  EXPECT_EQ(bottom_floats_extent(pi), 30 + 3);
  EXPECT_EQ(bottom_floats_full_extent(pi), 30 + 3 + 2);
  EXPECT_EQ(bottom_floats_height(pi), 30);

  page_info none;
  // A page with no packed stuff takes up no room.
  EXPECT_EQ(top_floats_full_extent(none), 0);
}

}  // namespace
}  // namespace zelvar::pack::packed_stuff
