/*
 * Gives tiling and gradient values names in a pattern_map, then follows what drawings use to build
 * a dependency graph and write its elements. A request is digested, compared with the values under
 * the same digest, and gets either the name found or a new one from the counter. Later first_queue
 * seeds the work list from names the writer already references, discover_dependencies expands it,
 * and write_in_order hands each referenced element to its callback. Seeding therefore has to
 * follow the writing of the content that refers to the patterns, or their names are not found.
 */
#include "writepdf/pattern.h"

#include <algorithm>
#include <cmath>
#include <functional>

#include "base/abort.h"
#include "css/syntax/color.h"
#include "writepdf/drawing_walk.h"

namespace zelvar::writepdf::pattern {

namespace {

// The four-iterator form of equal also compares lengths, so a list that is only the beginning of
// the other is unequal. Offsets and opacities are compared exactly, without a tolerance.
bool same_stops(const std::vector<gradient_stop::stop>& a, const std::vector<gradient_stop::stop>& b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](const auto& x, const auto& y) {
    return x.stop_offset == y.stop_offset && x.stop_opacity == y.stop_opacity && x.stop_color == y.stop_color;
  });
}

// Multiplies before the xor, so the order of the numbers counts: steps of 2 by 3 and 3 by 2
// normally digest differently. Overflow just wraps, as the type is unsigned.
void mix(std::size_t& h, double v) {
  // -0 and 0 are equal values, so they must digest alike.
  h = h * 1000003u ^ std::hash<double>{}(v == 0 ? 0.0 : v);
}
void mix(std::size_t& h, const matrix::matrix& m) {
  for (double v : {m.a, m.b, m.c, m.d, m.tx, m.ty}) mix(h, v);
}

// Equal values have equal digests; the digest reads only plain numbers.
std::size_t digest(const pattern_with_transforms& value) {
  std::size_t h = value.index();
  if (const auto* t = std::get_if<tiling_pattern>(&value)) {
    for (double v : {t->tiling.space_size.w, t->tiling.space_size.h, t->tiling.content_size.w,
                     t->tiling.content_size.h})
      mix(h, v);
    // Only the kind of content goes in, not the image or drawing itself. Two tiles of one size
    // with different images share a digest and are told apart by the full comparison in name_of.
    mix(h, static_cast<double>(t->tiling.content.index()));
    for (const matrix::matrix* m : {&t->tiling_matrix, &t->tiling_css_transform.m, &t->tiling_page_transform})
      mix(h, *m);
  } else {
    // Type, spread, colours and opacities are left out, which costs at most a few extra
    // comparisons. The reverse would be an error: a number mixed in here but ignored by operator==
    // could give equal values two names.
    const auto& g = std::get<gradient_pattern>(value);
    mix(h, static_cast<double>(g.grad_gradient.stops.size()));
    for (const auto& stop : g.grad_gradient.stops) mix(h, stop.stop_offset);
    for (const matrix::matrix* m :
         {&g.grad_gradient.transform, &g.grad_matrix, &g.grad_css_transform.m, &g.grad_page_transform})
      mix(h, *m);
  }
  return h;
}

// The name a value already has, if any. Candidates are compared in full:
// equal requests must meet, however they were built.
std::optional<std::string> name_of(const pattern_with_transforms& value, std::size_t key, const pattern_map& m) {
  for (auto [it, end] = m.names_by_digest.equal_range(key); it != end; ++it)
    if (m.pattern_names.at(it->second) == value) return it->second;
  return std::nullopt;
}

// Fills all the indexes together, because name_of looks up with at() each name the digest index
// yields. The counter is raised first, so a name space of Pat starts with Pat1.
std::string give_name(pattern_with_transforms value, std::size_t key, pattern_map& m) {
  std::string name = m.name_space + std::to_string(++m.pattern_counter);
  m.pattern_names.emplace(name, std::move(value));
  // The map sorts names as text, with Pat10 before Pat2, so the order of naming is kept
  // separately.
  m.names_in_order.push_back(name);
  m.names_by_digest.emplace(key, name);
  return name;
}

// Expects the low corner first and the high corner second in both boxes. (0, 0)-(10, 10) united
// with (5, -2)-(20, 8) becomes (0, -2)-(20, 10).
void unite(gir_bbox::corners& stored, const gir_bbox::corners& b) {
  stored.first.x = std::min(stored.first.x, b.first.x);
  stored.first.y = std::min(stored.first.y, b.first.y);
  stored.second.x = std::max(stored.second.x, b.second.x);
  stored.second.y = std::max(stored.second.y, b.second.y);
}

template <class K>
void merge_into(std::map<K, gir_bbox::corners>& stored, const std::map<K, gir_bbox::corners>& measured) {
  for (const auto& [key, box] : measured) {
    // The first box for a key is stored as measured. Uniting it with a zero box instead would pull
    // the origin into the area.
    auto [it, added] = stored.try_emplace(key, box);
    if (!added) unite(it->second, box);
  }
}

}  // namespace

