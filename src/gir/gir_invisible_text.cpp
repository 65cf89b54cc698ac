/*
 * Reduces a drawing to its text in invisible mode, dropping paths, images, forms and graphics
 * state and unwrapping groups and filters. layer and layer_node call each other down the tree, and
 * each result carries an emptiness flag that lets a compound leave out what has vanished.
 */
#include "gir/gir_invisible_text.h"

#include "base/stack_guard.h"
#include "gir/gir_simplify.h"

namespace zelvar::gir_invisible_text {

using namespace gir;

namespace {

// The layer with whether it is empty, so that a compound need not walk its
// children's layers again to leave the empty ones out.
struct layered {
  graphics_object g;
  bool empty = false;
};

layered layer(const graphics_object& g);

layered of(graphics_object g) {
  const bool e = is_empty(g);  // shallow for what the cases below build
  return {std::move(g), e};
}

// Puts one invisible-mode operator in front and leaves out any mode set later, which could make
// the text paint again. Font, spacing and position operators stay because they place the glyphs.
// If no show remains, the result is plain state nodes.
graphics_object text_layer(const text_object& t) {
  text_object_ops ops;
  ops.reserve(t.all().size() + 1);
  ops.emplace_back(std::in_place_type<text_state>, text_state{set_text_render_mode{pdf::content::text_render_mode::invisible}});
  for (const auto& op : t.all()) {
    if (std::holds_alternative<graphics_state>(op)) continue;
    if (const auto* ts = std::get_if<text_state>(&op); ts && std::holds_alternative<set_text_render_mode>(ts->op))
      continue;
    ops.push_back(op);
  }
  auto simplified = gir_simplify::simplify_text_ops_required(ops, {}).first;
  if (auto plain = gir_simplify::text_ops_without_show(simplified)) return to_graphics_object(std::move(*plain));
  return text_object{std::move(simplified)};
}

layered layer_node(const graphics_object& g) {
  const node_variant& v = g.get().v;
  switch (v.index()) {
    case 0: {
      std::vector<graphics_object> out;
      for (const auto& c : std::get<compound>(v).children) {
        layered l = layer(c);
        if (!l.empty) out.push_back(std::move(l.g));
      }
      const bool none_left = out.empty();
      return {compound{std::move(out)}, none_left};
    }
    case 1: {
      const auto& a = std::get<annotated>(v);
      // Only marked content and artifact wrappers survive; for other annotations the object's
      // layer is returned bare.
      if (std::holds_alternative<marked_content>(a.annotation) || std::holds_alternative<marked_artifact>(a.annotation)) {
        layered inner = layer(a.object);
        return {annotated{std::move(inner.g), a.annotation}, inner.empty};
      }
      return layer(a.object);
    }
    case 3: {
      const auto& op = std::get<special_graphics_state>(v).op;
      if (const auto* s = std::get_if<save_graphics_state>(&op))
        return of(gir_simplify::simplify_object(save(layer(s->object).g)));
      // Transforms stay, since they decide where later text lands.
      return {g, false};
    }
    case 4:
      // Each text object gets its own mode from text_layer, so one set outside is not needed.
      if (std::holds_alternative<set_text_render_mode>(std::get<text_state>(v).op)) return {empty(), true};
      return {g, false};
    case 6: return of(text_layer(std::get<text_object>(v)));
    case 9: return layer(std::get<transparency_group>(v).group.transp_group_body);
    case 10: {
      const auto& f = std::get<gir::filter>(v);
      // Such a filter drops its whole content, text included.
      if (f.invisible_text == maybe_add_invisible_text::do_not_add_invisible_text) return {empty(), true};
      return layer(f.content);
    }
    default: return {empty(), true};
  }
}

layered layer(const graphics_object& g) {
  return stack_guard::run([&] { return layer_node(g); });
}

}  // namespace

graphics_object invisible_text(const graphics_object& g) { return layer(g).g; }

}  // namespace zelvar::gir_invisible_text
