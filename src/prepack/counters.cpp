#include "prepack/counters.h"

#include <algorithm>
#include <cstdint>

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
  std::int64_t sum = 0;
  // Counters come from style sheets; a sum past the integer range stays at
  // the end of the range instead of wrapping round.
  if (__builtin_add_overflow(old ? old->second : 0, c.second, &sum))
    sum = c.second > 0 ? INT64_MAX : INT64_MIN;
  return in_front({c.first, sum}, list);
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

}  // namespace zelvar::prepack::counters
