// Used styles: the background rule of the builders, margins and offsets,
// slicing at breaks, box geometry, and used sizes.
#include "prepack/used_style.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "css/props/propnames.h"
#include "css/style/compute_style.h"
#include "css/syntax/parse_values.h"
#include "prepack/used_size.h"
#include "resource/locator.h"

namespace zelvar::used_style {
namespace {

// A computed style with one declaration.
css::style::style_ptr style_with(const std::string& name, const std::string& text) {
  // The two dereferences below are unchecked, so the name must be a known property and the text
  // must parse for it; a typo in a test shows up here and not as a failed expectation. The base
  // locator is what the value parser is given alongside the text.
  const auto base = resource::locator::parse_absolute("about:blank");
  auto p = css::property::parse_property(*css::propnames::lookup_prop_name(name),
                                         *css::parser::parse_value_string(base, text));
  // The single declaration is laid over a specified style whose parent is the initial style, so
  // everything the caller did not name comes out of the computation as initial or inherited from
  // initial.
  auto s = css::style::add_spec_property(*p, css::style::spec_style_without_props(
                                                 css::style::parent_yes{css::style::initial_style()}));
  return css::style::compute_vals::compute_style_bare(css::default_page_size_info(), s, 12);
}

// The list is deliberately not empty, though its one layer has no image: a test can then tell
// layers that were kept from layers that were dropped.
const std::vector<prepack::bg> one_layer{prepack::bg_alt::no_bg_image{}};

// Checks when the builders keep the colour and layers they are given. The deciding input is
// whether the computed style sets a background, not whether the layer list is empty.
TEST(UsedStyle, BackgroundAsPainted) {
  // A background never set paints nothing, whatever layers are passed.
  for (const auto& s : {css::style::initial_style(), style_with("color", "red")}) {
    // Setting only the text colour counts as no background, so both styles must lose the layer
    // that is passed in.
    const auto plain = make_used_style(*s, no_used_margins{}, {}, one_layer);
    EXPECT_TRUE(css::color::is_transparent(plain->used_background_color));
    EXPECT_TRUE(plain->background_image.empty());
  }

  const auto red = style_with("background-color", "red");
  const auto coloured = make_used_style(*red, no_used_margins{}, {1, 2, 3, 4}, one_layer);
  EXPECT_EQ(coloured->used_background_color, css::style::background_color(*red));
  EXPECT_EQ(coloured->background_image, one_layer);
  // Paddings are given in the order top, right, bottom, left, so the last of 1, 2, 3, 4 is the
  // left one. The builder taking them as separate arguments uses the same order and must return
  // the identical pointer.
  EXPECT_EQ(coloured->used_padding_left, 4);
  // Canonical: equal used styles are one record.
  EXPECT_EQ(coloured, make_used_style_with_paddings(*red, no_used_margins{}, one_layer, 1, 2, 3, 4));

  // This builder takes no paddings or margins: the 2pt border survives from the style and the
  // padding is zero.
  const auto bordered = borders_only_used_style(*style_with("border-left", "2pt solid"));
  EXPECT_EQ(border_left_width(*bordered), 2);
  EXPECT_EQ(bordered->used_padding_left, 0);
  // Two separate builds are compared by content through used_style_equal, so this line does not
  // ask for one shared record.
  EXPECT_TRUE(used_style_equal(borders_only_used_style(*css::style::initial_style()),
                               borders_only_used_style(*css::style::initial_style())));
}

TEST(UsedStyle, MarginsAndOffsets) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // Margins have two forms, an empty one for all zeros and a record of four. The choice is made by
  // comparing with zero: -0.0 equals 0 and gives the empty form, while NaN equals nothing and so
  // must keep the record.
  EXPECT_TRUE(std::holds_alternative<no_used_margins>(make_used_margins(0, 0, 0, 0)));
  EXPECT_TRUE(std::holds_alternative<no_used_margins>(make_used_margins(-0.0, 0, 0, -0.0)));
  EXPECT_TRUE(std::holds_alternative<four_used_margins>(make_used_margins(nan, 0, 0, 0)));
  EXPECT_TRUE(std::holds_alternative<four_used_margins>(make_used_margins(0, 0, 1, 0)));

  EXPECT_TRUE(std::holds_alternative<no_used_margins>(set_vertical_used_margins(no_used_margins{}, 0, 0)));
  // Setting one axis on the empty form fills the other axis with zeros, and the record runs top,
  // right, bottom, left.
  EXPECT_EQ(set_vertical_used_margins(no_used_margins{}, 5, 0), (used_margins{four_used_margins{5, 0, 0, 0}}));
  EXPECT_EQ(set_horizontal_used_margins(four_used_margins{1, 2, 3, 4}, 0, 0),
            (used_margins{four_used_margins{1, 0, 3, 0}}));  // keeps the record form

