#include "prepack/counters.h"

#include <algorithm>

namespace zelvar::prepack::counters {
namespace {

counter_list in_front(const counter& c, const counter_list& list) {
  counter_list out;
  out.reserve(list.size() + 1);
  out.push_back(c);
  for (const counter& x : list)
    if (x.first != c.first) out.push_back(x);
  return out;
}

const counter* find(const counter_list& list, const std::string& name) {
  auto it = std::find_if(list.begin(), list.end(), [&](const counter& x) { return x.first == name; });
  return it == list.end() ? nullptr : &*it;
}

}  // namespace

counter_list set_counter(const counter& c, const counter_list& list) { return in_front(c, list); }

counter_list add_counter(const counter& c, const counter_list& list) {
  const counter* old = find(list, c.first);
  // Counters come from style sheets; a sum past the integer range stays at
  // the end of the range instead of wrapping round.
  return in_front({c.first, saturating_add(old ? old->second : 0, c.second)}, list);
}

std::vector<counter_list> add_scoped_counter(const counter& c, std::vector<counter_list> scopes) {
  if (scopes.empty()) return {counter_list{c}};
  for (counter_list& scope : scopes)
    if (find(scope, c.first)) {
      scope = add_counter(c, scope);
      return scopes;
    }
  scopes.front() = add_counter(c, scopes.front());
  return scopes;
}

counter_scope increment_in_scope(const counter& c, const counter_scope& scope) {
  return scope.set_front(c.first, saturating_add(scope.find(c.first).value_or(0), c.second));
}

counter_scope reset_in_scope(const counter& c, const counter_scope& scope) { return scope.set_front(c.first, c.second); }

counter_scopes increment(const counter& c, const counter_scopes& scopes) {
  if (scopes.empty()) return counter_scopes{}.push_front(counter_scope{}.set_front(c.first, c.second));
  // The scopes in front of the one that changes are rebuilt; the rest is
  // shared with the old list.
  std::vector<counter_scope> front;
  counter_scopes rest = scopes;
  while (!rest.empty() && !rest.front().find(c.first)) {
    front.push_back(rest.front());
    rest = rest.pop_front();
  }
  if (rest.empty()) {
    // No scope holds it: it starts in the innermost one.
    return scopes.pop_front().push_front(increment_in_scope(c, scopes.front()));
  }
  counter_scopes out = rest.pop_front().push_front(increment_in_scope(c, rest.front()));
  for (auto it = front.rbegin(); it != front.rend(); ++it) out = out.push_front(*it);
  return out;
}

}  // namespace zelvar::prepack::counters
