/*
 * Checks how a computed CSS colour becomes a PDF paint colour and how that paint colour becomes
 * graphics-state operations. The first test feeds a table of colours through css_to_pdf_color and
 * compares colour, opacity and overprint mode. The second pins the exact operations, and their
 * order, for one half-transparent overprinting colour. The third asks for a sequence of colours
 * and compares kept results with freshly made ones, so the order of its rows is part of the test.
 */
#include <gtest/gtest.h>

#include "paint/paint_color.h"
#include "support.h"

namespace zelvar::paint_test {
namespace {

namespace cc = css::color::computed;
using writepdf::paint_color::css_to_pdf_color;
using writepdf::paint_color::paint_color;
using opts = metadata::color_options;

css::color::color css(auto v) { return css::color::color{v}; }
// Boxes the inner colour because the overprint value is itself one of the alternatives a
// css::color::color can hold.
css::color::color overprint(css::color::color inner, css::color::overprint_mode m) {
  return css(cc::zelvar_overprint{css::boxed<css::color::color>(std::move(inner)), m});
}

TEST(PaintColor, ComputedColoursAsPainted) {
  using pdf::number;
  // In the expected values the third field is 0 for the zero mode, 1 for the nonzero mode and
  // empty when the colour has no overprint.
  const auto zero = css::color::overprint_mode::overprint_mode_zero;
  const auto nonzero = css::color::overprint_mode::overprint_mode_nonzero;
  // The option matters only for RGB with three equal channels: 0.5, 0.5, 0.5 becomes gray 0.5
  // under use_true_black but stays RGB under use_rich_black, while 0.5, 0.5, 0.4 stays RGB even
  // under use_true_black. An alpha of 0 gives nullopt, meaning nothing to paint; other alphas move
  // into the second field, so cmyka with 0.25 becomes plain CMYK at opacity 0.25.
  struct {
    opts o;
    css::color::color in;
    std::optional<paint_color> out;
  } cases[] = {
      {opts::use_true_black, css(cc::rgb{0, 0, 0}), paint_color{pdf::color::gray{number::of_int(0)}, 1, {}}},
      {opts::use_true_black, css(cc::rgb{0.5, 0.5, 0.5}), paint_color{pdf::color::gray{number::of_float(0.5)}, 1, {}}},
      {opts::use_rich_black, css(cc::rgb{0.5, 0.5, 0.5}), paint_color{pdf::color::rgb{0.5, 0.5, 0.5}, 1, {}}},
      {opts::use_rich_black, css(cc::rgb{0, 0, 0}), paint_color{pdf::color::rgb{0, 0, 0}, 1, {}}},
      {opts::use_true_black, css(cc::rgb{0.5, 0.5, 0.4}), paint_color{pdf::color::rgb{0.5, 0.5, 0.4}, 1, {}}},
      {opts::use_true_black, css(cc::rgba{1, 0, 0, 0}), std::nullopt},
      {opts::use_true_black, css(cc::rgba{1, 0, 0, 0.5}), paint_color{pdf::color::rgb{1, 0, 0}, 0.5, {}}},
      {opts::use_true_black, css(cc::rgba{0, 0, 0, 0.5}), paint_color{pdf::color::gray{number::of_int(0)}, 0.5, {}}},
      {opts::use_true_black, css(cc::transparent{}), std::nullopt},
      {opts::use_true_black, css(cc::cmyk{0.1, 0.2, 0.3, 0.4}), paint_color{pdf::color::cmyk{0.1, 0.2, 0.3, 0.4}, 1, {}}},
      {opts::use_true_black, css(cc::cmyka{0.1, 0.2, 0.3, 0.4, 0}), std::nullopt},
      {opts::use_true_black, css(cc::cmyka{0.1, 0.2, 0.3, 0.4, 0.25}),
       paint_color{pdf::color::cmyk{0.1, 0.2, 0.3, 0.4}, 0.25, {}}},
      {opts::use_true_black, css(cc::named_color{{"Gold"}, 0.3}), paint_color{pdf::color::separation{{"Gold"}, 0.3}, 1, {}}},
      // Overprint colours are opaque; the inner alpha only decides whether
      // they paint at all.
      {opts::use_true_black, overprint(css(cc::rgba{0, 0, 1, 0.5}), nonzero), paint_color{pdf::color::rgb{0, 0, 1}, 1, 1}},
      {opts::use_true_black, overprint(css(cc::rgb{0, 0, 0}), zero), paint_color{pdf::color::gray{number::of_int(0)}, 1, 0}},
      {opts::use_true_black, overprint(css(cc::transparent{}), zero), std::nullopt},
  };
  for (const auto& c : cases) {
    auto got = css_to_pdf_color(c.o, c.in);
    EXPECT_EQ(got.has_value(), c.out.has_value());
    // EXPECT_EQ does not stop the test on a mismatch, so both optionals are checked again before
    // being dereferenced.
    if (got && c.out) {
      EXPECT_TRUE(*got == *c.out);
    }
  }
}

TEST(PaintColor, ColourStepsResetTheSoftMask) {
  paint_color p{pdf::color::rgb{1, 0, 0}, 0.5, 1};
  // One colour operator is followed by four separate graphics states, matching the four operations
  // that follow the colour in the stroke list below.
  EXPECT_EQ(write_form(writepdf::paint_color::fill_color_object(p, gir::conversion::color_conversion_off)),
            "1.0000 0.0000 0.0000 rg\n/GS1 gs\n/GS2 gs\n/GS3 gs\n/GS4 gs\n");
  auto ops = writepdf::paint_color::stroke_color_ops(p, gir::conversion::color_conversion_off);
  // The vectors compare element by element, so order counts. The soft mask is set to none even
  // though the paint colour carries no mask, so one left by earlier drawing does not apply to this
  // stroke.
  std::vector<gir::graphics_state_op> want{
      gir::set_color_stroke{pdf::color::rgb{1, 0, 0}, gir::conversion::color_conversion_off},
      gir::set_alpha_stroke{0.5}, gir::set_soft_mask{gir::none{}}, gir::set_overprint_stroke{true},
      gir::set_overprint_mode{1}};
  EXPECT_EQ(ops, want);
  // Without an overprint mode the flag is still turned off explicitly, and no mode operation is
  // emitted.
  EXPECT_EQ(writepdf::paint_color::fill_overprint_ops(std::nullopt),
            std::vector<gir::graphics_state_op>{gir::set_overprint_fill{false}});
}

// The kept nodes of the last stroke colour answer what stroke_color_object
// makes afresh, and the kept drawing of the last fill colour what its
// operations make, in any order of asking: a colour that differs from the
// last only in one channel, a sign of zero, its opacity, its overprint or the
// conversion is another colour, and colours that are never kept (CMYK,
// spots) are made each time.
TEST(PaintColor, KeptColourNodesAreTheColoursOwn) {
  using pdf::number;
  const auto off = gir::conversion::color_conversion_off, on = gir::conversion::color_conversion_on;
  // Row order drives the test. The first two rows are identical, so the second can be answered
  // from what was kept; later rows change one thing or return to blue, which would expose a stale
  // answer. The last row asks for blue again after the CMYK and spot colours.
  const struct {
    paint_color p;
    gir::conversion conv;
  } asked[] = {
      {{pdf::color::rgb{0, 0, 1}, 1, {}}, off},
      {{pdf::color::rgb{0, 0, 1}, 1, {}}, off},
      {{pdf::color::rgb{0, 0, 0.5}, 1, {}}, off},
      {{pdf::color::rgb{0, 0.5, 0.5}, 1, {}}, off},
      {{pdf::color::rgb{0, 0, 1}, 1, {}}, off},
      {{pdf::color::rgb{-0.0, 0, 1}, 1, {}}, off},
      {{pdf::color::rgb{0, 0, 1}, 1, {}}, off},
      {{pdf::color::rgb{0, 0, 1}, 0.5, {}}, off},
      {{pdf::color::rgb{0, 0, 1}, 0.5, 1}, off},
      {{pdf::color::rgb{0, 0, 1}, 0.5, 0}, off},
      {{pdf::color::rgb{0, 0, 1}, 0.5, 0}, on},
      {{pdf::color::gray{number::of_int(0)}, 1, {}}, off},
      {{pdf::color::gray{number::of_float(0)}, 1, {}}, off},
      {{pdf::color::gray{number::of_int(0)}, 1, {}}, off},
      {{pdf::color::cmyk{0, 0, 0, 1}, 1, {}}, off},
      {{pdf::color::cmyk{0, 0, 0, 0.5}, 1, {}}, off},
      {{pdf::color::separation{{"Gold"}, 0.3}, 1, {}}, off},
      {{pdf::color::separation{{"Gold"}, 0.5}, 1, {}}, off},
      {{pdf::color::rgb{0, 0, 1}, 1, {}}, off},
  };
  for (std::size_t i = 0; i < std::size(asked); ++i) {
    const auto& a = asked[i];
    // Held in a named variable because c points into it and is read further down the loop body.
    const gir::graphics_object made = writepdf::paint_color::stroke_color_object(a.p, a.conv);
    const auto* c = made.get_if<gir::compound>();
    // A null c would be dereferenced below, so this check must end the test instead of just
    // recording a failure; the streamed index names the row.
    ASSERT_TRUE(c) << i;
    const auto& kept = writepdf::paint_color::stroke_color_nodes(a.p, a.conv);
    EXPECT_EQ(kept, c->children) << i;
    // Drawings compare -0 equal to 0; their written forms tell them apart.
    EXPECT_EQ(write_form(gir::compound{kept}), write_form(made)) << i;
    // Built from the operations directly, this is the reference that fill_color_object must match
    // both as a drawing and as written text.
    const auto fresh = gir::to_graphics_object(writepdf::paint_color::fill_color_ops(a.p, a.conv));
    const auto fill = writepdf::paint_color::fill_color_object(a.p, a.conv);
    EXPECT_EQ(fill, fresh) << i;
    EXPECT_EQ(write_form(fill), write_form(fresh)) << i;
  }
}

}  // namespace
}  // namespace zelvar::paint_test
