#include "pack/block/margin_collapsing.h"

#include <algorithm>
#include <utility>

#include "css/style/queries.h"
#include "pack/block/fits.h"

namespace zelvar::pack::margin_collapsing {
namespace {

namespace bt = block_type_alt;
using used_style::used_style_ptr;

bool multicol_blocks(const block_view& b) {
  return b.kind == util::content_kind::blocks && css::style::queries::is_multicol(*b.style);
}

// Paragraphs, computed tables, old-model flex containers and replaced or
// form content always stand between a block's margin and its children's.
bool separating_content(util::content_kind k) {
  using util::content_kind;
  return k == content_kind::para || k == content_kind::computed_table || k == content_kind::flex ||
         k == content_kind::svg || k == content_kind::image || k == content_kind::form_control;
}

bool new_context(const block_view& b) {
  return util::is_flex_or_table(b.kind) || css::style::force_fc(*b.style) || multicol_blocks(b);
}

double top_inset(const used_style::used_style& u) { return used_style::border_top_width(u) + u.used_padding_top; }
double bottom_inset(const used_style::used_style& u) {
  return used_style::border_bottom_width(u) + u.used_padding_bottom;
}

bool is_absolute(const block_type& t) {
  if (std::holds_alternative<bt::absolute_block>(t)) return true;
  const auto* s = std::get_if<bt::static_block>(&t);
  return s && std::holds_alternative<static_block_type_alt::static_absolute>(s->type);
}

// The top moved down to the run of full-width strips at the bottom, so the
// block encloses its floats.
areas::areas below_floats(const areas::areas& a) {
  return areas::set_top(a, std::min(a.container.top, areas::full_width_bottom_top(a)));
}

}  // namespace

double pending_margin(const gap& g) {
  const auto* n = std::get_if<normal>(&g);
  return n ? n->positive + n->negative - n->committed.value_or(0) : 0;
}

gap add_margin(const gap& g, double m) {
  const auto* n = std::get_if<normal>(&g);
  if (!n) return g;
  return normal{std::max(n->positive, m), std::min(n->negative, m), n->committed, n->pushdown};
}

areas::areas apply_gap(const gap& g, const areas::areas& a) {
  return areas::set_top(a, a.container.top - pending_margin(g));
}
areas::areas apply_gap(const gap& g, areas::areas&& a) {
  const double y = a.container.top - pending_margin(g);
  return areas::set_top(std::move(a), y);
}

areas::areas apply_gap_to_bottom(const gap& g, const areas::areas& a) {
  return areas::set_bottom(a, a.container.bottom + pending_margin(g));
}

double height_within_gaps(const gap& g, const gap& bottom_gap, const areas::areas& a) {
  // set_top and set_bottom put the container's edges at exactly these values.
  return (a.container.top - pending_margin(g)) - (a.container.bottom + pending_margin(bottom_gap));
}

margin_kind margin_kind_of(const block_type& t) {
  if (std::holds_alternative<bt::inflow_block>(t)) return margin_kind::collapsing;
  if (std::holds_alternative<bt::float_block>(t)) return margin_kind::float_;
  if (std::holds_alternative<bt::flex_rows_item>(t)) return margin_kind::flex_rows_item;
  if (const auto* s = std::get_if<bt::static_block>(&t)) {
    if (std::holds_alternative<static_block_type_alt::static_normal>(s->type)) return margin_kind::collapsing;
    if (std::holds_alternative<static_block_type_alt::static_float>(s->type)) return margin_kind::float_;
  }
  return margin_kind::self_contained;
}

block_view view_of(const prepack::block& b) {
  const prepack::block_list* children = nullptr;
  if (const auto* l = std::get_if<prepack::bcontent_alt::blocks>(&b.block_content)) children = &l->content;
  if (const auto* li = std::get_if<prepack::bcontent_alt::list_item>(&b.block_content)) children = &li->value->content;
  const bool any_inflow_child =
      children != nullptr && std::any_of(children->begin(), children->end(), [](const prepack::block& c) {
        return css::style::queries::is_in_flow(*c.block_style);
      });
  return block_view{util::kind_of(b.block_content), b.block_style.ptr(), b.block_type, any_inflow_child,
                    util::is_hr_or_legend(b.block_element_origin)};
}

bool only_out_of_flow_children(const block_view& b) {
  return (b.kind == util::content_kind::blocks || b.kind == util::content_kind::list_item) && !b.any_inflow_child;
}

bool has_nonzero_height(const used_style::used_style& u) {
  return (u.used_height ? *u.used_height : u.used_min_height) != 0;
}

bool top_separated(const block_view& b, const used_style::used_style& u, const gap& g) {
  if (separating_content(b.kind)) return true;
  if (new_context(b) &&
      (std::holds_alternative<normal>(g) || util::is_starting(b.type) || multicol_blocks(b)))
    return true;
  if (used_style::border_top_width(u) > 0 || u.used_padding_top > 0) return true;
  return only_out_of_flow_children(b) && has_nonzero_height(u);
}

bool bottom_separated(const block_view& b, const used_style::used_style& u, const gap& g) {
  if (separating_content(b.kind)) return true;
  if (new_context(b) && (std::holds_alternative<normal>(g) || multicol_blocks(b))) return true;
  if (used_style::border_bottom_width(u) > 0 || u.used_padding_bottom > 0 || u.used_height) return true;
  return only_out_of_flow_children(b) && has_nonzero_height(u);
}

clearance compute_clearance_general(const block_view& b, const used_style_ptr& u, bool right_page,
                                    const areas::areas& a, css::box::direction direction, const gap& g) {
  const css::style::style& s = *b.style;
  const double top = a.container.top;
  if (css::style::queries::is_float(s)) {
    const areas::areas a1 = apply_gap(g, a);
    const areas::areas a2 = areas::float_box_areas(s, *u, right_page, areas::skip_to_cleared(s, right_page, a));
    if (a2.container.top < a1.container.top) return (top - a2.container.top) - pending_margin(g);
    return std::nullopt;
  }
  const double mt = used_style::used_margin_top(*u);
  const areas::areas a1 = areas::set_top(a, top - pending_margin(add_margin(g, mt)));
  const areas::areas a2 =
      areas::fit_beside_floats(b.intrusion(), s, right_page, direction, areas::skip_to_cleared(s, right_page, a1), u)
          .first;
  if (a2.container.top < a1.container.top) return (top - a2.container.top) - pending_margin(g) - mt;
  return std::nullopt;
}

namespace {

// A float's clearance by the general form's steps, with only the tops
// they give read off the strips in place: the steps copy every strip, and
// beside rows of floats there is a strip per row, so copying them for each
// float made a page of small floats cost floats times rows in copies.
// The cleared areas keep the container's left and right, and a float goes
// to the first of their strips it fits in or that spans them.
clearance float_clearance(const css::style::style& s, const used_style::used_style& u, bool right_page,
                          const areas::areas& a, const gap& g) {
  const areas::area& c = a.container;
  const double top = c.top;
  const double gap_top = top - pending_margin(g);
  const auto [left, right] = areas::cleared_sides(s, right_page);
  // From the first strip the float need not clear, every strip is a
  // candidate (with no side cleared, no strip is narrowed).
  const std::size_t first = left || right ? areas::first_unnarrowed(a, left, right) : 0;
  const std::size_t fit = areas::first_float_strip(a, used_style::margin_box_width(u), first);
  const double float_top = fit != a.available.size() ? a.available[fit].top : c.bottom;
  if (float_top < gap_top) return (top - float_top) - pending_margin(g);
  return std::nullopt;
}

}  // namespace

// Nearly every block clears no side and lets floats into its box. For
// such a block the general form's steps (its top moved down past the
// margin, then to the first strip, fitted beside no float) leave the first
// strip that reaches below that top, which starts there: the block moves
// only where no strip is left, down to the container's bottom. That is
// read off the strips in place, with none of the three areas the steps
// copy; compute_clearance_general is the form this must equal.
clearance compute_clearance(const block_view& b, const used_style_ptr& u, bool right_page, const areas::areas& a,
                            css::box::direction direction, const gap& g) {
  const css::style::style& s = *b.style;
  if (css::style::queries::is_float(s)) return float_clearance(s, *u, right_page, a, g);
  if (b.intrusion().establishes_fc_any) return compute_clearance_general(b, u, right_page, a, direction, g);
  if (const auto [left, right] = areas::cleared_sides(s, right_page); left || right)
    return compute_clearance_general(b, u, right_page, a, direction, g);
  const double top = a.container.top;
  const double mt = used_style::used_margin_top(*u);
  const double y = top - pending_margin(add_margin(g, mt));
  // What set_top leaves of the strips: the container alone when it had none
  // and y lies above the top (a negative margin), else the strips from the
  // first reaching below y.
  const auto reaches_below = [y](const areas::area& x) { return !(x.bottom >= y); };
  const bool strip_left = a.available.empty() ? y > top
                                              : std::any_of(a.available.begin(), a.available.end(), reaches_below);
  if (strip_left || !(a.container.bottom < y)) return std::nullopt;
  return (top - a.container.bottom) - pending_margin(g) - mt;
}

before_result before_block(const block_type& t, bool right_page, const block_view& b, const gap& bottom_gap,
                           const gap& g, std::optional<double> top_limit, const areas::areas& a0,
                           css::box::direction direction, const used_style_ptr& u0) {
  // The content areas are made last, from `a`: the result starts without.
  before_result r{u0, initial_gap, initial_gap, {}, false};
  areas::areas a = a0;
  const double mt = used_style::used_margin_top(*u0);
  switch (margin_kind_of(t)) {
    case margin_kind::self_contained:
      areas::shrink_top_in(a, mt);
      areas::shrink_bottom_in(a, used_style::used_margin_bottom(*u0));
      break;
    case margin_kind::float_: {
      a = apply_gap(g, a);
      if (const clearance c = compute_clearance(b, u0, right_page, a, direction, initial_gap)) {
        areas::shrink_top_in(a, *c);
        r.cleared = true;
      }
      a = areas::float_box_areas(*b.style, *u0, right_page, a);
      // A float never rises above the outer top of the block before it.
      if (top_limit) areas::set_top_in(a, std::min(*top_limit, a.container.top));
      areas::shrink_top_in(a, mt);
      areas::shrink_bottom_in(a, pending_margin(bottom_gap));
      areas::shrink_bottom_in(a, used_style::used_margin_bottom(*u0));
      break;
    }
    case margin_kind::collapsing: {
      gap m;
      if (const clearance c = compute_clearance(b, u0, right_page, a, direction, g)) {
        a = areas::shrink_top(apply_gap(g, a), *c);
        r.cleared = true;
        m = add_margin(cleared_gap, mt);
      } else if (std::holds_alternative<margin_eater>(g)) {
        m = margin_eater{};
      } else {
        normal n = std::get<normal>(g);
        if (n.pushdown == pushdown::pushdown) n.pushdown = pushdown::pushdown_ancestor;
        m = add_margin(n, mt);
      }
      if (top_separated(b, *u0, m)) {
        areas::set_top_in(a, a.container.top - pending_margin(m));
        m = initial_gap;
      }
      r.top_gap = m;
      // fit_beside_floats hands a block that lets floats in its areas and
      // used style back as they came: only one that keeps them out calls it.
      if (const areas::float_intrusion& in = b.intrusion(); in.establishes_fc_any)
        std::tie(a, r.used) = areas::fit_beside_floats(in, *b.style, right_page, direction, a, u0);
      const gap bottom = add_margin(bottom_gap, used_style::used_margin_bottom(*r.used));
      if (bottom_separated(b, *r.used, bottom)) {
        areas::shrink_bottom_in(a, pending_margin(bottom));
      } else {
        r.bottom_gap = bottom;
      }
      break;
    }
    case margin_kind::flex_rows_item: {
      const gap top = add_margin(g, mt);
      const gap bottom = add_margin(bottom_gap, used_style::used_margin_bottom(*u0));
      a = apply_gap_to_bottom(bottom, apply_gap(top, a));
      if (!std::holds_alternative<normal>(top) && top_inset(*u0) == 0) r.top_gap = margin_eater{};
      const double h = bottom_inset(*u0);
      if (std::holds_alternative<normal>(bottom) ||
          (h > 0 && css::style::box_decoration_break(*b.style) == css::box::box_decoration_break::clone)) {
        areas::shrink_bottom_in(a, h);
      } else {
        r.bottom_gap = margin_eater{};
      }
      break;
    }
  }
  r.content = block_content_areas(t, b, *r.used, direction, std::move(a));
  return r;
}

after_content_result after_content(const block_type& t, const block_view& b, const used_style::used_style& u,
                                   const gap& g, const areas::areas& a) {
  const margin_kind k = margin_kind_of(t);
  if (k == margin_kind::collapsing && !util::establishes_fc(b.kind, *b.style)) {
    if (bottom_inset(u) > 0 || u.used_height) return {apply_gap(g, a), initial_gap, false};
    const auto* n = std::get_if<normal>(&g);
    if (n && n->pushdown == pushdown::pushdown) return {apply_gap(g, a), initial_gap, true};
    return {a, g, false};
  }
  if (k == margin_kind::flex_rows_item)
    return {below_floats(areas::shrink_top(a, std::min(areas::container_height(a), pending_margin(g)))), initial_gap,
            false};
  return {below_floats(apply_gap(g, a)), initial_gap, false};
}

after_block_result after_block(const block_type& t, bool right_page, const block_view& b,
                               const used_style::used_style& u, const gap& gap_before,
                               const areas::areas& before, const gap& content_gap,
                               const areas::areas& content_areas, const areas::areas& after, bool runs_on,
                               bool cleared) {
  switch (margin_kind_of(t)) {
    case margin_kind::collapsing: {
      // Trimmed in place: one copy of the strips, not one a step.
      areas::areas inner = after;
      areas::set_bottom_in(inner, before.container.bottom);
      areas::shrink_top_in(inner, bottom_inset(u));
      areas::areas a = areas::widen_to_outer(b.intrusion(), before, inner);
      // Room the content took at the bottom (footnotes) stays taken.
      const double raised = after.container.bottom - content_areas.container.bottom;
      if (raised > 0) areas::shrink_bottom_in(a, raised);
      gap out = add_margin(content_gap, used_style::used_margin_bottom(u));
      const auto* before_n = std::get_if<normal>(&gap_before);
      if (cleared || (before_n && before_n->pushdown == pushdown::pushdown))
        if (auto* n = std::get_if<normal>(&out); n && n->pushdown == pushdown::pushdown_ancestor)
          n->pushdown = pushdown::pushdown;
      return {out, a};
    }
    case margin_kind::float_: {
      areas::areas f = after;
      areas::set_bottom_in(f, before.container.bottom);
      areas::shrink_top_in(f, used_style::bottom_edge_height(u));
      return {gap_before,
              areas::narrow_beside_float(*b.style, u, right_page, before, f, runs_on)};
    }
    default:
      return {gap_before, areas::set_top(before, after.container.top - used_style::bottom_edge_height(u))};
  }
}

areas::areas block_content_areas(const block_type& t, const block_view& b, const used_style::used_style& u,
                                 css::box::direction direction, areas::areas a) {
  if (is_absolute(t))
    return areas::content_areas_with_offset(
        u, areas::shrink_top(std::move(a), top_inset(u) + used_style::used_offset_top(u).value_or(0)));
  if (std::holds_alternative<bt::flex_col_item>(t))
    return areas::content_areas(
        u, flex_col_item_areas(*b.style, u, direction,
                               areas::shrink_bottom(areas::shrink_top(std::move(a), top_inset(u)), bottom_inset(u))));
  if (std::holds_alternative<bt::inline_block>(t) || std::holds_alternative<bt::flex_block>(t) ||
      std::holds_alternative<bt::flex_rows_item>(t))
    return areas::content_areas(u, areas::shrink_top(std::move(a), top_inset(u)));
  areas::shrink_top_in(a, top_inset(u));
  areas::shrink_bottom_in(a, bottom_inset(u));
  if (std::holds_alternative<bt::inflow_block>(t) && b.intrusion().establishes_fc_any)
    return areas::content_areas_inside_margin(u, std::move(a));
  return areas::content_areas(u, std::move(a));
}

areas::areas flex_col_item_areas(const css::style::style& s, const used_style::used_style& u,
                                 css::box::direction direction, const areas::areas& a) {
  const areas::area& c = a.container;
  const double w = used_style::margin_box_width(u);
  const bool rtl = direction == css::box::direction::rtl;
  double left;
  switch (s.align_self) {
    case css::box::align_items::flex_end: left = rtl ? c.left : c.right - w; break;
    case css::box::align_items::center: left = c.left + (areas::area_width(c) - w) * 0.5; break;
    default: left = rtl ? c.right - w : c.left; break;
  }
  return areas::replace_area(a, areas::area{c.top, c.bottom, left, left + w});
}

}  // namespace zelvar::pack::margin_collapsing
