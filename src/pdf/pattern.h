/*
 * Holds patterns as plain values: a pattern is either a tiling or a shading_pattern, and the
 * latter wraps one of three shadings together with a matrix. The comparisons are defaulted, so
 * they go field by field in declaration order, and reordering fields changes how patterns sort.
 * Functions and resources are held as references, so equal functions under different object
 * numbers make two patterns unequal.
 */
#pragma once
// Tiling patterns and shading patterns (function-based, axial and radial
// shadings) and the entries of their pattern dictionaries. Gradients supply
// their colour functions as separately written function objects.
#include <compare>
#include <variant>

#include "pdf/color.h"
#include "pdf/common.h"
#include "pdf/object.h"

namespace zelvar::pdf::pattern {

// Defaults to the identity; matrix_e and matrix_f are the translation.
struct pattern_matrix {
  double matrix_a = 1, matrix_b = 0, matrix_c = 0, matrix_d = 1, matrix_e = 0, matrix_f = 0;
  friend auto operator<=>(const pattern_matrix&, const pattern_matrix&) = default;
};
// Defaults to the unit square. Positional initialisation needs both x limits before the y limits.
struct function_based_shading_domain {
  double fbs_x0 = 0, fbs_x1 = 1, fbs_y0 = 0, fbs_y1 = 1;
  friend auto operator<=>(const function_based_shading_domain&, const function_based_shading_domain&) = default;
};
// Separate from the matrix in shading_pattern: this one applies to the function's domain and is
// written inside the shading dictionary.
struct function_based_shading_matrix {
  double fbs_a = 1, fbs_b = 0, fbs_c = 0, fbs_d = 1, fbs_e = 0, fbs_f = 0;
  friend auto operator<=>(const function_based_shading_matrix&, const function_based_shading_matrix&) = default;
};
struct axial_coords {
  double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  friend auto operator<=>(const axial_coords&, const axial_coords&) = default;
};

struct function_based_shading {
  function_based_shading_domain fbs_domain;
  function_based_shading_matrix fbs_matrix;
  color::colorspace fbs_colorspace;
  ref fbs_function;
  friend auto operator<=>(const function_based_shading&, const function_based_shading&) = default;
};
struct axial {
  // The type is qualified because the member has the same name.
  pattern::axial_coords axial_coords;
  color::colorspace axial_colorspace;
  ref axial_function;
  friend auto operator<=>(const axial&, const axial&) = default;
};
// Two circles, each a centre and a radius.
struct radial {
  double radial_x0 = 0, radial_y0 = 0, radial_r0 = 0, radial_x1 = 0, radial_y1 = 0, radial_r1 = 0;
  color::colorspace radial_colorspace;
  ref radial_function;
  friend auto operator<=>(const radial&, const radial&) = default;
};
using shading = std::variant<function_based_shading, axial, radial>;

struct tiling {
  common::rect tiling_bbox;
  number tiling_xstep, tiling_ystep;
  ref tiling_resources;
  pattern::pattern_matrix tiling_pattern_matrix;
  friend bool operator==(const tiling&, const tiling&) = default;
  // Partial because a step may hold a NaN, which compares unordered. A step's kind counts before
  // its value, so an integer 10 and a real 10 make different tilings.
  friend std::partial_ordering operator<=>(const tiling&, const tiling&) = default;
};
// Has to stand before the pattern alias, after which pattern:: would name the variant and no
// longer the namespace.
struct shading_pattern {
  pattern::shading shading;
  pattern::pattern_matrix matrix;
  friend auto operator<=>(const shading_pattern&, const shading_pattern&) = default;
};
using pattern = std::variant<tiling, shading_pattern>;

dict pattern_dict(const pattern& p);
// Domain as [x0 x1 y0 y1], not as two points.
object fbs_domain_object(const function_based_shading_domain& d);
object fbs_matrix_object(const function_based_shading_matrix& m);

}  // namespace zelvar::pdf::pattern
