// The form XObject table: one form per key, ids in order, transparency by
// what the drawing holds, the larger scale kept, and the SVG box rounding.
#include <gtest/gtest.h>

#include "support/raised.h"
#include "writepdf/form_xobject.h"

namespace zelvar::writepdf::form_xobject {
namespace {

images::image_canon_location at(const std::string& path) {
  return images::canonical_path{virtual_path::physical_path{path}};
}

gir::graphics_object op(gir::graphics_state_op o) { return gir::to_graphics_object(o); }

gir::form_xobject form_of(const gir::graphics_object& body) {
  return gir::form_xobject{body, matrix::identity(), {{0, 0}, {10, 10}}};
}

// The form carried here is empty, so a true answer from has_transparency can come only from the
// table's entry under this id, not from the body.
gir::graphics_object draw(const std::string& id) { return gir::form_xobject_do{{id}, form_of(gir::empty())}; }

TEST(FormXObjects, OneFormPerKey) {
  form_xobjects t = new_form_xobjects("F3Fm");
  const images::image_canon_location logo = at("/img/logo.svg");
  const form_xobject_key plain = svg_image{logo, conversion::color_conversion_off};
  const form_xobject_key converted = svg_image{logo, conversion::color_conversion_on};
  EXPECT_FALSE(find_form_xobject(t, plain));
  // Ids are the table's prefix plus a count from 1, so the next new key gets F3Fm2.
  EXPECT_EQ(register_form_xobject(plain, form_of(gir::empty()), t).name, "F3Fm1");
  ASSERT_TRUE(find_form_xobject(t, plain));
  EXPECT_EQ(find_form_xobject(t, plain)->first.name, "F3Fm1");
  EXPECT_FALSE(find_form_xobject(t, converted)) << "another conversion flag is another form";
  EXPECT_EQ(register_form_xobject(converted, form_of(gir::empty()), t).name, "F3Fm2");
  // A second registration under the same key raises instead of returning the first id, so a caller
  // has to ask find_form_xobject first. lookup_form_xobject also raises on an id the table lacks.
  EXPECT_EQ(test_support::raised_by([&] { register_form_xobject(plain, form_of(gir::empty()), t); }),
            "register_form_xobject: form registered twice");
  EXPECT_EQ(test_support::raised_by([&] { lookup_form_xobject(t, {"F3Fm9"}); }),
            "lookup_form_xobject: unknown form F3Fm9");

  // F3Fm1 goes 1.5, then 3, and stays 3 when 2 is merged. F3Fm2 is met once, with 0.5, and keeps
  // it: a missing entry does not count as scale 1.
  merge_scales({{{"F3Fm1"}, 1.5}}, t);
  merge_scales({{{"F3Fm1"}, 3}, {{"F3Fm2"}, 0.5}}, t);
  merge_scales({{{"F3Fm1"}, 2}}, t);
  EXPECT_EQ(t.userspace_to_points_scales.at({"F3Fm1"}), 3);
  EXPECT_EQ(t.userspace_to_points_scales.at({"F3Fm2"}), 0.5);
}

TEST(FormXObjects, Transparency) {
  form_xobjects t = new_form_xobjects("Fm");
  // Group and filter are left empty: they count as transparent by their kind, even with nothing
  // drawn.
  gir::transparency_group group;
  gir::filter filtered;
  gir::text_object text;
  text.ops.push_back(gir::graphics_state{gir::set_alpha_stroke{0.25}});
  struct row {
    const char* what;
    gir::graphics_object drawing;
    bool expected;
  };
  const std::vector<row> rows = {
      {"opaque paint", op(gir::set_alpha_fill{1}), false},
      {"fill alpha 0.5 inside a save", gir::save(op(gir::set_alpha_fill{0.5})), true},
      {"multiply blend", op(gir::set_blend_mode{pdf::content::blend_mode::bm_multiply}), true},
      {"normal blend", op(gir::set_blend_mode{pdf::content::blend_mode::bm_normal}), false},
      {"a soft mask", op(gir::set_soft_mask{pdf::content::soft_mask_for_gradient_pattern{"Pat1"}}), true},
      {"no soft mask", op(gir::set_soft_mask{gir::none{}}), false},
      {"a group", group, true},
      {"a filter", filtered, true},
      {"stroke alpha in a text object", gir::to_graphics_object(text), true},
      {"an unknown form", draw("Fm7"), false},
  };
  // The table is still empty here, so Fm7 resolves to nothing and gives false; it does not raise
  // as lookup_form_xobject would.
  for (const row& r : rows) EXPECT_EQ(has_transparency(r.drawing, t), r.expected) << r.what;

  const images::image_canon_location a = at("/a.svg"), b = at("/b.svg");
  const auto clear = register_form_xobject(svg_image{a}, form_of(op(gir::set_alpha_fill{1})), t);
  EXPECT_FALSE(any_form_has_transparency(t));
  // The entry holds the answer for its drawing, and one such form is enough to turn
  // any_form_has_transparency true.
  const auto faded = register_form_xobject(svg_image{b}, form_of(op(gir::set_alpha_fill{0.5})), t);
  EXPECT_TRUE(lookup_form_xobject(t, faded).has_transparency);
  EXPECT_TRUE(any_form_has_transparency(t));
  EXPECT_FALSE(has_transparency(draw(clear.name), t));
  EXPECT_TRUE(has_transparency(draw(faded.name), t)) << "a form of the table that has it";
}

TEST(FormXObjects, SvgBoxRoundsOutward) {
  // The results fit rounding to the nearest integer and then stepping one unit out: 0.2 to 0 to
  // -1, 10.3 to 10 to 11, 10.7 to 11 to 12. A ceiling plus one would make 12 of 10.3.
  EXPECT_EQ(svg_form_bbox({{0.2, 0.2}, {10.3, 10.7}}), (gir_bbox::corners{{-1, -1}, {11, 12}}));
  // Whole coordinates move out by one unit as well.
  EXPECT_EQ(svg_form_bbox({{0, 0}, {10, 10}}), (gir_bbox::corners{{-1, -1}, {11, 11}}));
}

}  // namespace
}  // namespace zelvar::writepdf::form_xobject
