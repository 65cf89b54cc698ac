#pragma once
// The costs every hyphenation route states its breaks with (larger is
// worse), shared so that breaks from different routes compare.
namespace zelvar::hyphen_costs {

constexpr double pattern_hyphen() { return 52; }
constexpr double camel_boundary() { return 7; }
constexpr double camel_case_extra() { return 120; }
constexpr double cheap_limit() { return 35; }
constexpr double dear_limit() { return 512; }
constexpr double uncertain() { return 4096; }
constexpr double split_pattern_hyphen() { return 60; }
constexpr double sole_compound_boundary() { return 25.07373046875; }
constexpr double certain_compound_boundary() { return 17.072265625; }
constexpr double optional_compound_boundary() { return 34.1484375; }
constexpr double known_sole_boundary() { return 13.28125; }
constexpr double known_certain_boundary() { return 15.6875; }
constexpr double known_component_boundary() { return 22.5; }
constexpr double known_inner_point() { return 50.9375; }
constexpr double known_default_cost() { return 45; }
constexpr double known_no_split_cost() { return 58; }

}  // namespace zelvar::hyphen_costs
