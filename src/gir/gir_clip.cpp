/*
 * Walks a drawing in drawing order, pruning what falls outside the clip and measuring what
 * remains. clip_extents seeds a graphics state and an evaluator; eval recurses through eval_node,
 * whose handlers return a replacement node with its device box. They share the graphics state s_,
 * the transparency tracking t_ and the recorded extents e_, so siblings must be evaluated in order
 * and a handler that opens a scope must put back what it changed. A transparency group whose
 * members stay apart is unwrapped, with multiply_alpha_constants carrying its opacity into them.
 */
#include "gir/gir_clip.h"

#include "base/abort.h"
#include "base/stack_guard.h"
#include "geom/gir_path_bbox.h"
#include "gir/gir_simplify.h"

namespace zelvar::gir_clip {

using namespace gir;
using pdf::content::text_render_mode;

bool overlaps_any(const bbox& b, const std::vector<bbox>& l) {
  for (const bbox& x : l)
    if (gir_bbox::is_nonempty(gir_bbox::intersect(b, x))) return true;
  return false;
}

namespace {

bbox grow(const bbox& b, double e) { return {b.x_min - e, b.y_min - e, b.x_max + e, b.y_max + e}; }

maybe_bbox finite_or_none(const bbox& b) {
  if (gir_bbox::is_finite(b)) return b;
  return std::nullopt;
}

struct paint_flags {
  bool fills = false, strokes = false;
};

paint_flags flags_of(path_paint_op p) {
  switch (p) {
    case path_paint_op::stroke: return {false, true};
    case path_paint_op::fill_nonzero:
    case path_paint_op::fill_evenodd: return {true, false};
    case path_paint_op::fill_nonzero_then_stroke:
    case path_paint_op::fill_evenodd_then_stroke: return {true, true};
    case path_paint_op::nop: return {false, false};
  }
  return {};
}

std::optional<std::string> pattern_name(const pdf::color::color& c) {
  if (const auto* p = std::get_if<pdf::color::pattern>(&c)) return p->name;
  return std::nullopt;
}

class evaluator {
 public:
  evaluator(const gir_text_bbox::font_provider& fonts, clip_gs s) : fonts_(fonts), s_(std::move(s)) {}

  // A node's replacement with the device box of what it paints; without a box it adds nothing to
  // the extent.
  struct out {
    graphics_object node;
    maybe_bbox box;
  };

  // Handlers recurse through here and not through eval_node directly, so that each nesting level
  // passes the stack guard.
  out eval(const graphics_object& g) {
    return stack_guard::run([&] { return eval_node(g); });
  }

  pattern_and_soft_mask_extents& extents() { return e_; }

 private:
  // Held by reference, so the provider must outlive the evaluator.
  const gir_text_bbox::font_provider& fonts_;
  gir_simplify::block_memo memo_;
  clip_gs s_;
  tg t_ = not_in_transparency_group{};
  pattern_and_soft_mask_extents e_;

  // A node that draws nothing: the state goes back to what it was before it.
  out removed(const clip_gs& s0, const tg& t0) {
    s_ = s0;
    t_ = t0;
    return {empty(), std::nullopt};
  }
  // For use once children have been evaluated: what they recorded in e_ must go too, or extents
  // would be reported for paintings no longer in the tree.
  out removed(const clip_gs& s0, const tg& t0, const pattern_and_soft_mask_extents& e0) {
    e_ = e0;
    return removed(s0, t0);
  }

  // ---- Tracking ----

  void report(const bbox& b) {
    // A group may dissolve only while its members stay apart. Two overlapping opaque members given
    // alpha 0.5 singly would cover 0.75 of the backdrop, but 0.5 when composited as one group. The
    // first overlap settles the matter, and the boxes collected so far are given up.
    if (auto* g = std::get_if<current_transparency_group>(&t_)) {
      if (overlaps_any(b, g->painted))
        t_ = current_transparency_group_is_required{};
      else
        g->painted.push_back(b);
    }
  }

