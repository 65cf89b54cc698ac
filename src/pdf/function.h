#pragma once
// PDF function objects: sampled, exponential interpolation, stitching and
// PostScript calculator functions, and the dictionary or stream each becomes.
// The caller writes the result as an object and refers to it from shadings
// and colour spaces. Functions compare structurally, so writers can share
// equal ones.
#include <compare>
#include <cstdint>
#include <string>
#include <variant>
#include <vector>

#include "pdf/object.h"

namespace zelvar::pdf::function {

struct bounds {
  number lo, hi;
  friend bool operator==(const bounds&, const bounds&) = default;
  friend std::partial_ordering operator<=>(const bounds&, const bounds&) = default;
};

// The output values of one sample point, each 0 to 255.
struct sample {
  std::vector<std::int64_t> values;
  friend auto operator<=>(const sample&, const sample&) = default;
};

struct sampled {
  std::vector<sample> samples;
  std::int64_t samples_per_input = 0;
  friend auto operator<=>(const sampled&, const sampled&) = default;
};
struct interpolation {
  std::vector<number> interpolation_c0, interpolation_c1;
  number interpolation_n;
  friend bool operator==(const interpolation&, const interpolation&) = default;
  friend std::partial_ordering operator<=>(const interpolation&, const interpolation&) = default;
};
struct stitched {
  std::vector<ref> stitched_functions;
  std::vector<number> stitched_bounds;
  friend bool operator==(const stitched&, const stitched&) = default;
  friend std::partial_ordering operator<=>(const stitched&, const stitched&) = default;
};
// The program's text, braces included.
struct postscript_calculator {
  std::string program;
  friend auto operator<=>(const postscript_calculator&, const postscript_calculator&) = default;
};
using function_type = std::variant<sampled, interpolation, stitched, postscript_calculator>;

struct function {
  std::vector<bounds> domain, range;
  function_type type;
  friend bool operator==(const function&, const function&) = default;
};

struct function_dict {
  dict entries;
};
struct function_stream {
  dict entries;
  std::string data;
};
using function_object = std::variant<function_dict, function_stream>;

function_object function_to_object(const function& f);
// lo1 hi1 lo2 hi2 ...
array bounds_numbers(const std::vector<bounds>& b);

}  // namespace zelvar::pdf::function
