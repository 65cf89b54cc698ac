#include "css/props/custom_props.h"

#include <algorithm>
#include <string>
#include <type_traits>
#include <vector>

#include "base/abort.h"

namespace zelvar::css::custom_props {

// ---- The map ----

custom_props::custom_props(value_map m) : map_(std::make_shared<const value_map>(std::move(m))) {}

const value_map& custom_props::entries() const {
  static const value_map empty;
  return map_ ? *map_ : empty;
}

const value* custom_props::find(const name& n) const {
  if (!map_) return nullptr;
  auto it = map_->find(n);
  return it == map_->end() ? nullptr : &it->second;
}

bool operator==(const custom_props& a, const custom_props& b) { return a.map_ == b.map_ || a.entries() == b.entries(); }

std::weak_ordering operator<=>(const custom_props& a, const custom_props& b) {
  if (a.map_ == b.map_) return std::weak_ordering::equivalent;
  return a.entries() <=> b.entries();
}

// ---- Counting and splicing ----

int calc_node_count(const calc_expr& e) {
  if (const auto* leaf = std::get_if<calc_value>(&e.node)) return value_node_count(*leaf->leaf);
  const auto& apply = std::get<calc_apply>(e.node);
  return calc_node_count(*apply.left) + calc_node_count(*apply.right);
}

namespace {
int list_node_count(const value_list& items) {
  int n = 0;
  for (const value& v : items) n += value_node_count(v);
  return n;
}
}  // namespace

int value_node_count(const value& v) {
  if (const auto* a = v.get_if<values::attr>()) return 1 + (a->fallback ? value_node_count(**a->fallback) : 0);
  if (const auto* r = v.get_if<values::var>()) return 1 + (r->fallback ? value_node_count(**r->fallback) : 0);
  if (const auto* f = v.get_if<values::function>()) return 1 + list_node_count(f->args);
  if (const auto* b = v.get_if<values::simple_block>()) return 1 + list_node_count(b->items);
  if (const auto* g = v.get_if<values::values>()) return list_node_count(g->items);
  if (const auto* c = v.get_if<values::calc>()) return calc_node_count(c->expr);
  return 1;
}

value_list splice_values(const value_list& items) {
  value_list out;
  out.reserve(items.size());
  for (const value& v : items) {
    if (const auto* g = v.get_if<values::values>())
      out.insert(out.end(), g->items.begin(), g->items.end());
    else
      out.push_back(v);
  }
  return out;
}

// ---- Cycles ----

namespace {

// The names a value refers to through var(), fallbacks included; walked
// with an explicit stack, so nesting costs no call depth.
std::vector<const std::string*> referenced_names(const value& root) {
  std::vector<const std::string*> out;
  std::vector<const value*> values{&root};
  std::vector<const calc_expr*> calcs;
  while (!values.empty() || !calcs.empty()) {
    if (!calcs.empty()) {
      const calc_expr* e = calcs.back();
      calcs.pop_back();
      if (const auto* leaf = std::get_if<calc_value>(&e->node)) {
        values.push_back(&*leaf->leaf);
      } else {
        const auto& apply = std::get<calc_apply>(e->node);
        calcs.push_back(&*apply.right);
        calcs.push_back(&*apply.left);
      }
      continue;
    }
    const value* v = values.back();
    values.pop_back();
    if (const auto* r = v->get_if<values::var>()) {
      out.push_back(&r->name.name);
      if (r->fallback) values.push_back(&**r->fallback);
    } else if (const auto* a = v->get_if<values::attr>()) {
      if (a->fallback) values.push_back(&**a->fallback);
    } else if (const auto* f = v->get_if<values::function>()) {
      for (const value& x : f->args) values.push_back(&x);
    } else if (const auto* b = v->get_if<values::simple_block>()) {
      for (const value& x : b->items) values.push_back(&x);
    } else if (const auto* g = v->get_if<values::values>()) {
      for (const value& x : g->items) values.push_back(&x);
    } else if (const auto* c = v->get_if<values::calc>()) {
      calcs.push_back(&c->expr);
    }
  }
  return out;
}

const value* with_vars(const property::spec<value>& s) {
  const auto* w = std::get_if<property::spec_value_with_vars>(&s.v);
  return w ? &w->raw : nullptr;
}

// The reference graph between the value_with_vars entries: its strongly
// connected components in one pass (Tarjan's, with an explicit stack). A
// name is self-referencing when its component has more than one name or it
// refers to itself. The pass also gives each other name the depth of the
// references below it, since components come out after all they refer to.
struct reference_graph {
  std::vector<const name*> names;
  std::map<const name*, int> index_of;
  std::vector<std::vector<int>> edges;
  std::vector<bool> cyclic;
  std::vector<int> depth;

