#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "base/abort.h"
#include "pack/para/para_valign.h"
#include "prepack/used_style.h"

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


// An atomic inline box 30 high whose content's last line has its baseline
// `base_above_bottom` above the box's bottom (none: an image, no baseline).
proto_spanbox_alt::proto_inline_box inline_box(std::optional<double> base_above_bottom, css::box::vertical_align va,
                                               double margin_top = 0, double margin_bottom = 0) {
  auto s = std::make_shared<css::style::style>(*css::style::initial_style());
  s->display.kind = css::box::display_kind::inline_block;
  s->vertical_align = va;
  auto u = std::make_shared<used_style::used_style>(*used_style::zero_used_style());
  u->used_margins = used_style::four_used_margins{margin_top, 0, margin_bottom, 0};
  box b;
  b.box_y = 500;  // where block layout left it: the line moves it
  b.box_h = 30;
  b.box_style = style_ref(css::style::style_ptr(s));
  b.box_used_style = held<used_style::used_style>(used_style::used_style_ptr(u));
  if (base_above_bottom) {
    linebox l;
    l.linebox_base = 470 + *base_above_bottom;
    b.box_content = box_content_alt::para{paraboxes({parabox{l}})};
  } else {
    b.box_content = box_content_alt::image{};
  }
  return {b, {}};
}

// The strut alone puts the baseline 9 below the line's top (91) and the
// line 12 high; an inline box sets its margin box's top at its ascent
// above the baseline, and its depth below.
TEST(VerticalAlignment, InlineBoxesOnTheirBaseline) {
  using k = css::box::vertical_align_keyword;
  const struct {
    const char* name;
    proto_spanbox_alt::proto_inline_box box;
    double base, height, box_top;
  } rows[] = {
      // Ascent 18 raises the baseline to 82; the box reaches 12 below it.
      {"last line 12 above the bottom", inline_box(12, k::baseline), 82, 30, 100},
      {"no baseline: the margin box's bottom on the baseline", inline_box(std::nullopt, k::baseline), 70, 33, 100},
      {"margins: ascent measured from the margin box's top", inline_box(12, k::baseline, 4, 6), 78, 40, 96},
      {"no baseline, bottom margin below the box", inline_box(std::nullopt, k::baseline, 0, 6), 64, 39, 100},
      // Raised 5 more: ascent 23, depth 7 (the strut's 3 is shallower).
      {"a length raises it from its baseline", inline_box(12, css::box::vertical_align_length{5}), 77, 30, 100},
      {"a negative length lowers it below the strut", inline_box(12, css::box::vertical_align_length{-20}), 91, 41, 89},
  };
  for (const auto& r : rows) {
    pre_line l = valign_line(*block_style(lss::inline_line_height), strut, {r.box}, 100);
    EXPECT_DOUBLE_EQ(l.line_base, r.base) << r.name;
    EXPECT_DOUBLE_EQ(l.line_height, r.height) << r.name;
    const auto& placed = std::get<proto_spanbox_alt::proto_inline_box>(l.line_boxes.at(0));
    EXPECT_DOUBLE_EQ(placed.box.box_y, r.box_top) << r.name;
  }
}

}  // namespace
}  // namespace zelvar::pack::para_valign