  // Makes the current group stay without comparing boxes; outside a group it does nothing, so
  // callers need not check.
  void force() {
    if (!std::holds_alternative<not_in_transparency_group>(t_)) t_ = current_transparency_group_is_required{};
  }

  // ---- Extents ----

  bool records_anything(const paint_flags& f) const {
    return (f.fills && s_.pattern_fill && s_.patterns_requiring_extents.contains(*s_.pattern_fill)) ||
           (f.strokes && s_.pattern_stroke && s_.patterns_requiring_extents.contains(*s_.pattern_stroke)) ||
           std::holds_alternative<pdf::content::soft_mask_for_gradient_pattern>(s_.soft_mask);
  }

  void record_pattern_extent(const std::string& name, const bbox& b) {
    if (!s_.patterns_requiring_extents.contains(name)) return;
    // try_emplace leaves an existing entry alone, so the union is taken only for a repeated name:
    // 0 to 10 followed by 20 to 30 becomes 0 to 30.
    auto [it, fresh] = e_.pattern_extents.try_emplace(name, gir_bbox::to_corners(b));
    if (!fresh) it->second = gir_bbox::to_corners(gir_bbox::union_(b, gir_bbox::from_corners(it->second)));
  }

  void record_pattern_extents(const paint_flags& f, const bbox& fill_box, const bbox& stroke_box) {
    const auto& ps = s_.pattern_stroke;
    const auto& pf = s_.pattern_fill;
    // Different patterns for fill and stroke each get their own box. When both use the same one,
    // the stroke box alone is recorded.
    if (f.fills && f.strokes) {
      if (ps && pf && *ps != *pf) {
        record_pattern_extent(*ps, stroke_box);
        record_pattern_extent(*pf, fill_box);
      } else if (ps && pf) {
        record_pattern_extent(*ps, stroke_box);
      } else if (pf) {
        record_pattern_extent(*pf, fill_box);
      } else if (ps) {
        record_pattern_extent(*ps, stroke_box);
      }
    } else if (f.fills) {
      if (pf) record_pattern_extent(*pf, fill_box);
    } else if (f.strokes) {
      if (ps) record_pattern_extent(*ps, stroke_box);
    }
  }

  void record_soft_mask_extent(const bbox& b) {
    const auto* m = std::get_if<pdf::content::soft_mask_for_gradient_pattern>(&s_.soft_mask);
    if (!m) return;
    auto [it, fresh] = e_.soft_mask_extents.try_emplace(*m, gir_bbox::to_corners(b));
    if (!fresh) it->second = gir_bbox::to_corners(gir_bbox::union_(b, gir_bbox::from_corners(it->second)));
  }

  // ---- State operators ----

  void apply(const graphics_state_op& op) {
    // Operators without a branch, such as set_alpha_stroke, change nothing here yet stay in the
    // tree, because eval_node returns their node as it is.
    std::visit(
        [this](const auto& o) {
          using T = std::decay_t<decltype(o)>;
          if constexpr (std::is_same_v<T, set_line_width>) s_.line_width = o.width;
          else if constexpr (std::is_same_v<T, set_line_cap>) s_.line_cap = o.cap;
          else if constexpr (std::is_same_v<T, set_line_join>) s_.line_join = o.join;
          else if constexpr (std::is_same_v<T, set_miter_limit>) s_.miter_limit = o.limit;
          else if constexpr (std::is_same_v<T, set_blend_mode>) s_.blend_mode = o.mode;
          else if constexpr (std::is_same_v<T, set_alpha_fill>) s_.alpha_fill = o.alpha;
          else if constexpr (std::is_same_v<T, set_soft_mask>) {
            if (const auto* g = std::get_if<pdf::content::soft_mask_for_gradient_pattern>(&o.mask))
              s_.soft_mask = *g;
            else
              s_.soft_mask = none{};
          } else if constexpr (std::is_same_v<T, set_color_stroke>) s_.pattern_stroke = pattern_name(o.color);
          else if constexpr (std::is_same_v<T, set_color_fill>) s_.pattern_fill = pattern_name(o.color);
        },
        op);
  }

