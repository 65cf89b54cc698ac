/*
 * Checks text decoration drawing at two levels. The lower one computes a line's height, resolves
 * its style and draws a single line; the upper one threads a decoration state from a line box into
 * a span and draws what has gathered. Drawings are compared as content-stream text or, where only
 * the heights matter, through the move operators read back from that text. In the state tests a
 * state is first built for the line, then optionally narrowed to a span and extended with the
 * span's own decorations, and only then drawn or advanced.
 */
#include <gtest/gtest.h>

#include "paint/text_deco.h"
#include "support.h"

namespace zelvar::paint_test {
namespace {

using namespace writepdf::text_deco;
using css::text::text_decoration_style;
using css::text::text_line_style;

const auto opts = metadata::color_options::use_true_black;
const auto off = gir::conversion::color_conversion_off;
const css::color::color black{css::color::computed::rgb{0, 0, 0}};

TEST(TextDeco, Positions) {
  // With the baseline at 100, the 8 lifts an overline to 108, the 2 drops an under-positioned
  // underline to 98, and -1.5 puts a plain underline at 98.5. A horizontal line-through sits a
  // quarter of 8 up, at 102; a vertical one sits midway between 108 and 98, at 103. In vertical
  // text the right flag swaps underline and overline.
  const deco_metrics m{8, 2, 1, -1.5};
  struct {
    which_line w;
    bool vertical, under, right;
    double y;
  } cases[] = {
      {which_line::underline, false, false, false, 98.5}, {which_line::underline, false, true, false, 98},
      {which_line::overline, false, false, false, 108},   {which_line::line_through, false, false, false, 102},
      {which_line::line_through, true, false, false, 103}, {which_line::underline, true, false, true, 108},
      {which_line::overline, true, false, true, 98},      {which_line::underline, true, false, false, 98},
  };
  // Exact comparison of doubles holds here because the inputs and results are halves or whole
  // numbers, which binary represents without rounding.
  for (const auto& c : cases) EXPECT_EQ(line_position(c.w, 100, m, c.vertical, c.under, c.right), c.y);
}

TEST(TextDeco, LineStyles) {
  EXPECT_EQ(line_style(text_line_style::none_defer, true, text_decoration_style::wavy), text_decoration_style::wavy);
  EXPECT_EQ(line_style(text_line_style::none_defer, false, text_decoration_style::wavy), std::nullopt);
  // "none" overrides text-decoration-line.
  EXPECT_EQ(line_style(text_line_style::none_override, true, text_decoration_style::solid), std::nullopt);
  // An explicit line style draws even though the flag is false, and the inherited wavy is not
  // used: dot_dash comes out as solid.
  EXPECT_EQ(line_style(text_line_style::dot_dash, false, text_decoration_style::wavy), text_decoration_style::solid);
}

TEST(TextDeco, DrawingLines) {
  // Nothing without a thickness or a paintable colour.
  EXPECT_TRUE(gir::is_empty(draw_line(opts, off, which_line::underline, text_decoration_style::solid, black, 0, 0, 0, 10, 0, 10)));
  // Thickness is 1 here, so only the transparent colour can make the drawing empty.
  EXPECT_TRUE(gir::is_empty(draw_line(opts, off, which_line::underline, text_decoration_style::solid,
                                      {css::color::computed::transparent{}}, 1, 0, 0, 10, 0, 10)));
  // Double underline: at y and 2t below.
  EXPECT_EQ(write_form(draw_line(opts, off, which_line::underline, text_decoration_style::double_, black, 1, 50, 0, 10, 0, 10)),
            "0 G\n/GS1 gs\n/GS2 gs\n/GS3 gs\n1.0000 w\n0 J\n0 j\n[] 0 d\n"
            "0.0000 50.0000 m\n10.0000 50.0000 l\n0.0000 48.0000 m\n10.0000 48.0000 l\nS\n");
  // A dashed line split in two pieces: one fitting length, each piece
  // offset from the decoration's start, so the dashes stay in step.
  const std::string first = write_form(draw_line(opts, off, which_line::underline, text_decoration_style::dashed, black, 2, 0, 0, 40, 0, 100));
  const std::string second = write_form(draw_line(opts, off, which_line::underline, text_decoration_style::dashed, black, 2, 0, 60, 100, 0, 100));
  // The dash is three times the thickness of 2. Ten dashes of 6 leave 40 of the full length 100
  // for nine gaps, 4.4444 each, so the line both begins and ends on a dash.
  EXPECT_NE(first.find("[6.0000 4.4444] 0 d\n"), std::string::npos);
  // Five whole periods of 10.4444 take up 52.2222 of the 60, leaving 7.7778; the second piece
  // therefore opens 1.7778 into a gap.
  EXPECT_NE(second.find("[6.0000 4.4444] 7.7778 d\n"), std::string::npos);  // 60 mod (6 + 4 4/9)
  // A wavy underline of thickness 1: period 8, control distance 5.196,
  // centred 1.5 below, so its crest just touches the underline position.
  const std::string wave = write_form(draw_line(opts, off, which_line::underline, text_decoration_style::wavy, black, 1, 50, 0, 8, 0, 8));
  // A cubic with control points 5.196 above and below its axis swings only 1.5 from it, so the
  // curve's centre line peaks at 48.5 + 1.5 = 50.
  EXPECT_NE(wave.find("0.0000 48.5000 m\n4.0000 53.6962 4.0000 43.3038 8.0000 48.5000 c\nS\n"), std::string::npos);
}

// The heights of the horizontal strokes of a written drawing, in order.
std::vector<double> stroke_heights(const std::string& text) {
  std::vector<double> ys;
  // The search resumes one past the last match, or it would find the same operator forever.
  for (std::size_t at = text.find(" m\n"); at != std::string::npos; at = text.find(" m\n", at + 1)) {
    // The match itself begins with a space, so the backward search starts one before it and stops
    // at the space between x and y.
    const auto start = text.rfind(' ', at - 1);
    ys.push_back(std::stod(text.substr(start + 1, at - start - 1)));
  }
  return ys;
}

style_edit lines(bool under, bool over, bool through) {
  // The flags are captured by value because the returned edit outlives this call's parameters.
  return [=](auto&, auto& m) { m.mu_text_decoration_line = css::text::text_decoration_line{under, over, through}; };
}

TEST(TextDecoState, SpanInsideDecoratedLineDrawsOldestFirstUnderlinesThenOverlines) {
  const font_metrics::font_metrics_scaled para_m{10, 3, 0, 1, -1}, span_m{20, 6, 0, 2, -4};
  auto para = make_style(lines(true, true, true));
  auto span = make_style(lines(true, false, false));
  auto line = line_state(css::box::visibility::visible, pack::content_order::same_as_logical_order, para_m, {para},
                         0, 200, 100);
  // The span's state starts from the line's, so the paragraph's decorations carry over but cover
  // only 20 to 80.
  auto inside = span_state(pack::content_order::same_as_logical_order, std::nullopt, css::box::visibility::visible,
                           line, 20, 80);
  // Added after the inherited ones, which is why the span's underline at 86 follows the
  // paragraph's at 99. Its own baseline of 90 applies to this decoration alone.
  inside = add_decorations(span_m, span, inside, 20, 80, 90);
  auto [before, after] = draw_decorations(opts, color_conversion::color_conversion_none{}, inside, 0, 200);
  // The paragraph's underline (100 - 1), the span's (90 - 4), the
  // paragraph's overline (100 + 10); all clipped to the span's extent.
  const std::string text = write_form(before);
  EXPECT_EQ(stroke_heights(text), (std::vector<double>{99, 86, 110}));
  EXPECT_NE(text.find("20.0000 99.0000 m\n80.0000 99.0000 l"), std::string::npos) << text;
  // The line-through comes apart, to follow the text: 100 + 10 / 4.
  EXPECT_EQ(stroke_heights(write_form(after)), std::vector<double>{102.5});
}

TEST(TextDecoState, WhatDrawsNothing) {
  const font_metrics::font_metrics_scaled m{10, 3, 0, 1, -1};
  const auto order = pack::content_order::same_as_logical_order;
  const color_conversion::color_conversion none = color_conversion::color_conversion_none{};
  struct row {
    const char* what;
    style_edit edit;
    font_metrics::font_metrics_scaled metrics;
  };
  const row rows[] = {
      {"transparent colour", [](auto& s, auto& mu) {
         mu.mu_text_decoration_line = css::text::text_decoration_line{true, false, false};
         s.text_underline_color = css::color::color{css::color::computed::transparent{}};
       }, m},
      {"zero thickness", lines(true, false, false), {10, 3, 0, 0, -1}},
      {"style none overrides the line", [](auto&, auto& mu) {
         mu.mu_text_decoration_line = css::text::text_decoration_line{true, false, false};
         mu.mu_text_underline_style = css::text::text_line_style::none_override;
       }, m},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.what);
    auto st = line_state(css::box::visibility::visible, order, r.metrics, {make_style(r.edit)}, 0, 50, 10);
    // Checking the first drawing is enough, since these rows ask only for underlines, which are
    // painted before the text.
    EXPECT_TRUE(gir::is_empty(draw_decorations(opts, none, st, 0, 50).first));
  }
  // Hidden: nothing drawn, nothing pending, no movement.
  auto hidden = line_state(css::box::visibility::hidden, order, m, {make_style(lines(true, true, true))}, 0, 50, 10);
  EXPECT_TRUE(gir::is_empty(draw_decorations(opts, none, hidden, 0, 50).first));
  EXPECT_FALSE(pending(hidden));
  advance_in_place(hidden, 5, 9);
  EXPECT_EQ(hidden.tda_pos, 0);
  // Visible states move to the far edge of what was painted.
  auto shown = line_state(css::box::visibility::visible, order, m, {}, 0, 50, 10);
  // The state has no decorations at all, yet its position still moves.
  advance_in_place(shown, 5, 9);
  EXPECT_EQ(shown.tda_pos, 9);
  auto rtl = line_state(css::box::visibility::visible, pack::content_order::reverse_of_logical_order, m, {}, 0, 50, 10);
  // In reversed order the position starts at the right end, 50, and moves left, so the far edge of
  // the piece from 5 to 9 is 5.
  EXPECT_EQ(rtl.tda_pos, 50);
  advance_in_place(rtl, 5, 9);
  EXPECT_EQ(rtl.tda_pos, 5);
  EXPECT_FALSE(has_text_decoration(*make_style()));
  EXPECT_TRUE(has_text_decoration(*make_style(lines(false, false, true))));
}

}  // namespace
}  // namespace zelvar::paint_test
