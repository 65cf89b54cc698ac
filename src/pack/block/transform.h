#pragma once
// Mapping rectangles of a page: turning one for a rotated page body, and
// passing one through an affine matrix to its bounding box and, where the
// matrix rotates or skews, the quadrilateral of its corners counter-
// clockwise (links and annotations need both). A rectangle is its top-left
// corner (y up) and its size.
#include <array>
#include <optional>
#include <utility>

#include "base/util.h"
#include "css/props/page.h"
#include "geom/matrix.h"
#include "pack/paginator/pack.h"

namespace zelvar::pack::transform {

using rect = std::pair<zelvar::util::pos, zelvar::util::size>;

// Within the reference area (its top and right edges).
rect rotate_rect(css::page::zelvar_rotate_body rotation, const areas::area& reference, const zelvar::util::pos& p,
                 const zelvar::util::size& s);

// The bounding box and the mapped corners: top-left, top-right,
// bottom-left, bottom-right.
std::pair<rect, std::array<zelvar::matrix::point, 4>> transform_rect(const zelvar::matrix::matrix& m, const zelvar::util::pos& p,
                                                           const zelvar::util::size& s);

// The bounding box, and the corners counter-clockwise from the mapped
// top-left one unless the matrix keeps the rectangle axis-aligned.
std::pair<rect, std::optional<std::array<zelvar::matrix::point, 4>>> transform_rect_quad(const zelvar::matrix::matrix& m,
                                                                               const zelvar::util::pos& p,
                                                                               const zelvar::util::size& s);

// Without a matrix the rectangle comes back as it is, with no corners.
std::pair<rect, std::optional<std::array<zelvar::matrix::point, 4>>> maybe_transform_rect(
    const std::optional<zelvar::matrix::matrix>& m, const zelvar::util::pos& p, const zelvar::util::size& s);

}  // namespace zelvar::pack::transform