  EXPECT_TRUE(std::holds_alternative<no_used_offsets>(set_vertical_used_offsets(no_used_offsets{}, {}, {})));
  EXPECT_TRUE(std::holds_alternative<no_used_offsets>(set_horizontal_used_offsets(no_used_offsets{}, 0, 0)));
  // Offsets differ from margins in what the empty form stands for: top and bottom are unset, left
  // and right are 0. Giving only a top of 3 therefore yields top 3, right 0, bottom unset, left 0.
  EXPECT_EQ(set_vertical_used_offsets(no_used_offsets{}, 3, {}), (used_offsets{four_used_offsets{3, 0, {}, 0}}));
  // The arguments are left then right, but the record stores right before left, so 1 and 2 appear
  // as 2 in second place and 1 in last.
  EXPECT_EQ(set_horizontal_used_offsets(no_used_offsets{}, 1, 2), (used_offsets{four_used_offsets{{}, 2, {}, 1}}));

  // Reading goes through accessors that hide which form is stored; the zero style further down
  // shows the same defaults, unset for top and 0 for left.
  const auto u = set_used_offsets(zero_used_style(), four_used_offsets{{}, 2, 7, 1});
  EXPECT_EQ(used_offset_top(*u), std::nullopt);
  EXPECT_EQ(used_offset_bottom(*u), 7);
  EXPECT_EQ(used_offset_right(*u), 2);
  EXPECT_EQ(used_offset_top(*zero_used_style()), std::nullopt);
  EXPECT_EQ(used_offset_left(*zero_used_style()), 0);
}

// The flag tells whether the fragment is the first one. A first fragment is cut at its inline end
// and a later one at its inline start, so the direction and the flag together pick the physical
// side.
TEST(UsedStyle, SlicingAtBreaks) {
  // Only a left border and a left margin: cutting the right side leaves
  // the very same record.
  const auto left = make_used_style(*style_with("border-left", "2pt solid red"), make_used_margins(0, 0, 0, 5), {}, {});
  // Left-to-right with the first fragment and right-to-left with a later one both cut the right
  // side. There is nothing there to remove, and the result must be the same pointer.
  EXPECT_EQ(slice_inline_side(css::box::direction::ltr, true, left), left);
  EXPECT_EQ(slice_inline_side(css::box::direction::rtl, false, left), left);

  // In right-to-left text the first fragment is cut at its end, the left.
  const auto cut = slice_inline_side(css::box::direction::rtl, true, left);
  EXPECT_NE(cut, left);
  // Cutting zeroes the border width and the margin, here 2 and 5, but leaves the line style, so
  // code asking whether a side has a border must look at the width.
  EXPECT_EQ(border_left_width(*cut), 0);
  EXPECT_EQ(used_margin_left(*cut), 0);
  EXPECT_EQ(cut->used_borders.borders_border_left_style, css::box::line_style::solid);  // style stays
  EXPECT_EQ(cut, slice_inline_side(css::box::direction::ltr, false, left));             // canonical

  // A corner touching the cut side loses its radius as well: the right side is cut here, so the
  // top right corner becomes square.
  const auto rounded = make_used_style(*style_with("border-top-right-radius", "4pt"), no_used_margins{}, {}, {});
  const auto unrounded = slice_inline_side(css::box::direction::ltr, true, rounded);
  EXPECT_TRUE(css::box::radius_is_zero(unrounded->used_borders.borders_border_top_right_radius));

  // Block slices drop the margin record once only zeros are left.
  const auto boxed = make_used_style(*css::style::initial_style(), make_used_margins(0, 0, 6, 0), {0, 0, 3, 0}, {});
  // The bottom margin of 6 was the only one that was not zero, so cutting the bottom leaves four
  // zeros and the empty form. Cutting the top leaves the 6, and the record stays.
  const auto bottom = slice_bottom(boxed);
  EXPECT_TRUE(std::holds_alternative<no_used_margins>(bottom->used_margins));
  EXPECT_EQ(bottom->used_padding_bottom, 0);
  EXPECT_TRUE(std::holds_alternative<four_used_margins>(slice_top(boxed)->used_margins));
}

// Each side has its own border, padding and margin, so a swapped side changes a sum. The left
// edge, for example, is margin 8 plus border 4 plus padding 40, which is 52.
TEST(UsedStyle, GeometryAndSums) {
  css::box::borders b = zero_used_style()->used_borders;
  b.borders_border_top_width.value = 1;
  b.borders_border_right_width.value = 2;
  b.borders_border_bottom_width.value = 3;
  b.borders_border_left_width.value = 4;
  auto u = make_explicit_used_style(b, css::style::black(), {}, 10, 20, 30, 40);
  u = set_used_margins(set_used_width(u, 100), four_used_margins{5, 6, 7, 8});

  EXPECT_EQ(horizontal_borders_and_padding(*u), 66);
  EXPECT_EQ(vertical_borders_and_padding(*u), 44);
  EXPECT_EQ(horizontal_margins_borders_padding(*u), 80);
  EXPECT_EQ(vertical_margins_borders_padding(*u), 56);
  EXPECT_EQ(border_box_width(*u), 166);
  EXPECT_EQ(margin_box_width(*u), 180);
  EXPECT_EQ(left_edge_width(*u), 52);
  EXPECT_EQ(right_edge_width(*u), 28);
  EXPECT_EQ(top_edge_height(*u), 16);
  EXPECT_EQ(bottom_edge_height(*u), 40);

  // A rectangle is x, top y, width, height, with y growing upwards: moving inwards lowers y. The
  // content box starts at 500 - 1 - 10 = 489 and is 100 - 44 = 56 high.
  const box_rect border{0, 500, 200, 100};
  EXPECT_EQ(border_box_to_padding_box(*u, border), (box_rect{4, 499, 194, 96}));
  const box_rect content = border_box_to_content_box(*u, border);
  EXPECT_EQ(content, (box_rect{44, 489, 134, 56}));
  EXPECT_EQ(content_box_to_border_box(*u, content), border);
  EXPECT_EQ(content_start_and_width(*u, 0, 200), std::make_pair(44.0, 134.0));
  // Unlike the horizontal call above, which shrinks 200 to 134, this one takes a content height
  // and grows it: 100 + 44 = 144, with the content 1 + 10 = 11 below the top.
  EXPECT_EQ(content_offset_and_vertical_extent(*u, 0, 100), std::make_pair(11.0, 144.0));
}

TEST(UsedStyle, ClampHeight) {
  const struct {
    double min;
    std::optional<double> max;
    double height, clamped;
  } cases[] = {
      {0, {}, 50, 50}, {60, {}, 50, 60}, {0, 40, 50, 40}, {10, 40, 20, 20},
      {30, 20, 25, 30},  // a maximum below the minimum gives the minimum
  };
  // The minimum has the last word: with minimum 30, maximum 20 and height 25, the maximum gives 20
  // and the minimum then raises it to 30. An unset maximum sets no limit.
  for (const auto& c : cases) {
    const auto u = set_used_max_height(set_used_min_height(zero_used_style(), c.min), c.max);
    EXPECT_EQ(clamp_height(*u, c.height), c.clamped) << c.min << " " << c.height;
  }
  const auto u = set_used_min_height(zero_used_style(), 5);
  // An update to the value already held must hand back the same pointer, so callers can detect a
  // change by comparing pointers.
  EXPECT_EQ(update_used_min_height(u, 5), u);
  EXPECT_NE(update_used_min_height(u, 6), u);
}

TEST(UsedSize, ApproximateAndExact) {
  using used_size::definite;
  using used_size::indefinite;
  // The tolerance lies between 0.00005 and 0.001 for sizes near 1. An indefinite size matches only
  // another indefinite one, not even a definite 0.
  const struct {
    used_size::used_size a, b;
    bool approx, exact;
  } cases[] = {
      {{definite{1}}, {definite{1.00005}}, true, false},
      {{definite{1}}, {definite{1.001}}, false, false},
      {{indefinite{}}, {indefinite{}}, true, true},
      {{definite{0}}, {indefinite{}}, false, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(used_size::approx_equal(c.a, c.b), c.approx);
    EXPECT_EQ(used_size::equal(c.a, c.b), c.exact);
  }
  // Indefinite sorts after definite sizes, even one as large as 1e9, yet it reads as 0 through
  // value_or_zero; ordering and value must not be mixed up.
  EXPECT_TRUE(used_size::compare(used_size::from_maybe_length(1e9), used_size::from_maybe_length({})) < 0);
  EXPECT_EQ(used_size::value_or_zero(used_size::from_maybe_length({})), 0);
}

}  // namespace
}  // namespace zelvar::used_style
