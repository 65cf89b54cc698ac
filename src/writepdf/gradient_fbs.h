#pragma once
// Function-based shadings for gradients that repeat or reflect: PDF's axial
// and radial shadings only pad, so the shading computes the gradient
// parameter of each point itself, folds it into 0..1 by the spread method
// and maps it to a colour through the stops, in a PostScript calculator
// program. The geometry normalises the gradient (a linear one onto the
// unit x segment, a radial one onto circles of at most unit radius), so the
// program stays short and its numbers small.
#include <utility>
#include <variant>
#include <vector>

#include "geom/matrix.h"
#include "pdf/function.h"
#include "pdf/pattern.h"
#include "writepdf/gradient.h"

namespace zelvar::writepdf::pattern::gradient_fbs {

using gradient::gradient_type;
using gradient::linear;
using gradient::radial;

struct geometry {
  pdf::pattern::function_based_shading_domain domain;
  pdf::pattern::function_based_shading_matrix matrix;
  gradient_type normalised;
};

// `extent` is in the space reached after `transform`; a singular mapping
// gives the Domain [0 0 0 0].
geometry function_based_geometry(const gradient_type& type, const matrix::matrix& transform,
                                 std::pair<matrix::point, matrix::point> extent);
std::vector<pdf::function::bounds> domain_bounds(const pdf::pattern::function_based_shading_domain& d);

// One stop as the program reads it: its offset and output components.
struct program_stop {
  double offset = 0;
  std::vector<double> components;
};

// The program text; "generate_repeat_or_reflect_shading_postscript_calc:
// pad" and "...: no stops" are broken invariants.
std::string shading_program(const gradient_type& normalised, gradient::spread_method spread,
                            const std::vector<program_stop>& stops);

// The same over any stop list the stop helper reads.
template <class CS, class Stop>
std::string generate_repeat_or_reflect_shading_postscript_calc(const CS& cs, const gradient_type& normalised,
                                                               gradient::spread_method spread,
                                                               const std::vector<Stop>& stops) {
  std::vector<program_stop> list;
  list.reserve(stops.size());
  for (const auto& s : stops)
    list.push_back({gradient_stop::stop_offset(cs, s), gradient_stop::stop_color_components(cs, s)});
  return shading_program(normalised, spread, list);
}

}  // namespace zelvar::writepdf::pattern::gradient_fbs
