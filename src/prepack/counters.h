#pragma once
// Counter lists: (name, value) pairs, the most recently set first, each name
// at most once; as plain vectors for the few counters of a page, and as the
// shared scopes of counter_scopes.h for a document's elements.
#include <cstdint>
#include <compare>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "prepack/counter_scopes.h"

namespace zelvar::prepack::counters {

using counter = std::pair<std::string, std::int64_t>;
using counter_list = std::vector<counter>;

// The list without the name, with (name, value) in front.
counter_list set_counter(const counter& c, const counter_list& list);
// (name, old + amount) in front in place of the old entry, or (name, amount)
// in front when the name is absent.
counter_list add_counter(const counter& c, const counter_list& list);
// Adds in the innermost scope that holds the name, or puts (name, amount) in
// front of the innermost scope when none does. Scopes run innermost first.
std::vector<counter_list> add_scoped_counter(const counter& c, std::vector<counter_list> scopes);

// The same operations on shared scopes. increment adds in the innermost
// scope that holds the name, leaving the others as they are; a name no
// scope holds starts in the innermost scope at the amount (a scope of its
// own when there is none).
counter_scopes increment(const counter& c, const counter_scopes& scopes);
counter_scope increment_in_scope(const counter& c, const counter_scope& scope);
counter_scope reset_in_scope(const counter& c, const counter_scope& scope);

}  // namespace zelvar::prepack::counters

namespace zelvar::prepack {

// What a page section does to the page or "pages" counter on its first page.
struct counter_reset_and_increment {
  std::optional<std::int64_t> counter_reset;
  std::optional<std::int64_t> counter_increment;
  friend bool operator==(const counter_reset_and_increment&, const counter_reset_and_increment&) = default;
  friend auto operator<=>(const counter_reset_and_increment&, const counter_reset_and_increment&) = default;
};

}  // namespace zelvar::prepack
