/*
 * Drops settings that no later painting uses, in two passes that meet in sequence. That walk takes
 * nodes from last to first and carries a bit set of the parameters still needed further on:
 * paintings add bits, and a setting is kept if its bit is set, which it then clears. Text objects
 * go through text_ops, which runs forward, holds settings back until a show and reports its needs
 * to the walk. block applies the walk to the inside of a save/restore, and object recurses through
 * a tree to call block on the saves it meets. The functions after block_memo wrap these and
 * convert bit sets to records.
 */
#include "gir/gir_simplify.h"

#include <algorithm>
#include <cstdint>

#include "base/stack_guard.h"

namespace zelvar::gir_simplify {

using namespace gir;
using pdf::content::text_render_mode;

namespace {

// The parameters as bits, in the record's field order.
enum param : std::uint32_t {
  // Also stands for the clip path: bit 0 maps to ctm_or_clip_path, so transforms and clips are
  // kept or dropped by the same bit.
  p_ctm = 1u << 0,
  p_line_width = 1u << 1,
  p_line_cap = 1u << 2,
  p_line_join = 1u << 3,
  p_miter_limit = 1u << 4,
  p_line_dash = 1u << 5,
  p_overprint_stroke = 1u << 6,
  p_overprint_fill = 1u << 7,
  p_overprint_mode = 1u << 8,
  p_blend_mode = 1u << 9,
  p_alpha_stroke = 1u << 10,
  p_alpha_fill = 1u << 11,
  p_soft_mask = 1u << 12,
  p_color_stroke = 1u << 13,
  p_color_fill = 1u << 14,
  p_character_spacing = 1u << 15,
  p_text_font_and_size = 1u << 16,
  p_text_render_mode = 1u << 17,
};
using need = std::uint32_t;

constexpr need stroke_set = p_ctm | p_line_width | p_line_cap | p_line_join | p_miter_limit | p_line_dash |
                            p_overprint_stroke | p_overprint_mode | p_blend_mode | p_alpha_stroke | p_soft_mask |
                            p_color_stroke;
constexpr need fill_set = p_ctm | p_overprint_fill | p_overprint_mode | p_blend_mode | p_alpha_fill | p_soft_mask |
                          p_color_fill;
constexpr need text_params = p_character_spacing | p_text_font_and_size | p_text_render_mode;
constexpr need everything = stroke_set | fill_set | text_params;

// Entry i must match bit i of param, because to_record and from_record convert by position alone:
// p_miter_limit is bit 4 and fields[4] is miter_limit. A new parameter needs its bit, its entry
// here and the count 18 in both loops changed together.
constexpr bool required_graphics_state::*fields[18] = {
    &required_graphics_state::ctm_or_clip_path,  &required_graphics_state::line_width,
    &required_graphics_state::line_cap,          &required_graphics_state::line_join,
    &required_graphics_state::miter_limit,       &required_graphics_state::line_dash,
    &required_graphics_state::overprint_stroke,  &required_graphics_state::overprint_fill,
    &required_graphics_state::overprint_mode,    &required_graphics_state::blend_mode,
    &required_graphics_state::alpha_stroke,      &required_graphics_state::alpha_fill,
    &required_graphics_state::soft_mask,         &required_graphics_state::color_stroke,
    &required_graphics_state::color_fill,        &required_graphics_state::character_spacing,
    &required_graphics_state::text_font_and_size, &required_graphics_state::text_render_mode};

required_graphics_state to_record(need n) {
  required_graphics_state r;
  for (int i = 0; i < 18; ++i) r.*fields[i] = (n >> i) & 1;
  return r;
}

need from_record(const required_graphics_state& r) {
  need n = 0;
  for (int i = 0; i < 18; ++i)
    if (r.*fields[i]) n |= 1u << i;
  return n;
}

need paint_needs(path_paint_op p) {
  switch (p) {
    case path_paint_op::stroke: return stroke_set;
    case path_paint_op::fill_nonzero:
    case path_paint_op::fill_evenodd: return fill_set;
    case path_paint_op::fill_nonzero_then_stroke:
    case path_paint_op::fill_evenodd_then_stroke: return stroke_set | fill_set;
    case path_paint_op::nop: return 0;
  }
  return 0;
}

// The parameter a graphics-state operator sets, in the variant's order.
need satisfied_by(const graphics_state_op& op) {
  // Indexed by the operator's place in the variant, so a reordered alternative would be taken for
  // another parameter and an added one would read past the table.
  static constexpr need by_index[14] = {p_line_width,    p_line_cap,       p_line_join,     p_miter_limit,
                                        p_line_dash,     p_overprint_stroke, p_overprint_fill, p_overprint_mode,
                                        p_blend_mode,    p_alpha_stroke,   p_alpha_fill,    p_soft_mask,
                                        p_color_stroke,  p_color_fill};
  return by_index[op.index()];
}

need satisfied_by(const text_state_op& op) {
  static constexpr need by_index[3] = {p_character_spacing, p_text_font_and_size, p_text_render_mode};
  return by_index[op.index()];
}

need show_needs(std::optional<text_render_mode> mode) {
  // Without a known mode the show inherits it from outside the text object and might fill or
  // stroke, so all parameters count as needed. Invisible and clipping text paints nothing, yet
  // still depends on the transform and the text parameters.
  const need base = p_ctm | text_params;
  if (!mode) return everything;
  switch (*mode) {
    case text_render_mode::fill: return base | fill_set;
    case text_render_mode::stroke: return base | stroke_set;
    case text_render_mode::fill_and_stroke: return everything;
    case text_render_mode::invisible:
    case text_render_mode::clip: return base;
  }
  return everything;
}

graphics_object convert_back(std::vector<graphics_object>&& l) { return to_graphics_object(std::move(l)); }

bool is_save(const graphics_object& g) {
  const auto* s = g.get_if<special_graphics_state>();
  return s && std::holds_alternative<save_graphics_state>(s->op);
}

// A block's list rewrapped: nothing, a save/restore as it is, or one save.
graphics_object wrap_block(std::vector<graphics_object>&& l) {
  if (l.empty()) return empty();
  // A lone save is not saved again: a list holding just save(x) gives save(x), while a list
  // holding one fill gives save(fill).
  if (l.size() == 1) return is_save(l.front()) ? l.front() : save(l.front());
  return save(compound{std::move(l)});
}

std::pair<std::vector<graphics_object>, need> sequence(std::vector<graphics_object> stack, need r, block_memo* memo);

std::pair<graphics_object, need> block(const graphics_object& x, block_memo* memo) {
  // The walk starts with no needs because settings made inside the block end at its restore. The
  // second result is what the block needs from the content before it.
  auto [l, rb] = sequence({x}, 0, memo);
  return {wrap_block(std::move(l)), rb};
}

soft_mask_for_transparency_group simplify_mask(const soft_mask_for_transparency_group& mask, block_memo* memo) {
  const auto* m = std::get_if<soft_mask_from_group>(&mask);
  if (!m) return mask;
  soft_mask_from_group out = *m;
  // The mask's group is walked as a block of its own, and its needs are dropped instead of being
  // passed to the drawing that uses the mask.
  out.group.transp_group_body = wrap_block(sequence({m->group.transp_group_body}, 0, memo).first);
  return out;
}

struct text_result {
  text_object_ops ops;
  need before;
};

template <class T>
bool is_unchanged(const setting<T>& s) {
  return std::holds_alternative<unchanged<T>>(s);
}

template <class T>
void set_setting(setting<T>& s, const T& v) {
  // Compared with the written value only. With spacing 2 written, another 2 is dropped; but after
  // 2 written and 3 pending, a new 2 replaces the 3 as pending and is written again.
  if (const auto* c = std::get_if<changed<T>>(&s); c && c->value == v) return;
  s = deferred<T>{v};
}

template <class T, class Make>
void flush_one(setting<T>& s, text_object_ops& out, Make make) {
  if (const auto* d = std::get_if<deferred<T>>(&s)) {
    // Copied out first, since d points into s and the assignment below destroys the deferred
    // value.
    const T v = d->value;
    using op_type = decltype(make(v));
    out.emplace_back(std::in_place_type<op_type>, make(v));
    s = changed<T>{v};
  }
}

// Writes the pending settings and marks them as written. The matrix goes ahead of the line move,
// because a pending move is relative to the line the matrix sets. Both are held back when no show
// follows, as a text position ends with its text object, whereas mode, spacing and font last
// beyond it and are written even at the end.
void flush(text_state_delta& d, text_object_ops& out, bool before_show) {
  flush_one(d.d_text_render_mode, out, [](text_render_mode m) { return text_state{set_text_render_mode{m}}; });
  if (before_show)
    flush_one(d.d_text_matrix_and_tlm, out,
              [](const pdf::content::tm& tm) { return text_position{set_text_matrix_and_tlm{tm}}; });
  flush_one(d.d_character_spacing, out, [](geom::real c) { return text_state{set_character_spacing{c}}; });
  if (before_show && d.d_text_position) {
    out.emplace_back(std::in_place_type<text_position>, text_position{move_text_position{*d.d_text_position}});
    d.d_text_position.reset();
  }
  flush_one(d.d_text_font_and_size, out,
            [](const font_and_size& f) { return text_state{set_text_font_and_size{f.font, f.size}}; });
}

// One forward pass: settings gather in d, where a later one replaces an earlier pending one, and
// each show flushes them ahead of itself. n collects what the shows need from before the object.
text_result text_ops(text_op_range ops, need after) {
  text_state_delta d;
  need n = 0;
  text_object_ops out;
  out.reserve(ops.size());
  for (const auto& op : ops) {
    if (std::holds_alternative<graphics_state>(op)) {
      // Passed through at once, so it may overtake pending text settings: spacing, colour, show
      // comes out as colour, spacing, show. It does not lower n, so at worst an earlier setting of
      // the same parameter is kept.
      out.push_back(op);
    } else if (const auto* ts = std::get_if<text_state>(&op)) {
      if (const auto* cs = std::get_if<set_character_spacing>(&ts->op))
        set_setting(d.d_character_spacing, cs->spacing);
      else if (const auto* f = std::get_if<set_text_font_and_size>(&ts->op))
        set_setting(d.d_text_font_and_size, font_and_size{f->font, f->size});
      else
        set_setting(d.d_text_render_mode, std::get<set_text_render_mode>(ts->op).mode);
    } else if (const auto* tp = std::get_if<text_position>(&op)) {
      if (const auto* tm = std::get_if<set_text_matrix_and_tlm>(&tp->op)) {
        // Deferred without comparing it to the last matrix written, since a show moves the text
        // position and an equal matrix afterwards still has an effect. A pending move is forgotten
        // because the new matrix is absolute.
        d.d_text_matrix_and_tlm = deferred<pdf::content::tm>{tm->tm};
        d.d_text_position.reset();
      } else {
        const auto& p = std::get<move_text_position>(tp->op).offset;
        // Moves in a row add up to one: (10, 0) then (5, -12) is written as (15, -12).
        d.d_text_position = d.d_text_position
                                ? matrix::point{p.x + d.d_text_position->x, p.y + d.d_text_position->y}
                                : p;
      }
    } else {
      std::optional<text_render_mode> mode;
      if (const auto* c = std::get_if<changed<text_render_mode>>(&d.d_text_render_mode)) mode = c->value;
      if (const auto* c = std::get_if<deferred<text_render_mode>>(&d.d_text_render_mode)) mode = c->value;
      need show = show_needs(mode);
      // Parameters the object has set itself, written or pending, are not needed from outside.
      // With mode fill and a font set but no spacing, the show asks for the transform, the fill
      // parameters and the spacing.
      if (!is_unchanged(d.d_character_spacing)) show &= ~p_character_spacing;
      if (!is_unchanged(d.d_text_font_and_size)) show &= ~p_text_font_and_size;
      if (!is_unchanged(d.d_text_render_mode)) show &= ~p_text_render_mode;
      n |= show;
      flush(d, out, true);
      out.push_back(op);
    }
  }
  flush(d, out, false);
  need set_at_end = 0;
  if (std::holds_alternative<changed<geom::real>>(d.d_character_spacing)) set_at_end |= p_character_spacing;
  if (std::holds_alternative<changed<font_and_size>>(d.d_text_font_and_size)) set_at_end |= p_text_font_and_size;
  if (std::holds_alternative<changed<text_render_mode>>(d.d_text_render_mode)) set_at_end |= p_text_render_mode;
  // After the final flush nothing but the matrix and the move can still be pending, so the tests
  // for changed above find all text parameters set here. These meet the needs of what follows; the
  // other needs pass through to the content before the object.
  return {std::move(out), n | (after & ~set_at_end)};
}

// Text matrices and moves are left out, while graphics and text settings keep their order.
std::optional<std::vector<graphics_object>> without_show(const text_object_ops& ops) {
  std::vector<graphics_object> out;
  for (const auto& op : ops) {
    if (std::holds_alternative<text_show>(op)) return std::nullopt;
    if (const auto* g = std::get_if<graphics_state>(&op)) out.push_back(*g);
    if (const auto* t = std::get_if<text_state>(&op)) out.push_back(*t);
  }
  return out;
}

// The walk: nodes are taken from the back of the stack (the last drawn
// first); compounds are flattened by pushing their children.
std::pair<std::vector<graphics_object>, need> sequence(std::vector<graphics_object> stack, need r, block_memo* memo) {
  // Filled from last to first and reversed at the end. At each step r is what the nodes walked so
  // far, together with the content after the sequence, need from what comes earlier.
  std::vector<graphics_object> kept;
  while (!stack.empty()) {
    // The handle is taken before the pop because v refers into its node; the compound case also
    // grows the stack while reading that node's children.
    graphics_object g = std::move(stack.back());
    stack.pop_back();
    const node_variant& v = g.get().v;
    switch (v.index()) {
      case 0: {  // compound
        const auto& c = std::get<compound>(v).children;
        stack.insert(stack.end(), c.begin(), c.end());
        break;
      }
      case 1: {  // annotated
        const auto& a = std::get<annotated>(v);
        // Walked with the current needs and handing its own back, since settings inside an
        // annotation stay in force after it. The annotation is kept even if its content becomes
        // empty.
        auto [x, rx] = stack_guard::run([&] { return sequence({a.object}, r, memo); });
        kept.push_back(annotated{convert_back(std::move(x)), a.annotation});
        r = rx;
        break;
      }
      case 2: {  // graphics_state
        const need p = satisfied_by(std::get<graphics_state>(v).op);
        // Clearing the bit makes earlier settings of the parameter dead until a painting further
        // up asks again: in width 1, width 2, stroke, the 2 is kept and the 1 dropped.
        if (r & p) {
          kept.push_back(std::move(g));
          r &= ~p;
        }
        break;
      }
      case 3: {  // special_graphics_state
        const auto& op = std::get<special_graphics_state>(v).op;
        if (const auto* s = std::get_if<save_graphics_state>(&op)) {
          const block_memo::entry* known = memo ? memo->find(g) : nullptr;
          // A remembered block is taken with its needs, which have to join r just as those of a
          // fresh walk do.
          auto [y, rb] = known ? std::pair{known->block, from_record(known->required)}
                               : stack_guard::run([&] { return block(s->object, memo); });
          if (!is_empty(y)) {
            kept.push_back(std::move(y));
            // Needs are added and none cleared: the restore undoes the block's settings, so they
            // cannot serve content after it.
            r |= rb;
          }
        } else if (r & p_ctm) {
          // The bit stays set, as transforms accumulate and earlier ones still matter.
          kept.push_back(std::move(g));
        }
        break;
      }
      case 4: {  // text_state
        const need p = satisfied_by(std::get<text_state>(v).op);
        if (r & p) {
          kept.push_back(std::move(g));
          r &= ~p;
        }
        break;
      }
      case 5: {  // path_object
        const auto& p = std::get<path_object>(v);
        if (p.paint == path_paint_op::nop) {
          // Clips intersect, so one that is kept does not clear the bit either. A path that
          // neither paints nor clips disappears.
          if (p.maybe_clip && (r & p_ctm)) kept.push_back(std::move(g));
        } else {
          r |= paint_needs(p.paint);
          kept.push_back(std::move(g));
        }
        break;
      }
      case 6: {  // text_object
        auto t = text_ops(std::get<text_object>(v).all(), r);
        if (auto plain = without_show(t.ops)) {
          // With no show left, the settings go back on the stack and are judged one by one against
          // r like any others.
          stack.insert(stack.end(), plain->begin(), plain->end());
        } else {
          kept.push_back(text_object{std::move(t.ops)});
          // Replaces r instead of adding to it, because text_ops was given r and has already
          // carried over what the object does not set.
          r = t.before;
        }
        break;
      }
      case 7:  // image_xobject
        kept.push_back(std::move(g));
        r |= fill_set;
        break;
      case 8:  // form_xobject
        kept.push_back(std::move(g));
        r |= p_ctm;
        break;
      case 9: {  // transparency_group
        const auto& t = std::get<transparency_group>(v);
        // The group's body is a form of its own: its settings end with it, so
        // nothing after the group is satisfied by them.
        auto [b, rb] = stack_guard::run([&] { return sequence({t.group.transp_group_body}, 0, memo); });
        graphics_object body = convert_back(std::move(b));
        if (!is_empty(body)) {
          transparency_group out = t;
          out.group.transp_group_body = std::move(body);
          out.mask = stack_guard::run([&] { return simplify_mask(t.mask, memo); });
          kept.push_back(std::move(out));
          // Drawing the group itself counts as a fill, on top of what its body needs from outside.
          r |= rb | fill_set;
        }
        break;
      }
      default: {  // filter
        const auto& f = std::get<gir::filter>(v);
        auto [x, rx] = stack_guard::run([&] { return sequence({f.content}, r, memo); });
        gir::filter out = f;
        out.content = convert_back(std::move(x));
        kept.push_back(std::move(out));
        r = rx;
        break;
      }
    }
  }
  std::reverse(kept.begin(), kept.end());
  return {std::move(kept), r};
}

graphics_object object(const graphics_object& g, block_memo* memo);

graphics_object object_node(const graphics_object& g, block_memo* memo) {
  const node_variant& v = g.get().v;
  switch (v.index()) {
    case 0: {
      const auto& c = std::get<compound>(v).children;
      std::vector<graphics_object> out;
      out.reserve(c.size());
      for (const auto& child : c) out.push_back(object(child, memo));
      return compound{std::move(out)};
    }
    case 1: {
      const auto& a = std::get<annotated>(v);
      return annotated{object(a.object, memo), a.annotation};
    }
    case 3: {
      const auto& op = std::get<special_graphics_state>(v).op;
      if (const auto* s = std::get_if<save_graphics_state>(&op)) {
        if (const block_memo::entry* known = memo ? memo->find(g) : nullptr) return known->block;
        // The content is simplified first, inner saves included, and the walk then removes what is
        // dead at this level.
        return block(object(s->object, memo), memo).first;
      }
      return g;
    }
    case 6: {
      auto ops = text_ops(std::get<text_object>(v).all(), 0).ops;
      // Trailing settings are kept here, since what follows the object is not known at this point;
      // the walk of an enclosing block decides on them.
      if (auto plain = without_show(ops)) return to_graphics_object(std::move(*plain));
      return text_object{std::move(ops)};
    }
    case 9: {
      const auto& t = std::get<transparency_group>(v);
      graphics_object body = object(t.group.transp_group_body, memo);
      if (is_empty(body)) return empty();
      transparency_group out = t;
      out.group.transp_group_body = std::move(body);
      out.mask = simplify_mask(t.mask, memo);
      return out;
    }
    case 10: {
      gir::filter out = std::get<gir::filter>(v);
      out.content = object(out.content, memo);
      return out;
    }
    default:
      // Settings and transforms outside a save stay as they are, because content after them may
      // use them.
      return g;
  }
}

graphics_object object(const graphics_object& g, block_memo* memo) {
  return stack_guard::run([&] { return object_node(g, memo); });
}

}  // namespace

const block_memo::entry* block_memo::find(const graphics_object& save_node) const {
  auto it = entries_.find(&save_node.get());
  return it == entries_.end() ? nullptr : &it->second;
}

void block_memo::remember(const graphics_object& save_node, graphics_object block,
                          const required_graphics_state& required) {
  // Keyed by node address, so a save rebuilt with equal content is not found. The entry's own
  // handle keeps that address from being reused by another node.
  entries_.insert_or_assign(&save_node.get(), entry{save_node, std::move(block), required});
}

graphics_object simplify_object(const graphics_object& g, block_memo* memo) { return object(g, memo); }

graphics_object save_simplified(const graphics_object& x, block_memo& memo) {
  graphics_object inner = object(x, &memo);
  auto [y, rb] = block(inner, &memo);
  // The returned save wraps the content before the block walk, and the memo maps this very node to
  // the walked result. Callers must put the returned object itself into the larger drawing for
  // later lookups to succeed.
  graphics_object s = save(inner);
  memo.remember(s, std::move(y), to_record(rb));
  return s;
}

std::pair<graphics_object, required_graphics_state> simplify_block(const graphics_object& x) {
  auto [y, r] = block(x, nullptr);
  return {std::move(y), to_record(r)};
}

graphics_object simplify_to_object(const graphics_object& g) {
  // Walked as if nothing followed, so trailing settings go, but the result is not wrapped in a
  // save.
  return convert_back(sequence({g}, 0, nullptr).first);
}

text_object_ops simplify_text_ops(const text_object_ops& ops) {
  return text_ops({nullptr, ops}, 0).ops;
}

std::pair<text_object_ops, required_graphics_state> simplify_text_ops_required(
    const text_object_ops& ops, const required_graphics_state& after) {
  auto t = text_ops({nullptr, ops}, from_record(after));
  return {std::move(t.ops), to_record(t.before)};
}

std::optional<std::vector<graphics_object>> text_ops_without_show(const text_object_ops& ops) {
  return without_show(ops);
}

soft_mask_for_transparency_group simplify_soft_mask(const soft_mask_for_transparency_group& mask) {
  return simplify_mask(mask, nullptr);
}

std::pair<std::vector<graphics_object>, required_graphics_state> simplify_sequence(
    const std::vector<graphics_object>& nodes, const required_graphics_state& after) {
  // Nodes come in drawing order, which puts the last drawn at the back, where the walk begins.
  std::vector<graphics_object> stack(nodes.begin(), nodes.end());
  auto [l, r] = sequence(std::move(stack), from_record(after), nullptr);
  return {std::move(l), to_record(r)};
}

}  // namespace zelvar::gir_simplify