// A field that changes the drawing has to be compared here: name_of returns the old name for
// whatever is equal, so a field left out would let one gradient be drawn with the settings of
// another.
bool operator==(const gradient_pattern& a, const gradient_pattern& b) {
  return a.grad_gradient.type == b.grad_gradient.type && a.grad_gradient.spread == b.grad_gradient.spread &&
         a.grad_gradient.transform == b.grad_gradient.transform &&
         same_stops(a.grad_gradient.stops, b.grad_gradient.stops) &&
         a.grad_color_interpolation == b.grad_color_interpolation &&
         a.grad_color_conversion == b.grad_color_conversion && a.grad_matrix == b.grad_matrix &&
         a.grad_css_transform == b.grad_css_transform && a.grad_page_transform == b.grad_page_transform;
}

pattern_map new_pattern_map(std::string name_space) {
  pattern_map m;
  m.name_space = std::move(name_space);
  return m;
}

std::string get_pattern_id(const pdf_tiling& tiling, conversion flag, const matrix::matrix& tiling_matrix,
                           const css_transform& css, const matrix::matrix& page_transform, pattern_map& m) {
  // XStep and YStep must not be 0, and a dictionary number has four
  // decimals: a smaller step would be written as 0 and the file refused.
  // Painters leave such tiles out before they get here.
  const auto writable = [](double v) { return std::isfinite(v) && v >= 0.0001; };
  // Negative, infinite and NaN steps fail this test too. A step of 0.0001 still passes, 0.00009
  // aborts.
  if (!writable(tiling.space_size.w) || !writable(tiling.space_size.h))
    abort::abort("get_pattern_id: tiling step below 0.0001");
  pattern_with_transforms value = tiling_pattern{tiling, flag, tiling_matrix, css, page_transform};
  const std::size_t key = digest(value);
  if (auto name = name_of(value, key, m)) {
    if (m.soft_masks.count(*name)) abort::abort("get_pattern_id: soft mask for tiling pattern");
    return *name;
  }
  return give_name(std::move(value), key, m);
}

std::pair<std::string, std::optional<pdf::content::soft_mask_for_gradient_pattern>> get_gradient_pattern_id(
    const gradient::gradient_description& gradient, gradient::color_interpolation interpolation, conversion flag,
    const matrix::matrix& mat, const css_transform& css, const matrix::matrix& page_transform, pattern_map& m) {
  pattern_with_transforms value = gradient_pattern{gradient, interpolation, flag, mat, css, page_transform};
  const std::size_t key = digest(value);
  // A repeated request skips the marking and the stop test below. Both depend only on the
  // gradient, so their results were recorded when the name was given.
  if (auto name = name_of(value, key, m)) {
    auto mask = m.soft_masks.find(*name);
    if (mask == m.soft_masks.end()) return {*name, std::nullopt};
    return {*name, mask->second};
  }
  // The value is moved away here, so the tests that follow read the gradient parameter instead.
  std::string name = give_name(std::move(value), key, m);
  // A radial shading, and the function-based shading of a repeating or
  // reflecting gradient, cover only the domain they are given: without the
  // painted area they would paint nothing (or too little).
  if (std::holds_alternative<gradient::radial>(gradient.type) ||
      gradient.spread != gradient::spread_method::spreadmethod_pad)
    m.patterns_requiring_extents.insert(name);
  // One stop is enough: colour alpha 1 with stop opacity 0.5 gives 0.5 and calls for a mask. An
  // empty stop list gives none.
  const bool translucent = std::any_of(gradient.stops.begin(), gradient.stops.end(), [](const auto& s) {
    return css::color::color_alpha(s.stop_color) * s.stop_opacity < 1;
  });
  if (!translucent) return {name, std::nullopt};
  pdf::content::soft_mask_for_gradient_pattern mask{name};
  m.soft_masks.emplace(name, mask);
  return {name, mask};
}

// Boxes only grow, so measurements may be merged piece by piece and in any order.
void merge_extents(const gir_clip::pattern_and_soft_mask_extents& measured, pattern_map& m) {
  merge_into(m.pattern_extents, measured.pattern_extents);
  merge_into(m.soft_mask_extents, measured.soft_mask_extents);
}

const std::set<std::string>& patterns_requiring_extents(const pattern_map& m) { return m.patterns_requiring_extents; }

// The pointer leads into the map and stays valid while more patterns are added. An unknown name
// gives null, which discover_dependencies turns into an abort.
const pattern_with_transforms* lookup_pattern(const std::string& name, const pattern_map& m) {
  auto it = m.pattern_names.find(name);
  return it == m.pattern_names.end() ? nullptr : &it->second;
}

// ---- Dependencies ----

