/*
 * Gives each distinct pattern or form a dense key and turns the recorded uses into an order with
 * users ahead of what they use. The functions that add edges call add_vertex for both ends or for
 * the target, so elements may be named in any order. A key is an index into both `vertices` and
 * `edges`, and `keys` leads from the value back to it. write_order only reads the graph.
 */
#include "writepdf/dep_graph.h"

#include <algorithm>
#include <limits>

namespace zelvar::dep_graph {

dep_graph empty() { return {}; }

dep_graph_key add_vertex(const pattern_or_form_xobject& v, dep_graph& g) {
  // The current size is offered as the key and taken only if the value is new, so keys run 0, 1, 2
  // in order of first mention.
  auto [it, added] = g.keys.try_emplace(v, g.vertices.size());
  if (added) {
    g.vertices.push_back(v);
    g.edges.emplace_back();
  }
  return it->second;
}

void add_edge_to_pattern(dep_graph_key from, const std::string& name, dep_graph& g) {
  // Resolved before g.edges is indexed, because a new vertex grows that vector and would
  // invalidate a reference into it. `from` must be a key of this graph; a repeated use adds a
  // second, harmless edge.
  const dep_graph_key to = add_vertex(pattern{name}, g);
  g.edges[from].push_back(to);
}

void add_edge_to_form(dep_graph_key from, const gir::form_xobject_id& id, dep_graph& g) {
  const dep_graph_key to = add_vertex(form_xobject{id}, g);
  g.edges[from].push_back(to);
}

void add_dependencies(const pattern_or_form_xobject& x, const std::vector<std::string>& patterns,
                      const std::vector<gir::form_xobject_id>& forms, dep_graph& g) {
  const dep_graph_key from = add_vertex(x, g);
  for (const std::string& p : patterns) add_edge_to_pattern(from, p, g);
  for (const gir::form_xobject_id& f : forms) add_edge_to_form(from, f, g);
}

std::vector<pattern_or_form_xobject> write_order(const dep_graph& g) {
  // Tarjan's algorithm with an explicit stack. It completes a component
  // only after every component it reaches, so its output runs from used
  // to users; reversed, users come first.
  constexpr std::size_t unvisited = std::numeric_limits<std::size_t>::max();
  const std::size_t n = g.vertices.size();
  std::vector<std::size_t> index(n, unvisited), low(n, 0);
  std::vector<bool> on_stack(n, false);
  std::vector<dep_graph_key> stack;
  std::vector<std::vector<dep_graph_key>> components;
  struct frame {
    dep_graph_key v;
    std::size_t next_edge;
  };
  std::vector<frame> calls;
  std::size_t counter = 0;
  // Roots in value order, so unrelated parts come out the same every run.
  std::vector<dep_graph_key> roots;
  roots.reserve(n);
  for (const auto& [value, key] : g.keys) roots.push_back(key);
  for (dep_graph_key root : roots) {
    if (index[root] != unvisited) continue;
    calls.push_back({root, 0});
    index[root] = low[root] = counter++;
    stack.push_back(root);
    on_stack[root] = true;
    while (!calls.empty()) {
      frame& f = calls.back();
      if (f.next_edge < g.edges[f.v].size()) {
        const dep_graph_key w = g.edges[f.v][f.next_edge++];
        if (index[w] == unvisited) {
          index[w] = low[w] = counter++;
          stack.push_back(w);
          on_stack[w] = true;
          calls.push_back({w, 0});
        } else if (on_stack[w]) {
          low[f.v] = std::min(low[f.v], index[w]);
        }
        continue;
      }
      // Copied out because pop_back ends the life of the frame that `f` refers to.
      const dep_graph_key v = f.v;
      calls.pop_back();
      if (!calls.empty()) low[calls.back().v] = std::min(low[calls.back().v], low[v]);
      // With a -> b, b -> a, a -> c, b ends with low 0 and index 1 and waits on the stack; c
      // closes alone, then a closes {b, a}. Reversed and sorted, the output is a, b, c.
      if (low[v] != index[v]) continue;
      std::vector<dep_graph_key> component;
      dep_graph_key w;
      do {
        w = stack.back();
        stack.pop_back();
        on_stack[w] = false;
        component.push_back(w);
      } while (w != v);
      components.push_back(std::move(component));
    }
  }
  std::vector<pattern_or_form_xobject> out;
  out.reserve(n);
  for (auto c = components.rbegin(); c != components.rend(); ++c) {
    std::vector<pattern_or_form_xobject> members;
    for (dep_graph_key k : *c) members.push_back(g.vertices[k]);
    std::sort(members.begin(), members.end());
    out.insert(out.end(), members.begin(), members.end());
  }
  return out;
}

}  // namespace zelvar::dep_graph
