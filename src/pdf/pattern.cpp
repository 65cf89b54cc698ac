/*
 * Builds the dictionaries of tiling and shading patterns as object values and leaves writing them
 * to the caller. pattern_dict picks the form by the variant's alternative; a shading pattern nests
 * its shading dictionary directly, while resources and colour functions appear as references.
 * Coordinates and matrices pass through floats as reals, so the result has to go through the
 * checking writers: the plain ones raise an error on a real.
 */
#include "pdf/pattern.h"

namespace zelvar::pdf::pattern {

namespace {

// Keeps the argument order, which gives the array its meaning, and makes whole values reals too.
array floats(std::initializer_list<double> v) {
  array a;
  for (double x : v) a.push_back(float_obj(x));
  return a;
}

object matrix_object(const pattern_matrix& m) {
  return floats({m.matrix_a, m.matrix_b, m.matrix_c, m.matrix_d, m.matrix_e, m.matrix_f});
}

dict shading_dict(const shading& s) {
  return std::visit(
      [](const auto& x) -> dict {
        using T = std::decay_t<decltype(x)>;
        if constexpr (std::is_same_v<T, function_based_shading>) {
          return {{name{"ShadingType"}, int_obj(1)},
                  {name{"ColorSpace"}, color::colorspace_object(x.fbs_colorspace)},
                  {name{"Domain"}, fbs_domain_object(x.fbs_domain)},
                  {name{"Matrix"}, fbs_matrix_object(x.fbs_matrix)},
                  {name{"Function"}, x.fbs_function}};
        } else if constexpr (std::is_same_v<T, axial>) {
          const auto& c = x.axial_coords;
          return {{name{"ShadingType"}, int_obj(2)},
                  {name{"ColorSpace"}, color::colorspace_object(x.axial_colorspace)},
                  {name{"Coords"}, floats({c.x0, c.y0, c.x1, c.y1})},
                  {name{"Extend"}, array{bool_obj(true), bool_obj(true)}},
                  {name{"Function"}, x.axial_function}};
        } else {
          // The last branch takes the remaining alternative, radial. Each circle is a centre and a
          // radius: x0 y0 r0, then x1 y1 r1. A further alternative of shading would land here and
          // fail to compile unless it had these members.
          return {{name{"ShadingType"}, int_obj(3)},
                  {name{"ColorSpace"}, color::colorspace_object(x.radial_colorspace)},
                  {name{"Coords"},
                   floats({x.radial_x0, x.radial_y0, x.radial_r0, x.radial_x1, x.radial_y1, x.radial_r1})},
                  {name{"Extend"}, array{bool_obj(true), bool_obj(true)}},
                  {name{"Function"}, x.radial_function}};
        }
      },
      s);
}

}  // namespace

// An x range of 0 to 2 and a y range of 0 to 1 give [0 2 0 1].
object fbs_domain_object(const function_based_shading_domain& d) {
  return floats({d.fbs_x0, d.fbs_x1, d.fbs_y0, d.fbs_y1});
}

object fbs_matrix_object(const function_based_shading_matrix& m) {
  return floats({m.fbs_a, m.fbs_b, m.fbs_c, m.fbs_d, m.fbs_e, m.fbs_f});
}

dict pattern_dict(const pattern& p) {
  if (const auto* t = std::get_if<tiling>(&p)) {
    // XStep and YStep keep the kind of number the caller chose, so an integer step is written as
    // an integer.
    return {{name{"Type"}, name_obj("Pattern")},
            {name{"PatternType"}, int_obj(1)},
            {name{"PaintType"}, int_obj(1)},
            {name{"TilingType"}, int_obj(1)},
            {name{"BBox"}, common::rect_object(t->tiling_bbox)},
            {name{"XStep"}, t->tiling_xstep},
            {name{"YStep"}, t->tiling_ystep},
            {name{"Resources"}, t->tiling_resources},
            {name{"Matrix"}, matrix_object(t->tiling_pattern_matrix)}};
  }
  const auto& s = std::get<shading_pattern>(p);
  return {{name{"Type"}, name_obj("Pattern")},
          {name{"PatternType"}, int_obj(2)},
          {name{"Shading"}, shading_dict(s.shading)},
          {name{"Matrix"}, matrix_object(s.matrix)}};
}

}  // namespace zelvar::pdf::pattern