  void apply(const text_state_op& op) {
    if (const auto* c = std::get_if<set_character_spacing>(&op)) s_.text_character_spacing = c->spacing;
    else if (const auto* f = std::get_if<set_text_font_and_size>(&op)) s_.text_font_size = f->size;
    else s_.text_render_mode = std::get<set_text_render_mode>(op).mode;
  }

  // ---- Nodes ----

  out eval_node(const graphics_object& g) {
    // The case numbers are the positions of the alternatives in node_variant, so reordering that
    // variant means changing this switch and the one in multiply_alpha_constants.
    const node_variant& v = g.get().v;
    switch (v.index()) {
      case 0: return eval_compound(g, std::get<compound>(v));
      case 1: {
        const auto& a = std::get<annotated>(v);
        out inner = eval(a.object);
        // Handing back g itself lets the parent's same_node test succeed too, so an untouched
        // subtree is reused.
        if (inner.node.same_node(a.object)) return {g, inner.box};
        return {annotated{inner.node, a.annotation}, inner.box};
      }
      case 2: apply(std::get<graphics_state>(v).op); return {g, std::nullopt};
      case 3: return eval_special(g, std::get<special_graphics_state>(v).op);
      case 4: apply(std::get<text_state>(v).op); return {g, std::nullopt};
      case 5: return eval_path(g, std::get<path_object>(v));
      case 6: return eval_text(g, std::get<text_object>(v));
      case 7: return eval_image(g);
      case 8: return eval_form(g, std::get<form_xobject_do>(v).form);
      case 9: return eval_group(std::get<transparency_group>(v));
      default: return eval_filter(std::get<gir::filter>(v));
    }
  }

  // Kept out of line so that the recursion through eval_node keeps small frames.
  // The handlers stay out of line so that the recursion through eval_node
  // keeps small stack frames.
  [[gnu::noinline]] out eval_compound(const graphics_object& g, const compound& c) {
    // A compound opens no scope: state set by one child is still in force for the next.
    std::vector<graphics_object> children;
    bool changed = false;
    maybe_bbox box;
    children.reserve(c.children.size());
    for (const auto& child : c.children) {
      out o = eval(child);
      changed |= !o.node.same_node(child);
      box = gir_bbox::union_maybe(box, o.box);
      children.push_back(std::move(o.node));
    }
    if (!changed) return {g, box};
    return {compound{std::move(children)}, box};
  }

  [[gnu::noinline]] out eval_special(const graphics_object& g, const special_graphics_state_op& op) {
    if (const auto* s = std::get_if<save_graphics_state>(&op)) {
      // Only the graphics state is put back. Overlaps found and extents recorded inside the save
      // still count for whatever encloses it, so t_ and e_ are left alone.
      const clip_gs before = s_;
      out inner = eval(s->object);
      s_ = before;
      return {gir_simplify::save_simplified(inner.node, memo_), inner.box};
    }
    const matrix::matrix m = std::holds_alternative<modify_transform_matrix>(op)
                                 ? std::get<modify_transform_matrix>(op).m
                                 : matrix_int_to_matrix(std::get<modify_transform_matrix_int>(op).m);
    // The new matrix acts first and the old one after it, as in PDF: with a scale by 2 in force, a
    // translation by 10 moves the origin to 20 in device space.
    s_.ctm = matrix::multiply(m, s_.ctm);
    return {g, std::nullopt};
  }

