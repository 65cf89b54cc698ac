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
  for (const auto& c : cases) EXPECT_EQ(line_position(c.w, 100, m, c.vertical, c.under, c.right), c.y);
}

TEST(TextDeco, LineStyles) {
  EXPECT_EQ(line_style(text_line_style::none_defer, true, text_decoration_style::wavy), text_decoration_style::wavy);
  EXPECT_EQ(line_style(text_line_style::none_defer, false, text_decoration_style::wavy), std::nullopt);
  // "none" overrides text-decoration-line.
  EXPECT_EQ(line_style(text_line_style::none_override, true, text_decoration_style::solid), std::nullopt);
  EXPECT_EQ(line_style(text_line_style::dot_dash, false, text_decoration_style::wavy), text_decoration_style::solid);
}

TEST(TextDeco, DrawingLines) {
  // Nothing without a thickness or a paintable colour.
  EXPECT_TRUE(gir::is_empty(draw_line(opts, off, which_line::underline, text_decoration_style::solid, black, 0, 0, 0, 10, 0, 10)));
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
  EXPECT_NE(first.find("[6.0000 4.4444] 0 d\n"), std::string::npos);
  EXPECT_NE(second.find("[6.0000 4.4444] 7.7778 d\n"), std::string::npos);  // 60 mod (6 + 4 4/9)
  // A wavy underline of thickness 1: period 8, control distance 5.196,
  // centred 1.5 below, so its crest just touches the underline position.
  const std::string wave = write_form(draw_line(opts, off, which_line::underline, text_decoration_style::wavy, black, 1, 50, 0, 8, 0, 8));
  EXPECT_NE(wave.find("0.0000 48.5000 m\n4.0000 53.6962 4.0000 43.3038 8.0000 48.5000 c\nS\n"), std::string::npos);
}

}  // namespace
}  // namespace zelvar::paint_test
