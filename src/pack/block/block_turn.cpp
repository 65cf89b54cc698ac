// Turning styles and used styles a quarter, for blocks laid out across
// writing modes.
#include <array>
#include <memory>

#include "base/stack_guard.h"
#include "css/style/derived.h"
#include "pack/block/block.h"
#include "pack/block/stages.h"
#include "prepack/flex_old.h"

namespace zelvar::pack::block {
namespace {

// Sides in clockwise order from the top; corners clockwise from top-left.
template <class T>
using four = std::array<T, 4>;

// A clockwise turn moves each entry to the next place clockwise; a
// counter-clockwise one to the previous.
template <class T>
four<T> turned(const four<T>& v, bool clockwise) {
  // With top, right, bottom, left as {1, 2, 3, 4}, clockwise gives {4, 1, 2, 3}: the top place
  // takes what was on the left. Counter-clockwise gives {2, 3, 4, 1}. Either turn undoes the
  // other.
  return clockwise ? four<T>{v[3], v[0], v[1], v[2]} : four<T>{v[1], v[2], v[3], v[0]};
}

// One side's values travel as a unit, so a turn cannot pair one side's colour with another side's
// width.
struct border_side {
  css::color::color color;
  css::box::line_style style;
  float_util::boxed_float width;
};

css::box::borders turned_borders(const css::box::borders& b, bool cw) {
  const four<border_side> sides = turned(
      four<border_side>{border_side{b.borders_border_top_color, b.borders_border_top_style, b.borders_border_top_width},
                        {b.borders_border_right_color, b.borders_border_right_style, b.borders_border_right_width},
                        {b.borders_border_bottom_color, b.borders_border_bottom_style, b.borders_border_bottom_width},
                        {b.borders_border_left_color, b.borders_border_left_style, b.borders_border_left_width}},
      cw);
  // Corners take the same index shift as sides because both lists run clockwise: on a clockwise
  // turn the top-left place takes the bottom-left radius, just as the top side takes the left one.
  const auto radii = turned(four<css::box::radius>{b.borders_border_top_left_radius, b.borders_border_top_right_radius,
                                                   b.borders_border_bottom_right_radius,
                                                   b.borders_border_bottom_left_radius},
                            cw);
  // Starting from a copy keeps whatever else the record holds; the assignments below replace the
  // four sides and four corners.
  css::box::borders out = b;
  std::tie(out.borders_border_top_color, out.borders_border_top_style, out.borders_border_top_width) =
      std::tie(sides[0].color, sides[0].style, sides[0].width);
  std::tie(out.borders_border_right_color, out.borders_border_right_style, out.borders_border_right_width) =
      std::tie(sides[1].color, sides[1].style, sides[1].width);
  std::tie(out.borders_border_bottom_color, out.borders_border_bottom_style, out.borders_border_bottom_width) =
      std::tie(sides[2].color, sides[2].style, sides[2].width);
  std::tie(out.borders_border_left_color, out.borders_border_left_style, out.borders_border_left_width) =
      std::tie(sides[3].color, sides[3].style, sides[3].width);
  out.borders_border_top_left_radius = radii[0];
  out.borders_border_top_right_radius = radii[1];
  out.borders_border_bottom_right_radius = radii[2];
  out.borders_border_bottom_left_radius = radii[3];
  return out;
}

// All four values are copied into an array before the first write, so overwriting `top` cannot
// lose the value that `right` still needs. Margins 1, 2, 3, 4 turned clockwise become 4, 1, 2, 3.
template <class T>
void turn_in_place(T& top, T& right, T& bottom, T& left, bool cw) {
  const four<T> v = turned(four<T>{top, right, bottom, left}, cw);
  top = v[0];
  right = v[1];
  bottom = v[2];
  left = v[3];
}

// Works on a fresh copy, since the source style is held by a shared handle and other boxes may
// read it. Borders passed in must already be turned.
css::style::style_ptr turn(const css::style::style_ptr& s, const std::optional<css::box::borders>& borders,
                           bool cw) {
  auto t = std::make_shared<css::style::style>(*s);
  turn_in_place(t->margin_top, t->margin_right, t->margin_bottom, t->margin_left, cw);
  turn_in_place(t->padding_top, t->padding_right, t->padding_bottom, t->padding_left, cw);
  // Given borders go in as they are, whatever `cw` says; the style's own are turned only when none
  // are given.
  t->borders = std::make_shared<const css::box::borders>(borders ? *borders : turned_borders(*s->borders, cw));
  // A quarter turn either way exchanges the two axes, so sizes are swapped without looking at
  // `cw`; the per-side values do depend on it.
  std::swap(t->width, t->height);
  // Copying the style copied only the handle to this record, so it needs a copy of its own before
  // it changes. Otherwise the swaps would show in the source style too.
  auto u = std::make_shared<css::style::misc_uninh_props>(*s->misc_uninh_props);
  std::swap(u->mu_min_width, u->mu_min_height);
  std::swap(u->mu_max_width, u->mu_max_height);
  turn_in_place(u->mu_top, u->mu_right, u->mu_bottom, u->mu_left, cw);
  t->misc_uninh_props = std::move(u);
  // Every edit has to come before this call, which is handed the only handle to the new style.
  return css::style::compute_vals::canonical_style(std::move(t));
}

}  // namespace

css::style::style_ptr turn_style_cw(const css::style::style_ptr& s, const std::optional<css::box::borders>& borders) {
  return turn(s, borders, true);
}

css::style::style_ptr turn_style_ccw(const css::style::style_ptr& s,
                                     const std::optional<css::box::borders>& borders) {
  return turn(s, borders, false);
}

// Going to vertical turns counter-clockwise, and any other target clockwise, so a style taken to
// vertical and back has its sides where they began: 1, 2, 3, 4 becomes 2, 3, 4, 1 and then 1, 2,
// 3, 4 again.
css::style::style_ptr turn_style(css::box::writing_mode target, const css::style::style_ptr& s) {
  return target == css::box::writing_mode::vertical ? turn_style_ccw(s) : turn_style_cw(s);
}

// The turn here is clockwise whatever the caller's mode. Borders and paddings move; the other
// fields are copied as they stand.
used_style::used_style_ptr turn_used_style(const used_style::used_style_ptr& u) {
  auto t = std::make_shared<used_style::used_style>(*u);
  t->used_borders = turned_borders(u->used_borders, true);
  turn_in_place(t->used_padding_top, t->used_padding_right, t->used_padding_bottom, t->used_padding_left, true);
  return used_style::canonical_used_style(std::move(t));
}

namespace {

namespace bc = prepack::bcontent_alt;
using css::box::writing_mode;

// Gives a new list of the same length and order, leaving the input as it was. An empty list gives
// an empty one.
prepack::blocks turned_blocks(writing_mode m, const prepack::blocks& list) {
  std::vector<prepack::block> out;
  out.reserve(list->size());
  for (const prepack::block& b : *list) out.push_back(turn_block(m, b));
  return prepack::blocks(std::move(out));
}

// A null reference is passed through, because turning a style reads the style behind it.
prepack::style_ref turned_ref(writing_mode m, const prepack::style_ref& s) {
  return s ? prepack::style_ref(turn_style(m, s.ptr())) : s;
}

// Inline blocks at any depth of nested spans.
prepack::spans turned_spans(writing_mode m, const prepack::spans& list) {
  std::vector<prepack::span> out;
  out.reserve(list->size());
  for (const prepack::span& sp : *list) {
    if (const auto* n = std::get_if<prepack::nested_span>(&sp)) {
      // The nested span is copied whole and only its content replaced, so its own style is not
      // turned; the recursion is there to reach inline blocks further in.
      prepack::nested_span t = *n;
      t.span_content = turned_spans(m, n->span_content);
      out.emplace_back(std::move(t));
    } else if (const auto* ib = std::get_if<prepack::span_alt::inline_block>(&sp)) {
      out.emplace_back(prepack::span_alt::inline_block{shared<prepack::block>(turn_block(m, *ib->block))});
    } else {
      out.push_back(sp);
    }
  }
  return prepack::spans(std::move(out));
}

// Styles are turned at group and row level, and each real cell's blocks below them. Rows and cells
// keep their order and number.
prepack::rowgroup turned_group(writing_mode m, const prepack::rowgroup& g) {
  prepack::rowgroup out = g;
  out.rowgroup_style = turned_ref(m, g.rowgroup_style);
  std::vector<prepack::row> rows;
  for (const prepack::row& r : *g.rowgroup_content) {
    prepack::row t = r;
    t.row_style = turned_ref(m, r.row_style);
    std::vector<prepack::cell> cells;
    for (const prepack::cell& c : *r.row_content) {
      if (const auto* real = std::get_if<prepack::cell_alt::cell>(&c)) {
        // The cell is copied out of its shared handle before the change. Only the first part of
        // its content holds the blocks to turn; the second stays.
        prepack::cell0 c0 = *real->value;
        c0.cell_content.first = turned_blocks(m, c0.cell_content.first);
        cells.emplace_back(prepack::cell_alt::cell{shared<prepack::cell0>(std::move(c0))});
      } else {
        // Other kinds of cell still take their place in the row, so the cells after them do not
        // shift.
        cells.push_back(c);
      }
    }
    t.row_content = prepack::cells(std::move(cells));
    rows.push_back(std::move(t));
  }
  out.rowgroup_content = prepack::rows(std::move(rows));
  return out;
}

}  // namespace

prepack::block turn_block(writing_mode target, const prepack::block& b) {
  // The whole subtree stays unturned, style and content alike. Nested blocks come through here
  // too, so this holds at any depth.
  if (css::box::is_absolutely_positioned(b.block_style->position)) return b;
  prepack::block out = b;
  out.block_style = turn_style(target, b.block_style.ptr());
  out.block_content = turn_content(target, b.block_content);
  return out;
}

// Recursion runs from here through turned_blocks and turn_block and back, as deep as the content
// is nested, and each round enters through the stack guard.
prepack::bcontent turn_content(writing_mode m, const prepack::bcontent& c) {
  return stack_guard::run([&]() -> prepack::bcontent {
    if (const auto* p = std::get_if<bc::para>(&c)) {
      prepack::para t = *p->value;
      t.para_spans = turned_spans(m, t.para_spans);
      return bc::para{shared<prepack::para>(std::move(t))};
    }
    if (const auto* t = std::get_if<bc::table_anony_box>(&c)) {
      prepack::table_anony_box box = *t->value;
      // This refers into the local copy `box`, so the edits below reach the result when `box` is
      // moved out at the end.
      prepack::table& table = box.table;
      if (table.header) table.header = turned_group(m, *table.header);
      if (table.footer) table.footer = turned_group(m, *table.footer);
      std::vector<prepack::rowgroup> body;
      for (const prepack::rowgroup& g : *table.body) body.push_back(turned_group(m, g));
      table.body = prepack::rowgroups(std::move(body));
      // Column groups belong to the copied table itself and are changed in place, while the body
      // sits behind a handle and is built anew.
      for (prepack::colgroup& g : table.colgroups) g.colgroup_style = turned_ref(m, g.colgroup_style);
      return bc::table_anony_box{shared<prepack::table_anony_box>(std::move(box))};
    }
    if (const auto* li = std::get_if<bc::list_item>(&c)) {
      prepack::list_item item = *li->value;
      // An outside marker may have no block, so that is tested before it is turned; other markers
      // are kept as copied.
      if (auto* o = std::get_if<prepack::marker_alt::outside>(&item.marker); o != nullptr && o->block)
        o->block = shared<prepack::block>(turn_block(m, **o->block));
      item.content = turned_blocks(m, item.content.whole());
      return bc::list_item{shared<prepack::list_item>(std::move(item))};
    }
    if (const auto* l = std::get_if<bc::blocks>(&c)) return bc::blocks{turned_blocks(m, l->content.whole()), l->column_id};
    // The kind of flex container is kept for rows, columns and row lists; only the items are
    // turned.
    if (const auto* r = std::get_if<bc::flex_row>(&c)) return bc::flex_row{turned_blocks(m, r->items)};
    if (const auto* r = std::get_if<bc::flex_col>(&c)) return bc::flex_col{turned_blocks(m, r->items)};
    if (const auto* r = std::get_if<bc::flex_rows>(&c)) return bc::flex_rows{turned_blocks(m, r->items)};
    // The older flex model keeps its items inside flex layout's own record.
    // Its set-up is made again from the turned children, which keeps the
    // items' order and the positioned children apart as before; once
    // measured, its lines are layout's and stay as they are.
    if (const auto* f = std::get_if<bc::flex>(&c); f != nullptr && f->value) {
      using setup_kind = flex_old::computed_flex_alt::computed_flex_setup;
      if (const auto* setup = std::get_if<setup_kind>(f->value.ptr().get()))
        return bc::flex{flex_old::setup_flex(turned_blocks(m, setup->value.flex_setup_children))};
    }
    // Content of any other kind comes back as it was, and so does an older flex that has no value
    // or is past its set-up.
    return c;
  });
}

}  // namespace zelvar::pack::block