  [[gnu::noinline]] out eval_path(const graphics_object& g, const path_object& p) {
    const paint_flags f = flags_of(p.paint);
    const gir_path_bbox::path_bbox_gs device{s_.ctm, s_.line_width, s_.line_cap, s_.line_join, s_.miter_limit};
    const tg t0 = t_;
    const pattern_and_soft_mask_extents e0 = e_;
    std::vector<subpath> kept;
    std::vector<bbox> fill_boxes;
    maybe_bbox box;
    bool all_fill_boxes = true;
    for (const subpath& sp : p.subpaths) {
      const auto b = gir_path_bbox::subpath_bbox(device, f.strokes, sp);
      if (b) fill_boxes.push_back(b->geometry);
      else all_fill_boxes = false;
      const bool visible = b && p.paint != path_paint_op::nop &&
                           gir_bbox::is_nonempty(gir_bbox::intersect_maybe(s_.clip_bbox, b->stroke));
      if (visible) {
        if ((f.strokes && s_.pattern_stroke) || (f.fills && s_.pattern_fill))
          force();
        else
          report(gir_bbox::intersect_maybe(s_.clip_bbox, b->stroke));
        if (records_anything(f)) {
          // Extents are wanted in user space, so the subpath is measured again without the
          // transform. Taking the device box back would give a looser box under rotation.
          gir_path_bbox::path_bbox_gs user = device;
          user.ctm = matrix::identity();
          if (const auto u = gir_path_bbox::subpath_bbox(user, f.strokes, sp)) {
            record_pattern_extents(f, u->geometry, u->stroke);
            record_soft_mask_extent(f.strokes ? u->stroke : u->geometry);
          }
        }
        box = gir_bbox::union_maybe(box, b->stroke);
      }
      // With a clip operator every subpath shapes the clip, so those outside the present clip must
      // stay as well.
      if (visible || p.maybe_clip) kept.push_back(sp);
    }
    if (p.maybe_clip) {
      // A clip by nothing (no subpath, or none with a finite box) hides all
      // that follows: it stays, and the clip box becomes empty.
      const maybe_bbox u = all_fill_boxes ? gir_bbox::union_list(fill_boxes) : std::nullopt;
      const bbox nothing{0, 0, 0, 0};
      // Set after the loop, because the path's own painting is still subject to the earlier clip.
      // The tracked clip is only a box: rectangles at 10 to 20 and 50 to 60 give 10 to 60, gap
      // included, so paint inside the gap is kept.
      s_.clip_bbox = u ? gir_bbox::intersect_maybe(s_.clip_bbox, *u) : nothing;
      if (!u) box = std::nullopt;
      if (kept.size() == p.subpaths.size()) return {g, box};
      return {path_object{std::move(kept), p.maybe_clip, p.paint}, box};
    }
    if (kept.empty()) {
      t_ = t0;
      e_ = e0;
      return {empty(), std::nullopt};
    }
    if (kept.size() == p.subpaths.size()) return {g, box};
    return {path_object{std::move(kept), p.maybe_clip, p.paint}, box};
  }

