#pragma once
// Counter values between box preparation and the paginator: lookups over
// the scopes in effect at an element, all levels of every counter at a
// point, and the counters and named strings of a page.
#include <compare>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "prepack/counter_scopes.h"
#include "prepack/origin.h"
#include "prepack/text_thing.h"

namespace zelvar::prepack {

// Each counter with its values, innermost first.
using counter_values = std::vector<std::pair<std::string, std::vector<std::int64_t>>>;
// Every value a counter takes on a page, the most recent first.
using page_cvalues = std::vector<std::pair<std::string, std::vector<std::vector<std::int64_t>>>>;
// Every value a named string takes on a page, the most recent first.
using page_tvalues = std::vector<std::pair<std::string, std::vector<text_things>>>;

// Each counter's levels, and each named string, when a page starts: the
// newest value of every name met on earlier pages, the names renewed most
// recently first. Persistent maps, so that a page carries them on by
// changing what it renewed, and copies share the rest.
using carried_cvalues = recent_map<std::vector<std::int64_t>>;
using carried_tvalues = recent_map<text_things>;

// The newest element string map (an element's `text_values`) whose names
// the page walks have all recorded: each of its names is carried or on the
// page. A walk compares the next element's map against it and looks only at
// the names changed since. It is a memo of the walks, not a value: it takes
// no part in equality or order.
struct strings_mark {
  set_strings seen;
  friend bool operator==(const strings_mark&, const strings_mark&) { return true; }
  friend std::strong_ordering operator<=>(const strings_mark&, const strings_mark&) {
    return std::strong_ordering::equal;
  }
};

struct page_values {
  carried_cvalues prev_cvalues;  // each counter's levels when the page starts
  carried_tvalues prev_tvalues;  // each named string when the page starts
  page_cvalues curr_cvalues;
  page_tvalues curr_tvalues;
  ZELVAR_PREPACK_ORDER(page_values)
};

// The scopes from the first non-empty one on.
counter_scopes skip_empty_scopes(const counter_scopes& scopes);
// The scopes stored on an element (its counter slot) or a pseudo-element.
counter_scopes element_info_counter_scopes(const element_info& info);
// The value in the innermost scope that holds the name.
std::optional<std::int64_t> innermost_counter_value(const counter_scopes& scopes, std::string_view name);
// The values of every scope that holds the name, innermost first.
std::vector<std::int64_t> all_counter_values(const counter_scopes& scopes, std::string_view name);
// Every name with its values from the innermost scope out; names that inner
// scopes touched stand in front.
counter_values scopes_to_counter_values(const counter_scopes& scopes);
// The value put in front of the name's list and the name's entry moved to
// the front (a new entry when absent).
counter_values add_counter_value(const std::string& name, std::int64_t value, counter_values values);

}  // namespace zelvar::prepack