  explicit reference_graph(const declared_table& table) {
    for (const auto& [n, s] : table)
      if (with_vars(s)) {
        index_of[&n] = static_cast<int>(names.size());
        names.push_back(&n);
      }
    edges.resize(names.size());
    for (std::size_t i = 0; i < names.size(); ++i)
      for (const std::string* m : referenced_names(*with_vars(table.at(*names[i])))) {
        auto declared = table.find(name{*m});
        if (declared == table.end()) continue;
        if (auto it = index_of.find(&declared->first); it != index_of.end()) edges[i].push_back(it->second);
      }
    components();
  }

  void components() {
    const int n = static_cast<int>(names.size());
    cyclic.assign(names.size(), false);
    depth.assign(names.size(), 0);
    std::vector<int> index(names.size(), -1), low(names.size(), 0);
    std::vector<bool> on_stack(names.size(), false);
    std::vector<int> stack;
    struct frame {
      int node;
      std::size_t next_edge;
    };
    int counter = 0;
    for (int root = 0; root < n; ++root) {
      if (index[root] >= 0) continue;
      std::vector<frame> calls{{root, 0}};
      index[root] = low[root] = counter++;
      stack.push_back(root);
      on_stack[root] = true;
      while (!calls.empty()) {
        frame& f = calls.back();
        const int v = f.node;
        if (f.next_edge < edges[v].size()) {
          const int w = edges[v][f.next_edge++];
          if (index[w] < 0) {
            index[w] = low[w] = counter++;
            stack.push_back(w);
            on_stack[w] = true;
            calls.push_back({w, 0});
          } else if (on_stack[w]) {
            low[v] = std::min(low[v], index[w]);
          }
          continue;
        }
        if (low[v] == index[v]) finish_component(v, stack, on_stack);
        calls.pop_back();
        if (!calls.empty()) low[calls.back().node] = std::min(low[calls.back().node], low[v]);
      }
    }
  }

  void finish_component(int root, std::vector<int>& stack, std::vector<bool>& on_stack) {
    std::vector<int> members;
    int w;
    do {
      w = stack.back();
      stack.pop_back();
      on_stack[static_cast<std::size_t>(w)] = false;
      members.push_back(w);
    } while (w != root);
    const bool loop = members.size() > 1 || std::count(edges[root].begin(), edges[root].end(), root) > 0;
    for (int m : members) {
      cyclic[static_cast<std::size_t>(m)] = loop;
      if (loop) continue;
      // Names in cycles count as initial: no substitution goes through them.
      int d = 0;
      for (int x : edges[m])
        if (!cyclic[static_cast<std::size_t>(x)]) d = std::max(d, depth[static_cast<std::size_t>(x)]);
      depth[static_cast<std::size_t>(m)] = d + 1;
    }
  }
};

}  // namespace

std::set<name> self_referencing(const declared_table& table) {
  reference_graph g(table);
  std::set<name> out;
  for (std::size_t i = 0; i < g.names.size(); ++i)
    if (g.cyclic[i]) out.insert(*g.names[i]);
  return out;
}

bool refers_to_custom_prop(const declared_table& table, const name& target, const value& v) {
  std::set<const name*> followed;
  std::vector<const value*> pending{&v};
  while (!pending.empty()) {
    const value* x = pending.back();
    pending.pop_back();
    for (const std::string* n : referenced_names(*x)) {
      if (*n == target.name) return true;
      auto declared = table.find(name{*n});
      if (declared == table.end() || !followed.insert(&declared->first).second) continue;
      if (const value* w = with_vars(declared->second)) pending.push_back(w);
    }
  }
  return false;
}

// ---- Substitution ----

namespace {

using counted = std::optional<std::pair<value, int>>;

// One walk over a value, rebuilding it with var() references replaced. The
// running count is the budget's node count of the output so far; `resolve`
// decides what a reference gives.
class substitution {
 public:
  virtual ~substitution() = default;