used_resources used_patterns_and_forms(const gir::graphics_object& drawing) {
  used_resources out;
  auto colour = [&](const gir::graphics_state& gs) {
    const pdf::color::color* c = nullptr;
    if (const auto* f = std::get_if<gir::set_color_fill>(&gs.op)) c = &f->color;
    if (const auto* s = std::get_if<gir::set_color_stroke>(&gs.op)) c = &s->color;
    if (c)
      if (const auto* p = std::get_if<pdf::color::pattern>(c)) out.patterns.insert(p->name);
  };
  drawing_walk::walk(drawing, [&](const gir::graphics_object& g) {
    if (const auto* gs = g.get_if<gir::graphics_state>()) {
      colour(*gs);
    } else if (const auto* t = g.get_if<gir::text_object>()) {
      // A text object carries graphics states among its own operations, so a pattern set as text
      // colour is picked up here.
      for (const auto& op : t->all())
        if (const auto* tg = std::get_if<gir::graphics_state>(&op)) colour(*tg);
    } else if (const auto* f = g.get_if<gir::form_xobject_do>()) {
      out.forms.insert(f->id);
    }
    return drawing_walk::step::go_on;
  });
  return out;
}

std::deque<queue_element> first_queue(const pattern_map& m, const std::vector<gir::form_xobject_id>& forms,
                                      const pdf::pdf_writer& w) {
  std::deque<queue_element> out;
  // A named pattern without a reference is not queued, but it can still enter when an expanded
  // tile or form uses it.
  for (const std::string& name : m.names_in_order)
    if (pdf::search_named_ref(w, name)) out.push_back(dep_graph::pattern{name});
  for (const gir::form_xobject_id& id : forms) out.push_back(dep_graph::form_xobject{id});
  return out;
}

discovered discover_dependencies(std::deque<queue_element> work, const pattern_map& m,
                                 const tiling_content_builder& build_tiling, const form_drawing& form) {
  discovered out;
  // Forms leave no entry in out.objects, which serves as the visited set for patterns, so they
  // need a set of their own.
  std::set<gir::form_xobject_id> expanded;
  // What an element uses goes to the front: patterns in set order, then forms.
  auto expand = [&](const queue_element& x, const gir::graphics_object& drawing) {
    used_resources used = used_patterns_and_forms(drawing);
    std::vector<std::string> patterns(used.patterns.begin(), used.patterns.end());
    std::vector<gir::form_xobject_id> forms(used.forms.begin(), used.forms.end());
    dep_graph::add_dependencies(x, patterns, forms, out.graph);
    // Pushing to the front reverses the order, hence the reverse loops with forms first. For Pat1,
    // Pat2 and form A the pushes are A, Pat2, Pat1, and the list then starts Pat1, Pat2, A.
    for (auto f = forms.rbegin(); f != forms.rend(); ++f) work.push_front(dep_graph::form_xobject{*f});
    for (auto p = patterns.rbegin(); p != patterns.rend(); ++p) work.push_front(dep_graph::pattern{*p});
  };
  while (!work.empty()) {
    queue_element x = std::move(work.front());
    work.pop_front();
    if (const auto* p = std::get_if<dep_graph::pattern>(&x)) {
      if (out.objects.count(p->name)) continue;
      const pattern_with_transforms* value = lookup_pattern(p->name, m);
      if (!value) abort::abort("discover_dependencies: unknown pattern " + p->name);
      if (std::holds_alternative<gradient_pattern>(*value)) {
        // A gradient uses no other resource, so it is entered as a bare vertex; otherwise one that
        // nothing depends on would be absent from the graph.
        dep_graph::add_vertex(x, out.graph);
        out.objects.emplace(p->name, gradient_pattern_object{});
        continue;
      }
      tiling_pattern_object tile = build_tiling(p->name, std::get<tiling_pattern>(*value));
      out.objects.emplace(p->name, tile);
      expand(x, tile.drawing);
    } else {
      const auto& f = std::get<dep_graph::form_xobject>(x);
      if (!expanded.insert(f.id).second) continue;
      expand(x, form(f.id));
    }
  }
  return out;
}

void write_in_order(const std::vector<queue_element>& order, pdf::pdf_writer& w,
                    const std::function<void(const queue_element&, pdf::ref)>& write_one) {
  std::vector<bool> written(order.size(), false);
  // With the order A, B and only B referenced, pass one writes B. If that reserves A, pass two
  // writes A, and pass three writes nothing and ends the loop. Elements never referenced are
  // skipped.
  for (bool wrote = true; wrote;) {
    wrote = false;
    for (std::size_t i = 0; i < order.size(); ++i) {
      if (written[i]) continue;
      // Patterns and forms are looked up in the same table of the writer, so their names must not
      // collide.
      const std::string& name = std::holds_alternative<dep_graph::pattern>(order[i])
                                    ? std::get<dep_graph::pattern>(order[i]).name
                                    : std::get<dep_graph::form_xobject>(order[i]).id.name;
      auto r = pdf::search_named_ref(w, name);
      if (!r) continue;
      written[i] = true;
      wrote = true;
      write_one(order[i], *r);
    }
  }
}

}  // namespace zelvar::writepdf::pattern
