/*
 * Keeps a table of reusable drawings under two maps and judges whether a drawing needs
 * transparency. Registering fills both maps together: source key to id, and id to the form with
 * its transparency flag. That flag is worked out once, at registration, by walking the form's body
 * against the same table, so a form painted inside another has to be registered before the outer
 * one to be counted. Later queries read the stored flag.
 */
#include "writepdf/form_xobject.h"

#include <cmath>

#include "base/abort.h"
#include "writepdf/drawing_walk.h"
#include "writepdf/image.h"

namespace zelvar::writepdf::form_xobject {

form_xobjects new_form_xobjects(std::string name_space) {
  form_xobjects t;
  t.name_space = std::move(name_space);
  return t;
}

std::optional<std::pair<gir::form_xobject_id, form_xobject_info>> find_form_xobject(const form_xobjects& t,
                                                                                    const form_xobject_key& key) {
  auto k = t.map_by_key.find(key);
  if (k == t.map_by_key.end()) return std::nullopt;
  auto i = t.map_by_id.find(k->second);
  if (i == t.map_by_id.end()) return std::nullopt;
  return std::pair{i->first, i->second};
}

gir::form_xobject_id register_form_xobject(const form_xobject_key& key, const gir::form_xobject& form,
                                           form_xobjects& t) {
  // The suffix is one above the counter, and the counter moves only after both inserts: with two
  // forms registered under "Fm", this gives Fm3.
  gir::form_xobject_id id{t.name_space + std::to_string(t.id_counter + 1)};
  if (t.map_by_key.count(key) || t.map_by_id.count(id)) abort::abort("register_form_xobject: form registered twice");
  const bool transparent = has_transparency(form.form_body, t);
  t.map_by_key.emplace(key, id);
  t.map_by_id.emplace(id, form_xobject_info{form, transparent});
  ++t.id_counter;
  return id;
}

const form_xobject_info& lookup_form_xobject(const form_xobjects& t, const gir::form_xobject_id& id) {
  auto it = t.map_by_id.find(id);
  if (it == t.map_by_id.end()) abort::abort("lookup_form_xobject: unknown form " + id.name);
  return it->second;
}

bool any_form_has_transparency(const form_xobjects& t) {
  for (const auto& [id, info] : t.map_by_id)
    if (info.has_transparency) return true;
  return false;
}

void merge_scales(const std::map<gir::form_xobject_id, double>& scales, form_xobjects& t) {
  for (const auto& [id, scale] : scales) {
    auto [it, added] = t.userspace_to_points_scales.try_emplace(id, scale);
    // try_emplace leaves an existing entry alone, so the larger value has to be stored here: 2.0
    // stays 2.0 against 1.5 and becomes 3.0 against 3.0.
    if (!added) it->second = std::max(it->second, scale);
  }
}

bool has_transparency(const gir::graphics_object& drawing, const form_xobjects& t) {
  auto op_has = [](const gir::graphics_state_op& op) {
    if (const auto* b = std::get_if<gir::set_blend_mode>(&op)) return b->mode == pdf::content::blend_mode::bm_multiply;
    if (const auto* a = std::get_if<gir::set_alpha_fill>(&op)) return a->alpha < 1;
    if (const auto* a = std::get_if<gir::set_alpha_stroke>(&op)) return a->alpha < 1;
    // Setting the mask to none takes a mask away, so it doesn't count as one.
    if (const auto* m = std::get_if<gir::set_soft_mask>(&op)) return !std::holds_alternative<gir::none>(m->mask);
    return false;
  };
  auto found = [&](const gir::graphics_object& g) {
    if (const auto* gs = g.get_if<gir::graphics_state>()) return op_has(gs->op);
    if (const auto* text = g.get_if<gir::text_object>()) {
      for (const auto& op : text->all())
        if (const auto* tg = std::get_if<gir::graphics_state>(&op); tg && op_has(tg->op)) return true;
      return false;
    }
    if (g.is<gir::transparency_group>() || g.is<gir::filter>()) return true;
    if (const auto* i = g.get_if<gir::image_xobject_do>()) return image::image_xobject_has_transparency(i->image);
    if (const auto* f = g.get_if<gir::form_xobject_do>()) {
      auto it = t.map_by_id.find(f->id);
      return it != t.map_by_id.end() && it->second.has_transparency;
    }
    return false;
  };
  return drawing_walk::walk(drawing, [&](const gir::graphics_object& g) {
    return found(g) ? drawing_walk::step::stop : drawing_walk::step::go_on;
  });
}

gir_bbox::corners svg_form_bbox(const gir_bbox::corners& drawn) {
  // A box from 10.2 to 20.7 becomes 9 to 22; an edge already on a whole unit still moves, 10 going
  // down to 9.
  return {{std::floor(drawn.first.x - 0.5), std::floor(drawn.first.y - 0.5)},
          {std::ceil(drawn.second.x + 0.5), std::ceil(drawn.second.y + 0.5)}};
}

}  // namespace zelvar::writepdf::form_xobject
