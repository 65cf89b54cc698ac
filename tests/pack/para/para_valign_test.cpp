#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "base/abort.h"
#include "pack/para/para_valign.h"

namespace zelvar::pack::para_valign {
namespace {

using lss = css::box::line_stacking_strategy;

css::style::style_ptr block_style(lss strategy, std::optional<double> line_height = std::nullopt) {
  auto s = std::make_shared<css::style::style>(*css::style::initial_style());
  auto inh = std::make_shared<css::style::misc_inh_props>(*s->misc_inh_props);
  inh->mi_line_stacking_strategy = strategy;
  if (line_height) inh->mi_line_height = css::fonts::line_height{css::fonts::lh::length{*line_height}};
  s->misc_inh_props = inh;
  return s;
}

const font_metrics::font_metrics_scaled strut{8, 2, 2, 0, 0};

TEST(VerticalAlignment, EmptyLinesByStrategy) {
  struct row {
    const char* name;
    css::style::style_ptr style;
    double base, height;
  } rows[] = {
      // The strut: ascent 8 + half the gap, descent 2 + half the gap.
      {"inline", block_style(lss::inline_line_height), 91, 12},
      {"block, 20pt", block_style(lss::block_line_height, 20), 87, 20},
      {"max, 20pt", block_style(lss::max_height, 20), 87, 20},
      {"grid, 20pt", block_style(lss::grid_height, 20), 87, 20},
  };
  for (const auto& r : rows) {
    pre_line l = valign_line(*r.style, strut, {}, 100);
    EXPECT_DOUBLE_EQ(l.line_base, r.base) << r.name;
    EXPECT_DOUBLE_EQ(l.line_height, r.height) << r.name;
  }
}

TEST(VerticalAlignment, RaisedSpanMakesTheLineTaller) {
  auto span_style = std::make_shared<css::style::style>(*css::style::initial_style());
  span_style->vertical_align = css::box::vertical_align_keyword::super;
  proto_spanbox_alt::proto_spanbox sp;
  sp.span.spanbox_style = style_ref(css::style::style_ptr(span_style));
  sp.span.spanbox_font_metrics = held<font_metrics::font_metrics_scaled>(
      std::make_shared<const font_metrics::font_metrics_scaled>(strut));
  // Raised by half the ascent (4): the line reaches 13 above its baseline.
  pre_line l = valign_line(*block_style(lss::inline_line_height), strut, {sp}, 100);
  EXPECT_DOUBLE_EQ(l.line_base, 87);
  EXPECT_DOUBLE_EQ(l.line_height, 16);
  const auto& placed = std::get<proto_spanbox_alt::proto_spanbox>(l.line_boxes.at(0));
  EXPECT_DOUBLE_EQ(placed.span.spanbox_h, 10);  // its font's ascent and descent
  EXPECT_DOUBLE_EQ(placed.span.spanbox_y, 99);  // the top of that, on the page
}

}  // namespace
}  // namespace zelvar::pack::para_valign
