#pragma once
// The document's table of form XObjects: vector content drawn more than
// once (an SVG image, a form-field icon) is registered once under what it
// was made from and painted with "Do" wherever it is used. The table also
// answers which forms carry transparency, and keeps the largest scale each
// form is used at, for the resolution of its rasterised parts.
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <variant>

#include "css/props/box_overflow.h"
#include "geom/gir_bbox.h"
#include "gir/gir.h"
#include "image/images.h"

namespace zelvar::writepdf::form_xobject {

using conversion = color_conversion::color_conversion_bool;

struct svg_image {
  images::image_canon_location location;
  conversion flag = conversion::color_conversion_off;
  friend auto operator<=>(const svg_image&, const svg_image&) = default;
};
struct button_icon {
  images::image_canon_location location;
  conversion flag = conversion::color_conversion_off;
  css::box::image_orientation orientation = css::box::image_orientation::from_image;
  friend auto operator<=>(const button_icon&, const button_icon&) = default;
};
using form_xobject_key = std::variant<svg_image, button_icon>;

struct form_xobject_info {
  gir::form_xobject form;
  bool has_transparency = false;
};

struct form_xobjects {
  std::string name_space;  // "Fm", or a font's prefix and "Fm"
  int id_counter = 0;
  std::map<form_xobject_key, gir::form_xobject_id> map_by_key;
  std::map<gir::form_xobject_id, form_xobject_info> map_by_id;
  std::map<gir::form_xobject_id, double> userspace_to_points_scales;
};

form_xobjects new_form_xobjects(std::string name_space);
std::optional<std::pair<gir::form_xobject_id, form_xobject_info>> find_form_xobject(const form_xobjects& t,
                                                                                    const form_xobject_key& key);
// The next id ("Fm1", "Fm2", ...). A key or id already present raises
// "register_form_xobject: form registered twice".
gir::form_xobject_id register_form_xobject(const form_xobject_key& key, const gir::form_xobject& form,
                                           form_xobjects& t);
// An unknown id raises "lookup_form_xobject: unknown form " and the id.
const form_xobject_info& lookup_form_xobject(const form_xobjects& t, const gir::form_xobject_id& id);
bool any_form_has_transparency(const form_xobjects& t);
// The larger scale kept for an id on both sides.
void merge_scales(const std::map<gir::form_xobject_id, double>& scales, form_xobjects& t);

// Whether the drawing needs transparency: a multiply blend, an alpha below
// 1, a soft mask, a group, a filter, a translucent image, or a form of the
// table that has it (an id not in the table does not count).
bool has_transparency(const gir::graphics_object& drawing, const form_xobjects& t);

// An SVG drawing's box widened by half a unit and rounded outward to whole
// units, so antialiased edges are not cut.
gir_bbox::corners svg_form_bbox(const gir_bbox::corners& drawn);

}  // namespace zelvar::writepdf::form_xobject
