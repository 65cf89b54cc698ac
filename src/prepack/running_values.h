#pragma once
// Counter values between box preparation and the paginator: lookups over
// the scopes in effect at an element, all levels of every counter at a
// point, and the counters and named strings of a page.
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

struct page_values {
  counter_values prev_cvalues;  // each counter's levels when the page starts
  text_values prev_tvalues;     // each named string when the page starts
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