  [[gnu::noinline]] out eval_text(const graphics_object& g, const text_object& t) {
    matrix::matrix tm, tlm;
    gir_text_bbox::font_cache cache = gir_text_bbox::no_used_font{};
    text_object_ops kept;
    kept.reserve(t.all().size());
    bool dropped = false;
    maybe_bbox text_box;
    for (const auto& op : t.all()) {
      if (const auto* gs = std::get_if<graphics_state>(&op)) {
        apply(gs->op);
      } else if (const auto* ts = std::get_if<text_state>(&op)) {
        apply(ts->op);
      } else if (const auto* tp = std::get_if<text_position>(&op)) {
        if (const auto* set = std::get_if<set_text_matrix_and_tlm>(&tp->op)) {
          const auto& n = set->tm;
          tm = tlm = {pdf::number_to_float(n.a), pdf::number_to_float(n.b), pdf::number_to_float(n.c),
                      pdf::number_to_float(n.d), pdf::number_to_float(n.e), pdf::number_to_float(n.f)};
        } else {
          const auto& p = std::get<move_text_position>(tp->op).offset;
          // The offset goes through the line matrix and only the translation changes. With a and d
          // at 2, b and c at 0, tx 10 and ty 20, an offset of (5, -3) gives tx 20 and ty 14.
          tlm = {tlm.a, tlm.b, tlm.c, tlm.d, p.x * tlm.a + p.y * tlm.c + tlm.tx, p.x * tlm.b + p.y * tlm.d + tlm.ty};
          tm = tlm;
        }
      } else {
        const auto& show = std::get<text_show>(op).op;
        if (!eval_show(show, tm, cache, text_box)) {
          dropped = true;
          continue;
        }
      }
      kept.push_back(op);
    }
    if (!dropped) return {g, text_box};
    auto ops = gir_simplify::simplify_text_ops(kept);
    // When no show is left, the remaining state operators must still reach later siblings, so they
    // are returned as plain nodes.
    if (auto plain = gir_simplify::text_ops_without_show(ops)) return {to_graphics_object(std::move(*plain)), std::nullopt};
    return {text_object{std::move(ops)}, text_box};
  }

  // False when the show lies wholly outside the clip.
  [[gnu::noinline]] bool eval_show(const show_strings& show, matrix::matrix& tm, gir_text_bbox::font_cache& cache, maybe_bbox& text_box) {
    const gir_text_bbox::text_bbox_gs gs{s_.text_character_spacing, s_.text_font_size, show.writing_mode};
    auto first = gir_text_bbox::glyph_run_bbox(fonts_, gs, show.font, show.first_piece(), tm, cache);
    cache = first.cache;
    maybe_bbox box = first.box;
    matrix::matrix after = first.tm;
    for (std::size_t j = 0; j < show.runs.size(); ++j) {
      const auto& run = show.runs[j];
      // Each run is placed from the show's start matrix, not from the end of the run before: with
      // tm.a 12, tm.b 0 and tm.tx 100, a pos_x of 1.5 puts it at 118.
      matrix::matrix at = tm;
      at.tx = tm.tx + run.pos_x * tm.a;
      at.ty = tm.ty + run.pos_x * tm.b;
      auto r = gir_text_bbox::glyph_run_bbox(fonts_, gs, show.font, show.piece(j), at, cache);
      cache = r.cache;
      box = gir_bbox::union_maybe(box, r.box);
      after = r.tm;
    }
    // Done before the returns below, so that a show found to be hidden still moves the position
    // from which later shows are measured.
    tm = after;
    const text_render_mode mode = s_.text_render_mode;
    if (!box || mode == text_render_mode::clip) return true;
    const bool strokes = mode == text_render_mode::stroke || mode == text_render_mode::fill_and_stroke;
    const bool fills = mode == text_render_mode::fill || mode == text_render_mode::fill_and_stroke;
    // The line width is in user units, so the box is widened before the transform: under a scale
    // of 10, a width of 2 has to count as 20 device units.
    const bbox grown = strokes ? gir_text_bbox::stroke_bbox(s_.line_join, *box, s_.line_width, s_.miter_limit) : *box;
    const bbox device = gir_bbox::transform(s_.ctm, grown);
    if (!gir_bbox::is_finite(device) || !gir_bbox::is_finite(grown)) return false;
    const bbox cut = gir_bbox::intersect_maybe(s_.clip_bbox, device);
    if (gir_bbox::is_empty(cut)) return false;
    text_box = gir_bbox::union_maybe(text_box, cut);
    // Invisible text counts towards the extent, but having no paint it cannot overlap a group
    // member or need a pattern or mask box.
    if (mode == text_render_mode::invisible) return true;
    if ((strokes && s_.pattern_stroke) || (fills && s_.pattern_fill))
      force();
    else
      report(cut);
    record_pattern_extents({fills, strokes}, *box, grown);
    record_soft_mask_extent(strokes ? grown : *box);
    return true;
  }

