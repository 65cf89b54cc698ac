#pragma once
// Custom properties ("--" names) and var() substitution.
//
// Each element has a map from custom property name to its value with every
// var() already substituted; it starts as the parent's map (shared, not
// copied) and takes the element's own winning declarations. A declaration
// whose references lead back to itself counts as "initial" (the name is
// removed), found by one pass over the strongly connected components of the
// references, without recursion.
//
// Substitution is bounded so that no hostile chain of custom properties can
// stall a conversion: a custom property's substituted value may hold at most
// `node_budget` nodes, counted as the value is built; references nest at
// most `max_reference_depth` custom properties deep; one element's
// substitutions (fallbacks included) do at most `work_limit` steps; and the
// substitution of any other value may produce at most `max_output_nodes`
// nodes. Whatever limit is reached, the substitution fails: a custom
// property is then removed, and any other value is unusable.
#include <compare>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <utility>
#include <vector>

#include "css/props/property.h"
#include "css/props/spec_style.h"

namespace zelvar::css::custom_props {

inline constexpr int node_budget = 1000;
inline constexpr int max_reference_depth = 256;
inline constexpr long work_limit = 4'000'000;
inline constexpr int max_output_nodes = 100'000;

using name = propnames::custom_prop_name;
using value_map = std::map<name, value>;

// An element's custom properties. Immutable; copies share the map.
class custom_props {
 public:
  custom_props() = default;
  explicit custom_props(value_map m);
  const value_map& entries() const;
  const value* find(const name& n) const;
  friend bool operator==(const custom_props& a, const custom_props& b);
  friend std::weak_ordering operator<=>(const custom_props& a, const custom_props& b);

 private:
  std::shared_ptr<const value_map> map_;
};

// The element's winning declaration of each name.
using declared_table = std::map<name, property::spec<value>>;

// The element's map from its parent's and its own specified properties
// (highest cascade weight first; everything but custom properties ignored).
custom_props compute_element_custom_props(const custom_props& parent, const style::property_list& props);
custom_props compute_element_custom_props(const custom_props& parent, const property::properties& props);
custom_props compute_element_custom_props(const custom_props& parent,
                                          const std::vector<const property::property*>& props);

// The names of value_with_vars entries whose references lead back to
// themselves.
std::set<name> self_referencing(const declared_table& table);

// Whether `v` can reach `target`: it refers to it, or to a value_with_vars
// entry whose value can (fallbacks included). Each name is followed once,
// so cycles elsewhere and branching chains cost linear time.
bool refers_to_custom_prop(const declared_table& table, const name& target, const value& v);

// The substitution of a custom property's value against the parent's map
// and the element's declarations, from a running node count; gives the
// value and the count reached. Declarations must have their cycles broken.
std::optional<std::pair<value, int>> subst_vars(const custom_props& parent, const declared_table& table, const value& v,
                                                int count);

// The substitution of any other value against a finished map.
std::optional<value> subst_value_vars(const custom_props& map, const value& v);

// Nodes as the budget counts them: every component one, a function, block,
// attr() fallback or var() fallback one more than its contents, and groups
// and calc() trees only their contents.
int value_node_count(const value& v);
int calc_node_count(const calc_expr& e);

// Each item that is a `values` group replaced by its items, one level deep.
value_list splice_values(const value_list& items);

}  // namespace zelvar::css::custom_props
