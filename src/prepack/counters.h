#pragma once
// Counter lists: (name, value) pairs, the most recently set first, each name
// at most once.
#include <cstdint>
#include <compare>
#include <optional>
#include <string>
#include <utility>
#include <vector>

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
