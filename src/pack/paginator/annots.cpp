/*
 * Turns what the walk of a page's boxes collected into the packed page's annotations. page_annots
 * drives the work: it scales the flow's collector, turns its form controls, joins the other
 * collector behind it and lets finish_annots build the output. The steps on that path take the
 * variant by value, change its lists in place and hand it on, so they share no state. A collector
 * without entries must hold empty_accum_annots; make_annots0 sees to that, and the later steps
 * keep it because they drop no entry.
 */
#include "pack/paginator/annots.h"

#include <tuple>

#include "base/abort.h"

namespace zelvar::pack::annots {
namespace {

bool all_empty(const annot_lists& l) {
  return l.acc_links.empty() && l.acc_tooltips.empty() && l.acc_user_annots.empty() && l.acc_form_controls.empty();
}

// The two vectors must be different ones: insert may not read from the range of the vector it
// grows.
template <class T>
void append(std::vector<T>& to, const std::vector<T>& more) {
  to.insert(to.end(), more.begin(), more.end());
}
// Gives the same result as the copying append above.
template <class T>
void append(std::vector<T>& to, std::vector<T>&& more) {
  if (to.empty()) {
    to = std::move(more);
    return;
  }
  to.insert(to.end(), std::make_move_iterator(more.begin()), std::make_move_iterator(more.end()));
}

util::pos scaled(util::pos p, double k) { return {p.x * k, p.y * k}; }
util::size scaled(util::size z, double k) { return {z.w * k, z.h * k}; }

// Which element an annotation came from; pieces of one mark share it.
struct origin_key {
  int alternative = 0;  // the element itself first, then its pseudo-elements
  prepack::element_key element;
  int pseudo = 0;
  friend bool operator==(const origin_key&, const origin_key&) = default;
  friend auto operator<=>(const origin_key&, const origin_key&) = default;
};

// An element and its pseudo-element differ in the first field, so their marks stay apart although
// both carry the same element key.
origin_key key_of(const prepack::element_info& origin) {
  if (const auto* e = std::get_if<prepack::element_info_alt::element>(&origin)) return {0, e->value, 0};
  const auto& p = *std::get<prepack::element_info_alt::pseudo_element>(origin).value;
  return {1, p.pseudo_element_parent, static_cast<int>(p.pseudo_element_name)};
}

}  // namespace

// The first list that differs decides. Form controls hold doubles, whose own ordering is only
// partial; the fallback makes a weak order from == and < instead, reading an unordered pair as
// greater.
std::weak_ordering operator<=>(const annot_lists& a, const annot_lists& b) {
  if (auto c = std::compare_weak_order_fallback(a.acc_links, b.acc_links); c != 0) return c;
  if (auto c = std::compare_weak_order_fallback(a.acc_tooltips, b.acc_tooltips); c != 0) return c;
  if (auto c = std::compare_weak_order_fallback(a.acc_user_annots, b.acc_user_annots); c != 0) return c;
  return std::compare_weak_order_fallback(a.acc_form_controls, b.acc_form_controls);
}

accum_annots make_annots0(std::vector<link0> links, std::vector<tooltip_with_rect> tooltips,
                          std::vector<user_annot::user_annot> user_annots,
                          std::vector<forms::form_control> form_controls) {
  annot_lists l{std::move(links), std::move(tooltips), std::move(user_annots), std::move(form_controls)};
  if (all_empty(l)) return empty_accum_annots{};
  return l;
}

annot_lists split_annots0(const accum_annots& a) {
  if (const auto* l = std::get_if<annot_lists>(&a)) return *l;
  return {};
}

accum_annots merge_annots0(accum_annots a, accum_annots b) {
  if (std::holds_alternative<empty_accum_annots>(a)) return b;
  if (std::holds_alternative<empty_accum_annots>(b)) return a;
  annot_lists& out = std::get<annot_lists>(a);
  annot_lists& more = std::get<annot_lists>(b);
  append(out.acc_links, std::move(more.acc_links));
  append(out.acc_tooltips, std::move(more.acc_tooltips));
  append(out.acc_user_annots, std::move(more.acc_user_annots));
  append(out.acc_form_controls, std::move(more.acc_form_controls));
  return a;
}

accum_annots scale_annots(accum_annots a, double s) {
  // Tested before the collector is looked at, so a zero factor aborts even when there is nothing
  // to scale.
  if (s == 0) abort::abort("scale_annots: zero factor");
  auto* in = std::get_if<annot_lists>(&a);
  if (!in) return a;
  // With s = 1.25, k is 0.8 and a link at x = 100 moves to x = 80.
  const double k = 1 / s;
  annot_lists& out = *in;
  for (link0& l : out.acc_links) {
    l.link0_pos = scaled(l.link0_pos, k);
    l.link0_size = scaled(l.link0_size, k);
    if (l.link0_quad_ccw)
      for (auto& corner : *l.link0_quad_ccw) corner = {corner.x * k, corner.y * k};
  }
  // The source rectangle keeps its unscaled size; finish_annots drops it.
  for (auto& [t, rect] : out.acc_tooltips)
    for (auto& r : t.tooltip0_hover_rect_pieces) r = {r.x_min * k, r.y_min * k, r.x_max * k, r.y_max * k};
  for (auto& u : out.acc_user_annots) {
    auto& m = u.user_annot_matrix;
    // Multiplying all six entries, translation included, equals applying the matrix and then a
    // uniform scale by k. The annotation's boxes are left as they are.
    m = {m.a * k, m.b * k, m.c * k, m.d * k, m.tx * k, m.ty * k};
  }
  for (auto& f : out.acc_form_controls) {
    f.form_control_pos = scaled(f.form_control_pos, k);
    f.form_control_size = scaled(f.form_control_size, k);
    // Multiplied, not set, so a scale the control already has is kept: 0.5 with k = 0.8 gives 0.4.
    f.form_control_shrink_to_fit_scale *= k;
  }
  return a;
}

forms::form_control rotate_form_control(int quarter_turns, const areas::area& media_box,
                                        const forms::form_control& control) {
  // Comes before the rotation check, so a margin-box control passes through even if it carries a
  // rotation.
  if (control.form_control_anchor_location == links::link_anchor_location::link_anchor_margin_box) return control;
  if (control.form_control_rotation != annot_common::annot_rotation::annot_rotate_0)
    abort::abort("rotate_form_control: already rotated");
  forms::form_control out = control;
  const double ct = media_box.top, cr = media_box.right;
  const auto [x, y] = control.form_control_pos;
  const auto [w, h] = control.form_control_size;
  // The position is the left-top corner with y growing upwards, so each case picks the corner that
  // becomes left-top after the turn. With top 800, right 600 and a 50 by 20 control at (100, 500):
  // one turn gives (480, 700), two give (450, 320), three give (100, 150); odd turns make it 20 by
  // 50.
  switch (quarter_turns) {
    case 1:
      out.form_control_pos = {y - h, ct - x};
      out.form_control_size = {h, w};
      break;
    case 2:
      out.form_control_pos = {cr - x - w, ct - y + h};
      break;
    case 3:
      out.form_control_pos = {cr - y, x + w};
      out.form_control_size = {h, w};
      break;
    default:
      return control;
  }
  // Relies on the enumerators being numbered by quarter turns; only 1 to 3 get here.
  out.form_control_rotation = static_cast<annot_common::annot_rotation>(quarter_turns);
  return out;
}

accum_annots rotate_form_controls(int quarter_turns, const areas::area& media_box, accum_annots a) {
  auto* in = std::get_if<annot_lists>(&a);
  if (!in || quarter_turns == 0) return a;
  for (auto& f : in->acc_form_controls) f = rotate_form_control(quarter_turns, media_box, f);
  return a;
}

std::vector<user_annot::user_annot> merge_user_annots(const std::vector<user_annot::user_annot>& list) {
  if (list.size() < 2) return list;
  std::vector<user_annot::user_annot> out;  // in first-piece order
  // Holds indexes into out, not pointers, since out may reallocate as it grows. The map's order
  // never reaches the result.
  std::map<origin_key, std::size_t> first_piece;
  for (const auto& u : list) {
    // Notes are not entered in the map, so two notes of one element stay two.
    if (std::holds_alternative<user_annot::type_alt::user_annot_text>(u.user_annot_spec.user_annot_type)) {
      out.push_back(u);
      continue;
    }
    // out.size() is the index the piece gets if it is new, as it is pushed right after.
    auto [it, fresh] = first_piece.try_emplace(key_of(u.user_annot_origin), out.size());
    if (fresh) {
      out.push_back(u);
      continue;
    }
    // Only the boxes of a later piece survive; the id, spec and matrix are those of the first.
    auto& boxes = out[it->second].user_annot_boxes;
    boxes.push_back(u.user_annot_box);
    append(boxes, u.user_annot_boxes);
  }
  return out;
}

packed_page_annots0 finish_annots(accum_annots a) {
  auto* l = std::get_if<annot_lists>(&a);
  if (!l) return {};
  std::vector<tooltip_info0> tooltips;
  tooltips.reserve(l->acc_tooltips.size());
  for (auto& [t, rect] : l->acc_tooltips) tooltips.push_back(std::move(t));
  std::vector<prepack::opaque<user_annot::user_annot>> users;
  // Merging runs on the joined lists, so pieces from both collectors can meet, and the flow's
  // piece then comes first.
  for (auto& u : merge_user_annots(l->acc_user_annots))
    users.push_back(
        prepack::opaque<user_annot::user_annot>::make(std::make_shared<const user_annot::user_annot>(std::move(u))));
  std::vector<prepack::opaque<forms::form_control>> controls;
  for (auto& f : l->acc_form_controls)
    controls.push_back(
        prepack::opaque<forms::form_control>::make(std::make_shared<const forms::form_control>(std::move(f))));
  return {std::move(l->acc_links), std::move(tooltips), std::move(users), std::move(controls)};
}

packed_page_annots0 page_annots(accum_annots flow, accum_annots out_of_flow_and_margins,
                                const std::optional<double>& shrink_factor, bool shrink_margin_boxes,
                                int body_quarter_turns, const areas::area& real_media_box) {
  // Every step takes its lists and hands them on: a page's links are moved,
  // never copied, on their way to the packed page.
  if (shrink_factor) {
    flow = scale_annots(std::move(flow), *shrink_factor);
    if (shrink_margin_boxes) out_of_flow_and_margins = scale_annots(std::move(out_of_flow_and_margins), *shrink_factor);
  }
  // Turned after scaling, because the formulas subtract positions from the real media box's edges
  // and both must be in the same scale. Turned before the join, so that the other collector's
  // controls are not turned.
  flow = rotate_form_controls(body_quarter_turns, real_media_box, std::move(flow));
  return finish_annots(merge_annots0(std::move(flow), std::move(out_of_flow_and_margins)));
}

}  // namespace zelvar::pack::annots