  counted subst(const value& v, int count) {
    if (!charge(1)) return std::nullopt;
    if (const auto* r = v.get_if<values::var>()) return resolve(*r, count);
    if (const auto* a = v.get_if<values::attr>()) {
      if (!a->fallback) return finished(v, count);
      auto f = subst(**a->fallback, count);
      if (!f) return std::nullopt;
      values::attr out = *a;
      out.fallback = boxed<value>(std::move(f->first));
      return finished(value(std::move(out)), count);
    }
    if (const auto* fn = v.get_if<values::function>()) {
      value_list joined;
      for (std::size_t i = 0; i < fn->args.size(); ++i) {
        if (i > 0) joined.push_back(values::comma{});
        joined.push_back(fn->args[i]);
      }
      auto items = subst_items(joined, count);
      if (!items) return std::nullopt;
      return finished(value(values::function{fn->name, split_at_commas(*items)}), count);
    }
    if (const auto* b = v.get_if<values::simple_block>()) {
      auto items = subst_items(b->items, count);
      if (!items) return std::nullopt;
      return finished(value(values::simple_block{b->type, std::move(*items)}), count);
    }
    if (const auto* g = v.get_if<values::values>()) {
      auto items = subst_items(g->items, count);
      if (!items) return std::nullopt;
      return finished(values_to_value(*items), count);
    }
    if (const auto* c = v.get_if<values::calc>()) {
      auto e = subst_calc(c->expr, count);
      if (!e) return std::nullopt;
      return finished(value(values::calc{std::move(*e)}), count);
    }
    return finished(v, count);
  }

 protected:
  virtual counted resolve(const values::var& r, int count) = 0;
  // The count from which each calc() operand starts: where the calc()
  // starts, or (to bound the real output) where the previous one ended.
  virtual bool calc_threads_count() const = 0;

  // A value taken whole for a reference: fits when the running count stays
  // within `limit`.
  counted accept(const value& x, int count, int limit) {
    const int n = value_node_count(x);
    if (!charge(n) || count + n > limit) return std::nullopt;
    return std::make_pair(x, count + n);
  }
  counted fallback(const values::var& r, int count) {
    if (!r.fallback) return std::nullopt;
    return subst(**r.fallback, count);
  }
  // Counts work; false once the element's work is used up.
  bool charge(long n) {
    work_ += n;
    if (work_ > work_limit) failed_hard_ = true;
    return !failed_hard_;
  }
  bool failed_hard_ = false;

 private:
  counted finished(value out, int count) {
    const int n = value_node_count(out);
    if (!charge(n)) return std::nullopt;
    return std::make_pair(std::move(out), count + n);
  }

  std::optional<value_list> subst_items(const value_list& items, int count) {
    value_list out;
    out.reserve(items.size());
    int c = count;
    for (const value& v : items) {
      auto r = subst(v, c);
      if (!r) return std::nullopt;
      c = r->second;
      out.push_back(std::move(r->first));
    }
    return splice_values(out);
  }

  std::optional<calc_expr> subst_calc(const calc_expr& e, int count) {
    // An explicit stack would only move the depth elsewhere: calc() trees
    // nest no deeper than the value list parser allows.
    if (const auto* leaf = std::get_if<calc_value>(&e.node)) {
      auto r = subst(*leaf->leaf, count);
      if (!r) return std::nullopt;
      last_calc_count_ = r->second;
      return calc_expr{calc_value{boxed<value>(std::move(r->first))}};
    }
    const auto& apply = std::get<calc_apply>(e.node);
    auto left = subst_calc(*apply.left, count);
    if (!left) return std::nullopt;
    auto right = subst_calc(*apply.right, calc_threads_count() ? last_calc_count_ : count);
    if (!right) return std::nullopt;
    return calc_expr{calc_apply{apply.op, boxed<calc_expr>(std::move(*left)), boxed<calc_expr>(std::move(*right))}};
  }

  long work_ = 0;
  int last_calc_count_ = 0;
};

// Inside custom properties, against the parent's map and the element's
// declarations, with the node budget.
class custom_substitution : public substitution {
 public:
  custom_substitution(const custom_props& parent, const declared_table& table)
      : parent_(parent), table_(table), graph_(table) {}

  // The value of a value_with_vars entry from a running count, remembered
  // per name and count so that a name met again costs nothing.
  counted subst_entry(const name& n, const value& w, int count) {
    if (failed_hard_) return std::nullopt;
    // A name whose references nest too deep fails like a budget overrun
    // (its fallback still counts); so does a name on a cycle, should the
    // caller not have broken it. Both depend on the name alone, so what is
    // remembered stays exact, and the call depth stays bounded.
    auto it = graph_.index_of.find(&table_.find(n)->first);
    if (it != graph_.index_of.end()) {
      const auto i = static_cast<std::size_t>(it->second);
      if (graph_.cyclic[i] || graph_.depth[i] > max_reference_depth) return std::nullopt;
    }
    const auto key = std::make_pair(n.name, count);
    if (auto m = memo_.find(key); m != memo_.end()) return m->second;
    counted r = subst(w, count);
    if (failed_hard_) return std::nullopt;
    memo_.emplace(key, r);
    return r;
  }

