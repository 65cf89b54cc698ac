#pragma once
// A box's computed transform turned into one matrix in page coordinates,
// once layout knows where the box is and how big. Page coordinates grow
// rightwards and upwards in points, while CSS transforms are written with y
// growing downwards, so each function's y parts change sign here. The box
// is given by its left edge x, its top edge y, its width w and height h.
#include <optional>

#include "css/props/box_transforms.h"
#include "geom/matrix.h"

namespace zelvar::css::transform {

// A translation value against a reference length (w horizontally, h
// vertically).
double resolve_translation(const box::translation_value& v, double reference);

// One function in page coordinates: a matrix with its y parts reflected, or
// a translation resolved against the box.
matrix::matrix function_matrix(const box::transform_function& f, double w, double h);

// Nothing for transform none. Otherwise the functions about the origin:
// the origin moved to (0, 0), the last function applied first and the first
// last, then the origin moved back; an empty list gives the identity.
std::optional<matrix::matrix> transform_matrix(const box::transform& t, const box::transform_origin& origin,
                                               double x, double y, double w, double h);

}  // namespace zelvar::css::transform
