#include "paint/page_content.h"

#include <cmath>
#include <numbers>

#include "base/abort.h"
#include "base/stack_guard.h"
#include "css/props/transform.h"
#include "css/style/queries.h"
#include "paint/border.h"
#include "paint/column_rule.h"
#include "paint/draw.h"
#include "paint/paint_color.h"
#include "paint/table.h"
#include "paint/text_deco.h"
#include "prepack/used_style.h"

namespace zelvar::writepdf::page_content {

namespace sc = stacking_context;
namespace nb = sc::sc_node_box_alt;
namespace alt = pack::box_content_alt;
using matrix::point;

namespace {

const used_style::used_style& used_of(const pack::box& b) {
  static const used_style::used_style none{};
  const auto& p = b.box_used_style.ptr();
  return p ? *p : none;
}

// What a painter of this box needs that is not built yet: the page fails
// with the name of the missing part rather than being drawn without it.
[[noreturn]] void not_built(const char* what) { abort::abort(std::string(what) + " is not built yet"); }

// Page painting clips with the even-odd rule throughout.
gir::graphics_object clip_evenodd(const gir::subpath& s) {
  return gir::path_object{{s}, gir::clip_path_op::modify_clip_path_evenodd, gir::path_paint_op::nop};
}

marking marks_of(const write_info& ctx) { return {ctx.mark_content, ctx.mark_artifacts}; }

draw::corners corners_of(const used_style::box_rect& r) {
  return {{r.x, r.y}, {r.x + r.width, r.y}, {r.x + r.width, r.y - r.height}, {r.x, r.y - r.height}};
}

used_style::box_rect box_by_sizing(const used_style::used_style& u, const used_style::box_rect& border_box,
                                   css::box::box_sizing s) {
  switch (s) {
    case css::box::box_sizing::content_box: return used_style::border_box_to_content_box(u, border_box);
    case css::box::box_sizing::padding_box: return used_style::border_box_to_padding_box(u, border_box);
    case css::box::box_sizing::border_box: break;
  }
  return border_box;
}

// The box's shadows, colour and layers, as far as built: the colour fills
// the box its bottom layer clips to, rounded by the border radii.
void draw_box_background(const write_info& ctx, const css::style::style& s, const used_style::used_style& u,
                         const used_style::box_rect& r, drawings& out) {
  if (!css::style::box_shadow(s).empty()) not_built("box-shadow painting");
  css::box::box_sizing clip = css::box::box_sizing::border_box;
  for (const auto& layer : u.background_image) {
    if (std::holds_alternative<prepack::bg_alt::bg_image>(layer)) not_built("background image painting");
    clip = std::get<prepack::bg_alt::no_bg_image>(layer).clip;
  }
  auto pc = paint_color::css_to_pdf_color(ctx.info0.color_opts, u.used_background_color);
  if (!pc) return;
  const auto area = corners_of(box_by_sizing(u, r, clip));
  auto path = draw::rounded_rect(u.used_borders, area, r.width, r.height, 0, area);
  auto g = gir::append(paint_color::fill_color_object(*pc, paint_color::conversion_flag(ctx.info0.color_conversion, s)),
                       gir::fill_evenodd_subpath(path));
  out.push_back(maybe_mark_artifact(marks_of(ctx), artifact_type::unknown, g));
}

void draw_box_borders(const write_info& ctx, const css::style::style& s, const used_style::used_style& u,
                      const used_style::box_rect& r, drawings& out) {
  auto g = border::paint_box_borders(ctx.info0.color_opts, paint_color::conversion_flag(ctx.info0.color_conversion, s),
                                     u.used_borders, r.x, r.y, r.width, r.height);
  if (!gir::is_empty(g)) out.push_back(maybe_mark_artifact(marks_of(ctx), artifact_type::layout, g));
}

bool is_block_node(const sc::sc_node& n) {
  return std::holds_alternative<nb::blocklevel>(n.info.box) || std::holds_alternative<nb::table_row>(n.info.box) ||
         std::holds_alternative<nb::table_cell>(n.info.box) || std::holds_alternative<nb::inline_box>(n.info.box);
}

const pack::box& node_box(const sc::sc_node_box& b) {
  return std::visit(
      [](const auto& x) -> const pack::box& {
        if constexpr (requires { x.box; })
          return x.box;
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
  draw_box_background(ctx, s, u, r, bgs);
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
      paint_table_cell(ctx, c.box, c.collapse, bgs, borders);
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
    if (begun && std::holds_alternative<sc::nonpositioned_floating_descendant>(d))
      paint_sc_node(ctx, begun->label, s, out);
    return;
  }
  if (!std::holds_alternative<sc::inflow_nonpositioned_blocklike_descendant>(d) ||
      !std::holds_alternative<nb::blocklevel>(s.info.box))
    return;
  if (std::holds_alternative<inflow_nonpositioned_blocklevel_descendants_bg>(l))
    paint_box_node(single_layer{self_bg{}}, ctx, label, s, out);
  else
    paint_box_node(single_layer{self_inline{}}, ctx, label, s, out);
}

void paint_self_bg(const write_info& ctx, sc::sc_label label, const sc::sc_node& node, drawings& out) {
  const pack::box& b = node_box(node.info.box);
  const auto& s = *b.box_style;
  if (css::style::visibility(s) == css::box::visibility::hidden) return;
  const auto& u = used_of(b);
  const used_style::box_rect r{b.box_x, b.box_y, b.box_w, b.box_h};
  if (const auto* cell = std::get_if<nb::table_cell>(&node.info.box)) {
    drawings bgs, borders;
    paint_table_cell(ctx, cell->box, cell->collapse, bgs, borders);
    out.insert(out.end(), bgs.begin(), bgs.end());
    out.insert(out.end(), borders.begin(), borders.end());
    return;
  }
  if (const auto* t = std::get_if<alt::table>(&b.box_content)) {
    draw_box_background(ctx, s, u, r, out);
    drawings bgs, borders = table::paint_border_grid(ctx.info0.color_opts,
                                                     paint_color::conversion_flag(ctx.info0.color_conversion, s),
                                                     t->grid->borders);
    for (auto& g : borders) g = maybe_mark_artifact(marks_of(ctx), artifact_type::layout, g);
    for (const auto& row : node.info.subnodes)
      if (is_cell_of(label, row, true)) paint_row_cells(ctx, label, row.info.subnodes, bgs, borders);
    out.insert(out.end(), bgs.begin(), bgs.end());
    out.insert(out.end(), borders.begin(), borders.end());
    draw_box_borders(ctx, s, u, r, out);
    return;
  }
  if (std::holds_alternative<alt::table_row>(b.box_content)) {
    drawings bgs, borders;
    paint_row_cells(ctx, label, node.info.subnodes, bgs, borders);
    out.insert(out.end(), bgs.begin(), bgs.end());
    out.insert(out.end(), borders.begin(), borders.end());
    return;
  }
  if (std::holds_alternative<alt::form_control_placeholder>(b.box_content) ||
      std::holds_alternative<alt::with_abs>(b.box_content))
    return;
  draw_box_background(ctx, s, u, r, out);
  if (const auto* c = std::get_if<alt::columns>(&b.box_content)) {
    for (const auto& rule : *c->cols->rules) {
      const auto& rs = rule.rulebox_style ? *rule.rulebox_style : s;
      auto g = column_rule::paint_column_rule(ctx.info0.color_opts,
                                              paint_color::conversion_flag(ctx.info0.color_conversion, rs),
                                              css::style::column_rule_style(rs), css::style::column_rule_width(rs).value,
                                              rs.column_rule_color, {rule.rulebox_pos.x, rule.rulebox_pos.y},
                                              rule.rulebox_length);
      if (!gir::is_empty(g)) out.push_back(maybe_mark_artifact(marks_of(ctx), artifact_type::layout, g));
    }
  }
  draw_box_borders(ctx, s, u, r, out);
}

void paint_self_inline(const pack::box& b) {
  std::visit(
      [](const auto& x) {
        using T = std::decay_t<decltype(x)>;
        if constexpr (std::is_same_v<T, alt::para>)
          not_built("text and inline content painting");
        else if constexpr (std::is_same_v<T, alt::image> || std::is_same_v<T, alt::svg>)
          not_built("replaced content painting");
      },
      b.box_content);
}

void paint_layer(const write_info& ctx, sc::sc_label label, const sc::sc_node& node, const layer& l, drawings& out) {
  write_info inner = ctx;
  if (is_block_node(node)) {
    const auto& style = node_box(node.info.box).box_style;
    if (text_deco::has_text_decoration(*style)) inner.text_decos.insert(inner.text_decos.begin(), style.ptr());
  }
  if (const auto* d = std::get_if<descendants>(&l)) {
    for (const auto& s : node.info.subnodes) {
      if (s.label == label) paint_descendant_in_layer(inner, label, s, d->layer, out);
      if (s.info.sub_labels.contains(label)) paint_box_node(single_layer{l}, inner, label, s, out);
    }
    return;
  }
  if (std::holds_alternative<self_inline>(l)) {
    paint_self_inline(node_box(node.info.box));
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
                      drawings& out) {
  const pack::box& b = node_box(node.info.box);
  const auto& s = *b.box_style;
  const double x = b.box_x, y = b.box_y, w = b.box_w, h = b.box_h;
  const auto& u = used_of(b);

  // 1. The CSS transform.
  const auto m = css::transform::transform_matrix(css::style::transform(s), css::style::transform_origin(s), x, y, w, h);
  write_info own = ctx;
  if (m) own.transform = matrix::multiply(*m, ctx.transform);
  // 2. The clip rectangle of an absolutely positioned box.
  const auto clip = clip_rect_path(s, x, y, w, h);
  // 3, 4. The content box and the content's rotation.
  const auto content = used_style::border_box_to_content_box(u, {x, y, w, h});
  const bool vertical = css::style::writing_mode(s) == css::box::writing_mode::vertical;
  std::optional<matrix::matrix> rotation;
  const double quarter = std::numbers::pi * 0.5;
  if (b.rotate_content) {
    rotation = vertical ? matrix::rotate_about({content.x + content.width, content.y}, -quarter)
                        : matrix::rotate_about({content.x, content.y - content.height}, quarter);
  } else if (vertical && (std::holds_alternative<alt::image>(b.box_content) ||
                          std::holds_alternative<alt::svg>(b.box_content))) {
    rotation = matrix::multiply(matrix::translate(0, -content.height),
                                matrix::rotate_about({content.x, content.y - content.height}, quarter));
  }
  // 5. The overflow clip; rows never clip.
  write_info inner = own;
  if (rotation) inner.transform = matrix::multiply(*rotation, own.transform);
  std::optional<gir::subpath> overflow;
  if (css::box::overflow_clips(css::style::overflow(s)) && !std::holds_alternative<nb::table_row>(node.info.box)) {
    auto [path, clips] = overflow_clip(u, x, y, w, h, ctx.clips);
    overflow = path;
    inner.clips = std::move(clips);
  }
  // 6. A drawing's own root filter comes with drawings.
  if (std::holds_alternative<alt::svg>(b.box_content)) not_built("SVG painting");

  // 9. The layers.
  drawings bg, rest;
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
  const auto g = gir::to_graphics_object(bg);
  auto d = gir::to_graphics_object(rest);
  if (overflow || rotation) {
    drawings wrapped;
    if (overflow) wrapped.push_back(clip_evenodd(*overflow));
    if (rotation) wrapped.push_back(gir::concat_matrix(*rotation));
    wrapped.push_back(d);
    d = gir::save(gir::to_graphics_object(wrapped));
  }
  auto x2 = gir::append(g, d);
  if (m || clip) {
    drawings wrapped;
    if (m) wrapped.push_back(gir::concat_matrix(*m));
    if (clip) wrapped.push_back(clip_evenodd(*clip));
    wrapped.push_back(without_outer_save(x2));
    x2 = gir::save(gir::to_graphics_object(wrapped));
  }
  out.push_back(x2);
}

}  // namespace

std::pair<gir::subpath, std::vector<std::pair<double, double>>> overflow_clip(
    const used_style::used_style& u, double x, double y, double w, double h,
    const std::vector<std::pair<double, double>>& clips) {
  const auto padding = used_style::border_box_to_padding_box(u, {x, y, w, h});
  auto path = draw::rounded_rect(u.used_borders, corners_of({x, y, w, h}), w, h, 0, corners_of(padding));
  std::vector<std::pair<double, double>> out{{padding.x, padding.x + padding.width}};
  out.insert(out.end(), clips.begin(), clips.end());
  return {path, out};
}

void paint_box_node(const layers& which, const write_info& ctx, sc::sc_label label, const sc::sc_node& node,
                    drawings& out) {
  stack_guard::run([&] {
    if (std::holds_alternative<nb::linebox>(node.info.box) || std::holds_alternative<nb::charsbox>(node.info.box))
      return;
    if (std::holds_alternative<nb::spanbox>(node.info.box)) {
      const auto* one = std::get_if<single_layer>(&which);
      if (!one || std::holds_alternative<self_inline>(one->layer)) not_built("text and inline content painting");
      return;
    }
    paint_block_node(which, ctx, label, node, out);
  });
}

void paint_sc_node(const write_info& ctx, sc::sc_label label, const sc::sc_node& node, drawings& out) {
  stack_guard::run([&] {
    const css::style::style* s = sc::sc_node_style(node.info.box);
    write_info c = ctx;
    if (s && !c.text_decos.empty() && !css::style::queries::is_in_flow(*s)) c.text_decos.clear();
    if (s && !css::style::filter(*s).empty()) not_built("filter painting");
    const double opacity = s ? css::style::opacity(*s).value : 1;
    drawings body;
    gir::graphics_object g;
    if (opacity != 1) {
      c.info0.page_transform = matrix::identity();
      c.transform = matrix::identity();
      paint_box_node(all_layers{}, c, label, node, body);
      g = gir::append(gir::graphics_state{gir::set_alpha_fill{opacity}},
                      gir::transparency_group{gir::transparency_group_xobject{gir::to_graphics_object(body), std::nullopt,
                                                                              {}},
                                              gir::none{}});
    } else {
      paint_box_node(all_layers{}, c, label, node, body);
      g = gir::to_graphics_object(body);
    }
    if (!body.empty()) out.push_back(gir::annotated{g, gir::do_not_apply_text_shadow{}});
  });
}

void paint_top_box(const write_info& ctx, const pack::box& box, drawings& out) {
  auto [label, root] = sc::make_stacking_context(box);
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

}  // namespace zelvar::writepdf::page_content
