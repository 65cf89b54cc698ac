/*
 * Checks how specified lengths become computed ones for box, line and SVG properties. Small
 * lambdas bind the context and a font size, so a check needs little more than the CSS text and the
 * expected value. Relative results follow from that font size or, for vertical-align, from the
 * line height passed in. The cases centre on what calc() and attr() can yield: negative, mixed,
 * zero or overflowing values, and what takes their place.
 */
#include <gtest/gtest.h>

#include "css/props/box.h"
#include "css/props/fonts.h"
#include "css/props/svgstyle.h"
#include "css/style/compute_lengths.h"
#include "style_test_util.h"

namespace zelvar::css::style::compute_vals {
namespace {

using namespace testing;

const box::display block{box::display_kind::block};

TEST(ComputeLengths, SizesMarginsAndPaddings) {
  const auto ctx = make_context({{"p", "-5%"}, {"w0", "0px"}, {"big", "1e308em"}});
  auto width = [&](const char* t, box::display d = block) {
    return compute_width(ctx, parsed(box::parse_width, t), 12, d);
  };
  // A plain negative result is clamped to 0, but 50% - 10pt keeps its -10: its sign is unknown
  // until the percentage has a base, so both parts are carried on.
  EXPECT_EQ(width("calc(-5pt)"), box::width{box::width_length{0}});
  EXPECT_EQ(width("calc(50% - 10pt)"), (box::width{box::width_percent_plus_length{50, -10}}));
  EXPECT_EQ(width("2em"), box::width{box::width_length{24}});
  EXPECT_EQ(width("40%"), box::width{box::width_percent{40}});
  // A table row takes no width of its own, so 100pt becomes auto; the same text given as a height
  // is kept.
  EXPECT_EQ(width("100pt", box::display{box::display_kind::table_row}), box::width{box::width_auto{}});
  EXPECT_EQ(compute_height(ctx, parsed(box::parse_width, "100pt"), 12, box::display{box::display_kind::table_row}),
            box::width{box::width_length{100}});
  // A length that overflows a float gives the failure value, not infinity.
  EXPECT_EQ(width("attr(big length, 3pt)"), box::width{box::width_auto{}});

  auto margin = [&](const char* t) { return compute_margin(ctx, parsed(box::parse_margin_component, t), 12); };
  EXPECT_EQ(margin("calc(0%)"), box::margin{box::margin_length{0}});
  EXPECT_EQ(margin("calc(10%)"), box::margin{box::margin_percent{10}});
  EXPECT_EQ(margin("calc(-3pt)"), box::margin{box::margin_length{-3}});

  auto padding = [&](const char* t) { return compute_padding(ctx, parsed(box::parse_padding_component, t), 12); };
  EXPECT_EQ(padding("calc(-4pt)"), box::padding{box::padding_length{0}});
  // The clamp seen for calc(-4pt) does not reach a percentage read straight from an attribute, so
  // -5% keeps its sign.
  EXPECT_EQ(padding("attr(p percent, 1pt)"), box::padding{box::padding_percent{-5}});

  auto column_width = [&](const char* t) {
    return compute_column_width(ctx, parsed(box::parse_column_width, t), 12);
  };
  // A zero from an attribute is refused in favour of the 7pt fallback, whereas a zero written
  // directly in the declaration is accepted.
  EXPECT_EQ(column_width("attr(w0 length, 7pt)"), box::column_width{box::column_width_length{7}});
  EXPECT_EQ(column_width("0px"), box::column_width{box::column_width_length{0}});
}

TEST(ComputeLengths, BorderWidthsFollowTheLineStyle) {
  const auto ctx = make_context();
  auto thick = parsed(box::parse_border_width, "thick");
  EXPECT_EQ(compute_border_width(ctx, thick, 12, box::line_style::solid), 2.8125);
  // The line style overrules the width: with none or hidden, thick computes to 0.
  EXPECT_EQ(compute_border_width(ctx, thick, 12, box::line_style::none), 0);
  EXPECT_EQ(compute_border_width(ctx, thick, 12, box::line_style::hidden), 0);
  EXPECT_EQ(compute_border_width(ctx, parsed(box::parse_border_width, "calc(-1pt)"), 12, box::line_style::solid), 0);
}

TEST(ComputeLengths, LineHeightAndVerticalAlign) {
  const auto ctx = make_context();
  auto lh = [&](const char* t) { return compute_line_height(ctx, parsed(fonts::parse_line_height, t), 10); };
  // A percentage is resolved at once against the font size, 150% of 10 being 15, but a bare number
  // stays a number so that it can scale again with another font size.
  EXPECT_EQ(lh("150%"), fonts::line_height{fonts::lh::length{15}});
  EXPECT_EQ(lh("calc(1.5)"), fonts::line_height{fonts::lh::number{1.5}});
  EXPECT_EQ(lh("calc(-2)"), fonts::line_height{fonts::lh::number{0}});
  EXPECT_EQ(lh("calc(50% + 2pt)"), fonts::line_height{fonts::lh::length{7}});

  auto va = [&](const char* t, fonts::line_height line) {
    return compute_vertical_align(ctx, parsed(box::parse_vertical_align, t), 10, line);
  };
  // Percentages refer to the line height. Here normal counts as 1.2 times the font size, so half
  // of 12 is 6; the number 2 gives a line of 20, hence 10.
  EXPECT_EQ(va("50%", fonts::lh::normal{}), box::vertical_align{box::vertical_align_length{6}});
  EXPECT_EQ(va("50%", fonts::lh::number{2}), box::vertical_align{box::vertical_align_length{10}});
  EXPECT_EQ(va("calc(10% + 1pt)", fonts::lh::length{20}), box::vertical_align{box::vertical_align_length{3}});
}

TEST(ComputeLengths, SvgDashesAndObjectPosition) {
  const auto ctx = make_context();
  auto dashes = [&](const char* t) {
    return compute_stroke_dasharray(ctx, parsed(svgstyle::parse_dasharray, t), 12).items;
  };
  EXPECT_EQ(dashes("0 0"), std::vector<double>{});
  // A percentage dash counts as 0 here, and a list of nothing but zeros, as above, becomes an
  // empty list.
  EXPECT_EQ(dashes("5 10%"), (std::vector<double>{5, 0}));
  EXPECT_EQ(dashes("3pt 6pt"), (std::vector<double>{4, 8}));  // user units are CSS pixels

  // The parser only lets lengths into calc() here; attr() could still bring
  // in an angle, which must give the failure value 50%.
  const calc::spec_calc_expr angle{calc::nodes::dimension{calc::dims::degrees{10}}};
  const box::spec_object_position spec = box::spec_object_position_pair{
      box::spec_object_position_length_percent{box::calc_alt{angle}},
      box::spec_object_position_length_percent{box::spec_length{units::points{3}}}};
  auto pos = compute_object_position(ctx, spec, 12);
  const box::object_position want = box::object_position_pair{
      box::object_position_length_percent{box::object_position_percent{50}},
      box::object_position_length_percent{box::object_position_length{3}}};
  EXPECT_EQ(pos, want);
}

}  // namespace
}  // namespace zelvar::css::style::compute_vals
