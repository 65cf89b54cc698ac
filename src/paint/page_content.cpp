#include "paint/page_content.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <numbers>

#include "base/abort.h"
#include "base/stack_guard.h"
#include "css/props/transform.h"
#include "css/style/queries.h"
#include "paint/background.h"
#include "paint/border.h"
#include "paint/column_rule.h"
#include "paint/draw.h"
#include "paint/filter_add.h"
#include "paint/marks.h"
#include "paint/paint_color.h"
#include "paint/paint_parts.h"
#include "paint/table.h"
#include "paint/text_deco.h"
#include "css/page/page.h"
#include "prepack/bg.h"
#include "prepack/used_style.h"

namespace zelvar::writepdf::page_content {

namespace sc = stacking_context;
namespace nb = sc::sc_node_box_alt;
namespace alt = pack::box_content_alt;
using matrix::point;

const used_style::used_style& used_of(const std::shared_ptr<const used_style::used_style>& p) {
  static const used_style::used_style none{};
  return p ? *p : none;
}
const used_style::used_style& used_of(const pack::box& b) { return used_of(b.box_used_style.ptr()); }

[[noreturn]] void not_built(const char* what) { abort::abort(std::string(what) + " is not built yet"); }

gir::graphics_object clip_evenodd(const gir::subpath& s) {
  return gir::path_object{{s}, gir::clip_path_op::modify_clip_path_evenodd, gir::path_paint_op::nop};
}

marking marks_of(const write_info& ctx) { return {ctx.mark_content, ctx.mark_artifacts}; }

namespace {

// The lists kept for spare_drawings: a few, each of modest room, so that
// what is kept stays small whatever was painted last.
constexpr std::size_t spare_lists_kept = 16, spare_list_room = 64;

std::vector<drawings>& spare_lists() {
  thread_local std::vector<drawings> lists;
  return lists;
}

}  // namespace

spare_drawings::spare_drawings() {
  auto& lists = spare_lists();
  if (lists.empty()) return;
  list_ = std::move(lists.back());
  lists.pop_back();
}

spare_drawings::~spare_drawings() {
  const std::size_t room = list_.capacity();
  if (room == 0 || room > spare_list_room) return;
  // Its drawings, if any are left, are let go here, as the list's own
  // destruction would.
  list_.clear();
  auto& lists = spare_lists();
  if (lists.size() < spare_lists_kept) {
    if (lists.capacity() == 0) lists.reserve(spare_lists_kept);
    lists.push_back(std::move(list_));
  }
}


namespace {

draw::corners corners_of(const used_style::box_rect& r) {
  return {{r.x, r.y}, {r.x + r.width, r.y}, {r.x + r.width, r.y - r.height}, {r.x, r.y - r.height}};
}

void draw_box_background(const write_info& ctx, const pack::box& b, const used_style::box_rect& r, drawings& out) {
  paint_backgrounds(ctx, *b.box_style, used_of(b), used_of(b).background_image, r, out, b.rotate_content);
}

}  // namespace

void draw_box_borders(const write_info& ctx, const css::style::style& s, const used_style::used_style& u,
                      const used_style::box_rect& r, drawings& out) {
  // Most boxes have no border: their empty drawing is not even copied.
  if (!border::any_side_drawn(u.used_borders)) return;
  auto g = border::paint_box_borders(ctx.info0.color_opts, paint_color::conversion_flag(ctx.info0.color_conversion, s),
                                     u.used_borders, r.x, r.y, r.width, r.height);
  if (!gir::is_empty(g)) out.push_back(maybe_mark_artifact(marks_of(ctx), artifact_type::layout, std::move(g)));
}

namespace {

bool is_block_node(const sc::sc_node& n) {
  return std::holds_alternative<nb::blocklevel>(n.info.box) || std::holds_alternative<nb::table_row>(n.info.box) ||
         std::holds_alternative<nb::table_cell>(n.info.box) || std::holds_alternative<nb::inline_box>(n.info.box);
}

bool is_line(const sc::sc_node& n) { return std::holds_alternative<nb::linebox>(n.info.box); }

// Whether every subnode is a line; a node with none has an empty summary
// and is never walked into for a descendants layer anyway.
bool only_lines(const sc::sc_node& n) { return std::all_of(n.info.subnodes.begin(), n.info.subnodes.end(), is_line); }

const pack::box& node_box(const sc::sc_node_box& b) {
  return std::visit(
      [](const auto& x) -> const pack::box& {
        if constexpr (requires { x.box; })
          return *x.box;
        else
          abort::abort("node_box: not a box node");
      },
      b);
}

// A table cell: its background, and its own borders unless the table
// collapses them.
void paint_table_cell(const write_info& ctx, const pack::box& cell, bool collapse, drawings& bgs, drawings& borders) {
  const auto& s = *cell.box_style;
  const auto& u = used_of(cell);
  const used_style::box_rect r{cell.box_x, cell.box_y, cell.box_w, cell.box_h};
  draw_box_background(ctx, cell, r, bgs);
  if (!collapse) draw_box_borders(ctx, s, u, r, borders);
}

bool is_cell_of(sc::sc_label label, const sc::sc_node& n, bool row) {
  const bool kind = row ? std::holds_alternative<nb::table_row>(n.info.box)
                        : std::holds_alternative<nb::table_cell>(n.info.box);
  return kind && n.label == label && std::holds_alternative<sc::not_new_context>(n.type) &&
         std::holds_alternative<sc::inflow_nonpositioned_blocklike_descendant>(n.info.descendant_type);
}

void paint_row_cells(const write_info& ctx, sc::sc_label label, const std::vector<sc::sc_node>& nodes, drawings& bgs,
                     drawings& borders) {
  for (const auto& n : nodes)
    if (is_cell_of(label, n, false)) {
      const auto& c = std::get<nb::table_cell>(n.info.box);
      paint_table_cell(ctx, *c.box, c.collapse, bgs, borders);
    }
}

void paint_layer(const write_info& ctx, sc::sc_label label, const sc::sc_node& node, const layer& l, drawings& out);

// Whether a subnode of the current context belongs to a descendants layer,
// and its drawing there.
void paint_descendant_in_layer(const write_info& ctx, sc::sc_label label, const sc::sc_node& s,
                               const descendants_layer& l, drawings& out) {
  const auto* begun = std::get_if<sc::begin_new_context>(&s.type);
  const auto& d = s.info.descendant_type;
  if (const auto* level = std::get_if<descendant_stacking_context>(&l)) {
    if (!begun) return;
    const auto* pos = std::get_if<sc::positioned_descendant>(&d);
    if ((pos && pos->level == level->level) ||
        (std::holds_alternative<sc::descendant_that_forces_new_context_level_zero>(d) && level->level == 0))
      paint_sc_node(ctx, begun->label, s, out);
    return;
  }
  if (std::holds_alternative<nonpositioned_floating_descendants>(l)) {
    if (sc::paints_in_floats_layer(s)) paint_sc_node(ctx, begun->label, s, out);
    return;
  }
  if (!std::holds_alternative<sc::inflow_nonpositioned_blocklike_descendant>(d) ||
      !std::holds_alternative<nb::blocklevel>(s.info.box))
    return;
  if (std::holds_alternative<inflow_nonpositioned_blocklevel_descendants_bg>(l)) {
    // Most blocks have neither background nor border: the walk into them
    // (their transform, clips and context set up to find nothing) is left
    // out for them.
    if (sc::may_paint_in_backgrounds_layer(s)) paint_box_node(single_layer{self_bg{}}, ctx, label, s, out);
  } else if (holds_inline_content(node_box(s.info.box))) {
    // Likewise a block of blocks has no inline content of its own: its
    // children's comes through the walk of the layer into it.
    paint_box_node(single_layer{self_inline{}}, ctx, label, s, out);
  }
}

}  // namespace

bool holds_inline_content(const pack::box& b) {
  const auto& c = b.box_content;
  return std::holds_alternative<alt::para>(c) || std::holds_alternative<alt::image>(c) ||
         std::holds_alternative<alt::svg>(c);
}

bool draws_no_background(const pack::box& b) {
  const auto& c = b.box_content;
  if (std::holds_alternative<alt::table>(c) || std::holds_alternative<alt::table_row>(c) ||
      std::holds_alternative<alt::columns>(c) || std::holds_alternative<alt::svg>(c))
    return false;
  const auto& u = used_of(b);
  return !border::any_side_drawn(u.used_borders) && draws_no_background_layers(*b.box_style, u, u.background_image);
}

bool draws_no_background_layers(const css::style::style& s, const used_style::used_style& u,
                                const std::vector<prepack::bg>& layers) {
  return std::holds_alternative<css::color::computed::transparent>(u.used_background_color.v) &&
         css::style::box_shadow(s).empty() && std::none_of(layers.begin(), layers.end(), [](const prepack::bg& l) {
           return std::holds_alternative<prepack::bg_alt::bg_image>(l);
         });
}

namespace {

void paint_self_bg(const write_info& ctx, sc::sc_label label, const sc::sc_node& node, drawings& out) {
  const pack::box& b = node_box(node.info.box);
  const auto& s = *b.box_style;
  if (css::style::visibility(s) == css::box::visibility::hidden) return;
  const auto& u = used_of(b);
  const used_style::box_rect r{b.box_x, b.box_y, b.box_w, b.box_h};
  if (const auto* cell = std::get_if<nb::table_cell>(&node.info.box)) {
    drawings bgs, borders;
    paint_table_cell(ctx, *cell->box, cell->collapse, bgs, borders);
    move_onto(out, bgs);
    move_onto(out, borders);
    return;
  }
  if (const auto* t = std::get_if<alt::table>(&b.box_content)) {
    draw_box_background(ctx, b, r, out);
    drawings bgs, borders = table::paint_border_grid(ctx.info0.color_opts,
                                                     paint_color::conversion_flag(ctx.info0.color_conversion, s),
                                                     t->grid->borders);
    for (auto& g : borders) g = maybe_mark_artifact(marks_of(ctx), artifact_type::layout, std::move(g));
    for (const auto& row : node.info.subnodes)
      if (is_cell_of(label, row, true)) paint_row_cells(ctx, label, row.info.subnodes, bgs, borders);
    move_onto(out, bgs);
    move_onto(out, borders);
    draw_box_borders(ctx, s, u, r, out);
    return;
  }
  if (std::holds_alternative<alt::table_row>(b.box_content)) {
    drawings bgs, borders;
    paint_row_cells(ctx, label, node.info.subnodes, bgs, borders);
    move_onto(out, bgs);
    move_onto(out, borders);
    return;
  }
  if (std::holds_alternative<alt::form_control_placeholder>(b.box_content) ||
      std::holds_alternative<alt::with_abs>(b.box_content))
    return;
  draw_box_background(ctx, b, r, out);
  if (const auto* c = std::get_if<alt::columns>(&b.box_content)) {
    for (const auto& rule : *c->cols->rules) {
      const auto& rs = rule.rulebox_style ? *rule.rulebox_style : s;
      auto g = column_rule::paint_column_rule(ctx.info0.color_opts,
                                              paint_color::conversion_flag(ctx.info0.color_conversion, rs),
                                              css::style::column_rule_style(rs), css::style::column_rule_width(rs).value,
                                              rs.column_rule_color, {rule.rulebox_pos.x, rule.rulebox_pos.y},
                                              rule.rulebox_length);
      if (!gir::is_empty(g)) out.push_back(maybe_mark_artifact(marks_of(ctx), artifact_type::layout, std::move(g)));
    }
  }
  draw_box_borders(ctx, s, u, r, out);
}

void paint_layer(const write_info& ctx, sc::sc_label label, const sc::sc_node& node, const layer& l, drawings& out) {
  // The context is copied only where the box adds its decorations.
  changed_context decorated;
  if (is_block_node(node)) {
    const auto& style = node_box(node.info.box).box_style;
    if (text_deco::has_text_decoration(*style)) {
      decorated = ctx;
      decorated->text_decos.insert(decorated->text_decos.begin(), style.ptr());
    }
  }
  const write_info& inner = decorated ? *decorated : ctx;
  if (const auto* d = std::get_if<descendants>(&l)) {
    const bool floats = std::holds_alternative<nonpositioned_floating_descendants>(d->layer);
    const bool backgrounds = std::holds_alternative<inflow_nonpositioned_blocklevel_descendants_bg>(d->layer);
    // Most of a page's blocks paint their one drawing into their parent's
    // list in this layer: room for one a subnode at once spares a box of
    // many paragraphs its list's growth step by step. A paragraph's
    // subnodes are lines (and floats), which paint nothing here, and its
    // list has room for its lines already.
    if (std::holds_alternative<inflow_nonpositioned_blocklevel_descendants_inline>(d->layer) &&
        !holds_inline_content(node_box(node.info.box))) {
      const std::size_t n = node.info.subnodes.size();
      if (out.capacity() - out.size() < n) out.reserve(out.size() + n);
    }
    for (const auto& s : node.info.subnodes) {
      // A line paints with its block's own inline content, never in a
      // descendants layer (paint_box_node leaves it at once), and neither
      // does a block holding nothing but lines: a paragraph's lines are
      // most of a page's nodes, and each was visited in every such layer
      // to find nothing.
      // Likewise a floats layer finds nothing in a subtree holding no float
      // (the walk into it, paint_box_node, would paint nothing), and most
      // hold none. So does a backgrounds layer in a subtree holding no block
      // that may draw there: the rows and cells of tables, and the blocks of
      // lists and sections, mostly draw none of their own.
      if (is_line(s)) continue;
      if (s.label == label) paint_descendant_in_layer(inner, label, s, d->layer, out);
      if (floats && !s.info.floats_below) continue;
      if (backgrounds && !s.info.backgrounds_below) continue;
      if (s.info.sub_labels.contains(label) && !only_lines(s)) paint_box_node(single_layer{l}, inner, label, s, out);
    }
    return;
  }
  if (std::holds_alternative<self_inline>(l)) {
    paint_self_inline(inner, label, node, out);
    return;
  }
  paint_self_bg(inner, label, node, out);
}

std::optional<gir::subpath> clip_rect_path(const css::style::style& s, double x, double y, double w, double h) {
  const auto* rect = std::get_if<css::box::clip_rect>(&css::style::clip(s));
  if (!rect || !(std::holds_alternative<css::box::position_absolute>(s.position) ||
                 std::holds_alternative<css::box::position_fixed>(s.position)))
    return std::nullopt;
  auto off = [](const css::box::offset& o, double fallback, double base, double sign) {
    const auto* l = std::get_if<css::box::offset_length>(&o);
    return l ? base + sign * l->value : fallback;
  };
  const double left = off(rect->rect_left, x, x, 1), right = off(rect->rect_right, x + w, x, 1);
  const double top = off(rect->rect_top, y, y, -1), bottom = off(rect->rect_bottom, y - h, y, -1);
  return gir::rect_from_corners({left, bottom}, {right, top});
}

// A save/restore at the top of g, taken off.
gir::graphics_object without_outer_save(const gir::graphics_object& g) {
  if (const auto* s = g.get_if<gir::special_graphics_state>())
    if (const auto* save = std::get_if<gir::save_graphics_state>(&s->op)) return save->object;
  return g;
}

void paint_block_node(const layers& which, const write_info& ctx, sc::sc_label label, const sc::sc_node& node,
                      const filter::filter_kind* css_filter, drawings& out) {
  const pack::box& b = node_box(node.info.box);
  const auto& s = *b.box_style;
  const double x = b.box_x, y = b.box_y, w = b.box_w, h = b.box_h;
  const auto& u = used_of(b);

  // 1, 7. The CSS transform. A drop shadow's group is drawn under the
  // transform, so inside it neither the transform nor the page's counts.
  const auto m = css::transform::transform_matrix(css::style::transform(s), css::style::transform_origin(s), x, y, w, h);
  const auto top = css_filter ? filter_add::separate_top_layer_of(*css_filter) : std::nullopt;
  // The contexts below are copied only where they change.
  changed_context own_changed;
  if (top) {
    own_changed = ctx;
    own_changed->info0.page_transform = matrix::identity();
    own_changed->transform = matrix::identity();
  } else if (m) {
    own_changed = ctx;
    own_changed->transform = matrix::multiply(*m, ctx.transform);
  }
  const write_info& own = own_changed ? *own_changed : ctx;
  // 2. The clip rectangle of an absolutely positioned box.
  const auto clip = clip_rect_path(s, x, y, w, h);
  // 3, 4. The content box and the content's rotation. Only a turned or
  // vertical box reads its content box: every box comes through here once
  // for each layer it is painted in, and nearly none is either.
  const bool vertical = css::style::writing_mode(s) == css::box::writing_mode::vertical;
  std::optional<matrix::matrix> rotation, filter_frame;
  const double quarter = std::numbers::pi * 0.5;
  const auto content = b.rotate_content || vertical ? used_style::border_box_to_content_box(u, {x, y, w, h})
                                                    : used_style::box_rect{};
  if (b.rotate_content) {
    rotation = vertical ? matrix::rotate_about({content.x + content.width, content.y}, -quarter)
                        : matrix::rotate_about({content.x, content.y - content.height}, quarter);
  } else if (vertical) {
    // Filters of vertical boxes are computed in the turned frame images
    // and drawings are drawn in.
    filter_frame = matrix::multiply(matrix::translate(0, -content.height),
                                    matrix::rotate_about({content.x, content.y - content.height}, quarter));
    if (std::holds_alternative<alt::image>(b.box_content) || std::holds_alternative<alt::svg>(b.box_content))
      rotation = filter_frame;
  }
  // 5. The overflow clip; rows never clip.
  changed_context inner_changed;
  if (rotation) {
    inner_changed = own;
    inner_changed->transform = matrix::multiply(*rotation, own.transform);
  }
  std::optional<gir::subpath> overflow;
  if (css::box::overflow_clips(css::style::overflow(s)) && !std::holds_alternative<nb::table_row>(node.info.box)) {
    auto [path, clips] = overflow_clip(u, x, y, w, h, ctx.clips);
    overflow = path;
    if (!inner_changed) inner_changed = own;
    inner_changed->clips = std::move(clips);
  }
  const write_info& inner = inner_changed ? *inner_changed : own;
  // 6. A drawing's own root filter comes with drawings.
  // A placeholder (no drawing) was already reported while preparing; it
  // keeps its place and paints nothing.
  if (const auto* svg = std::get_if<alt::svg>(&b.box_content); svg && svg->drawing->svgbox_content.ptr())
    not_built("SVG painting");

  // 9. The layers.
  // A block's layers mostly end as one drawing (a paragraph of one line, a
  // box around one paragraph) or as a list a compound takes whole.
  drawings bg;
  spare_drawings kept_rest;
  drawings& rest = *kept_rest;
  if (const auto* one = std::get_if<single_layer>(&which)) {
    if (std::holds_alternative<self_bg>(one->layer))
      paint_layer(own, label, node, one->layer, bg);
    else
      paint_layer(inner, label, node, one->layer, rest);
  } else {
    paint_layer(own, label, node, self_bg{}, bg);
    const auto levels = node.info.sub_levels.values();
    for (auto lv : levels)
      if (lv < 0) paint_layer(inner, label, node, descendants{descendant_stacking_context{lv}}, rest);
    paint_layer(inner, label, node, descendants{inflow_nonpositioned_blocklevel_descendants_bg{}}, rest);
    paint_layer(inner, label, node, descendants{nonpositioned_floating_descendants{}}, rest);
    paint_layer(inner, label, node, self_inline{}, rest);
    paint_layer(inner, label, node, descendants{inflow_nonpositioned_blocklevel_descendants_inline{}}, rest);
    for (auto lv : levels)
      if (lv >= 0) paint_layer(inner, label, node, descendants{descendant_stacking_context{lv}}, rest);
  }

  // 10. Assembly. Painters add only drawings that paint something, so
  // empty lists are the whole test: no walk over the subtree's drawing.
  if (bg.empty() && rest.empty()) return;
  // The lists are given up to the drawing: no handle in them is copied.
  // (A drawing made empty first would copy the shared empty one.)
  auto assembled = [&] {
    if (!overflow && !rotation) return gir::append(std::move(bg), std::move(rest));
    drawings wrapped;
    if (overflow) wrapped.push_back(clip_evenodd(*overflow));
    if (rotation) wrapped.push_back(gir::concat_matrix(*rotation));
    wrapped.push_back(gir::to_graphics_object(std::move(rest)));
    return gir::append(gir::to_graphics_object(std::move(bg)), gir::save(gir::to_graphics_object(std::move(wrapped))));
  };
  gir::graphics_object x2 = assembled();
  if (css_filter) x2 = apply_box_filter(ctx, s, *css_filter, top, filter_frame, x2);
  if (m || clip) {
    drawings wrapped;
    if (m) wrapped.push_back(gir::concat_matrix(*m));
    if (clip) wrapped.push_back(clip_evenodd(*clip));
    wrapped.push_back(without_outer_save(x2));
    x2 = gir::save(gir::to_graphics_object(std::move(wrapped)));
  }
  out.push_back(std::move(x2));
}

}  // namespace

void paint_backgrounds(const write_info& ctx, const css::style::style& s, const used_style::used_style& u,
                       const std::vector<prepack::bg>& layers, const used_style::box_rect& r, drawings& out,
                       bool rotate_content) {
  // Colours and shadows name no resource; an image or gradient layer must
  // be named in the document's tables, or it would be drawn but never written.
  // The stand-in tables are made only when there are none: every box with a
  // background comes through here, and making three empty tables for each
  // cost more than painting a plain colour. They are made in the branch
  // that needs them: an empty optional of them, set aside for every box,
  // was zero-filled first.
  // Most boxes and spans have no background at all: they are told from
  // their style before any of that is set up.
  if (draws_no_background_layers(s, u, layers)) return;
  drawings bg;
  auto draw = [&](resource_tables& tables) {
    background::draw_box_background(ctx.info0, {ctx.bg_areas.fixed_area, ctx.bg_areas.fixed_bleed_area},
                                    ctx.transform, s, u, rotate_content, layers, {r.x, r.y}, {r.width, r.height}, bg,
                                    {tables.images, tables.forms, tables.patterns});
  };
  if (ctx.tables) {
    draw(*ctx.tables);
  } else {
    for (const auto& layer : layers)
      if (std::holds_alternative<prepack::bg_alt::bg_image>(layer))
        abort::abort("paint_backgrounds: no resource tables");
    resource_tables scratch;
    draw(scratch);
  }
  for (auto& g : bg) out.push_back(maybe_mark_artifact(marks_of(ctx), artifact_type::unknown, std::move(g)));
}

std::pair<gir::subpath, std::vector<std::pair<double, double>>> overflow_clip(
    const used_style::used_style& u, double x, double y, double w, double h,
    const std::vector<std::pair<double, double>>& clips) {
  const auto padding = used_style::border_box_to_padding_box(u, {x, y, w, h});
  auto path = draw::rounded_rect(u.used_borders, corners_of({x, y, w, h}), w, h, 0, corners_of(padding));
  std::vector<std::pair<double, double>> out{{padding.x, padding.x + padding.width}};
  out.insert(out.end(), clips.begin(), clips.end());
  return {path, out};
}

gir::graphics_object apply_box_filter(const write_info& ctx, const css::style::style& s, const filter::filter_kind& f,
                                      const std::optional<filter_add::separate_top_layer>& top,
                                      const std::optional<matrix::matrix>& frame, const gir::graphics_object& content) {
  const filter::filter_params params = filter::not_svg{};
  const auto& resolution = css::style::zelvar_filter_resolution(s);
  const auto conv = paint_color::conversion_flag(ctx.info0.color_conversion, s);
  // The filter works in the frame; the content is drawn back out of it.
  const auto framed = [&](const gir::graphics_object& g) {
    return frame ? gir::append(gir::concat_matrix(matrix::invert(*frame)), g) : g;
  };
  const auto placed = [&](const gir::graphics_object& filtered) {
    const auto g = frame ? gir::append(gir::concat_matrix(*frame), filtered) : filtered;
    return gir::modifies_graphics_state(g) ? gir::save(g) : g;
  };
  if (top) {
    // The shadow alone is rasterised, from a copy that claims no content
    // item; the content itself stays vector above it.
    drawings d{placed(filter_add::wrap_in_filters(filter_add::resolved_filters(top->layer), params, resolution, conv,
                                                  gir::maybe_add_invisible_text::do_not_add_invisible_text,
                                                  filter_add::without_marking(framed(content))))};
    if (top->region)
      if (const auto pixels = filter::default_pixel_matrix(params))
        d.push_back(filter_add::region_clip_path(*pixels, *top->region));
    d.push_back(content);
    const gir::transparency_group_xobject group{gir::to_graphics_object(d), std::nullopt,
                                                gir::transparency_group_colorspace::transparency_group_colorspace_sRGB};
    return gir::append(gir::graphics_state{gir::set_alpha_fill{1}}, gir::transparency_group{group, gir::none{}});
  }
  if (!filter_add::needs_filter(f, content)) return content;
  resource_tables scratch;
  auto& images = ctx.tables ? ctx.tables->images : scratch.images;
  return placed(filter_add::add_filters(f, params, resolution, conv,
                                        gir::maybe_add_invisible_text::do_add_invisible_text, framed(content), images));
}

void paint_box_node(const layers& which, const write_info& ctx, sc::sc_label label, const sc::sc_node& node,
                    drawings& out, const filter::filter_kind* css_filter) {
  stack_guard::run([&] {
    if (std::holds_alternative<nb::linebox>(node.info.box)) return;
    if (std::holds_alternative<nb::spanbox>(node.info.box)) {
      // A span that begins a context of its own (an opacity, say) is
      // painted whole here; the decorations of the line around it do not
      // reach into it.
      const auto* one = std::get_if<single_layer>(&which);
      if (!one || std::holds_alternative<self_inline>(one->layer)) {
        auto state = text_deco::empty_state();
        paint_nested_spanbox(ctx, label, node, out, state);
      }
      return;
    }
    paint_block_node(which, ctx, label, node, css_filter, out);
  });
}

void paint_sc_node(const write_info& ctx, sc::sc_label label, const sc::sc_node& node, drawings& out) {
  stack_guard::run([&] {
    const css::style::style* s = sc::sc_node_style(node.info.box);
    write_info c = ctx;
    if (s && !c.text_decos.empty() && !css::style::queries::is_in_flow(*s)) c.text_decos.clear();
    std::optional<filter::filter_kind> css_filter;
    if (s && !css::style::filter(*s).empty()) css_filter = filter::simple{css::style::filter(*s)};
    const filter::filter_kind* f = css_filter ? &*css_filter : nullptr;
    const double opacity = s ? css::style::opacity(*s).value : 1;
    // Nearly every context paints one drawing, its root's.
    spare_drawings body;
    if (opacity != 1) {
      c.info0.page_transform = matrix::identity();
      c.transform = matrix::identity();
    }
    paint_box_node(all_layers{}, c, label, node, *body, f);
    if (body->empty()) return;
    gir::graphics_object g = gir::to_graphics_object(std::move(*body));
    if (opacity != 1)
      g = gir::append(gir::graphics_state{gir::set_alpha_fill{opacity}},
                      gir::transparency_group{gir::transparency_group_xobject{std::move(g), std::nullopt, {}},
                                              gir::none{}});
    out.push_back(gir::annotated{std::move(g), gir::do_not_apply_text_shadow{}});
  });
}

void paint_top_box(const write_info& ctx, const pack::box& box, drawings& out) {
  // The page, and so the box, outlives the tree.
  auto [label, root] = sc::make_stacking_context_borrowing(box);
  // The root paints in the page's context and begins its own.
  paint_box_node(all_layers{}, ctx, label, sc::sc_node{0, sc::begin_new_context{label}, std::move(root)}, out);
}

std::optional<matrix::matrix> page_transform(pack::zelvar_rotate_body rotation, std::optional<double> scaled,
                                             double right, double top) {
  std::vector<matrix::matrix> ms;
  if (scaled) {
    if (*scaled == 0) abort::abort("float.'/': division by zero");
    ms.push_back(matrix::matrix{1 / *scaled, 0, 0, 1 / *scaled, 0, 0});
  }
  switch (rotation) {
    case pack::zelvar_rotate_body::rotate_body_0: break;
    case pack::zelvar_rotate_body::rotate_body_90: ms.push_back(matrix::matrix{0, -1, 1, 0, 0, top}); break;
    case pack::zelvar_rotate_body::rotate_body_180: ms.push_back(matrix::matrix{-1, 0, 0, -1, right, top}); break;
    case pack::zelvar_rotate_body::rotate_body_270: ms.push_back(matrix::matrix{0, 1, -1, 0, right, 0}); break;
  }
  if (ms.empty()) return std::nullopt;
  return matrix::multiply_list(ms);
}

gir::graphics_object transform_then(const gir::graphics_object& t, const gir::graphics_object& content,
                                    const gir::graphics_object& rest) {
  // A transformation never paints anything itself; what matters is whether
  // there is one at all.
  if (gir::is_empty(t)) return gir::append(content, rest);
  if (gir::paints_nothing(rest)) return gir::append(t, content);
  return gir::append(gir::save(gir::append(t, content)), rest);
}

// ---- A whole page ----

namespace {

namespace region_sets {
using css::page::region;
using set = std::initializer_list<region>;
constexpr set top_row{region::top_left_corner, region::top_left, region::top_center, region::top_right,
                      region::top_right_corner};
constexpr set bottom_row{region::bottom_left_corner, region::bottom_left, region::bottom_center, region::bottom_right,
                         region::bottom_right_corner};
constexpr set left_column{region::left_top, region::left_middle, region::left_bottom, region::top_left_corner,
                          region::bottom_left_corner};
constexpr set right_column{region::right_top, region::right_middle, region::right_bottom, region::top_right_corner,
                           region::bottom_right_corner};
bool in(set s, region r) { return std::find(s.begin(), s.end(), r) != s.end(); }
}  // namespace region_sets

used_style::four_used_margins margins_or_zero(const used_style::used_style& u) {
  if (const auto* m = std::get_if<used_style::four_used_margins>(&u.used_margins)) return *m;
  return {};
}

used_style::box_rect rect_of(const pack::areas::area& a) { return {a.left, a.top, a.right - a.left, a.top - a.bottom}; }

gir::graphics_object artifact(const marking& m, artifact_type t, drawings d) {
  if (d.empty()) return gir::graphics_object{};
  return maybe_mark_artifact(m, t, gir::to_graphics_object(std::move(d)));
}

bool zero_length_radius(const css::box::radius& r) {
  auto zero = [](const css::box::radius0& c) {
    const auto* l = std::get_if<css::box::radius_length>(&c);
    return l && l->value == 0;
  };
  return zero(r.horizontal_r) && zero(r.vertical_r);
}

// The page border pushed out to the bleed box on the sides without a page
// margin, when a solid side meets the sheet's edge and no corner is
// rounded: the border then reaches the edge of the cut page.
std::pair<css::box::borders, used_style::box_rect> page_border(const pack::paper_areas& a,
                                                               const used_style::used_style& paper) {
  css::box::borders b = paper.used_borders;
  const pack::areas::area margin = a.pa_real_margin_area, bleed = a.pa_real_bleed_box;
  const auto m = margins_or_zero(paper);
  const bool zero_top = m.used_margin_top0 == 0, zero_right = m.used_margin_right0 == 0,
             zero_bottom = m.used_margin_bottom0 == 0, zero_left = m.used_margin_left0 == 0;
  auto solid_to_edge = [](css::box::line_style s, double w, bool zero_margin) {
    return s == css::box::line_style::solid && w > 0 && zero_margin;
  };
  const bool any = solid_to_edge(b.borders_border_top_style, b.borders_border_top_width.value, zero_top) ||
                   solid_to_edge(b.borders_border_right_style, b.borders_border_right_width.value, zero_right) ||
                   solid_to_edge(b.borders_border_bottom_style, b.borders_border_bottom_width.value, zero_bottom) ||
                   solid_to_edge(b.borders_border_left_style, b.borders_border_left_width.value, zero_left);
  const bool square = zero_length_radius(b.borders_border_top_left_radius) &&
                      zero_length_radius(b.borders_border_top_right_radius) &&
                      zero_length_radius(b.borders_border_bottom_left_radius) &&
                      zero_length_radius(b.borders_border_bottom_right_radius);
  pack::areas::area r = margin;
  if (any && square) {
    if (zero_top) {
      b.borders_border_top_width.value += bleed.top - margin.top;
      r.top = bleed.top;
    }
    if (zero_bottom) {
      b.borders_border_bottom_width.value += margin.bottom - bleed.bottom;
      r.bottom = bleed.bottom;
    }
    if (zero_left) {
      b.borders_border_left_width.value += margin.left - bleed.left;
      r.left = bleed.left;
    }
    if (zero_right) {
      b.borders_border_right_width.value += bleed.right - margin.right;
      r.right = bleed.right;
    }
  }
  return {b, rect_of(r)};
}

std::vector<prepack::bg> paper_layers(const std::vector<prepack::bg>& layers) {
  std::vector<prepack::bg> out = layers;
  for (auto& l : out)
    if (auto* i = std::get_if<prepack::bg_alt::bg_image>(&l))
      if (i->bg_attachment == css::box::background_attachment0::scroll)
        i->bg_attachment = css::box::background_attachment0::fixed;
  return out;
}

// A page made without page styles paints as the initial style would.
const css::style::style& style_or_initial(const prepack::style_ref& s) {
  return s ? *s : *css::style::initial_style();
}

const std::vector<prepack::bg>& layers_of(const prepack::list_of<prepack::bg>& l) { return *l; }

gir::graphics_object paint_boxes(const write_info& ctx, const std::vector<pack::box>& boxes) {
  drawings out;
  for (const auto& b : boxes) paint_top_box(ctx, b, out);
  return gir::to_graphics_object(std::move(out));
}

gir::graphics_object concat_or_nothing(const std::optional<matrix::matrix>& m) {
  return m ? gir::concat_matrix(*m) : gir::graphics_object{};
}

gir::graphics_object paint_margin_box(const write_info& base, const pack::packed_page& page,
                                      const pack::margin_box& mb) {
  using namespace region_sets;
  const auto& s = style_or_initial(mb.margin_box_style);
  const auto& u = used_of(mb.margin_box_used_style.ptr());
  const auto m = margins_or_zero(u);
  const auto r = mb.margin_region;
  const double x = mb.margin_pos.x, y = mb.margin_pos.y, w = mb.margin_size.w, h = mb.margin_size.h;
  // 1. The paint rectangle reaches the bleed box across a zero margin.
  double left = x, top = y, right = x + w, bottom = y - h;
  if (in(top_row, r) && m.used_margin_top0 == 0) top = mb.margin_bleed_box.top;
  if (in(left_column, r) && m.used_margin_left0 == 0) left = mb.margin_bleed_box.left;
  if (in(right_column, r) && m.used_margin_right0 == 0) right = mb.margin_bleed_box.right;
  if (in(bottom_row, r) && m.used_margin_bottom0 == 0) bottom = mb.margin_bleed_box.bottom;
  // 2, 3, 5. The context of its backgrounds and content.
  write_info ctx = base;
  ctx.mark_content = false;
  ctx.mark_artifacts = false;
  ctx.bg_areas = {page.paper_areas.pa_real_body_wide_area, std::nullopt};
  ctx.text_decos.clear();
  if (mb.margin_box_style && text_deco::has_text_decoration(s)) ctx.text_decos.push_back(mb.margin_box_style.ptr());
  const auto t = css::transform::transform_matrix(css::style::transform(s), css::style::transform_origin(s), x, y, w, h);
  ctx.transform = t.value_or(matrix::identity());
  ctx.clips.clear();
  ctx.suppress_svg_filter = maybe_suppress_svg_filter::do_not_suppress_svg_filter;
  // 4, 6. Backgrounds, borders, content.
  drawings d;
  paint_backgrounds(ctx, s, u, layers_of(mb.margin_box_bg), {left, top, right - left, top - bottom}, d);
  draw_box_borders(ctx, s, u, {x, y, w, h}, d);
  for (const auto& b : *mb.margin_content) paint_top_box(ctx, b, d);
  if (d.empty()) return gir::graphics_object{};
  gir::graphics_object g = gir::to_graphics_object(std::move(d));
  if (t) g = gir::save(gir::append(gir::concat_matrix(*t), g));
  return maybe_mark_artifact(marks_of(base), margin_region_artifact(r), std::move(g));
}

}  // namespace

gir::graphics_object paint_page(const write_info0& info, const pack::packed_page& page, bool mark_content,
                                bool mark_artifacts, resource_tables& tables, text::subfont_memo* subfonts) {
  const pack::paper_areas& a = page.paper_areas;
  const marking marks{mark_content, mark_artifacts};
  const css::style::style& paper_style = style_or_initial(page.paper_style);
  const css::style::style& body_style = style_or_initial(page.body_style);
  // 1. The page-level settings with no page transformation.
  write_info0 w0 = info;
  w0.page_transform = matrix::identity();
  write_info base;
  base.info0 = w0;
  base.mark_content = mark_content;
  base.mark_artifacts = mark_artifacts;
  base.tables = &tables;
  // One of its own only when none is given (see walk in writegir.cpp).
  std::unique_ptr<text::subfont_memo> own_subfonts;
  if (!subfonts) subfonts = (own_subfonts = std::make_unique<text::subfont_memo>()).get();
  base.subfonts = subfonts;

  // 2. The paper background, positioned against the trim box.
  const auto& paper_used = used_of(page.paper_used_style.ptr());
  drawings paper;
  {
    write_info ctx = base;
    ctx.bg_areas = {a.pa_real_trim_box, a.pa_real_bleed_box};
    used_style::used_style u = paper_used;
    u.used_borders = *css::style::initial_style()->borders;
    paint_backgrounds(ctx, paper_style, u, paper_layers(layers_of(page.paper_bg)), rect_of(a.pa_real_bleed_box),
                      paper);
  }
  // 3. The body background over the page border's rectangle, then the
  // border.
  drawings body_bg, border;
  {
    write_info ctx = base;
    ctx.bg_areas = {a.pa_real_body_wide_area, std::nullopt};
    auto [borders, rect] = page_border(a, paper_used);
    used_style::used_style u = *used_style::borders_only_used_style(body_style);
    u.used_borders = borders;
    paint_backgrounds(ctx, body_style, u, layers_of(page.body_bg), rect, body_bg);
    auto g = border::paint_box_borders(w0.color_opts, paint_color::conversion_flag(w0.color_conversion, body_style),
                                       borders, rect.x, rect.y, rect.width, rect.height);
    if (!gir::is_empty(g)) border.push_back(g);
  }
  const double right = a.pa_real_media_box.right, top = a.pa_real_media_box.top;
  // 4. The body's rotation and scale.
  std::optional<matrix::matrix> rotation;
  if (page.rotate_body != pack::zelvar_rotate_body::rotate_body_0)
    rotation = page_transform(page.rotate_body, std::nullopt, right, top);
  const auto scale = page.scaled ? page_transform(pack::zelvar_rotate_body::rotate_body_0, page.scaled, right, top)
                                 : std::nullopt;
  // 5. The body boxes.
  write_info body = base;
  body.info0.page_transform =
      page_transform(page.rotate_body, page.scaled, right, top).value_or(matrix::identity());
  body.bg_areas = {a.pa_body_wide_area, std::nullopt};
  const double bx = page.body_box.body_pos.x, by = page.body_box.body_pos.y, bw = page.body_box.body_size.w,
               bh = page.body_box.body_size.h;
  body.transform = css::transform::transform_matrix(css::style::transform(paper_style),
                                                    css::style::transform_origin(paper_style), bx, by, bw, bh)
                       .value_or(matrix::identity());
  const gir::graphics_object B = paint_boxes(body, *page.body_box.body_content);
  // 6. The page-margin boxes, under the scale alone.
  write_info margin = base;
  margin.info0.page_transform =
      page_transform(pack::zelvar_rotate_body::rotate_body_0, page.scaled, right, top).value_or(matrix::identity());
  margin.bg_areas = {a.pa_real_body_wide_area, std::nullopt};
  drawings margins;
  for (const auto& mb : *page.margin_boxes) {
    auto g = paint_margin_box(margin, page, mb);
    if (!gir::is_empty(g)) margins.push_back(std::move(g));
  }
  const gir::graphics_object M = gir::to_graphics_object(std::move(margins));
  // 7. The printer marks.
  gir::graphics_object K;
  if (const auto& ps = page.packed_page_style.ptr()) {
    const auto& o = ps->page_mark_offset;
    const auto& t = a.pa_real_trim_box;
    const auto conv = color_conversion::requires_conversion(w0.color_conversion) ? gir::conversion::color_conversion_on
                                                                                 : gir::conversion::color_conversion_off;
    K = marks::page_marks(ps->page_marks, {o.top, o.right, o.bottom, o.left}, {t.top, t.bottom, t.left, t.right}, conv,
                          ps->page_mark_length, ps->page_mark_width);
    if (!gir::is_empty(K)) K = maybe_mark_artifact(marks, artifact_type::page, std::move(K));
  }
  // 8. Assembly: the margin boxes share the body's scale only when asked,
  // never its rotation; the marks are never transformed.
  const auto R = concat_or_nothing(rotation), S = concat_or_nothing(scale);
  gir::graphics_object U;
  if (!page.shrink_margin_boxes)
    U = transform_then(gir::append(R, S), B, gir::append(M, K));
  else if (!rotation)
    U = transform_then(S, gir::append(B, M), K);
  else
    U = transform_then(gir::append(R, S), B, transform_then(S, M, K));
  // 9.
  // The backgrounds are marked as artifacts where they are painted.
  drawings all = std::move(paper);
  move_onto(all, body_bg);
  all.push_back(artifact(marks, artifact_type::layout, std::move(border)));
  all.push_back(std::move(U));
  return gir::to_graphics_object(std::move(all));
}

}  // namespace zelvar::writepdf::page_content
