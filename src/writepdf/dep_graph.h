#pragma once
// Who uses whom among the patterns and form XObjects of a document. A
// pattern or form is written only once some written content reserved its
// reference, and writing an element's Resources dictionary is what reserves
// the references of the elements it uses; so the writing order puts every
// element before the elements it uses. Elements that use each other form
// one strongly connected component and stay together, in value order.
#include <cstddef>
#include <map>
#include <string>
#include <variant>
#include <vector>

#include "gir/gir.h"

namespace zelvar::dep_graph {

struct pattern {
  std::string name;
  friend auto operator<=>(const pattern&, const pattern&) = default;
};
struct form_xobject {
  gir::form_xobject_id id;
  friend auto operator<=>(const form_xobject&, const form_xobject&) = default;
};
// Patterns order before forms, then by name.
using pattern_or_form_xobject = std::variant<pattern, form_xobject>;

using dep_graph_key = std::size_t;

// An edge x -> y: the content of x uses y. Vertices are unique by value.
struct dep_graph {
  std::vector<pattern_or_form_xobject> vertices;
  std::vector<std::vector<dep_graph_key>> edges;
  std::map<pattern_or_form_xobject, dep_graph_key> keys;
};

dep_graph empty();
// An existing vertex keeps its key.
dep_graph_key add_vertex(const pattern_or_form_xobject& v, dep_graph& g);
void add_edge_to_pattern(dep_graph_key from, const std::string& name, dep_graph& g);
void add_edge_to_form(dep_graph_key from, const gir::form_xobject_id& id, dep_graph& g);
// x and its edges to every pattern of `patterns`, then to every form of
// `forms`.
void add_dependencies(const pattern_or_form_xobject& x, const std::vector<std::string>& patterns,
                      const std::vector<gir::form_xobject_id>& forms, dep_graph& g);

// Every vertex: the components from users to used, each in value order.
// Iterative, so a chain of any length fits on the stack.
std::vector<pattern_or_form_xobject> write_order(const dep_graph& g);

}  // namespace zelvar::dep_graph
