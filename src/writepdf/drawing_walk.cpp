#include "writepdf/drawing_walk.h"

#include <unordered_set>
#include <vector>

namespace zelvar::writepdf::drawing_walk {

bool walk(const gir::graphics_object& drawing, const std::function<step(const gir::graphics_object&)>& visit) {
  // Only a node that more than one handle holds can be reached twice, so
  // only such nodes are remembered: a page's tree is mostly unshared, and
  // remembering every node cost an allocation each.
  std::unordered_set<const gir::node*> seen;
  std::vector<const gir::graphics_object*> todo{&drawing};
  todo.reserve(64);
  while (!todo.empty()) {
    const gir::graphics_object& g = *todo.back();
    todo.pop_back();
    if (g.shared() && !seen.insert(&g.get()).second) continue;
    if (visit(g) == step::stop) return true;
    // Pushed in reverse, so they are taken in order.
    if (const auto* c = g.get_if<gir::compound>()) {
      for (auto it = c->children.rbegin(); it != c->children.rend(); ++it) todo.push_back(&*it);
    } else if (const auto* a = g.get_if<gir::annotated>()) {
      todo.push_back(&a->object);
    } else if (const auto* s = g.get_if<gir::special_graphics_state>()) {
      if (const auto* q = std::get_if<gir::save_graphics_state>(&s->op)) todo.push_back(&q->object);
    } else if (const auto* tg = g.get_if<gir::transparency_group>()) {
      if (const auto* mask = std::get_if<gir::soft_mask_from_group>(&tg->mask))
        todo.push_back(&mask->group.transp_group_body);
      todo.push_back(&tg->group.transp_group_body);
    } else if (const auto* f = g.get_if<gir::filter>()) {
      todo.push_back(&f->content);
    }
  }
  return false;
}

}  // namespace zelvar::writepdf::drawing_walk
