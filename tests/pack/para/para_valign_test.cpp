#include <gtest/gtest.h>

#include <deque>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "base/abort.h"
#include "fonts/font_context.h"
#include "fonts/glyph_mapping.h"
#include "pack/para/para_valign.h"
#include "prepack/used_style.h"
#include "styled_para.h"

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
  return {b, {}, {}};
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

// A line of text and spans in the two forms its two paths take: proto
// boxes for valign_line, open boxes for valign_open_line_on_zero.
struct line_item {
  css::style::style_ptr span;  // none: text
  std::vector<fonts::grapheme> text;
  std::vector<line_item> kids;
};

proto_spanbox general_form(const line_item& i) {
  if (!i.span) {
    charsbox c;
    c.charsbox_cs.items = grapheme_view(i.text);
    return c;
  }
  proto_spanbox_alt::proto_spanbox sp;
  sp.span.spanbox_style = style_ref(i.span);
  sp.span.spanbox_font_metrics =
      held<font_metrics::font_metrics_scaled>(std::make_shared<const font_metrics::font_metrics_scaled>(strut));
  std::vector<proto_spanbox> kids;
  for (const line_item& k : i.kids) kids.push_back(general_form(k));
  sp.children = proto_spanboxes(std::move(kids));
  return sp;
}

void add_open_form(const line_item& i, open_boxes& into, std::deque<open_boxes>& store) {
  if (!i.span) {
    charsbox c;
    c.charsbox_cs.items = grapheme_view(i.text);
    into.boxes.push_back(c);
    return;
  }
  nested_spanbox n;
  n.spanbox_style = style_ref(i.span);
  n.spanbox_font_metrics =
      held<font_metrics::font_metrics_scaled>(std::make_shared<const font_metrics::font_metrics_scaled>(strut));
  into.boxes.push_back(n);
  open_boxes& kids = store.emplace_back();
  into.kids.push_back(&kids);
  for (const line_item& k : i.kids) add_open_form(k, kids, store);
}

// Every box's place, depth first: a span's top, height and baseline, a
// run's baseline.
using placed = std::vector<std::tuple<int, double, double, double>>;
void places(const proto_spanbox& b, int depth, placed& out) {
  if (const auto* c = std::get_if<charsbox>(&b)) {
    out.emplace_back(depth, c->charsbox_y, 0, 0);
    return;
  }
  const auto& sp = std::get<proto_spanbox_alt::proto_spanbox>(b);
  out.emplace_back(depth, sp.span.spanbox_y, sp.span.spanbox_h, sp.span.spanbox_base);
  for (const proto_spanbox& k : *sp.children) places(k, depth + 1, out);
}
void places(const spanbox& b, int depth, placed& out) {
  if (const auto* c = std::get_if<charsbox>(&b)) {
    out.emplace_back(depth, c->charsbox_y, 0, 0);
    return;
  }
  const auto& n = std::get<nested_spanbox>(b);
  out.emplace_back(depth, n.spanbox_y, n.spanbox_h, n.spanbox_base);
  for (const spanbox& k : *n.spanbox_content) places(k, depth + 1, out);
}