  // A top-level substitution: a limit reached inside it fails it whole.
  counted top(const value& v, int count) {
    if (failed_hard_) return std::nullopt;
    return subst(v, count);
  }
  bool exhausted() const { return failed_hard_; }

 protected:
  counted resolve(const values::var& r, int count) override {
    const name n{r.name.name};
    auto it = table_.find(n);
    if (it == table_.end()) {
      if (const value* x = parent_.find(n)) return accept(*x, count, node_budget);
      return fallback(r, count);
    }
    const auto& s = it->second.v;
    switch (s.index()) {
      case 0: {  // inherit
        if (const value* x = parent_.find(n)) return accept(*x, count, node_budget);
        return fallback(r, count);
      }
      case 1:  // initial
        return fallback(r, count);
      case 2:  // value
        return accept(std::get<property::spec_value<value>>(s).typed, count, node_budget);
      case 3: {  // value_with_vars
        auto out = subst_entry(n, std::get<property::spec_value_with_vars>(s).raw, count);
        if (out || failed_hard_) return out;
        return fallback(r, count);
      }
      default:
        abort::abort("subst_vars: pending_subst");
    }
  }
  bool calc_threads_count() const override { return false; }

 private:
  const custom_props& parent_;
  const declared_table& table_;
  reference_graph graph_;
  std::map<std::pair<std::string, int>, counted> memo_;
};

// Inside any other value, against a finished map, with the output capped.
class value_substitution : public substitution {
 public:
  explicit value_substitution(const custom_props& map) : map_(map) {}

 protected:
  counted resolve(const values::var& r, int count) override {
    if (const value* x = map_.find(name{r.name.name})) return accept(*x, count, max_output_nodes);
    return fallback(r, count);
  }
  bool calc_threads_count() const override { return true; }

 private:
  const custom_props& map_;
};

custom_props compute(const custom_props& parent, declared_table table) {
  if (table.empty()) return parent;
  // References that lead back to their own name make it initial.
  for (const name& n : self_referencing(table)) table.at(n) = property::spec<value>(property::spec_initial{});
  value_map out = parent.entries();
  custom_substitution s(parent, table);
  for (const auto& [n, spec] : table) {
    switch (spec.v.index()) {
      case 0:  // inherit: the parent's value stays
        break;
      case 1:  // initial
        out.erase(n);
        break;
      case 2:
        out.insert_or_assign(n, std::get<property::spec_value<value>>(spec.v).typed);
        break;
      case 3: {
        auto r = s.subst_entry(n, std::get<property::spec_value_with_vars>(spec.v).raw, 0);
        if (r)
          out.insert_or_assign(n, std::move(r->first));
        else
          out.erase(n);
        break;
      }
      default:
        abort::abort("compute_custom_prop: pending_subst");
    }
  }
  return custom_props(std::move(out));
}

// Collects the winning declaration of each name: the first one met.
template <class Range>
custom_props compute_from(const custom_props& parent, const Range& props) {
  declared_table table;
  for (const auto& p : props) {
    const property::property& q = [&]() -> const property::property& {
      if constexpr (std::is_pointer_v<std::decay_t<decltype(p)>>)
        return *p;
      else
        return p;
    }();
    if (const auto* c = q.template get_if<property::custom_property>()) table.emplace(c->name, c->spec);
  }
  return compute(parent, std::move(table));
}

}  // namespace

custom_props compute_element_custom_props(const custom_props& parent, const style::property_list& props) {
  return compute_from(parent, props);
}
custom_props compute_element_custom_props(const custom_props& parent, const property::properties& props) {
  return compute_from(parent, props);
}
custom_props compute_element_custom_props(const custom_props& parent,
                                          const std::vector<const property::property*>& props) {
  return compute_from(parent, props);
}

std::optional<std::pair<value, int>> subst_vars(const custom_props& parent, const declared_table& table, const value& v,
                                                int count) {
  custom_substitution s(parent, table);
  return s.top(v, count);
}

std::optional<value> subst_value_vars(const custom_props& map, const value& v) {
  value_substitution s(map);
  auto r = s.subst(v, 0);
  if (!r) return std::nullopt;
  return std::move(r->first);
}

}  // namespace zelvar::css::custom_props