  [[gnu::noinline]] out eval_image(const graphics_object& g) {
    const bbox unit{0, 0, 1, 1};
    const bbox device = gir_bbox::transform(s_.ctm, unit);
    const bbox cut = gir_bbox::intersect_maybe(s_.clip_bbox, device);
    if (!gir_bbox::is_finite(cut) || gir_bbox::is_empty(cut)) return {empty(), std::nullopt};
    report(cut);
    record_soft_mask_extent(unit);
    return {g, cut};
  }

  [[gnu::noinline]] out eval_form(const graphics_object& g, const form_xobject& form) {
    // The content of a form is not looked into; its declared box stands for it. The force call
    // keeps the enclosing group, so eval_group does not pass the form to multiply_alpha_constants,
    // which aborts on one.
    const matrix::matrix t = matrix::multiply(form.form_matrix, s_.ctm);
    force();
    return {g, finite_or_none(gir_bbox::transform(t, gir_bbox::from_corners(form.form_bbox)))};
  }

  [[gnu::noinline]] out eval_group(const transparency_group& group) {
    const clip_gs s0 = s_;
    const tg t0 = t_;
    const pattern_and_soft_mask_extents e0 = e_;
    // Under a transform that cannot be inverted nothing is visible, and the
    // group's box could not be taken back into its user space.
    const auto inv = matrix::maybe_invert(s0.ctm);
    if (!inv) return removed(s0, t0, e0);
    const auto& xo = group.group;
    const auto* mask = std::get_if<gir::soft_mask_from_group>(&group.mask);
    // The content of a group starts from normal blending, full alpha and no mask; the values from
    // outside apply to the group as a whole and are kept in s0.
    s_.blend_mode = pdf::content::blend_mode::bm_normal;
    s_.alpha_fill = 1.0;
    s_.soft_mask = none{};
    if (xo.transp_group_colorspace == transparency_group_colorspace::transparency_group_colorspace_inherit && !mask)
      t_ = current_transparency_group{};
    else
      t_ = current_transparency_group_is_required{};
    out body = eval(xo.transp_group_body);
    // Taken now, because evaluating the mask below overwrites t_.
    const tg t_body = t_;
    if (is_empty(body.node) || !body.box) return removed(s0, t0, e0);
    bbox b = *body.box;
    soft_mask_for_transparency_group new_mask = none{};
    if (mask) {
      // The mask is evaluated under the state at the start of the group, not under what the body
      // left behind.
      s_ = s0;
      t_ = current_transparency_group_is_required{};
      out m = eval(transparency_group{mask->group, none{}});
      transparency_group_xobject g;
      const auto* kept = m.node.get_if<transparency_group>();
      if (kept && std::holds_alternative<none>(kept->mask)) {
        g = kept->group;
      } else {
        // The mask's group may have dissolved or been pruned, but a soft mask needs a group, so
        // the result is wrapped again. A mask that painted nothing gets a box of no area.
        const bbox mask_box = m.box.value_or(bbox{0, 0, 0, 0});
        g = {m.node, gir_bbox::to_corners(gir_bbox::transform(*inv, mask_box)), mask->group.transp_group_colorspace};
      }
      if (g.transp_group_bbox) {
        const bbox md = gir_bbox::transform(s0.ctm, gir_bbox::from_corners(*g.transp_group_bbox));
        // The group shows only where body and mask meet: a body from 0 to 100 under a mask from 50
        // to 200 leaves 50 to 100.
        b = gir_bbox::intersect(b, md);
        const bbox user = gir_bbox::transform(*inv, b);
        g.transp_group_bbox = gir_bbox::to_corners(user);
        if (gir_bbox::is_empty(user)) return removed(s0, t0, e0);
      }
      new_mask = gir::soft_mask_from_group{std::move(g), mask->subtype};
    }
    if (gir_bbox::is_empty(b) || !gir_bbox::is_finite(b)) return removed(s0, t0, e0);
    graphics_object node;
    if (std::holds_alternative<current_transparency_group>(t_body)) {
      // Dissolved: its members paint into the parent with the group's
      // opacity. The save/restore keeps the body's state changes (colours,
      // lines, transforms, clips, alpha) from reaching later siblings. The
      // soft mask is set to none before it, so that the body paints as in the
      // group and the state after it is the one after a drawn group.
      const graphics_object body_alpha = multiply_alpha_constants(
          compound{{graphics_state{set_alpha_stroke{1.0}}, body.node}},
          s0.alpha_fill);
      // The fill alpha in force already is s0.alpha_fill, so only the stroke alpha is set in front
      // of the body. With 0.5 outside, that 1.0 becomes 0.5 and a fill alpha of 0.4 set in the
      // body becomes 0.2. The soft mask operator stands outside the save so that it outlasts the
      // restore.
      node = append(graphics_state{set_soft_mask{none{}}}, gir_simplify::simplify_to_object(save(body_alpha)));
      s_ = s0;
      s_.soft_mask = none{};
    } else if (std::holds_alternative<current_transparency_group_is_required>(t_body)) {
      const bbox u = gir_bbox::transform(*inv, b);
      if (gir_bbox::is_empty(u)) return removed(s0, t0, e0);
      node = transparency_group{{body.node, gir_bbox::to_corners(u), xo.transp_group_colorspace}, new_mask};
      s_ = s0;
      if (mask) s_.soft_mask = soft_mask_from_group{};
      else s_.soft_mask = none{};
    } else {
      abort::abort("eval_transparency_group: not_in_transparency_group");
    }
    // The outer tracking must be back before the report, which then enters the whole group as one
    // painting of the group around it.
    t_ = t0;
    report(b);
    return {node, b};
  }

