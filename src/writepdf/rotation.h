#pragma once
// Turning annotation geometry with a page whose body is rotated. The body is
// laid out unrotated and turned clockwise by quarter turns about the media
// box when written, so its links and tooltips turn with it; areas anchored
// in a page-margin box are laid out on the final page and never turn.
#include <optional>

#include "base/util.h"
#include "geom/flt_rect.h"
#include "geom/matrix.h"
#include "pack/paginator/pack.h"
#include "prepack/annot_common.h"
#include "prepack/links.h"

namespace zelvar::writepdf::rotation {

using annot_common::annot_rotation;

annot_rotation rotation_of(pack::zelvar_rotate_body r);

// W is the media box's right edge, H its top edge.
links::link rotate_link(annot_rotation r, const pack::areas::area& media_box, const links::link& link);
links::tooltip_info rotate_tooltip(annot_rotation r, const pack::areas::area& media_box,
                                   const links::tooltip_info& tooltip);
flt_rect::flt_rect rotate_rect(annot_rotation r, const pack::areas::area& media_box, const flt_rect::flt_rect& rect);

// For form-control appearances of the size given.
std::optional<matrix::matrix> rotation_matrix_opt(annot_rotation r, const util::size& size);
matrix::matrix rotation_matrix(annot_rotation r, const util::size& size);
util::size rotated_size(annot_rotation r, const util::size& size);
// The counter-clockwise degrees a widget's MK R entry wants.
int mk_rotation_degrees(annot_rotation r);
annot_rotation add_rotations(annot_rotation first, annot_rotation second);

}  // namespace zelvar::writepdf::rotation