// Text in the installed fonts, whose glyph extents, at the sizes of these
// styles, stand well above and below the strut: a path that leaves a run
// unmeasured sets a shorter line and its spans elsewhere.
TEST(VerticalAlignment, OpenLinesMeasureTheirTextAsTheGeneralPathDoes) {
  const fonts::fonts& f = test::para::styled_fonts();
  using k = css::box::vertical_align_keyword;
  const auto styled = [](const char* family, double size, css::box::vertical_align va) {
    auto s = std::make_shared<css::style::style>(*css::style::initial_style());
    auto fp = std::make_shared<css::fonts::font_props>(*s->font_props);
    fp->family = {family};
    s->font_props = fp;
    s->font_size.value = size;
    s->vertical_align = va;
    return css::style::style_ptr(s);
  };
  const auto text = [&](const css::style::style_ptr& in, const std::u32string& chars) {
    const auto req = fonts::font_request::get_font_req(f, *in->font_props, in->zelvar_lang_value);
    line_item t;
    for (char32_t c : chars)
      for (fonts::grapheme& g : fonts::glyph_mapping::map_char(log::internal{}, f, *req, false, c))
        t.text.push_back(std::move(g));
    return t;
  };
  const auto span = [&](const char* family, double size, css::box::vertical_align va, std::vector<line_item> kids) {
    return line_item{styled(family, size, va), {}, std::move(kids)};
  };
  // The block's text in its own size, and spans' text in theirs.
  auto block = block_style(lss::inline_line_height);
  auto sized = std::make_shared<css::style::style>(*block);
  sized->font_size.value = 20;
  block = sized;
  const auto in = [&](const char* family, double size, css::box::vertical_align va) {
    return span(family, size, va, {text(styled(family, size, va), U"Hgy")});
  };
  const struct {
    std::string name;
    std::vector<line_item> line;
  } rows[] = {
      {"text alone", {text(block, U"Hgy")}},
      {"on the baseline", {text(block, U"ab"), in("serif", 30, k::baseline)}},
      {"raised", {text(block, U"ab"), in("monospace", 28, k::super)}},
      {"lowered", {in("sans-serif", 26, k::sub), text(block, U"ab")}},
      {"a length", {in("serif", 24, css::box::vertical_align_length{-6})}},
      {"text-top and text-bottom", {in("serif", 32, k::text_top), in("monospace", 32, k::text_bottom)}},
      {"middle", {in("sans-serif", 34, k::middle), text(block, U"ab")}},
      {"aligned to the line",
       {in("serif", 40, k::top), text(block, U"ab"), in("monospace", 36, k::bottom), in("sans-serif", 44, k::center)}},
      // A span holding spans measures its own text where it lies among them.
      {"nested",
       {span("serif", 22, k::super,
             {text(styled("serif", 22, k::super), U"Hg"), in("monospace", 30, k::top), in("sans-serif", 26, k::sub),
              span("serif", 24, k::middle, {text(styled("serif", 24, k::middle), U"y"), in("serif", 38, k::bottom)})}),
        text(block, U"ab")}},
  };
  for (const auto& r : rows) {
    std::vector<proto_spanbox> general_line;
    open_boxes open_line;
    std::deque<open_boxes> store;
    for (const line_item& i : r.line) {
      general_line.push_back(general_form(i));
      add_open_form(i, open_line, store);
    }
    const pre_line g = valign_line(*block, strut, general_line, 100);
    const line_place o = valign_open_line_on_zero(*block, strut, open_line, 100);
    EXPECT_EQ(o.line_base, g.line_base) << r.name;
    EXPECT_EQ(o.line_height, g.line_height) << r.name;
    EXPECT_GT(g.line_height, valign_line(*block, strut, {}, 100).line_height) << r.name << ": taller than the strut";
    placed from_general, from_open;
    for (const proto_spanbox& b : g.line_boxes) places(b, 0, from_general);
    const spanboxes closed = close_open_boxes(open_line, -o.line_base);
    for (const spanbox& b : *closed) places(b, 0, from_open);
    EXPECT_EQ(from_open, from_general) << r.name;
  }
}

// A paragraph's lines set one after another with what the first found of
// the block's style and strut kept for the rest: each line must be placed
// as it is without the kept values, whether it holds a span (whose extent
// the kept values know nothing of), text taller than the strut in a block
// whose line height is normal (which the text then sets), or lies lower on
// the page.
TEST(VerticalAlignment, KeptStrutLinesPlaceEachLineAsAlone) {
  const fonts::fonts& f = test::para::styled_fonts();
  const auto sized = [](css::style::style_ptr s, double size) {
    auto c = std::make_shared<css::style::style>(*s);
    c->font_size.value = size;
    return css::style::style_ptr(c);
  };
  const auto text = [&](const css::style::style_ptr& in) {
    const auto req = fonts::font_request::get_font_req(f, *in->font_props, in->zelvar_lang_value);
    line_item t;
    for (char32_t c : std::u32string(U"Hgy"))
      for (fonts::grapheme& g : fonts::glyph_mapping::map_char(log::internal{}, f, *req, false, c))
        t.text.push_back(std::move(g));
    return t;
  };
  auto raised = std::make_shared<css::style::style>(*sized(css::style::initial_style(), 30));
  raised->vertical_align = css::box::vertical_align_keyword::super;
  const css::style::style_ptr raised_style(raised);
  const struct {
    const char* name;
    css::style::style_ptr block;
  } blocks[] = {
      {"inline, 30pt", sized(block_style(lss::inline_line_height, 30), 20)},
      {"inline, normal", sized(block_style(lss::inline_line_height), 20)},
      {"block, 30pt", sized(block_style(lss::block_line_height, 30), 20)},
  };
  for (const auto& b : blocks) {
    const line_item alone = text(b.block);
    const line_item with_span[] = {alone, line_item{raised_style, {}, {text(raised_style)}}};
    const struct {
      std::vector<line_item> line;
      double y;
    } lines[] = {{{alone}, 100}, {{with_span[0], with_span[1]}, 80}, {{alone}, 60}, {{alone}, 45}};
    strut_line kept;
    for (const auto& l : lines) {
      std::vector<proto_spanbox> general_line;
      open_boxes open_line;
      std::deque<open_boxes> store;
      for (const line_item& i : l.line) {
        general_line.push_back(general_form(i));
        add_open_form(i, open_line, store);
      }
      const pre_line g = valign_line(*b.block, strut, general_line, l.y);
      const line_place o = valign_open_line_on_zero(*b.block, strut, open_line, l.y, &kept);
      EXPECT_EQ(o.line_base, g.line_base) << b.name << " at " << l.y;
      EXPECT_EQ(o.line_height, g.line_height) << b.name << " at " << l.y;
    }
  }
}

}  // namespace
}  // namespace zelvar::pack::para_valign
