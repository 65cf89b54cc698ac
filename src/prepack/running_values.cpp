/*
 * Answers counter lookups by walking a list of scopes from the innermost out, and builds the flat
 * table that pairs each name with its values. The functions keep no state between calls and hand
 * back new values, so the scopes passed in stay as they were.
 */
#include "prepack/running_values.h"

#include <algorithm>
#include <unordered_map>

namespace zelvar::prepack {

// Stops at the first scope that holds something: an empty scope behind it stays in the result.
counter_scopes skip_empty_scopes(const counter_scopes& scopes) {
  counter_scopes rest = scopes;
  while (!rest.empty() && rest.front().empty()) rest = rest.pop_front();
  return rest;
}

counter_scopes element_info_counter_scopes(const element_info& info) {
  if (const auto* e = std::get_if<element_info_alt::element>(&info))
    return counter_scopes::from_cell(dom::element_counter_scopes(e->value.element));
  // Throws std::bad_variant_access if info holds neither of the two alternatives.
  return std::get<element_info_alt::pseudo_element>(info).value->pseudo_element_counter_scopes;
}

std::optional<std::int64_t> innermost_counter_value(const counter_scopes& scopes, std::string_view name) {
  std::optional<std::int64_t> found;
  // Each visit overwrites found, so the walk has to end at the first hit: a scope further out
  // without the name would empty it again.
  scopes.for_each_until([&](const counter_scope& s) { return (found = s.find(name)).has_value(); });
  return found;
}

std::vector<std::int64_t> all_counter_values(const counter_scopes& scopes, std::string_view name) {
  std::vector<std::int64_t> out;
  scopes.for_each_until([&](const counter_scope& s) {
    if (auto v = s.find(name)) out.push_back(*v);
    return false;
  });
  return out;
}

counter_values scopes_to_counter_values(const counter_scopes& scopes) {
  // Adding the pairs one by one from the outermost scope in, each in front,
  // costs a scan per pair; the same result comes from stamping each name
  // with the time it was last added and sorting once.
  struct entry {
    std::vector<std::int64_t> outermost_first;
    std::uint64_t stamp = 0;
  };
  std::unordered_map<std::string, entry> entries;
  std::uint64_t time = 0;
  std::vector<counter_scope> list = scopes.to_list();
  // With a=1, b=2 in the outer scope and a=3 in the inner, a is stamped 1 then 3 and b 2, which
  // gives a: 3, 1 and then b: 2.
  for (auto scope = list.rbegin(); scope != list.rend(); ++scope) {
    for (auto& [name, value] : scope->to_list()) {
      entry& e = entries[name];
      e.outermost_first.push_back(value);
      e.stamp = ++time;
    }
  }
  std::vector<std::pair<std::uint64_t, std::pair<std::string, std::vector<std::int64_t>>>> sorted;
  sorted.reserve(entries.size());
  for (auto& [name, e] : entries) {
    std::reverse(e.outermost_first.begin(), e.outermost_first.end());
    sorted.push_back({e.stamp, {name, std::move(e.outermost_first)}});
  }
  // No two names share a stamp, so the hash map's order never shows in the result.
  std::sort(sorted.begin(), sorted.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
  counter_values out;
  out.reserve(sorted.size());
  for (auto& s : sorted) out.push_back(std::move(s.second));
  return out;
}

counter_values add_counter_value(const std::string& name, std::int64_t value, counter_values values) {
  auto it = std::find_if(values.begin(), values.end(), [&](const auto& e) { return e.first == name; });
  std::pair<std::string, std::vector<std::int64_t>> entry{name, {}};
  if (it != values.end()) {
    // Moved out before the erase, which destroys the element and shifts those behind it.
    entry = std::move(*it);
    values.erase(it);
  }
  entry.second.insert(entry.second.begin(), value);
  values.insert(values.begin(), std::move(entry));
  return values;
}

}  // namespace zelvar::prepack
