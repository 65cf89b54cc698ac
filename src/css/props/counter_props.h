#pragma once
// The values of "counter-reset" and "counter-increment": the counters an
// element resets or increments, each with a value, in the order written
// (the same name may come more than once). The two differ only in the value
// a counter gets when none is written: 0 for a reset, 1 for an increment.
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "css/props/box_model.h"
#include "css/syntax/css.h"

namespace zelvar::css::counter_props {

using counter_reset_or_increment_value = std::int64_t;
using counter_reset_or_increment = std::vector<std::pair<std::string, std::int64_t>>;

struct spec_counter_reset_or_increment_value
    : one_of<box::computed_alt<std::int64_t>, box::calc_alt, box::expr_alt<spec_counter_reset_or_increment_value>> {
  using computed = box::computed_alt<std::int64_t>;
  using calc_expr = box::calc_alt;
  using expr = box::expr_alt<spec_counter_reset_or_increment_value>;
  using one_of::one_of;
};

struct spec_counter_reset_or_increment
    : one_of<box::computed_alt<counter_reset_or_increment>,
             box::computed_alt<std::vector<std::pair<std::string, spec_counter_reset_or_increment_value>>>> {
  using computed = box::computed_alt<counter_reset_or_increment>;
  using to_compute = box::computed_alt<std::vector<std::pair<std::string, spec_counter_reset_or_increment_value>>>;
  using one_of::one_of;
};

std::optional<spec_counter_reset_or_increment> parse_counter_reset(const value& v);
std::optional<spec_counter_reset_or_increment> parse_counter_increment(const value& v);
std::optional<spec_counter_reset_or_increment> parse_counter_list(std::int64_t default_value, const value& v);
// An integer, an integer attr() (whose default fallback is `default_value`)
// or a number calc().
std::optional<spec_counter_reset_or_increment_value> parse_counter_value(std::int64_t default_value, const value& v);

}  // namespace zelvar::css::counter_props