  [[gnu::noinline]] out eval_filter(const gir::filter& f) {
    const clip_gs s0 = s_;
    const tg t0 = t_;
    const pattern_and_soft_mask_extents e0 = e_;
    // A blur or shadow can bring paint from outside the clip into view, so the content is
    // evaluated unclipped and the clip is applied to the filtered box. The content's paintings
    // also stay out of the enclosing group's overlap test.
    s_.clip_bbox = std::nullopt;
    t_ = not_in_transparency_group{};
    out child = eval(f.content);
    s_ = s0;
    t_ = t0;
    const auto p = zelvar::filter::default_pixel_matrix(f.params);
    if (!p) return removed(s0, t0, e0);
    const matrix::matrix fm = matrix::multiply(*p, s0.ctm);
    bbox box;
    if (const auto* el = std::get_if<zelvar::filter::filter_element_ref>(&*f.resolved)) {
      const auto r = zelvar::filter::filter_region_userspace(el->user_coords, el->element);
      box = gir_bbox::transform(fm, {r.coords_minx, r.coords_miny, r.coords_minx + r.coords_w, r.coords_miny + r.coords_h});
    } else {
      const auto inv = matrix::maybe_invert(fm);
      if (!child.box || !inv) return removed(s0, t0, e0);
      // Radii and offsets are lengths in filter pixel space, so the box is taken there, widened by
      // each function in turn and brought back. Blurs of radius 3 and then 2 turn 0 to 10 into -6
      // to 16 and then -10 to 20.
      bbox pb = gir_bbox::transform(*inv, *child.box);
      for (const auto& fn : std::get<zelvar::filter::filter_funcs>(*f.resolved).funcs) pb = filter_func_extents(fn, pb);
      box = gir_bbox::transform(fm, pb);
    }
    const bbox cut = gir_bbox::intersect_maybe(s0.clip_bbox, box);
    if (!gir_bbox::is_finite(cut) || gir_bbox::is_empty(cut)) return removed(s0, t0, e0);
    force();
    gir::filter kept = f;
    kept.content = child.node;
    return {kept, cut};
  }
};

}  // namespace

// Rebuilds containers on the way down and scales the alpha operators it finds. A nested
// transparency group falls to the default and is returned whole: its content starts again at alpha
// 1, so the alpha in force in front of it already carries the factor.
graphics_object multiply_alpha_constants(const graphics_object& g, double k) {
  return stack_guard::run([&]() -> graphics_object {
    const node_variant& v = g.get().v;
    switch (v.index()) {
      case 0: {
        std::vector<graphics_object> out;
        for (const auto& c : std::get<compound>(v).children) out.push_back(multiply_alpha_constants(c, k));
        return compound{std::move(out)};
      }
      case 1: {
        const auto& a = std::get<annotated>(v);
        return annotated{multiply_alpha_constants(a.object, k), a.annotation};
      }
      case 2: {
        const auto& op = std::get<graphics_state>(v).op;
        if (const auto* a = std::get_if<set_alpha_fill>(&op)) return graphics_state{set_alpha_fill{a->alpha * k}};
        if (const auto* a = std::get_if<set_alpha_stroke>(&op)) return graphics_state{set_alpha_stroke{a->alpha * k}};
        return g;
      }
      case 3: {
        const auto* s = std::get_if<save_graphics_state>(&std::get<special_graphics_state>(v).op);
        if (!s) return g;
        return save(multiply_alpha_constants(s->object, k));
      }
      case 6: {
        text_object t = flattened(std::get<text_object>(v));
        for (auto& op : t.ops)
          if (auto* gs = std::get_if<graphics_state>(&op)) {
            if (auto* a = std::get_if<set_alpha_fill>(&gs->op)) a->alpha = a->alpha * k;
            if (auto* a = std::get_if<set_alpha_stroke>(&gs->op)) a->alpha = a->alpha * k;
          }
        return t;
      }
      case 8: abort::abort("multiply_alpha_constants: form xobject");
      case 10: {
        gir::filter f = std::get<gir::filter>(v);
        f.content = multiply_alpha_constants(f.content, k);
        return f;
      }
      default: return g;
    }
  });
}

// A shadow adds a moved, blurred copy while the original stays, hence the union: 0 to 100 with an
// offset of 10 and a blur radius of 2 gives a shadow from 6 to 114, and 0 to 114 in all. Functions
// other than blur and shadow leave the box unchanged.
bbox filter_func_extents(const css::filter_props::filter_func& f, const bbox& b) {
  if (const auto* blur = std::get_if<css::filter_props::blur>(&f)) return grow(b, 2 * blur->radius);
  if (const auto* d = std::get_if<css::filter_props::drop_shadow>(&f)) {
    const bbox moved{b.x_min + d->dx, b.y_min + d->dy, b.x_max + d->dx, b.y_max + d->dy};
    return gir_bbox::union_(b, grow(moved, 2 * d->blur_radius));
  }
  return b;
}

clip_result clip_extents(const std::set<std::string>& patterns, const std::optional<clip_area>& clip,
                         const graphics_object& tree, const gir_text_bbox::font_provider& fonts) {
  clip_gs s;
  // Held through a shared pointer, so that the state copies made for saves, groups and filters do
  // not copy the set.
  s.patterns_requiring_extents.names = std::make_shared<const std::set<std::string>>(patterns);
  if (clip) {
    const bbox c{clip->left, clip->bottom, clip->right, clip->top};
    // A clip that is not finite shows nothing.
    s.clip_bbox = gir_bbox::is_finite(c) ? c : bbox{0, 0, 0, 0};
  }
  evaluator ev(fonts, std::move(s));
  auto o = ev.eval(tree);
  clip_result r{std::move(o.node), std::nullopt, std::move(ev.extents())};
  if (o.box && gir_bbox::is_finite(*o.box)) r.extent = gir_bbox::to_corners(*o.box);
  return r;
}

}  // namespace zelvar::gir_clip
